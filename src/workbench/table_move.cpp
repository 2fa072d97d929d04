/*
 * Moves a block of consecutive tables to another place in the id sequence. The typed bounds are
 * parsed and checked against the row count, then a map from old to new ids is built for just the
 * ids in the affected span, and renumberTables applies it at once. The current row of t_tabelle is
 * the destination and, after the move, the first table of the block.
 */
#include "workbench/table_move.h"

#include "platform/table.h"
#include "platform/text.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/rules_common.h"
#include "repository/tables/table_ids.h"

#include <QHash>


namespace kv {

namespace {

const QString kId = QStringLiteral("Id");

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
    // Checked before the pending edit is posted, so a refusal leaves that edit as it was.
    rules::requireWritable({dm.t_tabelle, dm.t_campi, dm.t_indicitesta, dm.t_indici, dm.t_indicitestanu,
                            dm.t_indicinu});
    if (t.isEditing())
        t.post();

    // The block ends up after T when T lies before it, else ending at T; the
    // tables in between make room. All ids change in one step, each table's
    // fields and indexes with it.
    const int n = last - first + 1;
    // With target 2 and block 5..6, ids 5 and 6 become 3 and 4, while 3 and 4 become 5 and 6. With
    // target 6 and block 2..3, ids 4, 5 and 6 become 2, 3 and 4, while 2 and 3 become 5 and 6.
    QHash<int, int> newIds;
    if (target < first) {
        for (int i = 0; i < n; ++i)
            newIds.insert(first + i, target + 1 + i);
        for (int id = target + 1; id < first; ++id)
            newIds.insert(id, id + n);
    } else {
        for (int id = last + 1; id <= target; ++id)
            newIds.insert(id, id - n);
        for (int i = 0; i < n; ++i)
            newIds.insert(first + i, target - n + 1 + i);
    }
    rules::FilterOff unfiltered(t);
    renumberTables(dm, newIds);
    t.locate({kId}, {target < first ? target + 1 : target - n + 1});
    return true;
}

} // namespace kv
