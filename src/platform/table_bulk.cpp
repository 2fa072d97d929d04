// Table engine: bulk rows. Conversion of reader rows into typed cells (the hot
// path of every script load), contents prepared apart from the table and
// swapped in whole, and whole-row reads.
#include "platform/table_impl.h"
#include "platform/parallel.h"

#include <algorithm>
#include <numeric>

namespace kv {

using namespace tabledetail;

// --- TableContent -------------------------------------------------------------------

TableContent::TableContent() = default;
TableContent::TableContent(TableContent &&) noexcept = default;
TableContent &TableContent::operator=(TableContent &&) noexcept = default;
TableContent::~TableContent() = default;

int TableContent::rowCount() const { return d ? d->rows : 0; }

// Calculated columns read as null here: their function needs a table and a row, and a prepared
// content has no table yet.
QVariant TableContent::value(int row, int column) const
{
    if (!d || row < 0 || row >= d->rows || column < 0 || column >= int(d->types.size())
        || d->cols[column].isCalculated())
        return QVariant();
    return d->st.get(row, column);
}

// --- conversion -----------------------------------------------------------------------

void Table::Impl::convertRows(RowStore &rs, int base, const std::vector<QVariantList> &rows) const
{
    // Input row i goes to slot base + i. Values belong to columns by position, calculated columns
    // included, so a value given for a calculated column is passed over and the ones after it keep
    // their place.
    const int k = int(rows.size());
    rs.resize(base + k);
    // The stored columns once, in column order, with what the loop needs.
    struct Target {
        int c;
        ColumnType type;
        int width;
        ColStore *cs;
    };
    std::vector<Target> targets;
    targets.reserve(std::size_t(rs.ncols));
    for (int c = 0; c < rs.ncols; ++c)
        if (!cols[c].isCalculated())
            targets.push_back(Target{c, types[std::size_t(c)], storeWidth(c), &rs.col[std::size_t(c)]});
    for (int i = 0; i < k; ++i) {
        const QVariantList &r = rows[std::size_t(i)];
        // A short row leaves its last columns null; values beyond the last column are ignored.
        const int n = int(std::min<qsizetype>(r.size(), rs.ncols));
        const QVariant *v = r.constData();
        const int s = base + i;
        const std::size_t si = std::size_t(s);
        // The new slots are null: only set values are written.
        for (const Target &t : targets) {
            // Targets are in ascending column order, so the first one past the row's end finishes
            // the row. With three values and targets 0, 1, 3 and 4, the loop stops at 3.
            if (t.c >= n)
                break;
            const QVariant &x = v[t.c];
            const int id = typeIdOf(x);
            switch (t.type) {
            case ColumnType::Text:
            case ColumnType::Memo:
                if (id == QMetaType::QString) {
                    const QString &text = *static_cast<const QString *>(x.constData());
                    // Empty text and null are the same in the store: the untouched slot already
                    // stands for both.
                    if (text.isEmpty())
                        continue;
                    // The text is cut first and then converted, which works because
                    // toAnsiRepertoire keeps the length. A width of 0 means no limit.
                    if (t.width > 0 && text.size() > t.width)
                        t.cs->text[si] = toAnsiRepertoire(text.left(t.width));
                    else
                        t.cs->text[si] = toAnsiRepertoire(text);
                    continue;
                }
                break;
            case ColumnType::Int32:
            case ColumnType::Int64:
                if (id == QMetaType::Int) {
                    t.cs->num[si] = *static_cast<const int *>(x.constData());
                    t.cs->set[si] = 1;
                    continue;
                }
                // A 64-bit value for an Int32 column is not taken here, since it may not fit; it
                // leaves the switch and goes through normalizeOrFail.
                if (id == QMetaType::LongLong && t.type == ColumnType::Int64) {
                    t.cs->num[si] = *static_cast<const qlonglong *>(x.constData());
                    t.cs->set[si] = 1;
                    continue;
                }
                break;
            case ColumnType::Int16:
                if (id == QMetaType::Int) {
                    const int iv = *static_cast<const int *>(x.constData());
                    if (iv >= -32768 && iv <= 32767) {
                        t.cs->num[si] = iv;
                        t.cs->set[si] = 1;
                        continue;
                    }
                }
                break;
            case ColumnType::Bool:
                if (id == QMetaType::Bool) {
                    t.cs->num[si] = *static_cast<const bool *>(x.constData()) ? 1 : 0;
                    t.cs->set[si] = 1;
                    continue;
                }
                break;
            }
            if (id == QMetaType::UnknownType)
                continue;   // invalid: stays null
            // The general path for whatever the shortcuts above did not take, such as a number
            // given as text. The shortcuts have to store the same result as this path would.
            rs.put(s, t.c, normalizeOrFail(t.c, x, t.width));
        }
    }
}

// --- prepared contents -----------------------------------------------------------------

void Table::Impl::buildContent(RowStore &rs, int rowCount) const
{
    // The index and key routines work on an Impl's store: a scratch Impl with
    // this table's definition holds rs meanwhile, so the table is only read.
    Impl t;
    t.name = name;
    t.cols = cols;
    t.types = types;
    t.orderCols = orderCols;
    t.keys = keys;
    t.keyPrefix = keyPrefix;
    t.updateWordKeys();
    t.st = std::move(rs);
    // Hands the store back to rs on every way out, also when an exception ends the build. Being
    // declared after t, it runs before t is destroyed.
    struct GiveBack {
        RowStore &to, &from;
        ~GiveBack() { to = std::move(from); }
    } giveBack{rs, t.st};

    RowStore &st = t.st;
    st.ncols = int(types.size());
    st.resize(rowCount);
    for (int i = 0; i < rowCount; ++i) {
        // Rows are numbered in input order with gaps: three rows get 1, 2 and 3 times kOrdGap, and
        // nextOrd continues with 4 times. The widening to qint64 comes before the multiplication,
        // so a high row count does not overflow int.
        st.ord[std::size_t(i)] = qint64(i + 1) * kOrdGap;
        st.alive[std::size_t(i)] = RowStore::Stored;
        // A placeholder, as this function is const: installRows later draws real stamps from the
        // table's counter.
        st.stamp[std::size_t(i)] = 0;
    }
    st.freeSlots.clear();
    st.liveCount = rowCount;
    st.nextOrd = qint64(rowCount + 1) * kOrdGap;
    // replaceRows also passes a copy of a store that was built before, so the old index and hashes
    // have to go first.
    st.index.clear();
    st.keyHash.assign(keys.size(), KeyHash());
    for (std::size_t kk = 0; kk < keys.size(); ++kk) {
        if (keyPrefix[kk] > 0)
            continue;
        KeyHash &kh = st.keyHash[kk];
        kh.reserve(std::size_t(rowCount));
        for (int s = 0; s < rowCount; ++s) {
            // At this point the hash holds rows 0 to s - 1. Row s goes in after its check, so that
            // it cannot be taken for its own duplicate.
            if (t.findDuplicate(kk, s, -1) >= 0)
                t.fail(QStringLiteral("Key violation in table %1: a row with %2 already exists")
                           .arg(name, t.keyText(keys[kk], s)));
            kh.insert(t.keyHashOf(s, keys[kk]), s);
        }
    }
    const std::vector<IndexEntry> sorted = t.sortedEntries(0, rowCount);
    for (std::size_t kk = 0; kk < keys.size(); ++kk) {
        const int kp = keyPrefix[kk];
        if (kp == 0)
            continue;
        // Sorting puts rows with equal leading columns next to each other, so comparing neighbours
        // finds a clash without a hash. For rows (1,a), (1,b), (2,a) and a prefix of 1, the first
        // pair clashes.
        for (std::size_t i = 1; i < sorted.size(); ++i)
            if (t.cmpPrefixEntry(sorted[i - 1], sorted[i], kp) == 0)
                t.fail(QStringLiteral("Key violation in table %1: a row with %2 already exists")
                           .arg(name, t.keyText(keys[kk], sorted[i].slot)));
    }
    st.index.assign(sorted);
}

// rows must have come through buildContent with the same rowCount: the index is used as it is, and
// stamps are written to slots 0 to rowCount - 1.
void Table::Impl::installRows(RowStore &&rows, int rowCount)
{
    // Everything is in place before the first signal, so a receiver (or a
    // detail's hook) sees the final rows and current row.
    std::swap(st, rows);
    RowStore old = std::move(rows);
    // A pending change is dropped without its hooks: its rows are gone.
    bs = -1;
    scratch = -1;
    modified = false;
    state = EditState::Browse;
    active = true;
    for (int s = 0; s < rowCount; ++s)
        st.stamp[std::size_t(s)] = nextStamp++ & 0x7FFFFFFFu;
    // A TableCursor compares this number with its own to learn that its row list is out of date.
    ++version;
    const int n = visibleCount();
    cur = n > 0 ? visibleAt(0) : -1;
    eofFlag = bofFlag = n == 0;
    // The signals of emptyTable ...
    emitState();
    emitReset();
    emitCurrent();
    followDetails();
    // ... and of appendRows.
    if (rowCount > 0) {
        emitReset();
        if (cur >= 0) {
            emitCurrent();
            followDetails();
        }
    }
    // The rows replaced: a large store is freed on the side.
    if (qint64(old.slotCount()) * old.ncols > 4096)
        disposeLater(std::move(old));
}

void Table::Impl::replaceAll(RowStore &&rows, int rowCount)
{
    // A key violation leaves from here, before the table has been touched.
    buildContent(rows, rowCount);
    installRows(std::move(rows), rowCount);
}

void Table::Impl::describeContent(TableContent::Data &c, int rowCount) const
{
    c.rows = rowCount;
    c.types = types;
    c.cols = cols;
    c.orderCols = orderCols;
    c.keys = keys;
}

TableContent Table::prepareRows(const std::vector<QVariantList> &rows) const
{
    auto data = std::make_unique<TableContent::Data>();
    TableContent::Data &c = *data;
    c.st.init(d->types, d->keys.size());
    d->convertRows(c.st, 0, rows);
    d->buildContent(c.st, int(rows.size()));
    d->describeContent(c, int(rows.size()));
    TableContent out;
    out.d = std::move(data);
    return out;
}

void Table::replaceRows(TableContent &&content)
{
    TableContent::Data *c = content.d.get();
    if (!c) {
        emptyTable();
        return;
    }
    // The same columns: the same names and calculated ones (at once when the
    // content shares this table's list of columns); the width a text is
    // stored with follows from the column.
    bool same = c->types == d->types && c->cols.size() == d->cols.size();
    if (same && c->cols.constData() != d->cols.constData())
        for (int i = 0; same && i < d->cols.size(); ++i)
            same = c->cols[i].name == d->cols[i].name && c->cols[i].isCalculated() == d->cols[i].isCalculated();
    if (!same)
        d->fail(QStringLiteral("Table %1: the prepared rows were made for a table with other columns").arg(d->name));
    if (c->orderCols != d->orderCols || c->keys != d->keys) {
        // Same columns, another order or other keys: index and keys again,
        // on a copy so that a refusal leaves the content as it was.
        RowStore again = c->st;
        d->buildContent(again, c->rows);
        // Order and keys are recorded only once the new build has succeeded, so store and
        // description stay in step.
        c->st = std::move(again);
        c->orderCols = d->orderCols;
        c->keys = d->keys;
    }
    // c points into content, so the row count and the store are taken out before the reset. The
    // content is then already empty when the signals go out.
    const int n = c->rows;
    RowStore rs = std::move(c->st);
    content.d.reset();
    d->installRows(std::move(rs), n);
}

// --- whole rows -------------------------------------------------------------------------

QVariantList Table::rowValues(int row) const { return d->wholeRow(*this, row, true); }

QVariantList Table::storedValues(int row) const { return d->wholeRow(*this, row, false); }

QVariantList Table::Impl::wholeRow(const Table &table, int row, bool computed) const
{
    const Impl *d = this;
    const int n = d->st.ncols;
    QVariantList out;
    if (row < 0 || row >= d->st.slotCount()) {
        out.resize(n);
        return out;
    }
    const quint8 a = d->st.alive[std::size_t(row)];
    if (a == RowStore::Free || a == RowStore::Scratch) {
        out.resize(n);
        return out;
    }
    out.reserve(n);
    // For the current row the stored cells come from slot bs if that is set. The row number itself
    // is kept for calc and for the check of alive above.
    const int src = (row == d->cur && d->bs >= 0) ? d->bs : row;
    const std::size_t si = std::size_t(src);
    for (int c = 0; c < n; ++c) {
        const ColumnDef &cd = d->cols[c];
        if (cd.calc) {
            // Without computed, the place of a calculated column is held by a null, so positions
            // keep matching columns.
            out.push_back(computed ? cd.calc(table, row) : QVariant());
            continue;
        }
        const ColStore &cs = d->st.col[std::size_t(c)];
        switch (cs.type) {
        case ColumnType::Text:
        case ColumnType::Memo:
            if (cs.text[si].isEmpty())
                out.emplace_back();
            else
                out.emplace_back(cs.text[si]);
            break;
        case ColumnType::Int16:
        case ColumnType::Int32:
            if (cs.set[si])
                out.emplace_back(int(cs.num[si]));
            else
                out.emplace_back();
            break;
        case ColumnType::Int64:
            if (cs.set[si])
                out.emplace_back(qlonglong(cs.num[si]));
            else
                out.emplace_back();
            break;
        case ColumnType::Bool:
            if (cs.set[si])
                out.emplace_back(cs.num[si] != 0);
            else
                out.emplace_back();
            break;
        }
    }
    return out;
}

} // namespace kv
