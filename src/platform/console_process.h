// Console processes: a program with an argument list (never a shell command
// line), an optional working folder and input, standard output and standard
// error merged and split into lines decoded from the single-byte code page.
// Runs either asynchronously (lines and the end arrive as signals) or to its
// end while events are processed, with a time limit.
#pragma once

#include "platform/error.h"

#include <QByteArray>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kv {

// A process that could not be started, ended by a crash or a time limit, or
// ended with an exit code other than 0. what() says which.
class ProcessError : public Error {
public:
    using Error::Error;
};

struct ProcessResult {
    enum class Status {
        NotRun,         // not started yet
        FailedToStart,  // missing program, not executable, bad working folder
        Finished,       // ended normally; see exitCode
        Crashed,        // killed by a signal
        TimedOut,       // stopped because the time limit passed
    };
    Status status = Status::NotRun;
    int exitCode = -1;
    QStringList lines;    // merged output, one entry per line, line ends removed
    QString errorText;    // the system's reason when it could not start
    QString program;
    QStringList arguments;

    bool started() const { return status != Status::NotRun && status != Status::FailedToStart; }
    // Ended normally with exit code 0.
    bool ok() const { return status == Status::Finished && exitCode == 0; }
    // All output as one text, lines joined with "\n".
    QString output() const { return lines.join(QLatin1Char('\n')); }
    // Text for the developer; empty when ok().
    QString errorMessage() const;
    // Throws ProcessError with errorMessage() unless ok().
    void throwIfFailed() const;
};

class ConsoleProcess {
public:
    ConsoleProcess();
    ~ConsoleProcess();
    ConsoleProcess(const ConsoleProcess &) = delete;
    ConsoleProcess &operator=(const ConsoleProcess &) = delete;

    void setProgram(const QString &program);
    void setArguments(const QStringList &arguments);
    // Arguments as the exact bytes the program receives in its argv (file
    // names in the file-system encoding, words of the scripts in the code
    // page); QStringList arguments would reach it as UTF-8. Replaces the
    // setArguments list; the result names them decoded from the code page.
    void setByteArguments(const QList<QByteArray> &arguments);
    void setWorkingDirectory(const QString &folder);
    // Bytes written to the process's standard input, which is then closed.
    // Without input the standard input is closed at once.
    void setInput(const QByteArray &bytes);
    // Milliseconds; a negative value means no limit. Default 120 s.
    void setTimeout(int ms);
    void setEnvironment(const QProcessEnvironment &env);
    // Called on the thread of the event loop for each output line as it
    // arrives, and once at the end (also after a start failure).
    void setOnLine(std::function<void(const QString &)> onLine);
    void setOnFinished(std::function<void(const ProcessResult &)> onFinished);

    // Starts without waiting; the end is reported through onFinished.
    void start();
    // Starts and waits for the end, processing events meanwhile (but no
    // user input, so the window cannot start the same command again).
    ProcessResult run();
    bool isRunning() const { return m_running; }
    void kill();
    const ProcessResult &result() const { return m_result; }

private:
    void drain(bool atEnd);
    void finish(ProcessResult::Status status);
    void release();

    std::unique_ptr<QProcess> m_proc;
    std::unique_ptr<QTimer> m_timer;
    QString m_program;
    QStringList m_arguments;
    std::optional<QList<QByteArray>> m_byteArguments;
    // argv of a byte-argument start, built before the fork: the child only
    // calls execv on it.
    QByteArray m_execPath;
    QList<QByteArray> m_execArgs;
    std::vector<char *> m_execArgv;
    QList<QByteArray> m_execEnv;
    std::vector<char *> m_execEnvp;
    QString m_workingDir;
    std::optional<QByteArray> m_input;
    std::optional<QProcessEnvironment> m_env;
    std::function<void(const QString &)> m_onLine;
    std::function<void(const ProcessResult &)> m_onFinished;
    int m_timeoutMs = 120000;
    QByteArray m_pending;
    ProcessResult m_result;
    bool m_running = false;
    bool m_timedOut = false;
    QEventLoop *m_loop = nullptr;
};

// Runs program with arguments to its end (see ConsoleProcess::run).
ProcessResult runProcess(const QString &program, const QStringList &arguments,
                         const QString &workingDirectory = QString(),
                         int timeoutMs = 120000,
                         const std::function<void(const QString &)> &onLine = {});

// The PHP command-line interpreter: "php" in the folder of the running
// executable when it is there and executable, else "php" on the PATH; empty
// when there is none.
QString phpExecutable();
// The same lookup with exeFolder in place of the executable's folder.
QString phpExecutableIn(const QString &exeFolder);

// Runs a team script (named ".bat" for the projects' sake, a shell script
// here) through /bin/sh, each argument passed as one argv entry.
ProcessResult runBatch(const QString &scriptPath, const QStringList &arguments,
                       const QString &workingDirectory = QString(),
                       int timeoutMs = -1);

} // namespace kv
