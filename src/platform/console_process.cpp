// QProcess wrapper with merged, line-split output.
#include "platform/console_process.h"

#include "platform/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace kv {

QString ProcessResult::errorMessage() const
{
    const QString name = QLatin1Char('"') + program + QLatin1Char('"');
    switch (status) {
    case Status::NotRun:
        return QStringLiteral("%1 was not run").arg(name);
    case Status::FailedToStart:
        return QStringLiteral("Cannot start %1: %2").arg(name, errorText);
    case Status::Crashed:
        return QStringLiteral("%1 ended abnormally").arg(name);
    case Status::TimedOut:
        return QStringLiteral("%1 did not end in time and was stopped").arg(name);
    case Status::Finished:
        // Must agree with ok(): exit code 0 gives the empty text, 3 gives "... ended with exit
        // code 3".
        if (exitCode == 0)
            return QString();
        return QStringLiteral("%1 ended with exit code %2").arg(name).arg(exitCode);
    }
    return QString();
}

void ProcessResult::throwIfFailed() const
{
    if (!ok())
        throw ProcessError(errorMessage());
}

ConsoleProcess::ConsoleProcess() = default;

// Signals are cut first, so the kill below cannot call back into an object being destroyed;
// onFinished is not called for such a process. The wait is bounded to 3 s.
ConsoleProcess::~ConsoleProcess()
{
    if (m_proc) {
        m_proc->disconnect();
        if (m_proc->state() != QProcess::NotRunning) {
            m_proc->kill();
            m_proc->waitForFinished(3000);
        }
    }
}

void ConsoleProcess::setProgram(const QString &program) { m_program = program; }
// The last of the two argument setters wins: byte arguments left from an earlier call would
// otherwise override this list in start().
void ConsoleProcess::setArguments(const QStringList &arguments)
{
    m_arguments = arguments;
    m_byteArguments.reset();
}

void ConsoleProcess::setByteArguments(const QList<QByteArray> &arguments)
{
    m_byteArguments = arguments;
    m_arguments.clear();
    for (const QByteArray &a : arguments)
        m_arguments << decodeAnsi(a);
}
void ConsoleProcess::setWorkingDirectory(const QString &folder) { m_workingDir = folder; }
void ConsoleProcess::setInput(const QByteArray &bytes) { m_input = bytes; }
void ConsoleProcess::setTimeout(int ms) { m_timeoutMs = ms; }
void ConsoleProcess::setEnvironment(const QProcessEnvironment &env) { m_env = env; }
void ConsoleProcess::setOnLine(std::function<void(const QString &)> onLine) { m_onLine = std::move(onLine); }
void ConsoleProcess::setOnFinished(std::function<void(const ProcessResult &)> onFinished)
{
    m_onFinished = std::move(onFinished);
}

// Only requests the end. The result follows through the finished signal, as Crashed, or as
// TimedOut when the timer asked for it.
void ConsoleProcess::kill()
{
    if (m_proc && m_proc->state() != QProcess::NotRunning)
        m_proc->kill();
}

void ConsoleProcess::start()
{
    // A second start during a run is ignored and leaves the running result alone. After the end
    // the object can be started again with the same settings.
    if (m_running)
        return;
    m_result = ProcessResult();
    m_result.program = m_program;
    m_result.arguments = m_arguments;
    m_pending.clear();
    m_timedOut = false;

    // The failures found here call finish() directly, so onFinished runs before start() returns
    // and m_running never becomes true.
    if (m_program.isEmpty()) {
        m_result.errorText = QStringLiteral("no program given");
        finish(ProcessResult::Status::FailedToStart);
        return;
    }
    if (!m_workingDir.isEmpty() && !QFileInfo(m_workingDir).isDir()) {
        m_result.errorText = QStringLiteral("the folder \"%1\" does not exist").arg(m_workingDir);
        finish(ProcessResult::Status::FailedToStart);
        return;
    }

    m_proc = std::make_unique<QProcess>();
    m_proc->setProcessChannelMode(QProcess::MergedChannels);
    m_proc->setProgram(m_program);
    m_proc->setArguments(m_arguments);
    if (!m_workingDir.isEmpty())
        m_proc->setWorkingDirectory(m_workingDir);
    if (m_env)
        m_proc->setProcessEnvironment(*m_env);
    if (m_byteArguments) {
        // QProcess passes its arguments as UTF-8. The child replaces itself
        // with the program and the exact bytes instead; when that exec
        // fails, QProcess's own exec of the same program fails the same way
        // and reports it.
        const QString resolved = m_program.contains(QLatin1Char('/'))
            ? m_program : QStandardPaths::findExecutable(m_program);
        // execv does not search the PATH, so a bare name is resolved first. A name not found is
        // kept as it is and lets the exec fail.
        m_execPath = QFile::encodeName(resolved.isEmpty() ? m_program : resolved);
        m_execArgs = QList<QByteArray>{m_execPath} + *m_byteArguments;
        // The pointers refer to the buffers of m_execArgs, which must stay unchanged until the
        // fork. One argument "-v" gives {path, "-v", nullptr}; the null ends the array.
        m_execArgv.clear();
        for (QByteArray &a : m_execArgs)
            m_execArgv.push_back(a.data());
        m_execArgv.push_back(nullptr);
        m_execEnv.clear();
        m_execEnvp.clear();
        if (m_env) {
            for (const QString &e : m_env->toStringList())
                m_execEnv << QFile::encodeName(e);
            for (QByteArray &e : m_execEnv)
                m_execEnvp.push_back(e.data());
            m_execEnvp.push_back(nullptr);
        }
        // Runs in the child between fork and exec; a successful execv does not return. An empty
        // m_execEnvp means no environment was set and the parent's is inherited, while a set but
        // empty one still holds its closing null and goes to execve.
        m_proc->setChildProcessModifier([this] {
            if (m_execEnvp.empty())
                ::execv(m_execPath.constData(), m_execArgv.data());
            else
                ::execve(m_execPath.constData(), m_execArgv.data(), m_execEnvp.data());
        });
    }

    QProcess *p = m_proc.get();
    QObject::connect(p, &QProcess::readyReadStandardOutput, p, [this] { drain(false); });
    QObject::connect(p, &QProcess::started, p, [this, p] {
        if (m_input)
            p->write(*m_input);
        // QProcess closes the channel only after the queued input is written; the program then
        // reads end of file instead of waiting for more.
        p->closeWriteChannel();
    });
    // The rest of the output is drained before finish(), which gives up m_proc, so the last lines
    // reach onLine before onFinished. m_timedOut is tested first because a killed process also
    // reports CrashExit.
    QObject::connect(p, &QProcess::finished, p, [this](int code, QProcess::ExitStatus st) {
        drain(true);
        m_result.exitCode = code;
        if (m_timedOut)
            finish(ProcessResult::Status::TimedOut);
        else
            finish(st == QProcess::CrashExit ? ProcessResult::Status::Crashed
                                             : ProcessResult::Status::Finished);
    });
    // QProcess emits no finished signal after FailedToStart, so the run has to be ended here.
    // Other errors are left to the finished handler.
    QObject::connect(p, &QProcess::errorOccurred, p, [this, p](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart && m_running) {
            m_result.errorText = p->errorString();
            finish(ProcessResult::Status::FailedToStart);
        }
    });

    if (m_timeoutMs >= 0) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] {
            m_timedOut = true;
            kill();
        });
        m_timer->start(m_timeoutMs);
    }
    // Set before p->start(), which may report a failure at once: the error handler ignores it
    // while m_running is false, and run() would then wait for an end that never comes.
    m_running = true;
    p->start(QIODevice::ReadWrite);
}

// Bytes after the last line feed stay in m_pending for the next call: "ab\r\ncd" delivers "ab" and
// keeps "cd". With atEnd that remainder becomes a line of its own.
void ConsoleProcess::drain(bool atEnd)
{
    if (m_proc)
        m_pending += m_proc->readAll();
    qsizetype start = 0;
    for (;;) {
        const qsizetype nl = m_pending.indexOf('\n', start);
        if (nl < 0)
            break;
        qsizetype end = nl;
        // The test against start keeps an empty line from looking at a byte before its own
        // beginning.
        if (end > start && m_pending.at(end - 1) == '\r')
            --end;
        const QString line = decodeAnsi(m_pending.mid(start, end - start));
        m_result.lines << line;
        if (m_onLine)
            m_onLine(line);
        start = nl + 1;
    }
    m_pending.remove(0, start);
    if (atEnd && !m_pending.isEmpty()) {
        if (m_pending.endsWith('\r'))
            m_pending.chop(1);
        const QString line = decodeAnsi(m_pending);
        m_pending.clear();
        m_result.lines << line;
        if (m_onLine)
            m_onLine(line);
    }
}

// The QProcess or the timer may be the sender of the signal being handled:
// they are deleted once control is back in the event loop.
void ConsoleProcess::release()
{
    // Disconnecting stops late signals from reaching this object during the delay. Afterwards both
    // pointers are null, so kill() does nothing and start() can create new ones.
    if (m_timer) {
        m_timer->stop();
        m_timer->disconnect();
        m_timer.release()->deleteLater();
    }
    if (m_proc) {
        m_proc->disconnect();
        m_proc.release()->deleteLater();
    }
}

// onFinished comes last, when the status is set and m_running is false, so it may call start()
// again. It receives m_result by reference, and such a restart resets the result it is holding.
void ConsoleProcess::finish(ProcessResult::Status status)
{
    release();
    m_result.status = status;
    m_running = false;
    if (m_loop)
        m_loop->quit();
    if (m_onFinished)
        m_onFinished(m_result);
}

ProcessResult ConsoleProcess::run()
{
    // During a run this returns the unfinished result at once, without waiting.
    if (m_running)
        return m_result;
    QEventLoop loop;
    m_loop = &loop;
    start();
    // A start that failed at once has already called quit(), which has no effect on a loop not yet
    // running; exec() would then never return.
    if (m_running)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_loop = nullptr;
    return m_result;
}

ProcessResult runProcess(const QString &program, const QStringList &arguments,
                         const QString &workingDirectory, int timeoutMs,
                         const std::function<void(const QString &)> &onLine)
{
    ConsoleProcess proc;
    proc.setProgram(program);
    proc.setArguments(arguments);
    proc.setWorkingDirectory(workingDirectory);
    proc.setTimeout(timeoutMs);
    if (onLine)
        proc.setOnLine(onLine);
    return proc.run();
}

QString phpExecutableIn(const QString &exeFolder)
{
    if (!exeFolder.isEmpty()) {
        const QFileInfo fi(QDir(exeFolder).filePath(QStringLiteral("php")));
        if (fi.isFile() && fi.isExecutable())
            return fi.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(QStringLiteral("php"));
}

QString phpExecutable()
{
    // applicationDirPath needs an application object; without one only the PATH is searched.
    return phpExecutableIn(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString());
}

ProcessResult runBatch(const QString &scriptPath, const QStringList &arguments,
                       const QString &workingDirectory, int timeoutMs)
{
    QStringList args;
    // The script is handed to sh as its first argument, so it needs no execute permission.
    args << scriptPath << arguments;
    return runProcess(QStringLiteral("/bin/sh"), args, workingDirectory, timeoutMs);
}

} // namespace kv
