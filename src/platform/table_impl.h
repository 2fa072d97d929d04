// Private state of kv::Table, shared by the engine sources (table*.cpp).
#pragma once

#include "platform/table.h"
#include "platform/table_detail.h"

#include <QHash>

#include <atomic>
#include <map>
#include <vector>

namespace kv {

// Cells of one column for every physical row, typed: text as QString (an
// empty string is null), numbers and booleans as int64 with a null flag.
struct ColStore {
    ColumnType type = ColumnType::Text;
    tabledetail::SlotArray<QString> text;
    tabledetail::SlotArray<qint64> num;
    tabledetail::SlotArray<quint8> set;
    bool isText() const { return type == ColumnType::Text || type == ColumnType::Memo; }
};

// Rows of a table: typed columns, per-row insertion ordinal, bookmark stamp
// and liveness, the order index and the hash indexes of the unique keys.
struct RowStore {
    enum : quint8 { Free = 0, Stored = 1, Pending = 2, Scratch = 3 };
    int ncols = 0;
    std::vector<ColStore> col;
    tabledetail::SlotArray<qint64> ord;
    tabledetail::SlotArray<quint32> stamp;
    tabledetail::SlotArray<quint8> alive;
    std::vector<int> freeSlots;
    int liveCount = 0;
    qint64 nextOrd = 0;
    tabledetail::OrderIndex index;
    std::vector<tabledetail::KeyHash> keyHash;   // one per unique key (unused for keys checked by the order)

    void init(const std::vector<ColumnType> &types, std::size_t keys)
    {
        ncols = int(types.size());
        col.assign(types.size(), ColStore());
        for (std::size_t c = 0; c < types.size(); ++c)
            col[c].type = types[c];
        keyHash.assign(keys, tabledetail::KeyHash());
    }
    int slotCount() const { return int(alive.size()); }
    void resize(int n)
    {
        for (ColStore &cs : col) {
            if (cs.isText()) {
                cs.text.resize(std::size_t(n));
            } else {
                cs.num.resize(std::size_t(n), 0);
                cs.set.resize(std::size_t(n), 0);
            }
        }
        ord.resize(std::size_t(n), 0);
        stamp.resize(std::size_t(n), 0);
        alive.resize(std::size_t(n), Free);
    }
    void reserve(int n)
    {
        for (ColStore &cs : col) {
            if (cs.isText()) {
                cs.text.reserve(std::size_t(n));
            } else {
                cs.num.reserve(std::size_t(n));
                cs.set.reserve(std::size_t(n));
            }
        }
        ord.reserve(std::size_t(n));
        stamp.reserve(std::size_t(n));
        alive.reserve(std::size_t(n));
    }

    bool isNull(int s, int c) const
    {
        const ColStore &cs = col[std::size_t(c)];
        return cs.isText() ? cs.text[std::size_t(s)].isEmpty() : cs.set[std::size_t(s)] == 0;
    }
    QVariant get(int s, int c) const
    {
        const ColStore &cs = col[std::size_t(c)];
        const std::size_t i = std::size_t(s);
        switch (cs.type) {
        case ColumnType::Text:
        case ColumnType::Memo:
            return cs.text[i].isEmpty() ? QVariant() : QVariant(cs.text[i]);
        case ColumnType::Int16:
        case ColumnType::Int32:
            return cs.set[i] ? QVariant(int(cs.num[i])) : QVariant();
        case ColumnType::Int64:
            return cs.set[i] ? QVariant(qlonglong(cs.num[i])) : QVariant();
        case ColumnType::Bool:
            return cs.set[i] ? QVariant(cs.num[i] != 0) : QVariant();
        }
        return QVariant();
    }
    // v must be normalised for the column (tabledetail::normalizeValue).
    void put(int s, int c, const QVariant &v)
    {
        ColStore &cs = col[std::size_t(c)];
        const std::size_t i = std::size_t(s);
        if (cs.isText()) {
            if (!v.isValid())
                cs.text[i] = QString();
            else if (v.metaType().id() == QMetaType::QString)
                cs.text[i] = *static_cast<const QString *>(v.constData());
            else
                cs.text[i] = v.toString();
        } else if (!v.isValid()) {
            cs.set[i] = 0;
            cs.num[i] = 0;
        } else {
            cs.set[i] = 1;
            switch (v.metaType().id()) {
            case QMetaType::Int: cs.num[i] = *static_cast<const int *>(v.constData()); break;
            case QMetaType::LongLong: cs.num[i] = *static_cast<const qlonglong *>(v.constData()); break;
            case QMetaType::Bool: cs.num[i] = *static_cast<const bool *>(v.constData()) ? 1 : 0; break;
            default: cs.num[i] = cs.type == ColumnType::Bool ? (v.toBool() ? 1 : 0) : v.toLongLong(); break;
            }
        }
    }
    void putText(int s, int c, QString &&t) { col[std::size_t(c)].text[std::size_t(s)] = std::move(t); }
    void putNum(int s, int c, qint64 v)
    {
        ColStore &cs = col[std::size_t(c)];
        cs.set[std::size_t(s)] = 1;
        cs.num[std::size_t(s)] = v;
    }
    void clearCell(int s, int c)
    {
        ColStore &cs = col[std::size_t(c)];
        if (cs.isText()) {
            cs.text[std::size_t(s)] = QString();
        } else {
            cs.set[std::size_t(s)] = 0;
            cs.num[std::size_t(s)] = 0;
        }
    }
    void clearRow(int s)
    {
        for (int c = 0; c < ncols; ++c)
            clearCell(s, c);
    }
    void copyCell(int from, int to, int c)
    {
        ColStore &cs = col[std::size_t(c)];
        if (cs.isText()) {
            cs.text[std::size_t(to)] = cs.text[std::size_t(from)];
        } else {
            cs.set[std::size_t(to)] = cs.set[std::size_t(from)];
            cs.num[std::size_t(to)] = cs.num[std::size_t(from)];
        }
    }
    void copyRow(int from, int to)
    {
        for (int c = 0; c < ncols; ++c)
            copyCell(from, to, c);
    }
    int cmp(int c, int a, int b) const
    {
        const ColStore &cs = col[std::size_t(c)];
        if (cs.isText())
            return tabledetail::compareText(cs.text[std::size_t(a)], cs.text[std::size_t(b)]);
        const bool sa = cs.set[std::size_t(a)], sb = cs.set[std::size_t(b)];
        if (!sa || !sb)
            return sa == sb ? 0 : (sa ? 1 : -1);
        const qint64 x = cs.num[std::size_t(a)], y = cs.num[std::size_t(b)];
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Against a normalised value.
    int cmpValue(int c, int s, const QVariant &v) const
    {
        const ColStore &cs = col[std::size_t(c)];
        if (cs.isText()) {
            if (!v.isValid())
                return cs.text[std::size_t(s)].isEmpty() ? 0 : 1;
            return tabledetail::compareText(cs.text[std::size_t(s)],
                                            *static_cast<const QString *>(v.constData()));
        }
        const bool sa = cs.set[std::size_t(s)], sb = v.isValid();
        if (!sa || !sb)
            return sa == sb ? 0 : (sa ? 1 : -1);
        const qint64 x = cs.num[std::size_t(s)];
        const qint64 y = cs.type == ColumnType::Bool ? (v.toBool() ? 1 : 0) : v.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    quint64 hash(int c, int s) const
    {
        const ColStore &cs = col[std::size_t(c)];
        if (cs.isText()) {
            const QString &t = cs.text[std::size_t(s)];
            return t.isEmpty() ? 0x51ED270B27A3C1F1ull : quint64(qHash(QStringView(t), 0x3C6EF372u)) * 0x100000001B3ull + 1;
        }
        if (!cs.set[std::size_t(s)])
            return 0x51ED270B27A3C1F1ull;
        return quint64(cs.num[std::size_t(s)]) * 0x9E3779B97F4A7C15ull + 2;
    }
};

// Spacing of the insertion ordinals, so that a row can be put between two
// others without renumbering in an unordered table.
inline constexpr qint64 kOrdGap = qint64(1) << 32;

struct Table::Impl {
    Table *q = nullptr;
    QString name;
    QVector<ColumnDef> cols;
    std::vector<ColumnType> types;
    QHash<QString, int> colIndex;
    std::vector<ColumnHooks> colHooks;
    TableHooks hooks;

    RowStore st;
    quint32 nextStamp = 1;

    std::vector<int> orderCols;
    std::vector<std::vector<int>> keys;
    // Per key: the number of leading order columns that are exactly its
    // columns (then the order index finds duplicates), or 0 (hash index).
    std::vector<int> keyPrefix;

    // Range link.
    Table *master = nullptr;
    std::vector<int> mcols, dcols;
    bool linkOn = false;
    bool rangeNone = true;               // master has no current row
    std::vector<QVariant> rangeVals;     // per detail column
    bool rangeIsPrefix = false;          // the order starts with the detail columns
    std::vector<QVariant> rangeByOrder;  // range values in order-column sequence
    std::vector<Table *> details;

    RowPredicate filter;
    bool filtered = false;

    // Visible rows, recomputed when version moves on.
    quint64 version = 1;
    mutable quint64 viewVersion = 0;
    mutable bool viewSlice = true;
    mutable int viewLo = 0, viewHi = 0;
    mutable std::vector<int> viewRows;

    bool active = false;
    EditState state = EditState::Inactive;
    int cur = -1;
    bool eofFlag = true, bofFlag = true;
    // Position of the current row among the visible rows, valid while
    // posVersion == version and posRow == cur.
    mutable int posCache = -1;
    mutable int posRow = -1;
    mutable quint64 posVersion = 0;
    int bs = -1;                         // row holding the edit buffer (pending row or scratch)
    int scratch = -1;                    // buffer row for edits of stored rows
    bool modified = false;
    int insertBefore = -1;               // pending insert goes before this row (-1: append)
    int prevCur = -1;                    // current row before the pending insert
    std::vector<quint32> storeCount, changeCount;

    bool readOnly = false;
    QString readOnlyMessage;
    int disableCount = 0;
    bool currentPending = false;

    std::map<int, std::function<void()>> writers;
    int nextWriterId = 1;
    bool inWriters = false;

    // --- checks (table.cpp) ---
    bool isEditing() const { return state == EditState::Edit || state == EditState::Insert; }
    [[noreturn]] void fail(const QString &message) const;
    void requireActive() const;
    void requireWritable() const;
    void requireEditing() const;
    void requireColumn(int c) const;
    int cutWidth(int c) const;           // entry width for values set through the table
    int storeWidth(int c) const;         // width a stored or loaded text is cut to: none (0)
    QVariant normalizeOrFail(int c, const QVariant &v, int width) const;
    std::vector<int> columnList(const QStringList &names) const;
    QString keyText(const std::vector<int> &key, int slot) const;

    // --- order, view and positions (table_view.cpp) ---
    int cmpSlots(int a, int b) const;
    int cmpOrderPrefix(int a, int b, int k) const;
    int cmpPrefix(int slot, const std::vector<QVariant> &vals) const;
    int indexLowerBound(int slot) const;
    int indexPosOf(int slot) const;
    bool inRange(int slot) const;
    bool plainView() const { return !(linkOn && master) && !(filtered && filter); }
    void ensureView() const;
    int visibleCount() const;
    int visibleAt(int pos) const;
    int viewLowerBound(int slot) const;
    int positionOf(int slot) const;
    int currentPosition() const;         // positionOf(cur), cached for navigation
    void notePosition(int slot, int pos) const { posRow = slot; posCache = pos; posVersion = version; }
    int insertPosition(int slot) const;  // index position for a row not in the index
    void updatePrefixFlag();
    void updateKeyModes();
    void rebuildIndex();
    // Order words: the first two sort keys of a row (order columns, then the
    // insertion ordinal) as numbers that compare like the keys. Numbers and
    // booleans are exact; a text gives its first seven bytes and its length
    // up to 8, exact only for texts of up to seven bytes.
    static constexpr int kOrdKey = -1, kNoKey = -2;
    int wordKey0 = kOrdKey, wordKey1 = kNoKey;
    void updateWordKeys();
    quint64 sortWord(int key, int s) const;
    tabledetail::IndexEntry entryOf(int s) const { return {sortWord(wordKey0, s), sortWord(wordKey1, s), s}; }
    bool wordExact(int key, quint64 w) const
    {
        if (key < 0)
            return true;
        const ColStore &cs = st.col[std::size_t(key)];
        if (cs.isText())
            return (w & 0xFF) <= 7;
        return cs.type == ColumnType::Bool || w != 1;
    }
    int cmpEntry(const tabledetail::IndexEntry &x, const tabledetail::IndexEntry &t) const;
    int cmpPrefixEntry(const tabledetail::IndexEntry &x, const tabledetail::IndexEntry &t, int k) const;
    std::vector<tabledetail::IndexEntry> sortedEntries(const std::vector<int> &rows) const;
    std::vector<tabledetail::IndexEntry> sortedEntries(int from, int to) const;   // rows [from, to)
    quint64 keyHashOf(int slot, const std::vector<int> &key) const;
    int findDuplicate(std::size_t k, int slot, int self) const;
    int findFirst(const std::vector<int> &cs, const std::vector<QVariant> &vs, bool visibleOnly) const;

    // Receivers per signal (Table::connectNotify). A count may stay above
    // the true number (a spare emit is harmless) but is never below it.
    enum Signal { SigReset, SigRow, SigCurrent, SigState, SigCount };
    std::atomic<int> listeners[SigCount] = {};
    bool heard(Signal s) const { return listeners[s].load(std::memory_order_relaxed) > 0; }
    static int signalNumber(const QMetaMethod &signal);   // Signal, or -1
    void emitReset();
    void emitRow(int slot);
    void emitCurrent();
    void emitState();
    void call(const std::function<void(Table &)> &f) { if (f) f(*q); }
    void setCur(int slot);
    void reposition(int hintPos);
    void followDetails();
    void followMaster(bool moveToFirst);
    bool computeRange(std::vector<QVariant> &vals) const;

    // --- changes (table_edit.cpp) ---
    int allocSlot();
    void freeSlot(int s);
    qint64 newOrd();
    void renumberOrds();
    void removeStored(int s);
    void checkBrowse();
    void runWriters();
    void beginInsert(bool append);
    void abandonInsert();
    void dropEditBuffer();
    void checkPendingRow();
    void storePending();
    void store(int c, const QVariant &v, int width);
    void runChange(int c);

    // --- bulk rows (table_bulk.cpp) ---
    // Grows rs to base + rows.size() slots and stores the values of the rows
    // there, converted for their columns (created widths); TableError on a
    // value that does not convert. Touches nothing but rs.
    void convertRows(RowStore &rs, int base, const std::vector<QVariantList> &rows) const;
    // Makes rs, whose first rowCount slots hold converted cells, a complete
    // store of this table's definition: ordinals, order index and key
    // hashes, with the checks and messages of appendRows on an empty table.
    // Only reads this table; rs keeps its cells when a key check throws.
    void buildContent(RowStore &rs, int rowCount) const;
    // The one way rows are replaced wholesale: puts a complete store of
    // rowCount rows in place of the rows (a pending change is dropped
    // without its hooks) and leaves the position, the state and the signals
    // of emptyTable followed by appendRows. Cannot fail.
    void installRows(RowStore &&rows, int rowCount);
    // buildContent then installRows: replaces every row by the rows of a
    // store filled by a reader (typed cells, rowCount rows, nothing else
    // set). A key error leaves the table as it was. Fires no row events.
    void replaceAll(RowStore &&rows, int rowCount);
    // Records in c the definition a content of rowCount rows was built for.
    void describeContent(TableContent::Data &c, int rowCount) const;
    // Reads a binary table file's rows into rows (checks only, the table is
    // not touched) and gives their count. Throws TableError.
    int decodeBinary(const QByteArray &data, RowStore &rows) const;
    // A physical row's values, calculated columns computed or null.
    QVariantList wholeRow(const Table &table, int row, bool computed) const;
};

// A store built by Table::prepareRows with the definition it was built for.
struct TableContent::Data {
    RowStore st;
    int rows = 0;
    std::vector<ColumnType> types;
    // The columns it was built for, shared with that table's own list (so
    // that a table whose list is the same one matches at once).
    QVector<ColumnDef> cols;
    std::vector<int> orderCols;
    std::vector<std::vector<int>> keys;
};

} // namespace kv
