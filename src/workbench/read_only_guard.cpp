/*
 * Stops editing keys on their way to a widget whose table is read-only and reports the refusal
 * through tableHeld. The filter tests the table at each key press, so one installation follows
 * later changes of its state. boundEdit makes the line edit, binds it to its column and then
 * installs the filter.
 */
#include "workbench/read_only_guard.h"

#include "dataaware/field_binder.h"
#include "platform/table.h"
#include "workbench/view_zooms.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace kv {

namespace {

class ReadOnlyGuard : public QObject {
public:
    ReadOnlyGuard(QWidget *editor, Table *table) : QObject(editor), table_(table) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && table_ && table_->isReadOnly()
            && isEditKey(*static_cast<QKeyEvent *>(event))) {
            tableHeld(*table_);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Becomes null when the table is destroyed; the filter then lets keys through.
    QPointer<Table> table_;
};

} // namespace

bool isEditKey(const QKeyEvent &key)
{
    if (key.matches(QKeySequence::Paste) || key.matches(QKeySequence::Cut))
        return true;
    if (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete)
        return true;
    // Tested after paste and cut, which carry Ctrl themselves; Ctrl+C ends here and passes.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    return !text.isEmpty() && text.at(0).isPrint();
}

void guardReadOnly(QWidget *editor, Table *table)
{
    if (editor && table)
        editor->installEventFilter(new ReadOnlyGuard(editor, table));
}

QLineEdit *boundEdit(Table *table, const QString &column, QWidget *parent, const QString &objectName)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(objectName);
    new FieldBinder(table, column, e);
    guardReadOnly(e, table);
    return e;
}

} // namespace kv
