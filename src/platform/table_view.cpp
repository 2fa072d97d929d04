// Table engine: order comparisons, the visible rows (range and filter),
// positions, key lookups, searches, view signals and master following.
#include "platform/table_impl.h"

#include <QMetaMethod>

#include <algorithm>

namespace kv {

using namespace tabledetail;

// Keeps rows in order, works out which of them are visible and where, and tells listeners and
// detail tables when that changes. The index holds stored slots in sort order; ensureView()
// derives the visible rows from it by range and filter and caches them until version changes.
// Positions and searches are binary searches over index or view, so they depend on both being in
// the order of cmpSlots(). followMaster() takes a new range from the master's current row, raises
// version, signals, and passes the change on to further details.
int Table::Impl::cmpSlots(int a, int b) const
{
    for (int c : orderCols) {
        const int r = st.cmp(c, a, b);
        if (r)
            return r;
    }
    // Rows equal in all order columns are told apart by ord. Without this tie-break a binary
    // search could stop at an equal neighbour instead of the slot asked for.
    const qint64 x = st.ord[std::size_t(a)], y = st.ord[std::size_t(b)];
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Leaves out the ord tie-break, so a whole group of rows with equal leading columns compares as 0.
int Table::Impl::cmpOrderPrefix(int a, int b, int k) const
{
    for (int i = 0; i < k; ++i) {
        const int r = st.cmp(orderCols[std::size_t(i)], a, b);
        if (r)
            return r;
    }
    return 0;
}

// The values must be in the sequence of the order columns and no more than there are of them. An
// empty list matches every row.
int Table::Impl::cmpPrefix(int slot, const std::vector<QVariant> &vals) const
{
    for (std::size_t i = 0; i < vals.size(); ++i) {
        const int r = st.cmpValue(orderCols[i], slot, vals[i]);
        if (r)
            return r;
    }
    return 0;
}

int Table::Impl::indexLowerBound(int slot) const
{
    const IndexEntry e = entryOf(slot);
    return st.index.partitionPoint([&](const IndexEntry &x) { return cmpEntry(x, e) < 0; });
}

// Compares the precomputed words first and reads the cells only when the words cannot decide.
int Table::Impl::cmpEntry(const IndexEntry &x, const IndexEntry &t) const
{
    if (x.w0 != t.w0)
        return x.w0 < t.w0 ? -1 : 1;
    // The second word counts only if equal first words prove equal first columns. "ABCDEFGH" and
    // "ABCDEFGI" share a word, so going on to w1 would sort by the second column too early;
    // cmpSlots() settles such ties.
    if (wordExact(wordKey0, x.w0)) {
        if (x.w1 != t.w1)
            return x.w1 < t.w1 ? -1 : 1;
    }
    return cmpSlots(x.slot, t.slot);
}

int Table::Impl::cmpPrefixEntry(const IndexEntry &x, const IndexEntry &t, int k) const
{
    // k leading order columns; the words stand for order columns 0 and 1.
    if (x.w0 != t.w0)
        return x.w0 < t.w0 ? -1 : 1;
    // With k == 1 the answer must come before w1 is looked at, since w1 stands for a later column
    // or for ord, neither of which belongs to the prefix.
    if (wordExact(wordKey0, x.w0)) {
        if (k == 1)
            return 0;
        if (x.w1 != t.w1)
            return x.w1 < t.w1 ? -1 : 1;
        if (k == 2 && wordExact(wordKey1, x.w1))
            return 0;
    }
    return cmpOrderPrefix(x.slot, t.slot, k);
}

int Table::Impl::indexPosOf(int slot) const
{
    const int p = indexLowerBound(slot);
    // The lower bound is only a candidate: for a slot that is not in the index it points at a
    // neighbour or past the end.
    return (p < st.index.size() && st.index.at(p) == slot) ? p : -1;
}

// Checks the link columns one by one, so it works for any sort order, also where the range is no
// contiguous piece of the index.
bool Table::Impl::inRange(int slot) const
{
    if (!linkOn || !master)
        return true;
    if (rangeNone)
        return false;
    for (std::size_t i = 0; i < dcols.size(); ++i)
        if (st.cmpValue(dcols[i], slot, rangeVals[i]) != 0)
            return false;
    return true;
}

// The view is either a slice of the index, given by two bounds, or a list of slots in viewRows.
// The slice copies nothing and serves whenever the visible rows are contiguous.
void Table::Impl::ensureView() const
{
    if (viewVersion == version)
        return;
    viewRows.clear();
    const bool linked = linkOn && master;
    const bool filt = filtered && bool(filter);
    int lo = 0, hi = st.index.size();
    if (linked && rangeNone) {
        viewSlice = true;
        viewLo = viewHi = 0;
        viewVersion = version;
        return;
    }
    if (linked && rangeIsPrefix) {
        // The bounds are the first row not below the range values and the first row above them.
        // With keys 3, 5, 5, 7 and range value 5 they are 1 and 3, so two rows are visible.
        lo = st.index.partitionPoint([&](const IndexEntry &x) { return cmpPrefix(x.slot, rangeByOrder) < 0; });
        hi = st.index.partitionPoint([&](const IndexEntry &x) { return cmpPrefix(x.slot, rangeByOrder) <= 0; });
    }
    if (!filt && (!linked || rangeIsPrefix)) {
        viewSlice = true;
        viewLo = lo;
        viewHi = hi;
        viewVersion = version;
        return;
    }
    viewSlice = false;
    // A prefix range is already covered by lo and hi; only other ranges need the test per row.
    const bool checkRange = linked && !rangeIsPrefix;
    try {
        st.index.forRange(lo, hi, [&](int s) {
            if ((!checkRange || inRange(s)) && (!filt || filter(*q, s)))
                viewRows.push_back(s);
            return true;
        });
    } catch (...) {
        // A filter that throws leaves no partial list behind, and viewVersion is still the old
        // one, so the next call builds the view again.
        viewRows.clear();
        throw;
    }
    viewVersion = version;
}

int Table::Impl::visibleCount() const
{
    if (plainView())
        return st.index.size();
    ensureView();
    return viewSlice ? viewHi - viewLo : int(viewRows.size());
}

int Table::Impl::visibleAt(int pos) const
{
    if (plainView())
        return st.index.at(pos);
    ensureView();
    if (viewSlice)
        return (pos >= 0 && pos < viewHi - viewLo) ? st.index.at(viewLo + pos) : -1;
    return (pos >= 0 && pos < int(viewRows.size())) ? viewRows[std::size_t(pos)] : -1;
}

int Table::Impl::viewLowerBound(int slot) const
{
    if (plainView())
        return indexLowerBound(slot);
    ensureView();
    if (viewSlice) {
        const int g = indexLowerBound(slot);
        // An index position outside the slice is pulled to its nearer end. With a slice from 10 to
        // 20, index position 4 gives 0 and 25 gives 10, one past the last visible row.
        return std::clamp(g, viewLo, viewHi) - viewLo;
    }
    // viewRows was filled in index order, which is what makes the binary search valid.
    auto it = std::partition_point(viewRows.begin(), viewRows.end(),
                                   [&](int x) { return cmpSlots(x, slot) < 0; });
    return int(it - viewRows.begin());
}

int Table::Impl::positionOf(int slot) const
{
    // Slots that are out of bounds or not stored are turned away before their cells are read for
    // comparison.
    if (slot < 0 || slot >= st.slotCount() || st.alive[std::size_t(slot)] != RowStore::Stored)
        return -1;
    const int p = viewLowerBound(slot);
    return (p < visibleCount() && visibleAt(p) == slot) ? p : -1;
}

int Table::Impl::currentPosition() const
{
    if (cur < 0)
        return -1;
    // The cached position holds for one slot and one version; a change of either forces a new
    // search.
    if (posRow == cur && posVersion == version)
        return posCache;
    const int p = positionOf(cur);
    notePosition(cur, p);
    return p;
}

int Table::Impl::insertPosition(int slot) const
{
    // Rows arriving in order go to the end: one comparison.
    const int n = st.index.size();
    if (n == 0 || cmpEntry(st.index.back(), entryOf(slot)) < 0)
        return n;
    return indexLowerBound(slot);
}

// The range is a prefix when the leading order columns are exactly the link columns, in whatever
// sequence. Its rows then lie together in the index. Depends on orderCols, dcols and rangeVals, so
// it must run again when one of them changes.
void Table::Impl::updatePrefixFlag()
{
    rangeIsPrefix = false;
    rangeByOrder.clear();
    if (!master || dcols.empty() || dcols.size() > orderCols.size())
        return;
    for (std::size_t i = 0; i < dcols.size(); ++i)
        if (std::find(dcols.begin(), dcols.end(), orderCols[i]) == dcols.end())
            return;
    rangeIsPrefix = true;
    for (std::size_t i = 0; i < dcols.size(); ++i) {
        // Puts the values into order sequence. With link columns 7, 3 holding x, y and order
        // columns 3, 7, the result is y, x.
        const std::size_t k = std::size_t(std::find(dcols.begin(), dcols.end(), orderCols[i]) - dcols.begin());
        // rangeVals can be short when computeRange() gave up midway. The null filler is harmless
        // to ensureView(), which answers rangeNone before it reads these values.
        rangeByOrder.push_back(k < rangeVals.size() ? rangeVals[k] : QVariant());
    }
}

// Decides for each key how findDuplicate() looks it up. A key made of the leading order columns,
// in any sequence, uses the index and keeps no hash; other keys need a hash of the stored rows.
void Table::Impl::updateKeyModes()
{
    keyPrefix.assign(keys.size(), 0);
    st.keyHash.resize(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::vector<int> &key = keys[k];
        // For order columns A, B, C the key B, A qualifies, but A, C does not: its equal rows may
        // be scattered over the index.
        bool prefix = key.size() <= orderCols.size();
        for (std::size_t i = 0; prefix && i < key.size(); ++i)
            prefix = std::find(key.begin(), key.end(), orderCols[i]) != key.end();
        KeyHash &kh = st.keyHash[k];
        if (prefix) {
            keyPrefix[k] = int(key.size());
            kh.clear();
        } else if (kh.size() != std::size_t(st.liveCount)) {
            // A hash that already has one entry per live row is kept; otherwise it is filled from
            // scratch.
            kh.clear();
            kh.reserve(std::size_t(st.liveCount));
            for (int s = 0; s < st.slotCount(); ++s)
                if (st.alive[std::size_t(s)] == RowStore::Stored)
                    kh.insert(keyHashOf(s, key), s);
        }
    }
}

// Chooses what the two words of an entry stand for, with ord following the last order column if a
// word is left. Entries made under different choices cannot be compared, so a change here calls
// for a rebuilt index.
void Table::Impl::updateWordKeys()
{
    wordKey0 = orderCols.empty() ? kOrdKey : orderCols[0];
    wordKey1 = orderCols.size() >= 2 ? orderCols[1] : (orderCols.size() == 1 ? kOrdKey : kNoKey);
}

// Turns a cell into an unsigned number that sorts like the cell, as far as 64 bits allow.
quint64 Table::Impl::sortWord(int key, int s) const
{
    if (key == kNoKey)
        return 0;
    // Flipping the top bit makes signed numbers sort correctly as unsigned: -1 becomes
    // 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000.
    if (key == kOrdKey)
        return quint64(st.ord[std::size_t(s)]) ^ 0x8000000000000000ull;
    const ColStore &cs = st.col[std::size_t(key)];
    if (cs.isText()) {
        // Seven bytes of the code page, big-endian and zero padded, then the
        // length up to 8: longer texts with equal first bytes tie.
        const QString &t = cs.text[std::size_t(s)];
        const char16_t *u = reinterpret_cast<const char16_t *>(t.constData());
        const qsizetype n = t.size();
        quint64 w = 0;
        const qsizetype m = std::min<qsizetype>(n, 7);
        char16_t any = 0;
        for (qsizetype i = 0; i < m; ++i) {
            any |= u[i];
            w = (w << 8) | quint64(u[i]);
        }
        // "AB" becomes 0x4142000000000002: two characters, five zero bytes, then the length.
        if (any < 0x80)   // ASCII: the characters are the bytes
            return ((w << (8 * (7 - m))) << 8) | quint64(std::min<qsizetype>(n, 8));
        // Starts over, because a character above 0xFF has spilled into its neighbour's byte in the
        // first pass.
        w = 0;
        for (qsizetype i = 0; i < 7; ++i) {
            int b = 0;
            if (i < n) {
                b = ansiByte(u[i]);
                if (b > 0xFF)
                    b = 0xFF;
            }
            w = (w << 8) | quint64(b);
        }
        return (w << 8) | quint64(std::min<qsizetype>(n, 8));
    }
    // Null takes 0, below every set value. Bool adds 1 and numbers are raised to at least 1 for
    // that reason, so neither can be mistaken for null.
    if (!cs.set[std::size_t(s)])
        return 0;
    if (cs.type == ColumnType::Bool)
        return quint64(cs.num[std::size_t(s)]) + 1;
    // Null is 0; the two smallest numbers share 1 (not exact).
    return std::max<quint64>(1, quint64(cs.num[std::size_t(s)]) ^ 0x8000000000000000ull);
}

std::vector<IndexEntry> Table::Impl::sortedEntries(const std::vector<int> &rows) const
{
    std::vector<IndexEntry> es(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        es[i] = entryOf(rows[i]);
    auto less = [&](const IndexEntry &a, const IndexEntry &b) { return cmpEntry(a, b) < 0; };
    // Rows often arrive in order already; one pass then replaces the sort.
    if (!std::is_sorted(es.begin(), es.end(), less))
        std::sort(es.begin(), es.end(), less);
    return es;
}

// Covers the slots from from up to but not including to, and nothing if to is not larger. It does
// not check that the slots are stored, as rebuildIndex() does, so the caller must pass a filled
// block.
std::vector<IndexEntry> Table::Impl::sortedEntries(int from, int to) const
{
    // Rows of a load or a bulk append: the words are made column by column
    // over the cell arrays, without the per-row dispatch of sortWord.
    const std::size_t n = std::size_t(std::max(0, to - from));
    std::vector<IndexEntry> es(n);
    for (std::size_t i = 0; i < n; ++i)
        es[i].slot = from + int(i);
    // Must yield the same words as sortWord(), because entries from both are compared with each
    // other. A change to one encoding has to be made in the other too.
    auto fill = [&](int key, quint64 IndexEntry::*w) {
        if (key == kNoKey)
            return;
        if (key == kOrdKey) {
            for (IndexEntry &e : es)
                e.*w = quint64(st.ord[std::size_t(e.slot)]) ^ 0x8000000000000000ull;
            return;
        }
        const ColStore &cs = st.col[std::size_t(key)];
        if (cs.isText()) {
            for (IndexEntry &e : es) {
                const QString &t = cs.text[std::size_t(e.slot)];
                const char16_t *u = reinterpret_cast<const char16_t *>(t.constData());
                const qsizetype len = t.size(), m = std::min<qsizetype>(len, 7);
                quint64 x = 0;
                char16_t any = 0;
                for (qsizetype i = 0; i < m; ++i) {
                    any |= u[i];
                    x = (x << 8) | quint64(u[i]);
                }
                // Only pure ASCII is packed here; other text goes through sortWord() for its code
                // page bytes.
                e.*w = any < 0x80 ? (((x << (8 * (7 - m))) << 8) | quint64(std::min<qsizetype>(len, 8)))
                                  : sortWord(key, e.slot);
            }
            return;
        }
        const bool isBool = cs.type == ColumnType::Bool;
        for (IndexEntry &e : es) {
            const std::size_t i = std::size_t(e.slot);
            e.*w = !cs.set[i] ? 0
                 : isBool    ? quint64(cs.num[i]) + 1
                             : std::max<quint64>(1, quint64(cs.num[i]) ^ 0x8000000000000000ull);
        }
    };
    fill(wordKey0, &IndexEntry::w0);
    fill(wordKey1, &IndexEntry::w1);
    auto less = [&](const IndexEntry &a, const IndexEntry &b) { return cmpEntry(a, b) < 0; };
    if (!std::is_sorted(es.begin(), es.end(), less))
        std::sort(es.begin(), es.end(), less);
    return es;
}

void Table::Impl::rebuildIndex()
{
    // Has to come first: the entries made below take their words from wordKey0 and wordKey1.
    updateWordKeys();
    std::vector<int> rows;
    rows.reserve(std::size_t(st.liveCount));
    for (int s = 0; s < st.slotCount(); ++s)
        if (st.alive[std::size_t(s)] == RowStore::Stored)
            rows.push_back(s);
    st.index.assign(sortedEntries(rows));
}

// The columns are mixed in key sequence. Different keys can share a hash, so a hit still has to be
// confirmed cell by cell.
quint64 Table::Impl::keyHashOf(int slot, const std::vector<int> &key) const
{
    quint64 h = 0x243F6A8885A308D3ull;
    for (int c : key)
        h = hashCombine(h, st.hash(c, slot));
    return mixHash(h);
}

// Returns a slot with the same key as slot, or -1. Both slot and self are passed over, so a row
// does not count as its own duplicate.
int Table::Impl::findDuplicate(std::size_t k, int slot, int self) const
{
    const std::vector<int> &key = keys[k];
    if (keyPrefix[k] > 0) {
        const int kp = keyPrefix[k];
        int found = -1;
        const IndexEntry e = entryOf(slot);
        // A key above the highest one, usual when rows are appended in order, is cleared with one
        // comparison.
        if (st.index.empty() || cmpPrefixEntry(st.index.back(), e, kp) < 0)
            return -1;   // beyond the last key
        // Starts at the first entry with an equal key and walks the group of equal keys, leaving
        // it at the first different one.
        st.index.scanFrom([&](const IndexEntry &x) { return cmpPrefixEntry(x, e, kp) < 0; },
                          [&](const IndexEntry &x) {
                              if (cmpPrefixEntry(x, e, kp) != 0)
                                  return false;
                              if (x.slot != self && x.slot != slot) {
                                  found = x.slot;
                                  return false;
                              }
                              return true;
                          });
        return found;
    }
    return st.keyHash[k].find(keyHashOf(slot, key), [&](int x) {
        if (x == self || x == slot)
            return false;
        for (int c : key)
            if (st.cmp(c, x, slot) != 0)
                return false;
        return true;
    });
}

// Returns the slot, not the position, of the first match in sort order. The cheapest route is
// picked: a group of the index, the whole index, or the view.
int Table::Impl::findFirst(const std::vector<int> &cs, const std::vector<QVariant> &vsIn, bool visibleOnly) const
{
    if (!active)
        return -1;
    const bool linked = visibleOnly && linkOn && master;
    if (linked && rangeNone)
        return -1;
    // Search values in the types of their columns; a value that does not
    // convert matches nothing.
    std::vector<QVariant> vs(cs.size());
    for (std::size_t i = 0; i < cs.size(); ++i) {
        // Calculated columns are searched as text, whatever their declared type; matches()
        // converts their results the same way.
        const ColumnType t = cols[cs[i]].isCalculated() ? ColumnType::Text : types[std::size_t(cs[i])];
        if (!normalizeValue(t, vsIn[i], 0, vs[i]))
            return -1;
    }
    auto matches = [&](int s) {
        for (std::size_t i = 0; i < cs.size(); ++i) {
            const int c = cs[i];
            if (cols[c].isCalculated()) {
                QVariant v;
                if (!normalizeValue(ColumnType::Text, cols[c].calc(*q, s), 0, v)
                    || !equalCell(ColumnType::Text, v, vs[i]))
                    return false;
            } else if (st.cmpValue(c, s, vs[i]) != 0) {
                return false;
            }
        }
        return true;
    };
    const bool filt = visibleOnly && filtered && bool(filter);
    // The range is tested before the filter, so the filter is not called for rows outside the
    // range.
    auto visibleRow = [&](int s) { return (!linked || inRange(s)) && (!filt || filter(*q, s)); };
    // Leading order columns with a known value: from the search, or from the
    // range when the range is a prefix of the order.
    std::vector<QVariant> known;
    // Stops at the first order column without a value, since a binary search needs an unbroken
    // prefix. With order A, B, C and a search on A and C only A is known; matches() checks C.
    for (int oc : orderCols) {
        auto it = std::find(cs.begin(), cs.end(), oc);
        if (it != cs.end()) {
            known.push_back(vs[std::size_t(it - cs.begin())]);
            continue;
        }
        auto dt = std::find(dcols.begin(), dcols.end(), oc);
        if (linked && rangeIsPrefix && dt != dcols.end()) {
            known.push_back(rangeVals[std::size_t(dt - dcols.begin())]);
            continue;
        }
        break;
    }
    int found = -1;
    auto scan = [&](int from, int to, bool checkVisible) {
        st.index.forRange(from, to, [&](int s) {
            // Rows equal in the known columns lie together, so the first different one ends the
            // search.
            if (!known.empty() && cmpPrefix(s, known) != 0)
                return false;
            if (matches(s) && (!checkVisible || visibleRow(s))) {
                found = s;
                return false;
            }
            return true;
        });
    };
    if (!known.empty()) {
        const int g = st.index.partitionPoint([&](const IndexEntry &x) { return cmpPrefix(x.slot, known) < 0; });
        // This scan runs over the index, not the view, so visibility is checked row by row.
        scan(g, st.index.size(), true);
        return found;
    }
    if (!visibleOnly || plainView()) {
        scan(0, st.index.size(), false);
        return found;
    }
    // From here on the rows come from the view, which has already applied range and filter.
    ensureView();
    if (viewSlice) {
        scan(viewLo, viewHi, false);
        return found;
    }
    for (int s : viewRows)
        if (matches(s))
            return s;
    return -1;
}

// --- signals ----------------------------------------------------------------------

void Table::Impl::emitReset()
{
    if (disableCount > 0 || !heard(SigReset))
        return;
    Q_EMIT q->tableReset();
}

void Table::Impl::emitRow(int slot)
{
    if (disableCount > 0 || slot < 0 || !heard(SigRow))
        return;
    Q_EMIT q->rowChanged(slot);
}

void Table::Impl::emitCurrent()
{
    // A change of current row during disabled signals is remembered in currentPending; resets, row
    // changes and state changes are simply dropped here.
    if (disableCount > 0) {
        currentPending = true;
        return;
    }
    if (heard(SigCurrent))
        Q_EMIT q->currentChanged();
}

void Table::Impl::emitState()
{
    if (disableCount > 0 || !heard(SigState))
        return;
    Q_EMIT q->stateChanged();
}

// The place in the array is the number under which listeners are counted, so its sequence has to
// agree with the Sig constants.
int Table::Impl::signalNumber(const QMetaMethod &signal)
{
    static const QMetaMethod sigs[SigCount] = {
        QMetaMethod::fromSignal(&Table::tableReset), QMetaMethod::fromSignal(&Table::rowChanged),
        QMetaMethod::fromSignal(&Table::currentChanged), QMetaMethod::fromSignal(&Table::stateChanged)};
    for (int i = 0; i < SigCount; ++i)
        if (signal == sigs[i])
            return i;
    return -1;
}

// Qt calls this in the thread that makes the connection, hence the atomic counter.
void Table::connectNotify(const QMetaMethod &signal)
{
    const int i = Impl::signalNumber(signal);
    if (i >= 0)
        d->listeners[i].fetch_add(1, std::memory_order_relaxed);
}

void Table::disconnectNotify(const QMetaMethod &signal)
{
    // An invalid method stands for "every signal": the counts stay, which
    // costs at most a few emits nobody receives.
    const int i = Impl::signalNumber(signal);
    if (i < 0)
        return;
    int n = d->listeners[i].load(std::memory_order_relaxed);
    // Subtracts one only while the count is positive. A failed exchange reloads n, so a concurrent
    // change is neither lost nor able to push the count below zero.
    while (n > 0 && !d->listeners[i].compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
    }
}

// --- current row and master following -----------------------------------------------

void Table::Impl::setCur(int slot)
{
    if (cur == slot)
        return;
    // cur is set before the signal, so listeners see the new row. Details follow after it.
    cur = slot;
    emitCurrent();
    followDetails();
}

// Finds a new current row when the old one is no longer visible. hintPos is the view position to
// land on, cut to the view: 7 among five rows gives the last one, 4.
void Table::Impl::reposition(int hintPos)
{
    if (state == EditState::Insert)
        return;
    if (cur >= 0 && positionOf(cur) >= 0)
        return;
    const int n = visibleCount();
    if (n == 0) {
        // An empty view is both at its start and at its end. The flags are set before setCur()
        // because that may signal.
        eofFlag = bofFlag = true;
        setCur(-1);
        return;
    }
    eofFlag = bofFlag = false;
    setCur(visibleAt(std::clamp(hintPos, 0, n - 1)));
}

void Table::Impl::followDetails()
{
    if (details.empty())
        return;
    // A detail may be unlinked while we walk, so iterate over a copy.
    const std::vector<Table *> ds = details;
    // Following one detail can unlink another, so each is looked up in the live list before it is
    // used.
    for (Table *dt : ds)
        if (std::find(details.begin(), details.end(), dt) != details.end())
            dt->d->followMaster(true);
}

// Gives false if the master is inactive, has no current row, or holds a value that does not
// convert to the detail column's type. vals may then be partly filled.
bool Table::Impl::computeRange(std::vector<QVariant> &vals) const
{
    vals.clear();
    const Impl *m = master->d.get();
    if (!m->active || m->cur < 0)
        return false;
    for (std::size_t i = 0; i < mcols.size(); ++i) {
        QVariant v;
        if (!normalizeValue(types[std::size_t(dcols[i])], master->rowValue(m->cur, mcols[i]), 0, v))
            return false;
        vals.push_back(v);
    }
    return true;
}

void Table::Impl::followMaster(bool moveToFirst)
{
    if (!master || !linkOn)
        return;
    std::vector<QVariant> vals;
    const bool none = !computeRange(vals);
    // Two empty ranges count as the same. Stopping here spares the detail a reset when the master
    // moves between rows with equal link values.
    bool same = none == rangeNone;
    if (same && !none)
        for (std::size_t i = 0; i < vals.size(); ++i)
            if (!equalCell(types[std::size_t(dcols[i])], vals[i], rangeVals[i])) {
                same = false;
                break;
            }
    if (same)
        return;
    // A pending change belongs to the old range.
    if (isEditing() && active)
        checkBrowse();
    // The old range is replaced only after checkBrowse() has returned, so an exception from it
    // leaves range and view as they were.
    rangeNone = none;
    rangeVals = std::move(vals);
    updatePrefixFlag();
    // Makes the cached view and position stale. It must precede the signal, since listeners may
    // read rows at once.
    ++version;
    emitReset();
    if (!active)
        return;
    const int n = visibleCount();
    // The row is kept only if the caller did not ask for the first one and it is still visible in
    // the new range.
    if (moveToFirst || cur < 0 || positionOf(cur) < 0) {
        eofFlag = n == 0;
        bofFlag = true;
        const int ns = n > 0 ? visibleAt(0) : -1;
        if (ns != cur) {
            cur = ns;
            emitCurrent();
        }
    }
    // Called even if cur stayed the same; a detail whose range is unchanged returns early. The
    // scroll hook runs last, with the details already in step.
    followDetails();
    call(hooks.afterScroll);
}

} // namespace kv
