/*
 * Gathers the indexes of the current table into two scratch tables and clears them again after
 * use. fillIndexSelection collects the rows in memory through copyIndexes, first the unique ones
 * and on request the others, and appends them in one go at the end. The highest unique id links
 * the two passes, as it becomes the offset of the second.
 */
#include "workbench/index_selection.h"

#include "platform/table.h"
#include "repository/tables/dm_form.h"

#include <algorithm>
#include <vector>

namespace kv {

namespace {

const QString kTable = QStringLiteral("id_tabella");
const QString kIndex = QStringLiteral("id_indice");

struct Copied {
    std::vector<QVariantList> heads, segments;
    // Largest id met before the offset is added; 0 when the table has no heads.
    int highest = 0;
};

// The heads of table `id` and their segments, ids raised by offset.
void copyIndexes(const Table &heads, const Table &segments, int id, int offset, bool unique, Copied &out)
{
    const int hT = heads.col(kTable), hI = heads.col(kIndex), hN = heads.col(QStringLiteral("nomekey"));
    for (int r : heads.allRowsInOrder()) {
        if (heads.rowValue(r, hT).toInt() != id)
            continue;
        const int index = heads.rowValue(r, hI).toInt();
        out.highest = std::max(out.highest, index);
        // Unique ids 1, 2 and 5 give a highest of 5, so non-unique head 1 becomes 6. Its segments
        // get the same offset below and stay attached to it.
        out.heads.push_back({id, index + offset, heads.rowValue(r, hN), unique});
    }
    const int sT = segments.col(kTable), sI = segments.col(kIndex), sS = segments.col(QStringLiteral("id_segmento")),
              sF = segments.col(QStringLiteral("segmento")), sD = segments.col(QStringLiteral("direzione"));
    for (int r : segments.allRowsInOrder()) {
        if (segments.rowValue(r, sT).toInt() != id)
            continue;
        out.segments.push_back({id, segments.rowValue(r, sI).toInt() + offset, segments.rowValue(r, sS),
                                segments.rowValue(r, sF), segments.rowValue(r, sD)});
    }
}

void openEmpty(Table &t)
{
    if (!t.isActive())
        t.open();
    t.emptyTable();
}

} // namespace

void fillIndexSelection(Tdm_form &dm, bool withNonUnique)
{
    openEmpty(*dm.t_indicitesta_all);
    openEmpty(*dm.t_indici_all);
    // Tested after the emptying, so without a current row the lists end up empty and do not keep
    // the indexes of an earlier table.
    if (dm.t_tabelle->currentPhysicalRow() < 0)
        return;
    const int id = dm.t_tabelle->asInt(QStringLiteral("Id"));
    Copied unique;
    copyIndexes(*dm.t_indicitesta, *dm.t_indici, id, 0, true, unique);
    // Being a plain int, highest is copied by the move and can still be read from all below.
    Copied all = std::move(unique);
    if (withNonUnique) {
        Copied other;
        copyIndexes(*dm.t_indicitestanu, *dm.t_indicinu, id, all.highest, false, other);
        all.heads.insert(all.heads.end(), other.heads.begin(), other.heads.end());
        all.segments.insert(all.segments.end(), other.segments.begin(), other.segments.end());
    }
    dm.t_indicitesta_all->appendRows(all.heads);
    dm.t_indici_all->appendRows(all.segments);
    dm.t_indicitesta_all->first();
}

void clearIndexSelection(Tdm_form &dm)
{
    for (Table *t : {dm.t_indici_all, dm.t_indicitesta_all}) {
        // A pending edit is dropped first, so that the emptying and closing do not meet an
        // unfinished row.
        if (t->isEditing())
            t->cancel();
        if (t->isActive())
            t->emptyTable();
        t->close();
    }
}

bool isExpressionNumberText(const QString &text)
{
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace kv
