// Table engine: definition, order and keys, links, life cycle, navigation,
// values, search, filter and refresh suspension.
#include "platform/table.h"

#include "platform/table_impl.h"
#include "platform/text.h"

#include <algorithm>

namespace kv {

using namespace tabledetail;

// --- checks and conversions ---------------------------------------------------------

void Table::Impl::fail(const QString &message) const
{
    throw TableError(message);
}

void Table::Impl::requireActive() const
{
    if (!active)
        fail(QStringLiteral("Table %1 is not open").arg(name));
}

void Table::Impl::requireWritable() const
{
    if (!readOnly)
        return;
    QString m = QStringLiteral("Table %1 is read-only").arg(name);
    if (!readOnlyMessage.isEmpty())
        m += QStringLiteral(": ") + readOnlyMessage;
    fail(m);
}

void Table::Impl::requireEditing() const
{
    if (!isEditing())
        fail(QStringLiteral("Table %1 is not in edit or insert mode").arg(name));
}

void Table::Impl::requireColumn(int c) const
{
    if (c < 0 || c >= int(cols.size()))
        fail(QStringLiteral("Column %1 does not exist in table %2").arg(c).arg(name));
}

int Table::Impl::storeWidth(int) const
{
    // A stored or loaded text keeps its whole length: a script or a cache
    // may hold more than a column's width, and cutting it would lose data
    // without a word. The width limits only what is typed (cutWidth).
    return 0;
}

int Table::Impl::cutWidth(int c) const
{
    const ColumnDef &cd = cols[c];
    if (cd.type != ColumnType::Text)
        return 0;
    if (cd.entryWidth > 0)
        return cd.width > 0 ? std::min(cd.width, cd.entryWidth) : cd.entryWidth;
    return cd.width;
}

QVariant Table::Impl::normalizeOrFail(int c, const QVariant &v, int width) const
{
    QVariant out;
    if (normalizeValue(types[std::size_t(c)], v, width, out))
        return out;
    QString kind;
    switch (types[std::size_t(c)]) {
    case ColumnType::Bool: kind = QStringLiteral("boolean"); break;
    case ColumnType::Int16:
    case ColumnType::Int32:
    case ColumnType::Int64: kind = QStringLiteral("integer"); break;
    default: kind = QStringLiteral("text"); break;
    }
    fail(QStringLiteral("'%1' is not a valid %2 value for field %3 of table %4")
             .arg(v.toString(), kind, cols[c].name, name));
}

std::vector<int> Table::Impl::columnList(const QStringList &names) const
{
    std::vector<int> r;
    for (const QString &n : names) {
        const int c = colIndex.value(n, -1);
        if (c < 0)
            fail(QStringLiteral("Field %1 not found in table %2").arg(n, name));
        r.push_back(c);
    }
    return r;
}

QString Table::Impl::keyText(const std::vector<int> &key, int slot) const
{
    QStringList parts;
    for (int c : key)
        parts << cols[c].name + QStringLiteral(" = \"") + valueText(types[std::size_t(c)], st.get(slot, c))
                     + QLatin1Char('"');
    return parts.join(QStringLiteral(", "));
}

// ============================================================================
// Table
// ============================================================================

Table::Table(const QString &name, QVector<ColumnDef> columns, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>())
{
    d->q = this;
    d->name = name;
    d->cols = std::move(columns);
    for (int i = 0; i < d->cols.size(); ++i) {
        const ColumnDef &c = d->cols[i];
        if (c.name.isEmpty() || d->colIndex.contains(c.name))
            throw TableError(QStringLiteral("Table %1: empty or repeated column name \"%2\"").arg(name, c.name));
        d->colIndex.insert(c.name, i);
        d->types.push_back(c.type);
    }
    d->colHooks.resize(std::size_t(d->cols.size()));
    d->storeCount.assign(std::size_t(d->cols.size()), 0);
    d->changeCount.assign(std::size_t(d->cols.size()), 0);
    d->st.init(d->types, 0);
}

Table::~Table()
{
    for (Table *dt : d->details) {
        dt->d->master = nullptr;
        dt->d->linkOn = false;
        dt->d->rangeIsPrefix = false;
        ++dt->d->version;
    }
    d->details.clear();
    if (d->master) {
        auto &v = d->master->d->details;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

const QString &Table::name() const { return d->name; }
int Table::columnCount() const { return int(d->cols.size()); }

const ColumnDef &Table::column(int i) const
{
    d->requireColumn(i);
    return d->cols[i];
}

int Table::columnIndex(const QString &name) const { return d->colIndex.value(name, -1); }

int Table::col(const QString &name) const
{
    const int c = d->colIndex.value(name, -1);
    if (c < 0)
        d->fail(QStringLiteral("Field %1 not found in table %2").arg(name, d->name));
    return c;
}

void Table::setOrder(const QStringList &columns)
{
    std::vector<int> cs = d->columnList(columns);
    for (int c : cs)
        if (d->cols[c].isCalculated() || d->types[c] == ColumnType::Memo)
            d->fail(QStringLiteral("Table %1 cannot be ordered by %2").arg(d->name, d->cols[c].name));
    if (d->active)
        d->checkBrowse();
    d->orderCols = std::move(cs);
    d->rebuildIndex();
    d->updatePrefixFlag();
    d->updateKeyModes();
    ++d->version;
    d->emitReset();
    if (d->cur >= 0)
        d->emitCurrent();
}

QStringList Table::order() const
{
    QStringList r;
    for (int c : d->orderCols)
        r << d->cols[c].name;
    return r;
}

void Table::addUniqueKey(const QStringList &columns)
{
    std::vector<int> cs = d->columnList(columns);
    if (cs.empty())
        d->fail(QStringLiteral("Table %1: a unique key needs at least one column").arg(d->name));
    for (int c : cs)
        if (d->cols[c].isCalculated())
            d->fail(QStringLiteral("Table %1: calculated field %2 cannot be part of a key")
                        .arg(d->name, d->cols[c].name));
    if (d->active)
        d->checkBrowse();
    d->keys.push_back(std::move(cs));
    d->updateKeyModes();
    const std::size_t k = d->keys.size() - 1;
    for (int s = 0; s < d->st.slotCount(); ++s) {
        if (d->st.alive[std::size_t(s)] != RowStore::Stored || d->findDuplicate(k, s, -1) < 0)
            continue;
        const QString msg = QStringLiteral("Table %1 has more than one row with %2")
                                .arg(d->name, d->keyText(d->keys[k], s));
        d->keys.pop_back();
        d->updateKeyModes();
        throw TableError(msg);
    }
}

QVector<QStringList> Table::uniqueKeys() const
{
    QVector<QStringList> r;
    for (const auto &k : d->keys) {
        QStringList l;
        for (int c : k)
            l << d->cols[c].name;
        r << l;
    }
    return r;
}

void Table::setMasterLink(Table *master, const QStringList &masterColumns, const QStringList &detailColumns)
{
    if (d->master) {
        auto &v = d->master->d->details;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        d->master = nullptr;
    }
    d->mcols.clear();
    d->dcols.clear();
    d->linkOn = false;
    d->rangeIsPrefix = false;
    ++d->version;
    if (!master) {
        d->reposition(0);
        d->emitReset();
        return;
    }
    if (masterColumns.size() != detailColumns.size() || masterColumns.isEmpty())
        d->fail(QStringLiteral("Table %1: the link to %2 needs as many master as detail columns")
                    .arg(d->name, master->name()));
    for (Table *m = master; m; m = m->d->master)
        if (m == this)
            d->fail(QStringLiteral("Table %1 cannot be linked to itself").arg(d->name));
    std::vector<int> mc;
    for (const QString &n : masterColumns)
        mc.push_back(master->col(n));
    std::vector<int> dc = d->columnList(detailColumns);
    d->master = master;
    d->mcols = std::move(mc);
    d->dcols = std::move(dc);
    master->d->details.push_back(this);
    d->linkOn = true;
    d->rangeNone = !d->computeRange(d->rangeVals);
    d->updatePrefixFlag();
    ++d->version;
    d->emitReset();
    if (d->active) {
        d->cur = -1;
        d->reposition(0);
        if (d->cur < 0)
            d->emitCurrent();
    }
}

Table *Table::master() const { return d->master; }

QStringList Table::masterColumns() const
{
    QStringList r;
    if (d->master)
        for (int c : d->mcols)
            r << d->master->column(c).name;
    return r;
}

QStringList Table::detailColumns() const
{
    QStringList r;
    for (int c : d->dcols)
        r << d->cols[c].name;
    return r;
}

bool Table::linkActive() const { return d->linkOn && d->master; }

void Table::setLinkActive(bool on)
{
    if (!d->master || d->linkOn == on)
        return;
    d->linkOn = on;
    if (on) {
        d->rangeNone = !d->computeRange(d->rangeVals);
        d->updatePrefixFlag();
    }
    ++d->version;
    d->emitReset();
    if (d->active) {
        const int before = d->cur;
        d->reposition(0);
        if (d->cur == before)
            d->emitCurrent();   // position changed
    }
}

TableHooks &Table::hooks() { return d->hooks; }

ColumnHooks &Table::columnHooks(int column)
{
    d->requireColumn(column);
    return d->colHooks[std::size_t(column)];
}

ColumnHooks &Table::columnHooks(const QString &column) { return columnHooks(col(column)); }

// --- life cycle ----------------------------------------------------------------

void Table::open()
{
    if (d->active)
        return;
    d->active = true;
    d->state = EditState::Browse;
    if (d->master && d->linkOn) {
        d->rangeNone = !d->computeRange(d->rangeVals);
        d->updatePrefixFlag();
    }
    ++d->version;
    const int n = d->visibleCount();
    d->cur = n > 0 ? d->visibleAt(0) : -1;
    d->eofFlag = n == 0;
    d->bofFlag = true;
    d->emitState();
    d->emitReset();
    d->emitCurrent();
    d->followDetails();
}

void Table::close()
{
    if (!d->active)
        return;
    d->bs = -1;
    d->scratch = -1;
    d->modified = false;
    RowStore ns;
    ns.init(d->types, d->keys.size());
    std::swap(d->st, ns);
    d->active = false;
    d->state = EditState::Inactive;
    d->cur = -1;
    d->eofFlag = d->bofFlag = true;
    ++d->version;
    d->emitState();
    d->emitReset();
    d->emitCurrent();
    d->followDetails();
}

bool Table::isActive() const { return d->active; }

void Table::emptyTable()
{
    RowStore none;
    none.init(d->types, d->keys.size());
    d->replaceAll(std::move(none), 0);
}

void Table::setReadOnly(bool on)
{
    if (d->readOnly == on)
        return;
    d->readOnly = on;
    d->emitState();
}

bool Table::isReadOnly() const { return d->readOnly; }
void Table::setReadOnlyMessage(const QString &message) { d->readOnlyMessage = message; }

// --- navigation -------------------------------------------------------------------

void Table::first()
{
    if (!d->active)
        return;
    d->checkBrowse();
    const int n = d->visibleCount();
    if (n == 0) {
        d->eofFlag = d->bofFlag = true;
        d->setCur(-1);
        return;
    }
    d->bofFlag = true;
    d->eofFlag = false;
    d->notePosition(d->visibleAt(0), 0);
    d->setCur(d->visibleAt(0));
    d->call(d->hooks.afterScroll);
}

void Table::last()
{
    if (!d->active)
        return;
    d->checkBrowse();
    const int n = d->visibleCount();
    if (n == 0) {
        d->eofFlag = d->bofFlag = true;
        d->setCur(-1);
        return;
    }
    d->eofFlag = true;
    d->bofFlag = false;
    d->notePosition(d->visibleAt(n - 1), n - 1);
    d->setCur(d->visibleAt(n - 1));
    d->call(d->hooks.afterScroll);
}

void Table::next()
{
    if (!d->active)
        return;
    d->checkBrowse();
    const int n = d->visibleCount();
    if (d->cur < 0 || n == 0) {
        d->eofFlag = true;
        return;
    }
    int p = d->currentPosition();
    if (p < 0)
        p = d->viewLowerBound(d->cur) - 1;
    if (p + 1 < n) {
        d->eofFlag = d->bofFlag = false;
        const int s = d->visibleAt(p + 1);
        d->notePosition(s, p + 1);
        d->setCur(s);
        d->call(d->hooks.afterScroll);
    } else {
        d->eofFlag = true;
    }
}

void Table::prior()
{
    if (!d->active)
        return;
    d->checkBrowse();
    const int n = d->visibleCount();
    if (d->cur < 0 || n == 0) {
        d->bofFlag = true;
        return;
    }
    int p = d->currentPosition();
    if (p < 0)
        p = d->viewLowerBound(d->cur);
    if (p > 0) {
        d->eofFlag = d->bofFlag = false;
        const int s = d->visibleAt(std::min(p, n) - 1);
        d->notePosition(s, std::min(p, n) - 1);
        d->setCur(s);
        d->call(d->hooks.afterScroll);
    } else {
        d->bofFlag = true;
    }
}

bool Table::eof() const
{
    if (!d->active)
        return true;
    if (d->state == EditState::Insert)
        return false;
    return d->eofFlag || d->cur < 0;
}

bool Table::bof() const
{
    if (!d->active)
        return true;
    if (d->state == EditState::Insert)
        return false;
    return d->bofFlag || d->cur < 0;
}

int Table::recordCount() const { return d->active ? d->visibleCount() : 0; }
bool Table::isEmpty() const { return recordCount() == 0; }
int Table::recNo() const { return d->active ? d->currentPosition() : -1; }

void Table::moveTo(int position)
{
    if (!d->active)
        return;
    d->checkBrowse();
    const int n = d->visibleCount();
    if (n == 0)
        return;
    const int target = d->visibleAt(std::clamp(position, 0, n - 1));
    d->eofFlag = d->bofFlag = false;
    if (target != d->cur) {
        d->setCur(target);
        d->call(d->hooks.afterScroll);
    }
}

bool Table::moveToRow(int physicalRow)
{
    if (!d->active)
        return false;
    if (physicalRow == d->cur && physicalRow >= 0)
        return true;
    d->checkBrowse();
    const int p = d->positionOf(physicalRow);
    if (p < 0)
        return false;
    d->eofFlag = d->bofFlag = false;
    if (physicalRow != d->cur) {
        d->notePosition(physicalRow, p);
        d->setCur(physicalRow);
        d->call(d->hooks.afterScroll);
    }
    return true;
}

Table::Bookmark Table::bookmark() const
{
    const int s = d->cur;
    if (s < 0 || d->st.alive[std::size_t(s)] != RowStore::Stored)
        return -1;
    return (qint64(d->st.stamp[std::size_t(s)]) << 32) | qint64(s);
}

bool Table::bookmarkValid(Bookmark b) const
{
    if (b < 0)
        return false;
    const qint64 slot = b & 0xFFFFFFFFll;
    const quint32 stamp = quint32(b >> 32);
    return slot < d->st.slotCount() && d->st.alive[std::size_t(slot)] == RowStore::Stored
        && d->st.stamp[std::size_t(slot)] == stamp;
}

bool Table::gotoBookmark(Bookmark b)
{
    if (!d->active)
        return false;
    d->checkBrowse();
    if (!bookmarkValid(b))
        return false;
    const int s = int(b & 0xFFFFFFFFll);
    if (d->positionOf(s) < 0)
        return false;
    d->eofFlag = d->bofFlag = false;
    if (s != d->cur) {
        d->setCur(s);
        d->call(d->hooks.afterScroll);
    }
    return true;
}

// --- values ----------------------------------------------------------------------

QVariant Table::rowValue(int row, int column) const
{
    if (column < 0 || column >= d->st.ncols || row < 0 || row >= d->st.slotCount())
        return QVariant();
    const quint8 a = d->st.alive[std::size_t(row)];
    if (a == RowStore::Free || a == RowStore::Scratch)
        return QVariant();
    const ColumnDef &cd = d->cols[column];
    if (cd.calc)
        return cd.calc(*this, row);
    if (row == d->cur && d->bs >= 0)
        return d->st.get(d->bs, column);
    return d->st.get(row, column);
}

QVariant Table::value(int column) const
{
    d->requireColumn(column);
    return d->cur >= 0 ? rowValue(d->cur, column) : QVariant();
}

QVariant Table::value(const QString &column) const { return value(col(column)); }

QString Table::text(const QString &column) const
{
    const int c = col(column);
    return valueText(d->cols[c].isCalculated() ? ColumnType::Text : d->types[c], value(c));
}

int Table::asInt(const QString &column) const
{
    const QVariant v = value(column);
    if (!v.isValid())
        return 0;
    bool ok = false;
    const int r = v.metaType().id() == QMetaType::QString ? kv::trimBlanks(v.toString()).toInt(&ok)
                                                         : v.toInt(&ok);
    return ok ? r : 0;
}

qint64 Table::asInt64(const QString &column) const
{
    const QVariant v = value(column);
    if (!v.isValid())
        return 0;
    bool ok = false;
    const qint64 r = v.metaType().id() == QMetaType::QString ? kv::trimBlanks(v.toString()).toLongLong(&ok)
                                                            : v.toLongLong(&ok);
    return ok ? r : 0;
}

bool Table::asBool(const QString &column) const
{
    const QVariant v = value(column);
    if (!v.isValid())
        return false;
    QVariant b;
    return normalizeValue(ColumnType::Bool, v, 0, b) && b.isValid() && b.toBool();
}

bool Table::isNull(const QString &column) const { return !value(column).isValid(); }

// --- search -----------------------------------------------------------------------

bool Table::locate(const QStringList &columns, const QVariantList &values)
{
    const std::vector<int> cs = d->columnList(columns);
    if (int(cs.size()) != values.size())
        d->fail(QStringLiteral("Table %1: locate needs one value per column").arg(d->name));
    if (!d->active)
        return false;
    d->checkBrowse();
    const std::vector<QVariant> vs(values.begin(), values.end());
    const int s = d->findFirst(cs, vs, true);
    if (s < 0)
        return false;
    d->eofFlag = d->bofFlag = false;
    if (s != d->cur) {
        d->setCur(s);
        d->call(d->hooks.afterScroll);
    }
    return true;
}

QVariant Table::lookup(const QStringList &columns, const QVariantList &values, const QString &resultColumn) const
{
    const std::vector<int> cs = d->columnList(columns);
    const int rc = col(resultColumn);
    if (int(cs.size()) != values.size())
        d->fail(QStringLiteral("Table %1: lookup needs one value per column").arg(d->name));
    const std::vector<QVariant> vs(values.begin(), values.end());
    const int s = d->findFirst(cs, vs, true);
    if (s < 0)
        return QVariant();
    if (d->cols[rc].isCalculated())
        return d->cols[rc].calc(*this, s);
    return d->st.get(s, rc);
}

// --- filter -------------------------------------------------------------------------

void Table::setFilter(RowPredicate predicate)
{
    if (d->active && d->filtered)
        d->checkBrowse();
    d->filter = std::move(predicate);
    if (d->filtered) {
        ++d->version;
        d->emitReset();
        if (d->active)
            d->reposition(0);
    }
}

void Table::setFiltered(bool on)
{
    if (d->filtered == on)
        return;
    if (d->active)
        d->checkBrowse();
    d->filtered = on;
    ++d->version;
    d->emitReset();
    if (d->active) {
        const int before = d->cur;
        d->reposition(0);
        if (before == d->cur)
            d->emitCurrent();
    }
}

bool Table::isFiltered() const { return d->filtered; }
const Table::RowPredicate &Table::filterPredicate() const { return d->filter; }

// --- refresh suspension ----------------------------------------------------------------

void Table::disableControls() { ++d->disableCount; }

void Table::enableControls()
{
    if (d->disableCount == 0)
        return;
    if (--d->disableCount > 0)
        return;
    Q_EMIT tableReset();
    if (d->currentPending) {
        d->currentPending = false;
        Q_EMIT currentChanged();
    }
}

bool Table::controlsDisabled() const { return d->disableCount > 0; }

// --- physical rows -------------------------------------------------------------------

int Table::visibleRowCount() const { return recordCount(); }
int Table::physicalRow(int position) const { return d->active ? d->visibleAt(position) : -1; }
int Table::currentPhysicalRow() const { return d->cur; }
std::vector<int> Table::allRowsInOrder() const { return d->st.index.toVector(); }
int Table::totalRowCount() const { return d->st.liveCount; }

quint64 Table::changeStamp() const { return d->version; }
int Table::positionOf(int physicalRow) const { return d->active ? d->positionOf(physicalRow) : -1; }

int Table::pendingInsertPosition() const
{
    if (d->state != EditState::Insert)
        return -1;
    if (d->insertBefore >= 0) {
        const int p = d->positionOf(d->insertBefore);
        if (p >= 0)
            return p;
    }
    return d->visibleCount();
}

int Table::addPendingEditWriter(std::function<void()> writer)
{
    const int id = d->nextWriterId++;
    d->writers.emplace(id, std::move(writer));
    return id;
}

void Table::removePendingEditWriter(int id) { d->writers.erase(id); }

std::unique_ptr<TableCursor> Table::cursor() const { return std::make_unique<TableCursor>(*this); }

} // namespace kv
