/*
 * Shows every message and question as a modal Qt dialog and turns the result into the caller's
 * Answer. The message boxes all go through ask, which sets the override cursors aside, runs the
 * box and returns the button that closed it; askText does the same around an input dialog. Leaving
 * a dialog without a choice counts as the negative answer: No, Cancel or no text.
 */
#include "workbench/message_box_prompter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace kv {
namespace {

QWidget *parentWindow() { return QApplication::activeWindow(); }

QString title()
{
    const QString t = QGuiApplication::applicationDisplayName();
    return t.isEmpty() ? QCoreApplication::applicationName() : t;
}

// Busy cursors must not hide a question from the developer.
struct NormalCursor {
    // Qt stacks override cursors, so one restore may only uncover the next. The number removed is
    // put back in the destructor, which keeps the restore calls of outer busy scopes paired: with
    // two scopes open, depth is 2 and two wait cursors return.
    int depth = 0;
    NormalCursor()
    {
        while (QApplication::overrideCursor()) {
            QApplication::restoreOverrideCursor();
            ++depth;
        }
    }
    ~NormalCursor()
    {
        for (int i = 0; i < depth; ++i)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
};

QMessageBox::StandardButton ask(QMessageBox::Icon icon, const QString &text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton def)
{
    NormalCursor normal;
    QMessageBox box(icon, title(), text, buttons, parentWindow());
    box.setDefaultButton(def);
    return QMessageBox::StandardButton(box.exec());
}

} // namespace

void MessageBoxPrompter::inform(const QString &text)
{
    ask(QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void MessageBoxPrompter::error(const QString &text)
{
    ask(QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

Answer MessageBoxPrompter::askYesNo(const QString &text)
{
    return ask(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
                   == QMessageBox::Yes
               ? Answer::Yes
               : Answer::No;
}

Answer MessageBoxPrompter::askOkCancel(const QString &text)
{
    return ask(QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
                   == QMessageBox::Ok
               ? Answer::Ok
               : Answer::Cancel;
}

Answer MessageBoxPrompter::askYesNoCancel(const QString &text)
{
    switch (ask(QMessageBox::Question, text,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

std::optional<QString> MessageBoxPrompter::askText(const QString &caption, const QString &prompt,
                                                  const QString &preset)
{
    NormalCursor normal;
    bool ok = false;
    const QString text = QInputDialog::getText(parentWindow(), caption, prompt, QLineEdit::Normal,
                                               preset, &ok);
    // Only a cancelled dialog gives nullopt; an empty text confirmed with OK comes back as an
    // empty string, so callers can tell the two apart.
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace kv
