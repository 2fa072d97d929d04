// Second cursors over a table, the link-lift guard and the silent-cancel runner.
#include "platform/table_impl.h"

#include <algorithm>

namespace kv {

using namespace tabledetail;

// ============================================================================
// TableCursor, LinkLift, runCancellable
// ============================================================================

TableCursor::TableCursor(const Table &table) : t(&table) { refresh(); }

void TableCursor::refresh()
{
    // The cursor is kept on its slot, not on its position: the slot is looked up in the new list.
    // If it is gone, or the cursor stood past the end, the cursor goes to the first row.
    const int keep = physicalRow();
    rows = t->allRowsInOrder();
    version = t->d->version;
    pos = 0;
    if (keep >= 0) {
        auto it = std::find(rows.begin(), rows.end(), keep);
        if (it != rows.end())
            pos = int(it - rows.begin());
    }
}

void TableCursor::first() { pos = 0; }

void TableCursor::next()
{
    // pos may reach rows.size(), one past the last row, which is what eof tests, and goes no
    // further.
    if (pos < int(rows.size()))
        ++pos;
}

bool TableCursor::eof() const { return pos >= int(rows.size()); }
int TableCursor::count() const { return int(rows.size()); }

bool TableCursor::locate(const QStringList &columns, const QVariantList &values)
{
    const Table::Impl &d = *t->d;
    const std::vector<int> cs = d.columnList(columns);
    if (int(cs.size()) != values.size())
        d.fail(QStringLiteral("Table %1: locate needs one value per column").arg(d.name));
    const std::vector<QVariant> vs(values.begin(), values.end());
    if (version != d.version) {
        // The row list is older than the table: search the list itself.
        for (int i = 0; i < int(rows.size()); ++i) {
            const int s = rows[std::size_t(i)];
            // Rows may have been deleted since the list was taken, so slots that are gone are
            // skipped.
            if (s >= d.st.slotCount() || d.st.alive[std::size_t(s)] != RowStore::Stored)
                continue;
            bool ok = true;
            for (std::size_t k = 0; k < cs.size() && ok; ++k) {
                QVariant v;
                const int c = cs[k];
                const ColumnType ty = d.cols[c].isCalculated() ? ColumnType::Text : d.types[c];
                // Both sides are normalized to the column's type without a cut, so the text 12
                // finds the number 12. A value that does not convert matches nothing instead of
                // failing.
                ok = normalizeValue(ty, vs[k], 0, v)
                  && [&] {
                         QVariant rv;
                         return normalizeValue(ty, t->rowValue(s, c), 0, rv) && equalCell(ty, rv, v);
                     }();
            }
            if (ok) {
                pos = i;
                return true;
            }
        }
        return false;
    }
    const int s = d.findFirst(cs, vs, false);
    if (s < 0)
        return false;
    // With equal versions the list is still in table order, so a binary search finds s; the linear
    // search is the fallback. If s is not in the list, pos stays where it was.
    auto it = std::partition_point(rows.begin(), rows.end(), [&](int x) { return d.cmpSlots(x, s) < 0; });
    if (it == rows.end() || *it != s)
        it = std::find(rows.begin(), rows.end(), s);
    if (it == rows.end())
        return false;
    pos = int(it - rows.begin());
    return true;
}

QVariant TableCursor::value(const QString &column) const
{
    const int c = t->col(column);
    if (eof())
        return QVariant();
    const int s = rows[std::size_t(pos)];
    const Table::Impl &d = *t->d;
    if (s >= d.st.slotCount() || d.st.alive[std::size_t(s)] != RowStore::Stored)
        return QVariant();
    if (d.cols[c].isCalculated())
        return d.cols[c].calc(*t, s);
    return d.st.get(s, c);
}

int TableCursor::physicalRow() const { return eof() ? -1 : rows[std::size_t(pos)]; }

// The earlier state is read before the link is switched off and is put back by the destructor, so
// an inner LinkLift leaves the link off for the outer one.
LinkLift::LinkLift(Table &table) : t(table), was(table.linkActive())
{
    t.setLinkActive(false);
}

LinkLift::~LinkLift()
{
    try {
        t.setLinkActive(was);
    } catch (...) {
        // A hook failing while the range is restored must not end the program.
    }
}

// Exceptions other than SilentAbort pass through to the caller, and what fn did before the abort
// is not undone here.
bool runCancellable(const std::function<void()> &fn)
{
    try {
        fn();
        return true;
    } catch (const SilentAbort &) {
        return false;
    }
}

} // namespace kv
