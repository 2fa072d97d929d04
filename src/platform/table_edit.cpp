// Table engine: row changes (insert, edit, post, cancel, delete), values set
// through the table, bulk appends and whole-store replacement, with their
// hooks in the fixed order.
#include "platform/table_impl.h"

#include <algorithm>

namespace kv {

using namespace tabledetail;

// --- slots and ordinals ------------------------------------------------------------

int Table::Impl::allocSlot()
{
    // Free slots are taken from the back of the list, so the one freed last is reused first. The
    // caller sets alive, since the same call serves pending rows and the edit buffer.
    int s;
    if (!st.freeSlots.empty()) {
        s = st.freeSlots.back();
        st.freeSlots.pop_back();
    } else {
        // Grow by a chunk; the spare rows wait in the free list, lowest first.
        s = st.slotCount();
        // An empty store grows to 64 slots, one of 1000 slots by 250. Growing by a share of the
        // size keeps the number of resizes low in a large table.
        const int grow = std::max(64, s / 4);
        st.resize(s + grow);
        // Pushed from the highest down, because the list is popped at its end: growing from 0 to
        // 64 returns slot 0 now and slot 1 next.
        for (int k = s + grow - 1; k > s; --k)
            st.freeSlots.push_back(k);
    }
    // The mask keeps the stamp within 31 bits when the counter runs on past them.
    st.stamp[std::size_t(s)] = nextStamp++ & 0x7FFFFFFFu;
    return s;
}

// Clears the cells, so a stored row must have left the order index and the key hashes before: both
// are looked up by the values of the row. removeStored keeps this order.
void Table::Impl::freeSlot(int s)
{
    st.clearRow(s);
    st.alive[std::size_t(s)] = RowStore::Free;
    st.stamp[std::size_t(s)] = 0;
    st.freeSlots.push_back(s);
}

// Spreads the ord values evenly again, in the present order of the index, so that newOrd finds
// room between any two neighbours. The sequence itself does not change.
void Table::Impl::renumberOrds()
{
    qint64 o = kOrdGap;
    st.index.forRange(0, st.index.size(), [&](int s) {
        st.ord[std::size_t(s)] = o;
        o += kOrdGap;
        return true;
    });
    // The next appended row continues one gap after the last renumbered one.
    st.nextOrd = o;
    // The order words held in the index may be made from ord, so they are worked out again once
    // every row has its new value. As the sequence is the same, the entries can stay where they
    // are.
    st.index.rewriteWords([&](IndexEntry &e) {
        e.w0 = sortWord(wordKey0, e.slot);
        e.w1 = sortWord(wordKey1, e.slot);
    });
}

// Gives the ord for a row about to be stored. Without sort columns ord decides the place, so a row
// inserted before another gets a value between that row and its predecessor; otherwise the next
// value at the end is handed out.
qint64 Table::Impl::newOrd()
{
    if (orderCols.empty() && insertBefore >= 0 && insertBefore < st.slotCount()
        && st.alive[std::size_t(insertBefore)] == RowStore::Stored) {
        // The second attempt reads the neighbours again after renumbering has widened the gap.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int p = indexPosOf(insertBefore);
            if (p < 0)
                break;
            const qint64 hiO = st.ord[std::size_t(insertBefore)];
            // In front of the first row there is no lower neighbour; a bound two gaps down makes
            // the result exactly one gap below that row.
            const qint64 loO = p > 0 ? st.ord[std::size_t(st.index.at(p - 1))] : hiO - 2 * kOrdGap;
            // A whole number must fit strictly between the two: 10 and 13 give 11, while 10 and 11
            // leave no room and lead to renumbering.
            if (hiO - loO >= 2)
                return loO + (hiO - loO) / 2;
            renumberOrds();
        }
    }
    const qint64 o = st.nextOrd;
    st.nextOrd += kOrdGap;
    return o;
}

// Takes a stored row out of the index, the hashes and the store. The position and the hash are
// computed from the cells, so freeSlot has to come last.
void Table::Impl::removeStored(int s)
{
    const int p = indexPosOf(s);
    if (p >= 0)
        st.index.erase(p);
    // Keys with prefix 0 are the ones kept in a hash. The others are covered by the leading
    // columns of the order index and have no hash entry to remove.
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (keyPrefix[k] == 0)
            st.keyHash[k].erase(keyHashOf(s, keys[k]), s);
    freeSlot(s);
    --st.liveCount;
    ++version;
}

// --- editing helpers ---------------------------------------------------------------

void Table::Impl::runWriters()
{
    // A writer may store values or end the edit, which can lead back here; the flag stops such a
    // nested run.
    if (inWriters || writers.empty())
        return;
    inWriters = true;
    try {
        // Run from a copy, as a writer may add or remove writers while the loop is under way.
        const auto copy = writers;
        for (const auto &w : copy)
            if (w.second)
                w.second();
    } catch (...) {
        // Without this reset one throwing writer would switch off all later runs.
        inWriters = false;
        throw;
    }
    inWriters = false;
}

// Ends a pending edit before the table moves on. Detail tables go first, while their master row is
// still in place, and their list is copied because their hooks may change it.
void Table::Impl::checkBrowse()
{
    if (!details.empty()) {
        const std::vector<Table *> ds = details;
        for (Table *dt : ds)
            dt->d->checkBrowse();
    }
    if (!isEditing())
        return;
    // Writers run before modified is read, since a value they store sets that flag. They may also
    // post or cancel themselves, hence the second test of the state.
    runWriters();
    if (!isEditing())
        return;
    // An untouched row is cancelled, so an insert without any input leaves no empty row behind.
    if (modified)
        q->post();
    else
        q->cancel();
}

// Writes one cell of the row buffer bs, which is the new row itself during an insert and the
// scratch row during an edit. width is the text length to cut to, 0 for no cut. The change hook is
// left to the caller.
void Table::Impl::store(int c, const QVariant &v, int width)
{
    // Common inputs go straight into the cell; the rest through the general
    // conversion.
    const int id = typeIdOf(v);
    ColStore &cs = st.col[std::size_t(c)];
    if (id == QMetaType::QString && cs.isText()) {
        const QString &text = *static_cast<const QString *>(v.constData());
        if (width > 0 && text.size() > width)
            cs.text[std::size_t(bs)] = toAnsiRepertoire(text.left(width));
        else
            cs.text[std::size_t(bs)] = toAnsiRepertoire(text);
    } else if (id == QMetaType::Int && (cs.type == ColumnType::Int32 || cs.type == ColumnType::Int64)) {
        // Int16 is not in this branch: an int may be out of its range, so it takes the checked
        // conversion below.
        st.putNum(bs, c, *static_cast<const int *>(v.constData()));
    } else if (id == QMetaType::Bool && cs.type == ColumnType::Bool) {
        st.putNum(bs, c, *static_cast<const bool *>(v.constData()) ? 1 : 0);
    } else {
        st.put(bs, c, normalizeOrFail(c, v, width));
    }
    // setText compares this counter before and after a handler to learn whether the handler stored
    // anything.
    ++storeCount[std::size_t(c)];
    modified = true;
    // Listeners know the row by cur; the scratch slot behind bs is never shown to them here.
    emitRow(cur);
    if (!details.empty())
        followDetails();
}

// Counts the call even when no hook is set, so that setText can tell that the change step has
// already been done for a column.
void Table::Impl::runChange(int c)
{
    ++changeCount[std::size_t(c)];
    const ColumnHooks &h = colHooks[std::size_t(c)];
    if (h.change)
        h.change(*q, c);
}

void Table::Impl::beginInsert(bool append)
{
    requireActive();
    requireWritable();
    checkBrowse();
    call(hooks.beforeInsert);
    // The hook may have started an edit or insert of its own, which has to end before the new one
    // begins.
    if (isEditing())
        checkBrowse();
    // prevCur is where abandonInsert returns to; insertBefore tells newOrd the place of the row.
    // Both are taken after the hook, which may have moved the cursor.
    prevCur = cur;
    insertBefore = append ? -1 : cur;
    const int s = allocSlot();
    st.alive[std::size_t(s)] = RowStore::Pending;
    for (int c = 0; c < st.ncols; ++c) {
        if (cols[c].isCalculated() || !cols[c].defaultValue.isValid())
            continue;
        QVariant v;
        // A default that does not convert to the column type is passed over and the cell stays
        // null.
        if (normalizeValue(types[std::size_t(c)], cols[c].defaultValue, cutWidth(c), v))
            st.put(s, c, v);
    }
    // A row added under a master gets the link values of the current range, overriding defaults,
    // so that it belongs to the master row it was made under.
    if (linkOn && master && !rangeNone)
        for (std::size_t i = 0; i < dcols.size(); ++i) {
            QVariant v;
            if (normalizeValue(types[std::size_t(dcols[i])], rangeVals[i], storeWidth(dcols[i]), v))
                st.put(s, dcols[i], v);
        }
    state = EditState::Insert;
    cur = s;
    bs = s;
    eofFlag = bofFlag = false;
    modified = false;
    emitState();
    emitReset();
    emitCurrent();
    try {
        followDetails();
        call(hooks.onNewRecord);
        // onNewRecord may post, cancel or start another insert; afterInsert runs only if this row
        // is still pending. Values set by the hook count as initial ones, so modified is cleared
        // again and checkBrowse would drop the row if nothing else is entered.
        if (state == EditState::Insert && cur == s) {
            modified = false;
            call(hooks.afterInsert);
        }
    } catch (...) {
        // Another row may be current by now, so the insert is undone only if it is still this one.
        if (state == EditState::Insert && cur == s)
            abandonInsert();
        throw;
    }
}

// Drops the pending row and returns to the row that was current before it. A pending row is in
// neither the index nor the hashes, so freeing its slot is enough.
void Table::Impl::abandonInsert()
{
    const int s = cur;
    if (s >= 0 && st.alive[std::size_t(s)] == RowStore::Pending)
        freeSlot(s);
    bs = -1;
    state = EditState::Browse;
    modified = false;
    cur = -1;
    int target = -1;
    // The earlier row may have been deleted or have left the view meanwhile; then the first
    // visible row becomes current, or none in an empty view.
    if (prevCur >= 0 && positionOf(prevCur) >= 0)
        target = prevCur;
    else if (visibleCount() > 0)
        target = visibleAt(0);
    cur = target;
    eofFlag = bofFlag = (target < 0);
    emitState();
    emitReset();
    emitCurrent();
    followDetails();
}

// The scratch slot is emptied but stays reserved, ready for the next edit. The stored row needs no
// restoring, as changes were written to the buffer only.
void Table::Impl::dropEditBuffer()
{
    if (state == EditState::Edit && scratch >= 0)
        st.clearRow(scratch);
    bs = -1;
    state = EditState::Browse;
    modified = false;
}

// Throws before anything is stored, so after a failure the row is still being edited and can be
// corrected or cancelled.
void Table::Impl::checkPendingRow()
{
    for (int c = 0; c < st.ncols; ++c)
        if (cols[c].required && !cols[c].isCalculated() && st.isNull(bs, c))
            fail(QStringLiteral("Field %1 of table %2 must have a value").arg(cols[c].name, name));
    // The stored version of an edited row still carries its key and must not count as a duplicate
    // of the buffer. An insert has no stored version and passes -1.
    const int self = state == EditState::Edit ? cur : -1;
    if (state == EditState::Edit)
        st.ord[std::size_t(bs)] = st.ord[std::size_t(cur)];
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (findDuplicate(k, bs, self) >= 0)
            fail(QStringLiteral("Key violation in table %1: a row with %2 already exists")
                     .arg(name, keyText(keys[k], bs)));
}

// Moves the pending row into the store without further checks; checkPendingRow must have passed.
// Index and hashes are touched only where the values they depend on have changed.
void Table::Impl::storePending()
{
    const int s = cur;
    const bool wasInsert = state == EditState::Insert;
    bool orderChanged = false;
    int insertedAt = -1;
    if (wasInsert) {
        // The ord comes first because the index entry built below depends on the final place of
        // the row.
        st.ord[std::size_t(s)] = newOrd();
        st.alive[std::size_t(s)] = RowStore::Stored;
        ++st.liveCount;
        const IndexEntry e = entryOf(s);
        // Rows arriving in order need one comparison with the last entry. Only this way is the
        // position known; insertSorted computes none, so insertedAt stays -1 and notePosition is
        // skipped.
        if (st.index.empty() || cmpEntry(st.index.back(), e) < 0) {
            insertedAt = st.index.size();   // in order: at the end
            st.index.insert(insertedAt, e);
        } else {
            st.index.insertSorted(e, [&](const IndexEntry &x) { return cmpEntry(x, e) < 0; });
        }
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (keyPrefix[k] == 0)
                st.keyHash[k].insert(keyHashOf(s, keys[k]), s);
    } else {
        // Old and new values are compared while both exist: the old ones in slot s, the new ones
        // in the buffer bs.
        for (int c : orderCols)
            if (st.cmp(c, s, bs) != 0) {
                orderChanged = true;
                break;
            }
        std::vector<char> keyChanged(keys.size(), 0);
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (keyPrefix[k] == 0)
                for (int c : keys[k])
                    if (st.cmp(c, s, bs) != 0) {
                        keyChanged[k] = 1;
                        break;
                    }
        // The old entries are found by the old values, so they are removed before the cells are
        // copied and entered again afterwards. The other way round the lookups would search for
        // the new values and miss them.
        if (orderChanged) {
            const int p = indexPosOf(s);
            if (p >= 0)
                st.index.erase(p);
        }
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (keyChanged[k])
                st.keyHash[k].erase(keyHashOf(s, keys[k]), s);
        for (int c = 0; c < st.ncols; ++c)
            if (!cols[c].isCalculated())
                st.copyCell(bs, s, c);
        st.clearRow(bs);
        if (orderChanged) {
            const IndexEntry e = entryOf(s);
            st.index.insertSorted(e, [&](const IndexEntry &x) { return cmpEntry(x, e) < 0; });
        }
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (keyChanged[k])
                st.keyHash[k].insert(keyHashOf(s, keys[k]), s);
    }
    bs = -1;
    state = EditState::Browse;
    modified = false;
    eofFlag = bofFlag = false;
    ++version;
    if (insertedAt >= 0 && plainView())
        notePosition(s, insertedAt);
    emitState();
    if (wasInsert || orderChanged)
        emitReset();
    else
        emitRow(s);
    // In a filtered or ranged view the changed row may no longer belong; the hint is the place it
    // would have had.
    if (!plainView() && positionOf(s) < 0) {
        // The row left the range or the filter: the row now at its place
        // becomes current.
        const int hint = viewLowerBound(s);
        // Cleared so that the test below can tell whether reposition found a row. If it did not,
        // the loss of the current row is announced here.
        cur = -1;
        reposition(hint);
        if (cur == -1)
            emitCurrent();
    } else if (wasInsert || orderChanged) {
        emitCurrent();
    }
    followDetails();
}

// ============================================================================
// Table: changes
// ============================================================================

void Table::setValue(int column, const QVariant &v)
{
    // The checks come before any write, so a refused call leaves the row as it was. The change
    // hook runs after the value is in the cell and can read it.
    d->requireColumn(column);
    d->requireEditing();
    d->requireWritable();
    if (d->cols[column].isCalculated())
        d->fail(QStringLiteral("Field %1 of table %2 is calculated and cannot be modified")
                    .arg(d->cols[column].name, d->name));
    d->store(column, v, d->cutWidth(column));
    d->runChange(column);
}

void Table::setValue(const QString &column, const QVariant &v) { setValue(col(column), v); }

// Text entry goes through the setText hook of the column if there is one, otherwise straight to
// setValue.
void Table::setText(const QString &column, const QString &text)
{
    const int c = col(column);
    d->requireEditing();
    d->requireWritable();
    const ColumnHooks &h = d->colHooks[std::size_t(c)];
    if (!h.setText) {
        setValue(c, QVariant(text));
        return;
    }
    if (d->cols[c].isCalculated())
        d->fail(QStringLiteral("Field %1 of table %2 is calculated and cannot be modified")
                    .arg(d->cols[c].name, d->name));
    // The counters show what the handler did. If it used setValueRaw, stores go from 5 to 6 and
    // changes stay at 2, so the change hook is run here; if it used setValue, both rise and the
    // hook is not run twice.
    const quint32 stores = d->storeCount[std::size_t(c)];
    const quint32 changes = d->changeCount[std::size_t(c)];
    const auto handler = h.setText;   // the handler may replace the hooks
    handler(*this, c, text);
    if (d->isEditing() && d->storeCount[std::size_t(c)] != stores
        && d->changeCount[std::size_t(c)] == changes)
        d->runChange(c);
}

// Differs from setValue in two ways: text is cut to storeWidth instead of cutWidth, and the change
// hook is not run.
void Table::setValueRaw(int column, const QVariant &v)
{
    d->requireColumn(column);
    d->requireEditing();
    d->requireWritable();
    if (d->cols[column].isCalculated())
        d->fail(QStringLiteral("Field %1 of table %2 is calculated and cannot be modified")
                    .arg(d->cols[column].name, d->name));
    d->store(column, v, d->storeWidth(column));
}

void Table::setValueRaw(const QString &column, const QVariant &v) { setValueRaw(col(column), v); }

// During an edit slot cur keeps the values from before it, as new ones go to the buffer until
// storePending copies them. A row being inserted has no old values, so null is returned.
QVariant Table::oldValue(const QString &column) const
{
    const int c = col(column);
    if (d->state == EditState::Insert || d->cur < 0 || d->cols[c].isCalculated())
        return QVariant();
    return d->st.get(d->cur, c);
}

bool Table::isModified() const { return d->isEditing() && d->modified; }
EditState Table::state() const { return d->state; }
bool Table::isEditing() const { return d->isEditing(); }

void Table::insert() { d->beginInsert(false); }
void Table::append() { d->beginInsert(true); }

// Copies the current row into the scratch slot and directs writes there. In an empty view it
// starts an insert instead; a call during an edit does nothing.
void Table::edit()
{
    d->requireActive();
    if (d->isEditing())
        return;
    d->requireWritable();
    if (d->cur < 0) {
        insert();
        return;
    }
    const int s = d->cur;
    // The slot is kept between edits, but the store may have been shrunk or replaced since, so its
    // number and flag are checked before it is reused.
    if (d->scratch < 0 || d->scratch >= d->st.slotCount()
        || d->st.alive[std::size_t(d->scratch)] != RowStore::Scratch) {
        d->scratch = d->allocSlot();
        d->st.alive[std::size_t(d->scratch)] = RowStore::Scratch;
    }
    d->st.copyRow(s, d->scratch);
    d->st.ord[std::size_t(d->scratch)] = d->st.ord[std::size_t(s)];
    d->bs = d->scratch;
    d->state = EditState::Edit;
    d->modified = false;
    d->emitState();
    try {
        d->call(d->hooks.afterEdit);
    } catch (...) {
        // The hook may have ended this edit or begun another; only this one is undone.
        if (d->state == EditState::Edit && d->cur == s) {
            d->dropEditBuffer();
            d->emitState();
            d->emitRow(s);
        }
        throw;
    }
}

// Each step that runs outside code, the writers and beforePost, may end the edit, so the state is
// tested again after it. The checks follow the hook because it may still fill in values.
void Table::post()
{
    if (!d->isEditing())
        return;
    d->requireWritable();
    d->runWriters();
    if (!d->isEditing())
        return;
    d->call(d->hooks.beforePost);
    if (!d->isEditing())
        return;
    d->checkPendingRow();
    d->storePending();
    d->call(d->hooks.afterPost);
}

void Table::cancel()
{
    if (!d->isEditing())
        return;
    d->call(d->hooks.beforeCancel);
    if (!d->isEditing())
        return;
    // Remembered here, as both ways of ending put the state back to Browse.
    const bool wasInsert = d->state == EditState::Insert;
    if (wasInsert) {
        d->abandonInsert();
    } else {
        d->dropEditBuffer();
        d->emitState();
        d->emitRow(d->cur);
        d->followDetails();
    }
    d->call(d->hooks.afterCancel);
    if (wasInsert)
        d->call(d->hooks.afterScroll);
}

// Deleting a row that is still being inserted just cancels it. Otherwise the stored row is removed
// and the one that moves into its place becomes current.
void Table::deleteRecord()
{
    d->requireActive();
    d->requireWritable();
    if (d->state == EditState::Insert) {
        cancel();
        return;
    }
    if (d->cur < 0)
        d->fail(QStringLiteral("Cannot delete from table %1: it is empty").arg(d->name));
    if (!d->details.empty()) {
        const std::vector<Table *> ds = d->details;
        for (Table *dt : ds)
            dt->d->checkBrowse();
    }
    d->call(d->hooks.beforeDelete);
    // If beforeDelete began an insert, that insert is dropped and nothing is deleted.
    if (d->state == EditState::Insert) {
        d->abandonInsert();
        return;
    }
    // Read after the hook, which may have moved the cursor or already removed the row.
    const int s = d->cur;
    if (s < 0 || d->st.alive[std::size_t(s)] != RowStore::Stored)
        return;
    if (d->state == EditState::Edit) {
        d->dropEditBuffer();
        d->emitState();
    }
    // The position must be taken before the removal. Of 5 rows, deleting position 2 leaves 4 and
    // makes the former row 3 current; deleting position 4 falls past the end, so the new last row
    // is taken and eof is set.
    int p = d->positionOf(s);
    if (p < 0)
        p = d->viewLowerBound(s);
    d->removeStored(s);
    const int n = d->visibleCount();
    d->cur = -1;
    if (n == 0) {
        d->eofFlag = d->bofFlag = true;
    } else if (p >= n) {
        d->cur = d->visibleAt(n - 1);
        d->eofFlag = true;
        d->bofFlag = false;
    } else {
        d->cur = d->visibleAt(std::max(p, 0));
        d->eofFlag = d->bofFlag = false;
    }
    d->emitReset();
    d->emitCurrent();
    d->followDetails();
    d->call(d->hooks.afterDelete);
    d->call(d->hooks.afterScroll);
}

// Values go to the columns by position; surplus ones are ignored. An invalid value is skipped,
// which leaves the default or link value of the column in place.
void Table::insertRecord(const QVariantList &values)
{
    insert();
    try {
        for (int i = 0; i < values.size() && i < d->st.ncols; ++i)
            if (typeIdOf(values[i]) != QMetaType::UnknownType && !d->cols[i].isCalculated()
                && d->state == EditState::Insert)
                setValue(i, values[i]);
        post();
    } catch (...) {
        // A failed value or check takes the pending row out again. If the row was already stored
        // when a later hook threw, the state is no longer Insert and the row stays.
        if (d->state == EditState::Insert)
            d->abandonInsert();
        throw;
    }
}

// Works like insertRecord, but the row is placed at the end when no sort columns decide the order.
void Table::appendRecord(const QVariantList &values)
{
    append();
    try {
        for (int i = 0; i < values.size() && i < d->st.ncols; ++i)
            if (typeIdOf(values[i]) != QMetaType::UnknownType && !d->cols[i].isCalculated()
                && d->state == EditState::Insert)
                setValue(i, values[i]);
        post();
    } catch (...) {
        if (d->state == EditState::Insert)
            d->abandonInsert();
        throw;
    }
}

// Adds many rows in one step, without the per-row path of beginInsert and post. A conversion
// failure or key violation takes back the whole batch.
void Table::appendRows(const std::vector<QVariantList> &rows)
{
    if (rows.empty())
        return;
    if (!d->active)
        open();
    d->checkBrowse();
    RowStore &st = d->st;
    // The new rows take fresh slots from base on and leave the free list alone, so slot >= base
    // marks a new row and a rollback can cut the store at base.
    const int base = st.slotCount();
    const int k = int(rows.size());
    const qint64 oldNextOrd = st.nextOrd;
    const quint32 oldStamp = d->nextStamp;
    // Keys already entered for the new rows, so a failure can take them out.
    std::vector<std::pair<std::size_t, int>> hashed;
    auto rollback = [&] {
        // The hash entries go first, because keyHashOf still needs the cells that the resize
        // removes.
        for (const auto &e : hashed)
            st.keyHash[e.first].erase(d->keyHashOf(e.second, d->keys[e.first]), e.second);
        st.resize(base);
        st.nextOrd = oldNextOrd;
        d->nextStamp = oldStamp;
    };
    try {
        d->convertRows(st, base, rows);
        for (int i = 0; i < k; ++i) {
            const int s = base + i;
            st.ord[std::size_t(s)] = st.nextOrd;
            st.nextOrd += kOrdGap;
            st.stamp[std::size_t(s)] = d->nextStamp++ & 0x7FFFFFFFu;
        }
        for (std::size_t kk = 0; kk < d->keys.size(); ++kk) {
            if (d->keyPrefix[kk] > 0)
                continue;
            KeyHash &kh = st.keyHash[kk];
            kh.reserve(std::size_t(st.liveCount + k));
            for (int i = 0; i < k; ++i) {
                const int s = base + i;
                // Each row is entered right after its own check, so duplicates within the batch
                // are found too: if the third and seventh rows share a key, the third is already
                // in the hash when the seventh is checked.
                if (d->findDuplicate(kk, s, -1) >= 0)
                    d->fail(QStringLiteral("Key violation in table %1: a row with %2 already exists")
                                .arg(d->name, d->keyText(d->keys[kk], s)));
                kh.insert(d->keyHashOf(s, d->keys[kk]), s);
                hashed.emplace_back(kk, s);
            }
        }
    } catch (...) {
        rollback();
        throw;
    }
    // Merge the new rows into the order, then check the keys the order holds.
    const std::vector<IndexEntry> added = d->sortedEntries(base, base + k);
    auto less = [&](const IndexEntry &a, const IndexEntry &b) { return d->cmpEntry(a, b) < 0; };
    // Ten rows into a table of 100000 cost ten searches and small block moves, instead of copying
    // and merging all entries.
    if (k < 64 && !st.index.empty()) {
        // A few rows into a filled table: one by one, no full merge.
        std::vector<int> inserted;
        for (const IndexEntry &e : added) {
            const int s = e.slot;
            for (std::size_t kk = 0; kk < d->keys.size(); ++kk)
                if (d->keyPrefix[kk] > 0 && d->findDuplicate(kk, s, -1) >= 0) {
                    const QString msg = QStringLiteral("Key violation in table %1: a row with %2 already exists")
                                            .arg(d->name, d->keyText(d->keys[kk], s));
                    // The index entries are taken out before the rollback, since finding their
                    // positions needs the rows' values.
                    for (int x : inserted)
                        st.index.erase(d->indexPosOf(x));
                    rollback();
                    throw TableError(msg);
                }
            st.index.insert(d->indexLowerBound(s), e);
            inserted.push_back(s);
        }
    } else {
        std::vector<IndexEntry> all;
        if (st.index.empty()) {
            all = added;
        } else {
            std::vector<IndexEntry> old = st.index.entries();
            // If all new rows sort after the old ones, appending them replaces the merge.
            if (less(old.back(), added.front())) {
                all = std::move(old);
                all.insert(all.end(), added.begin(), added.end());
            } else {
                all.resize(old.size() + added.size());
                std::merge(old.begin(), old.end(), added.begin(), added.end(), all.begin(), less);
            }
        }
        for (std::size_t kk = 0; kk < d->keys.size(); ++kk) {
            const int kp = d->keyPrefix[kk];
            if (kp == 0)
                continue;
            // These keys are the first kp columns of the order, so equal keys stand next to each
            // other and comparing neighbours is enough. Pairs of two old rows are passed over, as
            // the batch cannot have changed them.
            for (std::size_t i = 1; i < all.size(); ++i)
                if ((all[i].slot >= base || all[i - 1].slot >= base)
                    && d->cmpPrefixEntry(all[i - 1], all[i], kp) == 0) {
                    const QString msg = QStringLiteral("Key violation in table %1: a row with %2 already exists")
                                            .arg(d->name, d->keyText(d->keys[kk], all[i].slot));
                    // The index has not been assigned yet, so only the store and the hashes need
                    // undoing.
                    rollback();
                    throw TableError(msg);
                }
        }
        st.index.assign(all);
    }
    // The one ending of both ways.
    for (int i = 0; i < k; ++i)
        st.alive[std::size_t(base + i)] = RowStore::Stored;
    st.liveCount += k;
    ++d->version;
    d->emitReset();
    // A table that had no current row goes to its first one; otherwise the cursor stays on its
    // row, whose position may have changed.
    if (d->cur < 0)
        d->reposition(0);
    else
        d->emitCurrent();
}

} // namespace kv
