#include "tools/expression_check.h"

#include "platform/console_process.h"
#include "platform/file_util.h"
#include "tools/script_editor_rules.h"

#include <QFile>
#include <QFileInfo>


namespace kv {

OneExpressionCheck::OneExpressionCheck() = default;

OneExpressionCheck::~OneExpressionCheck() { stop(); }

void OneExpressionCheck::stop()
{
    ++generation_;
    running_ = false;
    process_.reset();
}

void OneExpressionCheck::start(const QString &tempDir, const QString &returnText, const QString &script, Done done)
{
    stop();
    if (expressionUsesReturn(returnText, script)) {
        done({returnRefusedText()}, false);
        return;
    }
    // Without a project there is no temporary folder to write into.
    if (tempDir.isEmpty()) {
        done({QStringLiteral("No temporary folder: the expression is not checked.")}, false);
        return;
    }
    try {
        // A link planted under the file's name is removed, never written through.
        const QString file = PhpRunner::oneExpressionFile(tempDir);
        if (QFileInfo(file).isSymLink() && !QFile::remove(file))
            throw FileError(QStringLiteral("Cannot replace the link %1").arg(file));
        writeFileAtomic(file, checkExpressionFile(returnText, script));
    } catch (const FileError &e) {
        done({e.message()}, false);
        return;
    }
    const int run = generation_;
    running_ = true;
    auto lines = std::make_shared<QStringList>();
    auto finished = [this, run, lines, done](const ProcessResult &r) {
        if (run != generation_)
            return;
        QStringList out = *lines;
        if (out.isEmpty())
            out = r.lines;
        const bool passed = checkOutputPassed(out.join(QLatin1Char('\n')), r.ok());
        if (!r.started() || r.status == ProcessResult::Status::TimedOut
            || r.status == ProcessResult::Status::Crashed)
            out << r.errorMessage();
        // The process object stays until the next check or the end: it is
        // still running this callback.
        running_ = false;
        done(out, passed);
    };
    process_ = runner_.start(
        PhpRunner::oneExpressionArguments(tempDir),
        [this, run, lines](const QString &line) {
            if (run == generation_)
                *lines << line;
        },
        finished);
}

} // namespace kv
