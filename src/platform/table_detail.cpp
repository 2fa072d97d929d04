// Value rules and indexes of the table engine.
#include "platform/table_detail.h"

#include "platform/text.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <memory>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace kv::tabledetail {

namespace slotmem {

// Returns a block of at least bytes and writes the real size back to bytes. On failure it returns
// null, and p stays valid and with the caller. Sizes are rounded up to whole 2 MiB pages: a
// request for 3,000,000 becomes 4,194,304.
void *mapGrow(void *p, std::size_t oldBytes, std::size_t usedBytes, bool mapped, std::size_t &bytes)
{
#if defined(Q_OS_LINUX)
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    const std::size_t want = (bytes + kHuge - 1) & ~(kHuge - 1);
    void *q;
    if (mapped) {
        q = mremap(p, oldBytes, want, MREMAP_MAYMOVE);
        if (q == MAP_FAILED)
            return nullptr;
    } else {
        q = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (q == MAP_FAILED)
            return nullptr;
        // p comes from the C heap here: its used part is copied before it is freed. A null p with
        // usedBytes 0 works too, as free accepts null.
        if (usedBytes)
            std::memcpy(q, p, usedBytes);
        std::free(p);
    }
#if defined(MADV_HUGEPAGE)
    madvise(q, want, MADV_HUGEPAGE);   // a hint: refused where huge pages are off
#endif
    bytes = want;
    return q;
#else
    Q_UNUSED(p);
    Q_UNUSED(oldBytes);
    Q_UNUSED(usedBytes);
    Q_UNUSED(mapped);
    Q_UNUSED(bytes);
    return nullptr;
#endif
}

void unmap(void *p, std::size_t bytes)
{
#if defined(Q_OS_LINUX)
    munmap(p, bytes);
#else
    Q_UNUSED(p);
    Q_UNUSED(bytes);
#endif
}

} // namespace slotmem

namespace {

// Both directions of the single-byte code page, built from decodeAnsi: bytes maps a UTF-16 unit to
// its byte, chars maps a byte to its character. 0xFFFF marks a unit without a byte; real entries
// go from 0 to 255.
struct AnsiTables {
    std::unique_ptr<quint16[]> bytes{new quint16[65536]};
    std::array<QChar, 256> chars{};
    AnsiTables()
    {
        std::fill(bytes.get(), bytes.get() + 65536, quint16(0xFFFF));
        QByteArray all(256, '\0');
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        const QString s = kv::decodeAnsi(all);
        for (int b = 0; b < 256 && b < s.size(); ++b) {
            chars[b] = s[b];
            // If two bytes decode to the same character, the higher one wins, since it is written
            // last.
            bytes[s[b].unicode()] = quint16(b);
        }
    }
};

const AnsiTables &tables()
{
    // Built once at the first call and shared by later callers; C++ makes other threads wait while
    // it is being built. The pointers handed out by the two functions below stay valid for that
    // reason.
    static const AnsiTables t;
    return t;
}

bool parseBool(const QString &raw, bool &out)
{
    const QString s = kv::trimBlanks(raw).toLower();
    if (s == QLatin1String("true") || s == QLatin1String("t") || s == QLatin1String("1")
        || s == QLatin1String("yes") || s == QLatin1String("y")) {
        out = true;
        return true;
    }
    if (s == QLatin1String("false") || s == QLatin1String("f") || s == QLatin1String("0")
        || s == QLatin1String("no") || s == QLatin1String("n")) {
        out = false;
        return true;
    }
    return false;
}

bool toInt64(const QVariant &in, qlonglong &out)
{
    switch (in.metaType().id()) {
    case QMetaType::Bool:
        out = in.toBool() ? 1 : 0;
        return true;
    case QMetaType::Int:
        out = *static_cast<const int *>(in.constData());
        return true;
    case QMetaType::LongLong:
        out = *static_cast<const qlonglong *>(in.constData());
        return true;
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        out = in.toLongLong();
        return true;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = in.toULongLong();
        if (u > qulonglong(std::numeric_limits<qlonglong>::max()))
            return false;
        out = qlonglong(u);
        return true;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = in.toDouble();
        // The negated test also refuses NaN, which fails both comparisons. The bounds lie just
        // inside the 64-bit range, so the cast that follows is defined. 3.0 becomes 3, while 2.5
        // is cast to 2, differs and is refused.
        if (!(d >= -9.2e18 && d <= 9.2e18) || d != double(qlonglong(d)))
            return false;
        out = qlonglong(d);
        return true;
    }
    default: {
        bool ok = false;
        const QString s = kv::trimBlanks(in.toString());
        out = s.toLongLong(&ok);
        return ok;
    }
    }
}

} // namespace

const quint16 *ansiByteTable() { return tables().bytes.get(); }
const QChar *ansiCharTable() { return tables().chars.data(); }

QString toAnsiRepertoire(const QString &s)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(s.constData());
    const qsizetype n = s.size();
    // Plain ASCII, nearly every text: one pass the compiler vectorises.
    char16_t any = 0;
    for (qsizetype k = 0; k < n; ++k)
        any |= p[k];
    // The OR of the units is below 0x80 exactly when each one is. Returning s shares its buffer,
    // so nothing is copied.
    if (any < 0x80)
        return s;
    const quint16 *tab = ansiByteTable();
    qsizetype i = 0;
    while (i < n && (p[i] < 0x80 || tab[p[i]] != 0xFFFF))
        ++i;
    if (i == n)
        return s;
    // p keeps reading the buffer of s: r gets a copy of its own at the first write. One unit
    // replaces one unit, so the length stays the same and earlier cuts to a width still hold.
    QString r = s;
    for (; i < n; ++i)
        if (p[i] >= 0x80 && tab[p[i]] == 0xFFFF)
            r[i] = QLatin1Char('?');
    return r;
}

int compareText(const QString &a, const QString &b)
{
    const char16_t *pa = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *pb = reinterpret_cast<const char16_t *>(b.constData());
    const qsizetype na = a.size(), nb = b.size();
    if (pa == pb && na == nb)
        return 0;   // shared text
    const qsizetype n = std::min(na, nb);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = pa[i], y = pb[i];
        if (x == y)
            continue;
        // Order follows the byte values of the code page, not Unicode. Bytes reach 255 at most, so
        // 0x10000 + x ranks behind them, and two such characters rank by their code.
        const int bx = ansiByte(x), by = ansiByte(y);
        // A character outside the code page never gets stored; rank it last.
        const int rx = bx == 0xFFFF ? 0x10000 + x : bx;
        const int ry = by == 0xFFFF ? 0x10000 + y : by;
        if (rx != ry)
            return rx < ry ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

bool normalizeValue(ColumnType type, const QVariant &in, int cutWidth, QVariant &out)
{
    // A null comes back as success with an invalid out; false means that the value does not fit
    // the column. On success a valid out holds QString for Text and Memo, int for Int16 and Int32,
    // qlonglong for Int64 and bool for Bool. hashCell reads the cells by exactly these types.
    const int id = typeIdOf(in);
    if (id == QMetaType::UnknownType) {
        out = QVariant();
        return true;
    }
    // Fast paths for the values readers and editors pass most.
    if (id == QMetaType::QString && (type == ColumnType::Text || type == ColumnType::Memo)) {
        const QString &s = *static_cast<const QString *>(in.constData());
        if (s.isEmpty()) {
            out = QVariant();
        } else if (cutWidth > 0 && s.size() > cutWidth) {
            out = QVariant(toAnsiRepertoire(s.left(cutWidth)));
        } else {
            out = QVariant(toAnsiRepertoire(s));
        }
        return true;
    }
    if (id == QMetaType::Int && (type == ColumnType::Int32 || type == ColumnType::Int16)) {
        const int v = *static_cast<const int *>(in.constData());
        if (type == ColumnType::Int16 && (v < -32768 || v > 32767))
            return false;
        out = in;
        return true;
    }
    if (in.isNull()) {
        out = QVariant();
        return true;
    }
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo: {
        QString s;
        // Bools are spelled as in valueText, where QVariant would write them in lower case, and
        // bytes are decoded with the code page, where QVariant would assume UTF-8.
        if (in.metaType().id() == QMetaType::QString)
            s = *static_cast<const QString *>(in.constData());
        else if (in.metaType().id() == QMetaType::Bool)
            s = in.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else if (in.metaType().id() == QMetaType::QByteArray)
            s = kv::decodeAnsi(in.toByteArray());
        else
            s = in.toString();
        if (cutWidth > 0 && s.size() > cutWidth)
            s.truncate(cutWidth);
        if (s.isEmpty()) {
            out = QVariant();
            return true;
        }
        out = QVariant(toAnsiRepertoire(s));
        return true;
    }
    case ColumnType::Int16:
    case ColumnType::Int32:
    case ColumnType::Int64: {
        if (in.metaType().id() == QMetaType::QString
            && kv::trimBlanks(*static_cast<const QString *>(in.constData())).isEmpty()) {
            out = QVariant();
            return true;
        }
        qlonglong v = 0;
        if (!toInt64(in, v))
            return false;
        // The value is checked as 64 bits before it is narrowed: 40000 is refused for Int16 and
        // kept for Int32.
        if (type == ColumnType::Int16) {
            if (v < -32768 || v > 32767)
                return false;
            out = QVariant(int(v));
        } else if (type == ColumnType::Int32) {
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                return false;
            out = QVariant(int(v));
        } else {
            out = QVariant(v);
        }
        return true;
    }
    case ColumnType::Bool: {
        const int id = in.metaType().id();
        if (id == QMetaType::Bool) {
            out = QVariant(in.toBool());
            return true;
        }
        if (id == QMetaType::QString) {
            const QString &s = *static_cast<const QString *>(in.constData());
            if (kv::trimBlanks(s).isEmpty()) {
                out = QVariant();
                return true;
            }
            bool b = false;
            if (!parseBool(s, b))
                return false;
            out = QVariant(b);
            return true;
        }
        // Numbers count as true unless they are 0. toInt64 takes whole numbers, so 0.5 is refused,
        // not rounded.
        qlonglong v = 0;
        if (!toInt64(in, v))
            return false;
        out = QVariant(v != 0);
        return true;
    }
    }
    return false;
}

QString valueText(ColumnType type, const QVariant &v)
{
    if (!v.isValid())
        return QString();
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        if (v.metaType().id() == QMetaType::QString)
            return *static_cast<const QString *>(v.constData());
        return v.toString();
    case ColumnType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return QString::number(v.toLongLong());
    }
}

quint64 hashCell(ColumnType t, const QVariant &v)
{
    // v has to be null or of the type normalizeValue gives for t, because constData is read
    // without a conversion or a check.
    if (!v.isValid())
        return 0x51ED270B27A3C1F1ull;
    switch (t) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return quint64(qHash(QStringView(*static_cast<const QString *>(v.constData())), 0x3C6EF372u))
             * 0x100000001B3ull + 1;
    case ColumnType::Int16:
    case ColumnType::Int32:
        // The int is widened with its sign, so the same number hashes alike here and in the Int64
        // case.
        return quint64(qlonglong(*static_cast<const int *>(v.constData()))) * 0x9E3779B97F4A7C15ull + 2;
    case ColumnType::Int64:
        return quint64(*static_cast<const qlonglong *>(v.constData())) * 0x9E3779B97F4A7C15ull + 2;
    case ColumnType::Bool:
        return *static_cast<const bool *>(v.constData()) ? 0x1111 : 0x2222;
    }
    return 0;
}

QString TextInterner::ansi(const char *b, qsizetype n)
{
    auto decode = [](const char *p, qsizetype len) {
        // Eight bytes at a time: any high bit means a byte above ASCII.
        quint64 high = 0;
        qsizetype k = 0;
        for (; k + 8 <= len; k += 8) {
            quint64 w;
            std::memcpy(&w, p + k, 8);
            high |= w;
        }
        for (; k < len; ++k)
            high |= uchar(p[k]);
        // The mask picks the top bit of all eight bytes; the leftover bytes were ORed into the
        // lowest one.
        if ((high & 0x8080808080808080ull) == 0)
            return QString::fromLatin1(p, len);   // ASCII: the same characters
        const QChar *charOf = ansiCharTable();
        QString s(len, Qt::Uninitialized);
        QChar *o = s.data();
        for (qsizetype k = 0; k < len; ++k)
            o[k] = charOf[uchar(p[k])];
        return s;
    };
    if (n > kMaxLen)
        return decode(b, n);
    // Columns often repeat the previous row's text: check that first.
    if (last_ && last_->holds(b, n, true))
        return last_->text;
    // The bytes lead to a single slot. If another text is there, fill replaces it, so the cache
    // does not grow and a displaced text is decoded again next time. Texts already returned are
    // not affected, as QString shares its data by reference count.
    Entry &e = slots_[slotOf(b, n)];
    last_ = &e;
    if (e.holds(b, n, true))
        return e.text;
    e.fill(b, n, true, decode(b, n));
    return e.text;
}

// --- OrderIndex --------------------------------------------------------------

int OrderIndex::blockStart(std::size_t b) const
{
    // start_[b] is the number of entries before block b; the first validStarts_ values are right,
    // the rest are stale. Blocks of 3, 2 and 4 entries start at 0, 3 and 5. Look-ups fill this
    // cache as needed, although they are const.
    if (start_.size() < blocks_.size())
        start_.resize(blocks_.size());
    if (validStarts_ <= b) {
        std::size_t k = validStarts_;
        int pos = k == 0 ? 0 : start_[k - 1] + int(blocks_[k - 1].size());
        for (; k <= b; ++k) {
            start_[k] = pos;
            pos += int(blocks_[k].size());
        }
        validStarts_ = b + 1;
    }
    return start_[b];
}

std::size_t OrderIndex::blockOf(int pos) const
{
    if (blocks_.empty())
        return 0;
    if (start_.size() < blocks_.size())
        start_.resize(blocks_.size());
    // A position inside the blocks whose starts are known: search them.
    if (validStarts_ > 0) {
        const std::size_t k = validStarts_ - 1;
        if (pos < start_[k] + int(blocks_[k].size())) {
            // With starts 0, 3 and 5 and pos 4, upper_bound stops at 5, and one step back gives
            // block 1.
            auto it = std::upper_bound(start_.begin(), start_.begin() + std::ptrdiff_t(validStarts_), pos);
            return std::size_t(it - start_.begin()) - 1;
        }
    }
    // Else the starts are made valid only as far as the block holding pos:
    // after a change near the front, a look-up there stays cheap however
    // many blocks follow.
    std::size_t k = validStarts_;
    int start = k == 0 ? 0 : start_[k - 1] + int(blocks_[k - 1].size());
    for (; k < blocks_.size(); ++k) {
        start_[k] = start;
        start += int(blocks_[k].size());
        if (pos < start)
            break;
    }
    if (k == blocks_.size())
        k = blocks_.size() - 1;
    validStarts_ = std::max(validStarts_, k + 1);
    return k;
}

int OrderIndex::at(int pos) const
{
    if (pos < 0 || pos >= n_)
        return -1;
    return entryAt(pos).slot;
}

const IndexEntry &OrderIndex::entryAt(int pos) const
{
    // No range check here: pos must be from 0 to n_ - 1. blockOf also brings start_[b] up to date,
    // which the next line relies on.
    const std::size_t b = blockOf(pos);
    return blocks_[b][std::size_t(pos - start_[b])];
}

void OrderIndex::insert(int pos, const Entry &e)
{
    if (pos < 0)
        pos = 0;
    if (pos > n_)
        pos = n_;
    if (blocks_.empty()) {
        blocks_.emplace_back();
        blocks_.back().reserve(64);
        blocks_.back().push_back(e);
        lasts_.assign(1, e);
        n_ = 1;
        invalidateFrom(0);
        return;
    }
    std::size_t b;
    int off;
    if (pos == n_) {
        b = blocks_.size() - 1;
        off = int(blocks_[b].size());
    } else {
        b = blockOf(pos);
        off = pos - start_[b];
    }
    insertAt(b, std::size_t(off), e);
}

void OrderIndex::insertAt(std::size_t b, std::size_t off, const Entry &e)
{
    std::vector<Entry> &blk = blocks_[b];
    if (b + 1 == blocks_.size() && off == blk.size() && blk.size() + 1 >= kMaxBlock) {
        // Appending to a full last block: a new block, so that rows arriving
        // in order leave full blocks behind instead of halves.
        std::vector<Entry> next;
        next.reserve(kMaxBlock);
        next.push_back(e);
        blocks_.push_back(std::move(next));
        lasts_.push_back(e);
        ++n_;
        invalidateFrom(b + 1);
        return;
    }
    blk.insert(blk.begin() + std::ptrdiff_t(off), e);
    ++n_;
    invalidateFrom(b + 1);
    // A block is split as soon as it reaches kMaxBlock, so it stays below that between calls. Ten
    // entries would become 5 and 5.
    if (blk.size() >= kMaxBlock) {
        std::vector<Entry> tail(blk.begin() + std::ptrdiff_t(blk.size() / 2), blk.end());
        blk.resize(blk.size() / 2);
        const Entry tailLast = tail.back();
        // Inserting can move the blocks in memory, so blk must not be used from here on; the last
        // line goes through blocks_[b] again.
        blocks_.insert(blocks_.begin() + std::ptrdiff_t(b + 1), std::move(tail));
        lasts_.insert(lasts_.begin() + std::ptrdiff_t(b + 1), tailLast);
        invalidateFrom(b + 1);
    }
    lasts_[b] = blocks_[b].back();
}

void OrderIndex::erase(int pos)
{
    if (pos < 0 || pos >= n_)
        return;
    const std::size_t b = blockOf(pos);
    std::vector<Entry> &blk = blocks_[b];
    blk.erase(blk.begin() + (pos - start_[b]));
    --n_;
    // Empty blocks are not kept, since lasts_ needs a last entry for each block. After a removal
    // block b itself has to get a new start, hence b and not b + 1.
    if (blk.empty()) {
        blocks_.erase(blocks_.begin() + std::ptrdiff_t(b));
        lasts_.erase(lasts_.begin() + std::ptrdiff_t(b));
        invalidateFrom(b);
    } else {
        lasts_[b] = blk.back();
        invalidateFrom(b + 1);
    }
}

void OrderIndex::clear()
{
    blocks_.clear();
    lasts_.clear();
    start_.clear();
    validStarts_ = 0;
    n_ = 0;
}

void OrderIndex::assign(const std::vector<Entry> &sorted)
{
    clear();
    // sorted has to be in index order already. Blocks are filled to half, which leaves room for
    // inserts before the first split: with a half of 4, ten entries make blocks of 4, 4 and 2.
    const std::size_t half = kMaxBlock / 2;
    blocks_.reserve(sorted.size() / half + 1);
    lasts_.reserve(sorted.size() / half + 1);
    for (std::size_t i = 0; i < sorted.size(); i += half) {
        const std::size_t e = std::min(sorted.size(), i + half);
        blocks_.emplace_back(sorted.begin() + std::ptrdiff_t(i), sorted.begin() + std::ptrdiff_t(e));
        lasts_.push_back(sorted[e - 1]);
    }
    n_ = int(sorted.size());
}

std::vector<int> OrderIndex::toVector() const
{
    std::vector<int> v;
    v.reserve(std::size_t(n_));
    for (const auto &b : blocks_)
        for (const Entry &e : b)
            v.push_back(e.slot);
    return v;
}

std::vector<IndexEntry> OrderIndex::entries() const
{
    std::vector<Entry> v;
    v.reserve(std::size_t(n_));
    for (const auto &b : blocks_)
        v.insert(v.end(), b.begin(), b.end());
    return v;
}

// --- KeyHash ------------------------------------------------------------------

void KeyHash::clear()
{
    tab_.clear();
    used_ = live_ = 0;
}

void KeyHash::reserve(std::size_t n)
{
    // The size is a power of two, as the probing uses a mask, and at least 2n + 2: ten keys need
    // 22 and get 32. The table does not shrink here.
    std::size_t cap = 16;
    while (cap < n * 2 + 2)
        cap <<= 1;
    if (cap > tab_.size())
        rehash(cap);
}

void KeyHash::rehash(std::size_t cap)
{
    std::vector<Entry> old;
    old.swap(tab_);
    tab_.assign(cap, Entry{0, kEmpty});
    used_ = live_ = 0;
    // Inserting the live entries again drops the deleted marks and counts both totals afresh.
    for (const Entry &e : old)
        if (e.slot >= 0)
            insert(e.h, e.slot);
}

void KeyHash::insert(quint64 h, int slot)
{
    // used_ counts live and deleted entries and stays at or below half the table, so a probe
    // reaches an empty entry. A table of 16 with 8 used doubles if all 8 are live; with 2 live it
    // is rebuilt at 16, which just clears the deleted marks.
    if ((used_ + 1) * 2 > tab_.size())
        rehash(std::max<std::size_t>(16, live_ * 2 + 2 > tab_.size() / 2 ? tab_.size() * 2 : tab_.size()));
    const std::size_t mask = tab_.size() - 1;
    std::size_t i = std::size_t(h) & mask;
    while (tab_[i].slot >= 0)
        i = (i + 1) & mask;
    if (tab_[i].slot == kEmpty)
        ++used_;
    tab_[i] = Entry{h, slot};
    ++live_;
}

bool KeyHash::erase(quint64 h, int slot)
{
    if (tab_.empty())
        return false;
    const std::size_t mask = tab_.size() - 1;
    for (std::size_t i = std::size_t(h) & mask;; i = (i + 1) & mask) {
        Entry &e = tab_[i];
        if (e.slot == kEmpty)
            return false;
        if (e.slot == slot && e.h == h) {
            // Marked as deleted, not empty: a search stops at an empty entry and would miss keys
            // placed further along the same run. used_ keeps counting it until the next rehash.
            e.slot = kDeleted;
            --live_;
            return true;
        }
    }
}

} // namespace kv::tabledetail
