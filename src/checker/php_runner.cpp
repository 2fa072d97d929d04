/*
 * Builds argument lists for the php tools and runs them as console processes, either waiting for
 * the end or returning at once. Both ways configure the process through prepare, and both answer a
 * missing interpreter with the same made-up result, so callers handle it like any other failed
 * start.
 */
#include "checker/php_runner.h"

#include "platform/text.h"

#include <QFile>

namespace kv {

namespace {

QByteArray path(const QString &p) { return QFile::encodeName(p); }

QString withoutTrailingSlash(QString folder)
{
    // Stops at one character so that the root "/" survives; "/opt/kv//" becomes "/opt/kv".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString withTrailingSlash(const QString &folder)
{
    // An empty folder stays empty: adding a slash would turn a relative file name into one in the
    // root.
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

PhpRunner::PhpRunner() : php(phpExecutable()) {}
PhpRunner::PhpRunner(const QString &interpreter) : php(interpreter) {}

QString PhpRunner::allExpressionsFile(const QString &tempDir)
{
    return withTrailingSlash(tempDir) + QStringLiteral("check_exps.tmp");
}

QString PhpRunner::oneExpressionFile(const QString &tempDir)
{
    return withTrailingSlash(tempDir) + QStringLiteral("check_exp.tmp");
}

QList<QByteArray> PhpRunner::allExpressionsArguments(const QString &exeDir, const QString &tempDir)
{
    return {"-c", path(withoutTrailingSlash(exeDir)), "-l", path(allExpressionsFile(tempDir))};
}

QList<QByteArray> PhpRunner::oneExpressionArguments(const QString &tempDir)
{
    return {"-l", path(oneExpressionFile(tempDir))};
}

QList<QByteArray> PhpRunner::conversionArguments(const QString &exeDir, const QString &homeDir,
                                                 const QString &project)
{
    // With home "/srv/app" and project "shop" the second argument is "/srv/app/htdocs/shop.php",
    // with or without a slash after the home folder.
    return {path(withoutTrailingSlash(exeDir) + QStringLiteral("/kvconv.php")),
            path(withTrailingSlash(homeDir) + QStringLiteral("htdocs/") + project + QStringLiteral(".php"))};
}

QList<QByteArray> PhpRunner::crossReferenceArguments(const QString &runtimeScript, const QString &mainScript,
                                                     const QString &developer, const QString &kind,
                                                     const QStringList &names)
{
    // Paths and object words are encoded by different functions, so a new argument must use the
    // one for its kind.
    QList<QByteArray> args{path(runtimeScript), "inspect", path(mainScript), path(developer), encodeAnsi(kind)};
    for (const QString &n : names)
        args << encodeAnsi(n);
    return args;
}

QString PhpRunner::missingInterpreterText()
{
    return QStringLiteral("no PHP interpreter: php is neither beside the executable nor on the PATH");
}

// The result of a run without an interpreter: not started, the reason named.
static ProcessResult missingInterpreter()
{
    ProcessResult r;
    r.status = ProcessResult::Status::FailedToStart;
    // lintVerdict recognises this result by the program name "php" and then shows errorText, so
    // the two must be set together.
    r.program = QStringLiteral("php");
    r.errorText = PhpRunner::missingInterpreterText();
    return r;
}

std::unique_ptr<ConsoleProcess> PhpRunner::prepare(const QList<QByteArray> &arguments) const
{
    auto p = std::make_unique<ConsoleProcess>();
    p->setProgram(php);
    p->setByteArguments(arguments);
    p->setTimeout(limitMs);
    return p;
}

ProcessResult PhpRunner::run(const QList<QByteArray> &arguments,
                             const std::function<void(const QString &)> &onLine) const
{
    if (php.isEmpty())
        return missingInterpreter();
    std::unique_ptr<ConsoleProcess> p = prepare(arguments);
    if (onLine)
        p->setOnLine(onLine);
    return p->run();
}

std::unique_ptr<ConsoleProcess> PhpRunner::start(const QList<QByteArray> &arguments,
                                                 std::function<void(const QString &)> onLine,
                                                 std::function<void(const ProcessResult &)> onFinished) const
{
    std::unique_ptr<ConsoleProcess> p = prepare(arguments);
    if (onLine)
        p->setOnLine(std::move(onLine));
    if (php.isEmpty()) {
        // The callback runs before this function returns, so the caller does not hold the process
        // yet. It then gets one that was not started, not a null pointer.
        if (onFinished)
            onFinished(missingInterpreter());
        return p;
    }
    if (onFinished)
        p->setOnFinished(std::move(onFinished));
    // Started last, so that the handlers are in place before any output or result can arrive.
    p->start();
    return p;
}

} // namespace kv
