// Runs the PHP command-line interpreter for the four tools that need it:
// the syntax check of all expressions, of one expression, the application
// conversion and the cross reference. Every run is an argv list of bytes
// (never a shell line): file names in the file-system encoding, object
// words in the scripts' code page, so the marker 0xA7 of a name such as
// the program-variables view reaches php as that one byte. Output lines
// arrive merged (standard output and error) on the event loop; a run is
// waited for to its end within a time limit past which the interpreter is
// killed, or started without blocking.
#pragma once

#include "platform/console_process.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kv {

class PhpRunner {
public:
    // Long enough for the lint of a program of many thousands of
    // expressions on a loaded machine, short enough for a hung
    // interpreter not to hold the developer up.
    static constexpr int kDefaultTimeLimitMs = 10000;

    // The interpreter found by phpExecutable() (php beside the executable,
    // else on the PATH).
    PhpRunner();
    explicit PhpRunner(const QString &interpreter);

    // The interpreter's path; empty when there is none.
    void setInterpreter(const QString &path) { php = path; }
    QString interpreter() const { return php; }
    // Milliseconds; negative for no limit.
    void setTimeLimit(int ms) { limitMs = ms; }
    int timeLimit() const { return limitMs; }

    // -c <exe folder> -l <temp_dir>check_exps.tmp
    static QList<QByteArray> allExpressionsArguments(const QString &exeDir, const QString &tempDir);
    // -l <temp_dir>check_exp.tmp
    static QList<QByteArray> oneExpressionArguments(const QString &tempDir);
    // <exe folder>/kvconv.php <home_dir>htdocs/<project>.php
    static QList<QByteArray> conversionArguments(const QString &exeDir, const QString &homeDir,
                                                 const QString &project);
    // <runtime script> inspect <main script> <developer> <kind> <names...>
    static QList<QByteArray> crossReferenceArguments(const QString &runtimeScript, const QString &mainScript,
                                                     const QString &developer, const QString &kind,
                                                     const QStringList &names);
    // The names of the lint files in a temporary folder (ends with "/").
    static QString allExpressionsFile(const QString &tempDir);
    static QString oneExpressionFile(const QString &tempDir);

    // Runs to the end (or the time limit) while the event loop turns. With
    // no interpreter the result has FailedToStart and names what is missing.
    ProcessResult run(const QList<QByteArray> &arguments,
                      const std::function<void(const QString &)> &onLine = {}) const;
    // Starts and returns at once; onFinished gets the result (also a start
    // failure, reported at once). The process lives as long as the object
    // returned; destroying it kills a run still going.
    std::unique_ptr<ConsoleProcess> start(const QList<QByteArray> &arguments,
                                          std::function<void(const QString &)> onLine,
                                          std::function<void(const ProcessResult &)> onFinished) const;

    // The reason given when no interpreter was found.
    static QString missingInterpreterText();

private:
    std::unique_ptr<ConsoleProcess> prepare(const QList<QByteArray> &arguments) const;

    QString php;
    int limitMs = kDefaultTimeLimitMs;
};

} // namespace kv
