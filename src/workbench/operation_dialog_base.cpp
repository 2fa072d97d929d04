/*
 * Gives the operation dialogs their common keys and pop-up menu: Enter, Esc and the two menu items
 * lead to the same select and exitDialog, which a derived dialog fills in or keeps.
 */
#include "workbench/operation_dialog_base.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>

#include "repository/seams/chooser.h"

namespace kv {

void digitsOnly(QLineEdit *edit)
{
    // The pattern also matches an empty text, so the edit can be cleared; the edit owns the
    // validator.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

bool isZoomEvent(const QEvent *e)
{
    return e->type() == QEvent::MouseButtonDblClick
        || (e->type() == QEvent::KeyPress && static_cast<const QKeyEvent *>(e)->key() == Qt::Key_F5);
}

void chooseExpressionInto(Chooser *chooser, QLineEdit *edit)
{
    if (!chooser)
        return;
    // Empty text reads as 0; an answer of 0 leaves the edit unchanged, so "12" stays "12".
    const int n = chooser->call_scelta_exp(edit->text().trimmed().toInt());
    if (n != 0)
        edit->setText(QString::number(n));
}

OperationDialog::OperationDialog(const QString &caption, QWidget *parent, bool withExit)
    : QDialog(parent), withExit(withExit)
{
    setWindowTitle(caption);
    popup = new QMenu(this);
    connect(addMenuItem(QStringLiteral("Select"), QKeySequence(Qt::Key_Return)), &QAction::triggered,
            this, [this] { select(); });
    if (withExit)
        connect(addMenuItem(QStringLiteral("Exit"), QKeySequence(Qt::Key_Escape)), &QAction::triggered,
                this, [this] { exitDialog(); });
}

QAction *OperationDialog::addMenuItem(const QString &text, const QKeySequence &key)
{
    QAction *a = popup->addAction(text);
    a->setShortcut(key);   // shown in the menu; the keys are handled below
    return a;
}

void OperationDialog::keyPressEvent(QKeyEvent *e)
{
    // Enter on the number pad comes with KeypadModifier; Enter with Shift or Ctrl goes on to
    // QDialog.
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            select();
            e->accept();
            return;
        }
        // Esc is accepted even without Exit, because QDialog would otherwise reject the dialog on
        // it.
        if (e->key() == Qt::Key_Escape) {
            if (withExit)
                exitDialog();
            e->accept();
            return;
        }
    }
    QDialog::keyPressEvent(e);
}

void OperationDialog::contextMenuEvent(QContextMenuEvent *e)
{
    popup->popup(e->globalPos());
}

bool OperationDialog::runModal()
{
    return exec() == QDialog::Accepted;
}

} // namespace kv
