/*
 * Keeps a combo box and an integer column of the current row in step in both directions. Signals
 * of the table lead to refresh, which copies the value into the box. A user's choice leads to
 * chosen, which writes it to the row and then refreshes, so the box ends up showing what the table
 * really holds. Calls that arrive while a refresh is running return at once.
 */
#include "workbench/index_combo_binder.h"

#include "platform/prompter.h"
#include "platform/table.h"

#include <QComboBox>

namespace kv {

IndexComboBinder::IndexComboBinder(Table *t, const QString &col, QComboBox *c)
    : QObject(c), table(t), column(col), combo(c)
{
    combo->setEditable(false);
    connect(t, &Table::currentChanged, this, &IndexComboBinder::refresh);
    connect(t, &Table::rowChanged, this, &IndexComboBinder::refresh);
    connect(t, &Table::tableReset, this, &IndexComboBinder::refresh);
    connect(t, &Table::stateChanged, this, &IndexComboBinder::refresh);
    connect(combo, &QComboBox::activated, this, &IndexComboBinder::chosen);
    refresh();
}

void IndexComboBinder::refresh()
{
    if (!table || updating)
        return;
    updating = true;
    // A row being inserted into an empty table counts as a row, hence the test for editing.
    const bool hasRow = table->isActive() && (!table->isEmpty() || table->isEditing());
    const int v = hasRow ? table->asInt(column) : -1;
    // With three items a stored 2 selects the last one, while 3 or a negative number clears the
    // selection.
    combo->setCurrentIndex(v >= 0 && v < combo->count() ? v : -1);
    combo->setEnabled(hasRow && !table->isReadOnly());
    updating = false;
}

void IndexComboBinder::chosen(int index)
{
    if (!table || updating)
        return;
    Table *t = table.data();
    try {
        if (!t->isEditing())
            t->edit();
        // The row stays in edit state afterwards; posting is not done here.
        t->setValue(column, index);
    } catch (const SilentAbort &) {
        runCancellable([t] { t->cancel(); });
    } catch (const std::exception &e) {
        runCancellable([t] { t->cancel(); });
        prompter().error(QString::fromUtf8(e.what()));
    }
    refresh();
}

} // namespace kv
