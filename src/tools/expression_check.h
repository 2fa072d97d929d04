// check_exp without its window: writes check_exp.tmp into the temporary
// folder (atomically, so a planted link is replaced and not followed) and
// runs "php -l" on it without blocking. One run at a time: a new check
// stops the one still going and its output is dropped. A failed start or
// a run past the time limit is reported in the output lines.
#pragma once

#include "checker/php_runner.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kv {

class ConsoleProcess;

class OneExpressionCheck {
public:
    // lines: what the memo shows; passed: white, else the alarm colour.
    using Done = std::function<void(const QStringList &lines, bool passed)>;

    OneExpressionCheck();
    ~OneExpressionCheck();

    PhpRunner &runner() { return runner_; }

    // Refuses a "return" at once (done is called before start returns);
    // otherwise writes the file and starts php. A file that cannot be
    // written is reported through done as well.
    void start(const QString &tempDir, const QString &returnText, const QString &script, Done done);
    bool running() const { return running_; }
    // Stops a run still going; its done is never called.
    void stop();

private:
    PhpRunner runner_;
    std::unique_ptr<ConsoleProcess> process_;
    int generation_ = 0;
    bool running_ = false;
};

} // namespace kv
