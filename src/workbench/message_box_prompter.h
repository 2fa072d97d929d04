// The prompter of the running program: modal message boxes with the
// application's title, parented to the active window.
#pragma once

#include "platform/prompter.h"

class QWidget;

namespace kv {

class MessageBoxPrompter : public Prompter {
public:
    void inform(const QString &text) override;
    void error(const QString &text) override;
    Answer askYesNo(const QString &text) override;
    Answer askOkCancel(const QString &text) override;
    Answer askYesNoCancel(const QString &text) override;
    std::optional<QString> askText(const QString &caption, const QString &prompt,
                                   const QString &preset) override;
};

} // namespace kv
