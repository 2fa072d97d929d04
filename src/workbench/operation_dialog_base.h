// What the operation dialogs share: one instance kept for the program's
// life, a pop-up menu with "Select" (Enter, the dialog's main button) and
// "Exit" (Esc, Cancel), and the run that shows the dialog modally.
#pragma once

#include <QDialog>

class QAction;
class QEvent;
class QLineEdit;
class QMenu;

namespace kv {

class Chooser;

// The edit takes digits only: its text becomes an expression reference or
// call in the written script.
void digitsOnly(QLineEdit *edit);
// F5 pressed or a double click: the event that opens an edit's chooser.
bool isZoomEvent(const QEvent *e);
// The expression dialog with the edit's number (0 when empty); a chosen
// expression replaces the text.
void chooseExpressionInto(Chooser *chooser, QLineEdit *edit);

class OperationDialog : public QDialog {
    Q_OBJECT
public:
    // withExit: the pop-up has "Exit" and Esc cancels; without it Esc does
    // nothing and only closing the window cancels.
    OperationDialog(const QString &caption, QWidget *parent, bool withExit = true);

    QMenu *popupMenu() const { return popup; }
    // "Select" (Enter): the dialog's main button.
    virtual void select() = 0;
    // "Exit" (Esc).
    virtual void exitDialog() { reject(); }

protected:
    // Adds an item to the pop-up menu with its key shown.
    QAction *addMenuItem(const QString &text, const QKeySequence &key);
    void keyPressEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    // Shows the dialog modally; true for OK.
    bool runModal();

private:
    QMenu *popup = nullptr;
    bool withExit;
};

} // namespace kv
