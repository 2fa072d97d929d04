#include "workbench/table_move.h"

#include "platform/table.h"
#include "platform/text.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/rules_common.h"

#include <vector>

namespace kv {

namespace {

// Ids at or above it are the moved block's while the others shift.
constexpr int kMoveOffset = 10000;

const QString kId = QStringLiteral("Id");

// The table with id `from` takes id `to`, through the Id column's rule.
void renumber(Table &t, int from, int to)
{
    if (!t.locate({kId}, {from}))
        return;
    t.edit();
    try {
        t.setText(kId, QString::number(to));
        t.post();
    } catch (...) {
        if (t.isEditing())
            t.cancel();
        throw;
    }
}

bool wholeNumber(const QString &text, int *out)
{
    bool ok = false;
    const int n = trimBlanks(text).toInt(&ok);
    if (ok)
        *out = n;
    return ok;
}

} // namespace

bool tableMoveBounds(const QString &from, const QString &to, int tableCount, int *first, int *last)
{
    int f = 0, l = 0;
    if (!wholeNumber(from, &f) || !wholeNumber(to, &l))
        return false;
    if (f < 1 || l < f || l > tableCount)
        return false;
    *first = f;
    *last = l;
    return true;
}

bool moveTables(Tdm_form &dm, const QString &from, const QString &to)
{
    Table &t = *dm.t_tabelle;
    if (t.state() == EditState::Insert)
        t.cancel();
    int first = 0, last = 0;
    if (!tableMoveBounds(from, to, t.totalRowCount(), &first, &last))
        return false;
    if (t.currentPhysicalRow() < 0)
        return false;
    const int target = t.asInt(kId);
    if (target >= first && target <= last)
        return false;
    rules::requireWritable({dm.t_tabelle, dm.t_campi, dm.t_indicitesta, dm.t_indici, dm.t_indicitestanu,
                            dm.t_indicinu});
    if (t.isEditing())
        t.post();

    const int n = last - first + 1;
    RefreshSuspend quiet(t);
    rules::FilterOff unfiltered(t);
    for (int id = first; id <= last; ++id)
        renumber(t, id, kMoveOffset + id);
    if (target < first) {
        // The tables after T up to the block move down by n, the last first.
        for (int id = first - 1; id > target; --id)
            renumber(t, id, id + n);
        for (int i = 0; i < n; ++i)
            renumber(t, kMoveOffset + first + i, target + 1 + i);
    } else {
        // The tables after the block up to T move up by n, the first first.
        for (int id = last + 1; id <= target; ++id)
            renumber(t, id, id - n);
        for (int i = 0; i < n; ++i)
            renumber(t, kMoveOffset + first + i, target - n + 1 + i);
    }
    t.locate({kId}, {target < first ? target + 1 : target - n + 1});
    return true;
}

} // namespace kv
