/*
 * Helpers shared by the table rules: chaining hooks, comparing values, finding the rows that
 * belong together, and changing or deleting them with a way back. Row searches return physical row
 * numbers, which gotoRow turns into a cursor position. Where the table's active link already shows
 * exactly the wanted rows they walk it, and otherwise they compare values row by row. UndoList and
 * FlagSnapshot do their work in their destructors, so an error that leaves the scope triggers the
 * restoring.
 */
#include "repository/tables/rules_common.h"

#include "repository/tables/dm_form.h"

#include <algorithm>

namespace kv::rules {

// Never returns. Functions such as tableRef end in this call without a return value and count on
// the throw.
void fail(const QString &message)
{
    throw TableError(message.toStdString());
}

void addHook(TableHook &slot, TableHook fn)
{
    if (!slot) {
        slot = std::move(fn);
        return;
    }
    // The old hook is moved out first, since the new function is stored in the same slot and has
    // to own it. Adding A, B and C runs them in that order, and if one throws, the later ones do
    // not run.
    TableHook before = std::move(slot);
    slot = [before = std::move(before), fn = std::move(fn)](Table &t) {
        before(t);
        fn(t);
    };
}

void addChange(Table &t, const QString &column, ChangeHook fn)
{
    // Chains only the change hook. A setText hook on the same column stays as it is.
    ColumnHooks &h = t.columnHooks(column);
    if (!h.change) {
        h.change = std::move(fn);
        return;
    }
    ChangeHook before = std::move(h.change);
    h.change = [before = std::move(before), fn = std::move(fn)](Table &tt, int c) {
        before(tt, c);
        fn(tt, c);
    };
}

namespace {

bool isEmptyValue(const QVariant &v)
{
    return !v.isValid() || v.isNull()
        || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

bool isNumber(const QVariant &v)
{
    // Whole numbers only. A double compared through toLongLong would lose its fraction, so
    // sameValue compares it as text.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

} // namespace

// Invalid, null and "" are equal to each other but not to 0. Integers of different widths compare
// by value, and a bool against anything non-empty as a bool, since as text true and 1 would
// differ. The rest goes by text: "5" equals 5, "05" does not.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool ae = isEmptyValue(a), be = isEmptyValue(b);
    if (ae || be)
        return ae == be;
    if (isNumber(a) && isNumber(b))
        return a.toLongLong() == b.toLongLong();
    if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool)
        return a.toBool() == b.toBool();
    return a.toString() == b.toString();
}

int editedRow(const Table &t)
{
    // Gives -1 while inserting or browsing, which matches no row, so callers can remove the result
    // from a list without asking first.
    return t.state() == EditState::Edit ? t.currentPhysicalRow() : -1;
}

QVariantList masterValues(const Table &t)
{
    // Follows the order of masterColumns, so the values pair by position with detailColumns.
    // Without a master the list is empty.
    QVariantList vals;
    if (const Table *m = t.master())
        for (const QString &c : t.masterColumns())
            vals << m->value(c);
    return vals;
}

// Columns and values pair by position, so values needs at least as many entries as columns. With
// no columns every row matches, which rowsInRange uses for a table without a master.
std::vector<int> rowsMatching(const Table &t, const QStringList &columns, const QVariantList &values)
{
    std::vector<int> out;
    std::vector<int> idx;
    for (const QString &c : columns)
        idx.push_back(t.col(c));
    // A row still being inserted is not posted yet, so it is left out.
    const int inserting = t.state() == EditState::Insert ? t.currentPhysicalRow() : -1;
    for (int row : t.allRowsInOrder()) {
        if (row == inserting)
            continue;
        bool ok = true;
        for (size_t i = 0; i < idx.size() && ok; ++i)
            ok = sameValue(t.rowValue(row, idx[i]), values[int(i)]);
        if (ok)
            out.push_back(row);
    }
    return out;
}

std::vector<int> rowsInRange(const Table &t)
{
    if (!t.master())
        return rowsMatching(t, {}, {});
    // A filter could hide rows of the range, so the short way is taken only without one.
    if (t.linkActive() && !t.isFiltered()) {
        // The engine keeps the range: walk it instead of the whole table.
        std::vector<int> out;
        const int n = t.visibleRowCount();
        out.reserve(std::size_t(n));
        for (int p = 0; p < n; ++p)
            out.push_back(t.physicalRow(p));
        return out;
    }
    return rowsMatching(t, t.detailColumns(), masterValues(t));
}

std::vector<int> rowsLikeCurrent(const Table &t, const QStringList &columns)
{
    const int self = editedRow(t);
    // The columns must equal the detail columns in the same order. The same columns in another
    // order take the slower comparison below.
    if (t.master() && t.linkActive() && !t.isFiltered() && columns == t.detailColumns()) {
        // The current row lies in the range: its owner's rows are the range.
        std::vector<int> rows = rowsInRange(t);
        rows.erase(std::remove(rows.begin(), rows.end(), self), rows.end());
        return rows;
    }
    QVariantList vals;
    for (const QString &c : columns)
        vals << t.value(c);
    std::vector<int> rows = rowsMatching(t, columns, vals);
    rows.erase(std::remove(rows.begin(), rows.end(), self), rows.end());
    return rows;
}

qint64 highest(const Table &t, const std::vector<int> &rows, const QString &column)
{
    const int c = t.col(column);
    // Starts at 0, so an empty list gives 0, and so does one with only negative values.
    qint64 best = 0;
    for (int r : rows) {
        const QVariant v = t.rowValue(r, c);
        if (v.isValid())
            best = std::max(best, v.toLongLong());
    }
    return best;
}

bool gotoRow(Table &t, int physicalRow)
{
    // A row the table does not currently show has no position: the result is false and the cursor
    // stays put.
    const int pos = t.positionOf(physicalRow);
    if (pos < 0)
        return false;
    t.moveTo(pos);
    return true;
}

UndoList::~UndoList()
{
    // Newest first, so a value changed from 1 to 2 to 3 goes back to 2 and then to 1. Each entry
    // has its own try, so one failure neither stops the others nor escapes the destructor.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        try {
            Table &t = *it->t;
            if (t.isEditing())
                t.cancel();
            // The row may have left the range or the filter with its change.
            LinkLift lifted(t);
            FilterOff unfiltered(t);
            if (!t.gotoBookmark(it->row))
                continue;
            t.edit();
            t.setValueRaw(it->column, it->old);
            t.post();
        } catch (...) {
            // Putting back is best effort: the error that started the undo
            // is the one the developer sees.
            if (it->t->isEditing())
                it->t->cancel();
        }
    }
}

void UndoList::setAndPost(Table &t, const QString &column, const QVariant &value)
{
    const Table::Bookmark b = t.bookmark();
    const QVariant old = t.value(column);
    t.edit();
    try {
        t.setValue(column, value);
        t.post();
    } catch (...) {
        if (t.isEditing())
            t.cancel();
        throw;
    }
    // Recorded only after the post succeeded. A failed change is cancelled above and leaves
    // nothing to undo.
    entries.push_back({&t, b, column, old});
}

namespace {
bool *flagsOf(Tdm_form &dm, int i)
{
    // The constructor and destructor of FlagSnapshot both count to 8 over this list, so a new flag
    // changes all three places and the size of saved.
    bool *all[8] = {&dm.menu_modified, &dm.application_modified, &dm.labels_modified,
                    &dm.appvars_modified, &dm.models_modified, &dm.servers_modified,
                    &dm.tables_modified, &dm.program_modified};
    return all[i];
}
} // namespace

FlagSnapshot::FlagSnapshot(Tdm_form &d) : dm(d)
{
    for (int i = 0; i < 8; ++i)
        saved[i] = *flagsOf(dm, i);
}

FlagSnapshot::~FlagSnapshot()
{
    // Without a commit the flags return to their values at construction, so a failed operation
    // does not leave a unit marked as modified, while a flag set earlier stays set.
    if (committed)
        return;
    for (int i = 0; i < 8; ++i)
        *flagsOf(dm, i) = saved[i];
}

void requireWritable(const std::vector<Table *> &tables)
{
    // Meant to run before the first delete, so that a cascade is refused as a whole and does not
    // stop halfway at a read-only table.
    for (const Table *t : tables)
        if (t->isReadOnly())
            fail(QStringLiteral("Table %1 is read-only: its rows cannot be deleted or renumbered")
                     .arg(t->name()));
}

// Empties the range of the current master row, one record at a time. The filter is off meanwhile,
// otherwise hidden rows of the range would be left behind.
void deleteRange(Table &detail)
{
    if (detail.isEditing())
        detail.cancel();
    FilterOff unfiltered(detail);
    RefreshSuspend quiet(detail);
    if (detail.linkActive() || !detail.master()) {
        if (!detail.master())
            return;   // a table without master has no range to empty
        // With the link active, isEmpty speaks of the range and not of the whole table.
        while (!detail.isEmpty()) {
            detail.last();
            detail.deleteRecord();
        }
        return;
    }
    // The link is lifted: find the range's rows by their values.
    const QStringList cols = detail.detailColumns();
    const QVariantList vals = masterValues(detail);
    for (;;) {
        // Searched again after each delete, because row numbers found earlier need not hold once a
        // record is gone.
        std::vector<int> rows = rowsMatching(detail, cols, vals);
        if (rows.empty())
            break;
        // A row that cannot be reached would be found again in every round, so the loop stops
        // here.
        if (!gotoRow(detail, rows.back()))
            break;
        detail.deleteRecord();
    }
}

} // namespace kv::rules
