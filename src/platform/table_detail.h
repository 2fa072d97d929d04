// Internal building blocks of the table engine: value normalisation and
// comparison per column type, the blocked order index and the hash index of
// the unique keys. Not for use outside src/platform/table*.cpp.
#pragma once

#include "platform/table.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace kv::tabledetail {

// Growable array of the per-row cells and flags of a table, for types that
// may be moved as bytes (Qt's relocatable types: QString, numbers). Small
// arrays grow with realloc; large ones live in their own memory mapping that
// grows by remapping (nothing is copied) and asks for huge pages, so a table
// of a million rows is not slowed down by page faults.
namespace slotmem {
// Grows (or first makes) the mapping of an array to at least bytes, which is
// set to the size reached; the usedBytes of a heap block are moved in and the
// block freed. Null when no mapping could be made (a heap block is then left
// as it was).
void *mapGrow(void *p, std::size_t oldBytes, std::size_t usedBytes, bool mapped, std::size_t &bytes);
void unmap(void *p, std::size_t bytes);
#if defined(Q_OS_LINUX)
inline constexpr std::size_t kMapFrom = std::size_t(4) << 20;
#else
inline constexpr std::size_t kMapFrom = 0;   // heap only
#endif
} // namespace slotmem

template <class T>
class SlotArray {
    static_assert(QTypeInfo<T>::isRelocatable, "cells are moved as bytes");

public:
    SlotArray() = default;
    SlotArray(const SlotArray &o)
    {
        reserve(o.n_);
        for (std::size_t i = 0; i < o.n_; ++i)
            new (p_ + i) T(o.p_[i]);
        n_ = o.n_;
    }
    SlotArray(SlotArray &&o) noexcept : p_(o.p_), n_(o.n_), cap_(o.cap_), mapBytes_(o.mapBytes_)
    {
        o.p_ = nullptr;
        o.n_ = o.cap_ = o.mapBytes_ = 0;
    }
    SlotArray &operator=(const SlotArray &o)
    {
        if (this != &o) {
            SlotArray t(o);
            swap(t);
        }
        return *this;
    }
    SlotArray &operator=(SlotArray &&o) noexcept
    {
        SlotArray t(std::move(o));
        swap(t);
        return *this;
    }
    ~SlotArray()
    {
        destroy(0, n_);
        if (mapBytes_)
            slotmem::unmap(p_, mapBytes_);
        else
            std::free(p_);
    }
    void swap(SlotArray &o) noexcept
    {
        std::swap(p_, o.p_);
        std::swap(n_, o.n_);
        std::swap(cap_, o.cap_);
        std::swap(mapBytes_, o.mapBytes_);
    }

    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T &operator[](std::size_t i) { return p_[i]; }
    const T &operator[](std::size_t i) const { return p_[i]; }
    T *data() { return p_; }
    const T *data() const { return p_; }
    T *begin() { return p_; }
    T *end() { return p_ + n_; }
    const T *begin() const { return p_; }
    const T *end() const { return p_ + n_; }

    void reserve(std::size_t n)
    {
        if (n > cap_)
            grow(n);
    }
    // New elements are value-initialised (null texts, zeros).
    void resize(std::size_t n)
    {
        if (n <= n_) {
            destroy(n, n_);
            n_ = n;
            return;
        }
        if (n > cap_)
            grow(std::max(n, cap_ * 2));
        if constexpr (std::is_trivial_v<T>) {
            std::memset(static_cast<void *>(p_ + n_), 0, (n - n_) * sizeof(T));
        } else {
            for (std::size_t i = n_; i < n; ++i)
                new (p_ + i) T();
        }
        n_ = n;
    }
    void resize(std::size_t n, const T &v)
    {
        if (n <= n_) {
            resize(n);
            return;
        }
        const T keep = v;   // v may be an element of this array
        if (n > cap_)
            grow(std::max(n, cap_ * 2));
        for (std::size_t i = n_; i < n; ++i)
            new (p_ + i) T(keep);
        n_ = n;
    }

private:
    T *p_ = nullptr;
    std::size_t n_ = 0;
    std::size_t cap_ = 0;
    std::size_t mapBytes_ = 0;   // size of the mapping; 0 while on the heap

    void grow(std::size_t cap)
    {
        std::size_t bytes = cap * sizeof(T);
        // Mapped only once it grows: an array made at its size in one step
        // (loads) takes heap memory the allocator can hand out again.
        if (mapBytes_ || (slotmem::kMapFrom && cap_ > 0 && bytes >= slotmem::kMapFrom)) {
            void *q = slotmem::mapGrow(p_, mapBytes_, n_ * sizeof(T), mapBytes_ != 0, bytes);
            if (q) {
                p_ = static_cast<T *>(q);
                mapBytes_ = bytes;
                cap_ = bytes / sizeof(T);
                return;
            }
            if (mapBytes_)
                throw std::bad_alloc();
        }
        void *q = std::realloc(static_cast<void *>(p_), cap * sizeof(T));
        if (!q)
            throw std::bad_alloc();
        p_ = static_cast<T *>(q);
        cap_ = cap;
    }
    void destroy(std::size_t from, std::size_t to)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (std::size_t i = from; i < to; ++i)
                p_[i].~T();
    }
};

// Type id of a value, 0 when it is invalid (null), read inline: the engine
// asks this for every value it stores.
inline int typeIdOf(const QVariant &v) { return v.data_ptr().typeId(); }

// Byte of the single-byte code page for a UTF-16 unit; 0xFFFF when the code
// page has none. Built once from kv::decodeAnsi.
const quint16 *ansiByteTable();
// Character for each byte of the code page.
const QChar *ansiCharTable();

inline int ansiByte(char16_t u)
{
    if (u < 0x80)
        return u;
    return ansiByteTable()[u];
}

// Replaces characters the code page has no byte for by '?'.
QString toAnsiRepertoire(const QString &s);

// Byte-ordinal comparison of two texts of the code page (case-sensitive).
int compareText(const QString &a, const QString &b);

// Normalises a value for a column: null stays invalid; text becomes a
// non-empty QString (empty text is null) cut to cutWidth (0 = no cut);
// Int16/Int32 become int, Int64 qlonglong, Bool bool. Returns false when the
// value does not convert (or is out of the type's range).
bool normalizeValue(ColumnType type, const QVariant &in, int cutWidth, QVariant &out);

// Text form of a stored value ("" for null; booleans "True"/"False").
QString valueText(ColumnType type, const QVariant &v);

// Stored values are normalised, so comparison can go by column type.
// Nulls come first.
inline int compareCell(ColumnType t, const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid(), bn = !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (t) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return compareText(*static_cast<const QString *>(a.constData()),
                           *static_cast<const QString *>(b.constData()));
    case ColumnType::Int16:
    case ColumnType::Int32: {
        const int x = *static_cast<const int *>(a.constData());
        const int y = *static_cast<const int *>(b.constData());
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case ColumnType::Int64: {
        const qlonglong x = *static_cast<const qlonglong *>(a.constData());
        const qlonglong y = *static_cast<const qlonglong *>(b.constData());
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case ColumnType::Bool: {
        const bool x = *static_cast<const bool *>(a.constData());
        const bool y = *static_cast<const bool *>(b.constData());
        return int(x) - int(y);
    }
    }
    return 0;
}

inline bool equalCell(ColumnType t, const QVariant &a, const QVariant &b)
{
    return compareCell(t, a, b) == 0;
}

quint64 hashCell(ColumnType t, const QVariant &v);

// Final mix so that the low bits of a combined hash are well spread.
inline quint64 mixHash(quint64 h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

inline quint64 hashCombine(quint64 h, quint64 v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

// Readers decode many equal texts (program names, kinds, models): a small
// direct-mapped cache hands out one shared QString per distinct short text.
class TextInterner {
public:
    // Text of bytes in the code page.
    QString ansi(const char *b, qsizetype n);
    // Text of raw bytes decoded by decode(b, n) (UTF-8 and others).
    template <class Decode>
    QString raw(const char *b, qsizetype n, Decode decode)
    {
        if (n > kMaxLen)
            return decode(b, n);
        Entry &e = slots_[slotOf(b, n)];
        if (e.holds(b, n, false))
            return e.text;
        e.fill(b, n, false, decode(b, n));
        return e.text;
    }

private:
    static constexpr qsizetype kMaxLen = 48;
    struct Entry {
        char bytes[kMaxLen];
        qsizetype len = -1;
        bool ansi = false;
        QString text;
        bool holds(const char *b, qsizetype n, bool a) const
        {
            if (len != n || ansi != a)
                return false;
            if (n >= 8 && n <= 16) {   // two overlapping words, no call
                quint64 x, y, u, v;
                std::memcpy(&x, bytes, 8);
                std::memcpy(&u, b, 8);
                std::memcpy(&y, bytes + n - 8, 8);
                std::memcpy(&v, b + n - 8, 8);
                return x == u && y == v;
            }
            if (n < 8) {
                for (qsizetype i = 0; i < n; ++i)
                    if (bytes[i] != b[i])
                        return false;
                return true;
            }
            return std::memcmp(bytes, b, std::size_t(n)) == 0;
        }
        void fill(const char *b, qsizetype n, bool a, QString t)
        {
            std::memcpy(bytes, b, std::size_t(n));
            len = n;
            ansi = a;
            text = std::move(t);
        }
    };
    Entry slots_[256];
    const Entry *last_ = nullptr;
    // The first and last eight bytes (all of a shorter text) and the length.
    static std::size_t slotOf(const char *b, qsizetype n)
    {
        quint64 x = 0, y = 0;
        if (n >= 8) {
            std::memcpy(&x, b, 8);
            std::memcpy(&y, b + n - 8, 8);
        } else {
            for (qsizetype i = 0; i < n; ++i)
                x |= quint64(uchar(b[i])) << (8 * i);
        }
        quint64 h = (x ^ quint64(n)) * 0x9E3779B97F4A7C15ull + y * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        return std::size_t(h >> 56);
    }
};

// One row of the order index: the physical row with order words of its
// first two sort keys (see Table::Impl::sortWord), so that most comparisons
// of a search stay inside the index.
struct IndexEntry {
    quint64 w0 = 0;
    quint64 w1 = 0;
    int slot = -1;
};

// Sorted sequence of index entries in blocks, so that an insert or erase
// moves at most one block and a position lookup is a search over the block
// starts.
class OrderIndex {
public:
    using Entry = IndexEntry;
    int size() const { return n_; }
    bool empty() const { return n_ == 0; }
    int at(int pos) const;                 // physical row at pos, -1 out of range
    const Entry &entryAt(int pos) const;   // pos must be valid
    const Entry &back() const { return blocks_.back().back(); }
    void insert(int pos, const Entry &e);
    void erase(int pos);
    void clear();
    void assign(const std::vector<Entry> &sorted);
    std::vector<int> toVector() const;
    std::vector<Entry> entries() const;

    // First position whose entry makes before(entry) false, for a predicate
    // that is true on a prefix of the sequence (like std::partition_point).
    template <class Pred>
    int partitionPoint(Pred before) const
    {
        // Blocks whose last entry is still "before" lie wholly in the prefix.
        std::size_t lo = 0, hi = blocks_.size();
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (before(lasts_[mid]))
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == blocks_.size())
            return n_;
        const std::vector<Entry> &b = blocks_[lo];
        std::size_t l = 0, h = b.size();
        while (l < h) {
            const std::size_t m = (l + h) / 2;
            if (before(b[m]))
                l = m + 1;
            else
                h = m;
        }
        return blockStart(lo) + int(l);
    }

    // Inserts e before the first entry for which before(entry) is false,
    // without computing global positions (random inserts stay cheap).
    template <class Pred>
    void insertSorted(const Entry &e, Pred before)
    {
        std::size_t lo = 0, hi = blocks_.size();
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (before(lasts_[mid]))
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == blocks_.size()) {
            insert(n_, e);
            return;
        }
        std::vector<Entry> &b = blocks_[lo];
        std::size_t l = 0, h = b.size();
        while (l < h) {
            const std::size_t m = (l + h) / 2;
            if (before(b[m]))
                l = m + 1;
            else
                h = m;
        }
        insertAt(lo, l, e);
    }

    // Calls fn(entry) from the first entry for which before(entry) is false,
    // in order, until fn returns false; no global positions are computed.
    template <class Pred, class Fn>
    void scanFrom(Pred before, Fn fn) const
    {
        std::size_t lo = 0, hi = blocks_.size();
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (before(lasts_[mid]))
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == blocks_.size())
            return;
        const std::vector<Entry> &b = blocks_[lo];
        std::size_t l = 0, h = b.size();
        while (l < h) {
            const std::size_t m = (l + h) / 2;
            if (before(b[m]))
                l = m + 1;
            else
                h = m;
        }
        for (std::size_t bi = lo; bi < blocks_.size(); ++bi, l = 0)
            for (std::size_t k = l; k < blocks_[bi].size(); ++k)
                if (!fn(blocks_[bi][k]))
                    return;
    }

    // Calls fn(slot) for positions [from, to) in order; fn returns false to stop.
    template <class Fn>
    void forRange(int from, int to, Fn fn) const
    {
        if (from >= to)
            return;
        std::size_t bi = blockOf(from);
        int off = from - blockStart(bi);
        int pos = from;
        for (; bi < blocks_.size() && pos < to; ++bi, off = 0) {
            const std::vector<Entry> &b = blocks_[bi];
            for (std::size_t k = std::size_t(off); k < b.size() && pos < to; ++k, ++pos)
                if (!fn(b[k].slot))
                    return;
        }
    }
    // Lets fn rewrite every entry's words (the slots stay in place).
    template <class Fn>
    void rewriteWords(Fn fn)
    {
        for (auto &b : blocks_)
            for (Entry &e : b)
                fn(e);
        for (std::size_t b = 0; b < blocks_.size(); ++b)
            lasts_[b] = blocks_[b].back();
    }

private:
    static constexpr std::size_t kMaxBlock = 256;
    std::vector<std::vector<Entry>> blocks_;
    // The last entry of each block, side by side: the block searches read
    // this instead of one far-apart block after the other.
    std::vector<Entry> lasts_;
    mutable std::vector<int> start_;   // position of each block's first entry
    mutable std::size_t validStarts_ = 0;
    int n_ = 0;

    int blockStart(std::size_t b) const;
    std::size_t blockOf(int pos) const;
    void insertAt(std::size_t b, std::size_t off, const Entry &e);
    void invalidateFrom(std::size_t b) { if (validStarts_ > b) validStarts_ = b; }
};

// Open-addressing multimap from a key hash to the physical rows that carry
// it; the caller compares the actual values of candidates.
class KeyHash {
public:
    void clear();
    void reserve(std::size_t n);
    void insert(quint64 h, int slot);
    bool erase(quint64 h, int slot);
    // First slot with hash h for which match(slot) is true, or -1.
    template <class Match>
    int find(quint64 h, Match match) const
    {
        if (tab_.empty())
            return -1;
        const std::size_t mask = tab_.size() - 1;
        for (std::size_t i = std::size_t(h) & mask;; i = (i + 1) & mask) {
            const Entry &e = tab_[i];
            if (e.slot == kEmpty)
                return -1;
            if (e.slot >= 0 && e.h == h && match(e.slot))
                return e.slot;
        }
    }
    std::size_t size() const { return live_; }

private:
    struct Entry { quint64 h; int slot; };
    static constexpr int kEmpty = -1, kDeleted = -2;
    std::vector<Entry> tab_;
    std::size_t used_ = 0;   // live + deleted
    std::size_t live_ = 0;
    void rehash(std::size_t cap);
};

} // namespace kv::tabledetail
