// Editor widgets bound to one column of a table's current row.
#include "dataaware/field_binder.h"

#include "platform/prompter.h"
#include "platform/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace kv {

// The table, the editor, the column and the widget's type are all checked before a signal is
// connected or a writer is registered, so a throw leaves no hook behind in the table.
FieldBinder::FieldBinder(Table *table, const QString &column, QWidget *editor, QObject *parent)
    : QObject(parent ? parent : editor), table_(table), column_(column), editor_(editor)
{
    if (!table || !editor)
        throw TableError(QStringLiteral("A field binder needs a table and an editor"));
    table->col(column);   // throws for an unknown column
    line_ = qobject_cast<QLineEdit *>(editor);
    check_ = qobject_cast<QCheckBox *>(editor);
    combo_ = qobject_cast<QComboBox *>(editor);
    plain_ = qobject_cast<QPlainTextEdit *>(editor);
    if (!line_ && !check_ && !combo_ && !plain_)
        throw TableError(QStringLiteral("Field binder for %1: unsupported editor widget").arg(column));

    if (line_) {
        connect(line_, &QLineEdit::textEdited, this, [this] { typed(); });
        connect(line_, &QLineEdit::editingFinished, this, [this] { commit(); });
    } else if (check_) {
        // The new state is taken from the signal's argument: entering edit state redraws the box
        // from the table, so isChecked() could give the old value by then. setChecked() in show()
        // does not emit clicked, so a redraw stores nothing.
        connect(check_, &QCheckBox::clicked, this, [this](bool on) {
            if (beginEdit())
                store(on ? QStringLiteral("True") : QStringLiteral("False"));
        });
    } else if (combo_) {
        if (combo_->lineEdit()) {
            connect(combo_->lineEdit(), &QLineEdit::textEdited, this, [this] { typed(); });
            connect(combo_->lineEdit(), &QLineEdit::editingFinished, this, [this] { commit(); });
        }
        connect(combo_, &QComboBox::activated, this, [this](int) {
            if (updating_)
                return;
            if (beginEdit()) {
                pending_ = true;
                commit();
            }
        });
    } else if (plain_) {
        // Unlike textEdited, textChanged also fires when show() sets the text; the updating_ test
        // in typed() tells the two apart.
        connect(plain_, &QPlainTextEdit::textChanged, this, [this] { typed(); });
        // A plain text edit has no editingFinished signal, so losing the focus commits its text
        // through eventFilter.
        plain_->installEventFilter(this);
    }

    // A new current row or a reset drops pending text, which belonged to the row shown before;
    // state and value changes leave it in the editor.
    connect(table, &Table::currentChanged, this, [this] { show(true); });
    connect(table, &Table::tableReset, this, [this] { show(true); });
    connect(table, &Table::stateChanged, this, [this] { show(false); });
    connect(table, &Table::rowChanged, this, [this](int row) {
        if (table_ && row == table_->currentPhysicalRow())
            show(false);
    });
    // Lets the table collect typed text that no commit has stored yet. Nothing is caught here, so
    // a refusal reaches whoever runs the writers instead of going through refused().
    writerId_ = table->addPendingEditWriter([this] {
        if (!pending_)
            return;
        pending_ = false;
        table_->setText(column_, editorText());
    });
    show(true);
}

// The writer captures this binder, so it must not outlive it. If the table went first, table_ is
// null and there is nothing to remove.
FieldBinder::~FieldBinder()
{
    if (table_ && writerId_ >= 0)
        table_->removePendingEditWriter(writerId_);
}

QString FieldBinder::editorText() const
{
    if (line_)
        return line_->text();
    if (combo_)
        return combo_->currentText();
    if (plain_)
        return toCrLf(plain_->toPlainText());   // memos are stored with CR LF
    if (check_)
        return check_->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
    return QString();
}

void FieldBinder::typed()
{
    if (updating_ || !table_)
        return;
    // The editor holds typed text from here on: entering edit state below
    // announces a state change, and the display must not put the table's
    // old value back over the key that started it.
    pending_ = true;
    if (!beginEdit())
        pending_ = false;
}

bool FieldBinder::beginEdit()
{
    if (updating_ || !table_)
        return false;
    if (table_->isEditing())
        return true;
    try {
        table_->edit();
        return true;
    } catch (const TableError &e) {
        const QString m = e.message();
        refused(&m);
    } catch (const SilentAbort &) {
        refused(nullptr);
    }
    return false;
}

// Enters edit state itself when needed, because a commit may come after the row has left it. By
// the time false is returned, refused() has cancelled the row's change and redrawn the editor.
bool FieldBinder::store(const QString &text)
{
    if (!table_)
        return false;
    try {
        if (!table_->isEditing())
            table_->edit();
        table_->setText(column_, text);
        return true;
    } catch (const TableError &e) {
        const QString m = e.message();
        refused(&m);
    } catch (const SilentAbort &) {
        refused(nullptr);
    }
    return false;
}

bool FieldBinder::commit()
{
    if (!pending_ || !table_)
        return true;
    // Cleared before storing, so that a second call, such as a focus loss while a refusal's
    // message is up, does not store the text again.
    pending_ = false;
    const bool ok = store(editorText());
    // The stored value is read back, as the column's hooks may have changed what was typed.
    show(true);
    return ok;
}

void FieldBinder::refused(const QString *message)
{
    // The cancel takes back the row's whole pending change, not just this column, and comes before
    // the message so that the row is settled while it shows.
    pending_ = false;
    if (table_)
        runCancellable([this] { table_->cancel(); });
    if (message)
        prompter().error(*message);
    show(true);
}

void FieldBinder::show(bool force)
{
    if (!table_ || !editor_ || (pending_ && !force))
        return;
    if (force)
        pending_ = false;
    updating_ = true;
    const QString text = table_->text(column_);
    const bool ro = displayOnly_ || table_->isReadOnly();
    if (line_) {
        // Setting equal text again would still move the cursor, so it is skipped.
        if (line_->text() != text)
            line_->setText(text);
        line_->setReadOnly(ro);
    } else if (check_) {
        check_->setChecked(table_->asBool(column_));
        check_->setEnabled(!ro);
    } else if (combo_) {
        const int i = combo_->findText(text);
        if (combo_->isEditable())
            combo_->setEditText(text);
        else
            combo_->setCurrentIndex(i);
        combo_->setEnabled(!ro);
    } else if (plain_) {
        // The editor's text uses bare line feeds. A stored "a\r\nb" is compared as "a\nb"; without
        // this the two would always differ and each refresh would reset the text and the cursor.
        QString shown = text;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (plain_->toPlainText() != shown)
            plain_->setPlainText(shown);
        plain_->setReadOnly(ro);
    }
    updating_ = false;
}

void FieldBinder::refresh() { show(false); }

void FieldBinder::setDisplayOnly(bool on)
{
    displayOnly_ = on;
    show(false);
}

bool FieldBinder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == plain_ && event->type() == QEvent::FocusOut)
        commit();
    return QObject::eventFilter(watched, event);
}

} // namespace kv
