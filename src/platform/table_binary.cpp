// Whole-table binary files of our own format (program cache, local storage).
//
//   offset  size  content
//   0       8     magic "KVTB\r\n\x1A\n" (catches text-mode and line-end damage)
//   8       4     format version (1), little-endian like every number here
//   12      4     reserved, 0
//   16      8     payload length
//   24      8     checksum of the payload (64-bit, see tablefiles::binaryChecksum)
//   32      ...   payload:
//                   u32 column count; per column: u8 type, u32 width, u16 name
//                   length, name (UTF-8)
//                   u32 row count
//                   per column, all rows: text: u32 byte length + bytes of the
//                   code page (0 = null); integers: u8 flag (0 null, 1 set) +
//                   2/4/8 bytes; booleans: u8 (0 null, 1 false, 2 true)
//
// Columns are matched to the table by name. A file that is short, damaged,
// of another kind or another version gives TableError and changes nothing.
#include "platform/parallel.h"
#include "platform/table_files.h"
#include "platform/table_impl.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace kv {

using namespace tabledetail;

namespace {

constexpr char kMagic[8] = {'K', 'V', 'T', 'B', '\r', '\n', '\x1A', '\n'};
constexpr quint32 kVersion = 1;
constexpr int kHeader = 32;

quint64 rotl(quint64 x, int r) { return (x << r) | (x >> (64 - r)); }

class Reader {
public:
    Reader(const char *p, qsizetype n, const QString &table) : p_(p), end_(p + n), table_(table) {}
    [[noreturn]] void fail(const QString &what) const
    {
        throw TableError(QStringLiteral("Binary file for table %1 is not valid: %2").arg(table_, what));
    }
    qsizetype left() const { return end_ - p_; }
    const char *take(qsizetype n)
    {
        if (n < 0 || left() < n)
            fail(QStringLiteral("it ends too early"));
        const char *r = p_;
        p_ += n;
        return r;
    }
    quint8 u8() { return quint8(*take(1)); }
    quint16 u16() { quint16 v; std::memcpy(&v, take(2), 2); return qFromLittleEndian(v); }
    quint32 u32() { quint32 v; std::memcpy(&v, take(4), 4); return qFromLittleEndian(v); }
    quint64 u64() { quint64 v; std::memcpy(&v, take(8), 8); return qFromLittleEndian(v); }
    bool atEnd() const { return p_ == end_; }
    const char *pos() const { return p_; }

private:
    const char *p_;
    const char *end_;
    QString table_;
};

// Text columns longer than this are made into texts in pieces this long.
constexpr qsizetype kTextPiece = 256 * 1024;

int numBytes(ColumnType t)
{
    switch (t) {
    case ColumnType::Int16: return 2;
    case ColumnType::Int32: return 4;
    case ColumnType::Int64: return 8;
    default: return 0;
    }
}

bool sameKind(ColumnType a, ColumnType b)
{
    auto kind = [](ColumnType t) {
        switch (t) {
        case ColumnType::Text:
        case ColumnType::Memo: return 0;
        case ColumnType::Bool: return 2;
        default: return 1;
        }
    };
    return kind(a) == kind(b);
}

} // namespace

namespace tablefiles {

// Each step is a bijection of the running state for a fixed word and of the
// word for a fixed state, so any change confined to one 8-byte word (every
// single bit flip among them) always changes the result.
quint64 binaryChecksum(const char *p, qsizetype n)
{
    constexpr quint64 k1 = 0x9E3779B97F4A7C15ull, k2 = 0xC2B2AE3D27D4EB4Full;
    quint64 h = 0x27D4EB2F165667C5ull ^ (quint64(n) * k2);
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        w = qFromLittleEndian(w);
        h = rotl(h ^ (w * k1), 29) * k2;
    }
    quint64 w = 0;
    for (qsizetype k = 0; i + k < n; ++k)
        w |= quint64(uchar(p[i + k])) << (8 * k);
    h = rotl(h ^ (w * k1), 29) * k2;
    return mixHash(h);
}

} // namespace tablefiles

namespace {

// Stores into a buffer sized beforehand to the exact length of the file.
class Filler {
public:
    explicit Filler(char *p) : p_(p) {}
    void bytes(const void *src, qsizetype n) { std::memcpy(p_, src, std::size_t(n)); p_ += n; }
    void u8(quint8 v) { *p_++ = char(v); }
    void u16(quint16 v) { qToLittleEndian(v, p_); p_ += 2; }
    void u32(quint32 v) { qToLittleEndian(v, p_); p_ += 4; }
    void u64(quint64 v) { qToLittleEndian(v, p_); p_ += 8; }
    char *pos() const { return p_; }

private:
    char *p_;
};

// The bytes of a text in the code page ('?' for a character it has none
// for). Texts of plain ASCII, nearly all of them, are narrowed in one pass
// the compiler can vectorise.
void putAnsi(char *o, const char16_t *u, qsizetype n, const quint16 *byteOf)
{
    char16_t any = 0;
    for (qsizetype i = 0; i < n; ++i)
        any |= u[i];
    if (any < 0x80) {
        for (qsizetype i = 0; i < n; ++i)
            o[i] = char(u[i]);
        return;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const quint16 b = u[i] < 0x80 ? u[i] : byteOf[u[i]];
        o[i] = b == 0xFFFF ? '?' : char(b);
    }
}

// True when every character of the text is ASCII: its UTF-8 bytes are then
// its characters narrowed.
bool isAscii(const QString &text)
{
    const char16_t *u = reinterpret_cast<const char16_t *>(text.constData());
    char16_t any = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        any |= u[i];
    return any < 0x80;
}

} // namespace

QByteArray Table::saveToBinary() const
{
    const RowStore &st = d->st;
    std::vector<int> cs;
    for (int c = 0; c < st.ncols; ++c)
        if (!d->cols[c].isCalculated())
            cs.push_back(c);
    const std::vector<int> rows = st.index.toVector();
    const qsizetype nrows = qsizetype(rows.size());
    // The columns' names in UTF-8: an ASCII name (every name the tables are
    // made with) is narrowed straight into the file, only another one is
    // converted on the side.
    std::vector<QByteArray> otherNames(cs.size());
    // The exact length: the header, the column list, the row count, then
    // every column's cells.
    qsizetype size = kHeader + 4 + 4;
    for (std::size_t i = 0; i < cs.size(); ++i) {
        const int c = cs[i];
        const QString &name = d->cols[c].name;
        if (!isAscii(name))
            otherNames[i] = name.toUtf8();
        size += 1 + 4 + 2 + (otherNames[i].isNull() ? name.size() : otherNames[i].size());
        const ColStore &col = st.col[std::size_t(c)];
        if (col.isText()) {
            size += 4 * nrows;
            for (int s : rows)
                size += col.text[std::size_t(s)].size();
        } else if (col.type == ColumnType::Bool) {
            size += nrows;
        } else {
            size += (1 + numBytes(col.type)) * nrows;
        }
    }
    QByteArray out(size, Qt::Uninitialized);
    Filler w(out.data());
    w.bytes(kMagic, 8);
    w.u32(kVersion);
    w.u32(0);
    w.u64(0);   // payload length, filled below
    w.u64(0);   // checksum, filled below
    w.u32(quint32(cs.size()));
    for (std::size_t i = 0; i < cs.size(); ++i) {
        const ColumnDef &cd = d->cols[cs[i]];
        w.u8(quint8(cd.type));
        w.u32(quint32(std::max(0, cd.width)));
        if (otherNames[i].isNull()) {
            const qsizetype n = cd.name.size();
            w.u16(quint16(n));
            char *o = w.pos();
            const char16_t *u = reinterpret_cast<const char16_t *>(cd.name.constData());
            for (qsizetype k = 0; k < n; ++k)
                o[k] = char(u[k]);
            w = Filler(o + n);
        } else {
            w.u16(quint16(otherNames[i].size()));
            w.bytes(otherNames[i].constData(), otherNames[i].size());
        }
    }
    w.u32(quint32(nrows));
    const quint16 *byteOf = ansiByteTable();
    for (int c : cs) {
        const ColStore &col = st.col[std::size_t(c)];
        switch (col.type) {
        case ColumnType::Text:
        case ColumnType::Memo:
            for (int s : rows) {
                const QString &t = col.text[std::size_t(s)];
                const qsizetype n = t.size();
                w.u32(quint32(n));
                char *o = w.pos();
                putAnsi(o, reinterpret_cast<const char16_t *>(t.constData()), n, byteOf);
                w = Filler(o + n);
            }
            break;
        case ColumnType::Bool:
            for (int s : rows)
                w.u8(col.set[std::size_t(s)] ? (col.num[std::size_t(s)] ? 2 : 1) : 0);
            break;
        default: {
            const int nb = numBytes(col.type);
            for (int s : rows) {
                const bool set = col.set[std::size_t(s)];
                w.u8(set ? 1 : 0);
                const qint64 v = set ? col.num[std::size_t(s)] : 0;
                if (nb == 2)
                    w.u16(quint16(qint16(v)));
                else if (nb == 4)
                    w.u32(quint32(qint32(v)));
                else
                    w.u64(quint64(v));
            }
        }
        }
    }
    Q_ASSERT(w.pos() == out.constData() + size);
    const qsizetype payload = size - kHeader;
    const quint64 len = qToLittleEndian(quint64(payload));
    const quint64 sum = qToLittleEndian(tablefiles::binaryChecksum(out.constData() + kHeader, payload));
    std::memcpy(out.data() + 16, &len, 8);
    std::memcpy(out.data() + 24, &sum, 8);
    return out;
}

int Table::Impl::decodeBinary(const QByteArray &data, RowStore &rows) const
{
    Reader hdr(data.constData(), data.size(), name);
    if (data.size() < kHeader || std::memcmp(data.constData(), kMagic, 8) != 0)
        hdr.fail(QStringLiteral("it is not a table file of this program"));
    hdr.take(8);
    const quint32 version = hdr.u32();
    if (version != kVersion)
        hdr.fail(QStringLiteral("format version %1 is not supported").arg(version));
    if (hdr.u32() != 0)
        hdr.fail(QStringLiteral("it uses features this version does not know"));
    const quint64 len = hdr.u64();
    const quint64 sum = hdr.u64();
    if (len != quint64(data.size() - kHeader))
        hdr.fail(len > quint64(data.size() - kHeader) ? QStringLiteral("it is truncated")
                                                      : QStringLiteral("it has bytes after its end"));
    if (tablefiles::binaryChecksum(data.constData() + kHeader, data.size() - kHeader) != sum)
        hdr.fail(QStringLiteral("its checksum does not match (the file is damaged)"));

    Reader r(data.constData() + kHeader, data.size() - kHeader, name);
    const quint32 ncols = r.u32();
    if (ncols > 4096)
        r.fail(QStringLiteral("too many columns"));
    struct FileCol { ColumnType type; int column; };
    std::vector<FileCol> fcols;
    for (quint32 i = 0; i < ncols; ++i) {
        const quint8 t = r.u8();
        if (t > quint8(ColumnType::Bool))
            r.fail(QStringLiteral("unknown column type %1").arg(t));
        r.u32();   // width as written; texts are read whole whatever the width
        const quint16 nlen = r.u16();
        const QString colName = QString::fromUtf8(r.take(nlen), nlen);
        const int c = colIndex.value(colName, -1);
        if (c < 0 || cols[c].isCalculated())
            throw TableError(QStringLiteral("Binary file does not fit table %1: column %2 of the file is not a column of the table")
                                 .arg(name, colName));
        for (const FileCol &f : fcols)
            if (f.column == c)
                r.fail(QStringLiteral("column %1 is listed twice").arg(colName));
        const ColumnType ft = ColumnType(t);
        if (!sameKind(ft, types[std::size_t(c)]))
            throw TableError(QStringLiteral("Binary file does not fit table %1: column %2 has another type in the file")
                                 .arg(name, colName));
        fcols.push_back(FileCol{ft, c});
    }
    const quint32 nrows = r.u32();
    if (nrows > quint32(std::numeric_limits<int>::max() / 2)
        || (ncols > 0 && qsizetype(nrows) > r.left()) || (ncols == 0 && nrows > (1u << 20)))
        r.fail(QStringLiteral("row count %1 does not fit the file").arg(nrows));
    const int n = int(nrows);
    rows.init(types, keys.size());
    rows.resize(n);
    // Rows of a text column made into texts on one thread: a whole column,
    // or a piece of about kTextPiece bytes of a long one.
    struct TextPiece {
        tabledetail::SlotArray<QString> *texts;
        int from, to;
        const char *at;
        qsizetype bytes;
    };
    std::vector<TextPiece> textPieces;
    qsizetype textBytes = 0;
    for (const FileCol &f : fcols) {
        const int c = f.column;
        const ColumnType tt = types[std::size_t(c)];
        switch (f.type) {
        case ColumnType::Text:
        case ColumnType::Memo: {
            // Here the lengths are only walked and checked; the texts are
            // made once every column is checked, the columns (and the
            // pieces of a long one) side by side.
            struct Mark { int row; const char *at; };
            std::vector<Mark> marks{{0, r.pos()}};
            const char *const colStart = r.pos();
            const char *nextMark = colStart + kTextPiece;
            for (int i = 0; i < n; ++i) {
                const quint32 blen = r.u32();
                if (qsizetype(blen) > r.left())
                    r.fail(QStringLiteral("it ends too early"));
                r.take(qsizetype(blen));
                if (r.pos() >= nextMark && i + 1 < n) {
                    marks.push_back({i + 1, r.pos()});
                    nextMark = r.pos() + kTextPiece;
                }
            }
            marks.push_back({n, r.pos()});
            auto *texts = &rows.col[std::size_t(c)].text;
            for (std::size_t k = 0; k + 1 < marks.size(); ++k)
                textPieces.push_back({texts, marks[k].row, marks[k + 1].row, marks[k].at, marks[k + 1].at - marks[k].at});
            textBytes += r.pos() - colStart;
            break;
        }
        case ColumnType::Bool:
            for (int i = 0; i < n; ++i) {
                const quint8 v = r.u8();
                if (v > 2)
                    r.fail(QStringLiteral("bad boolean value"));
                if (v)
                    rows.putNum(i, c, v == 2 ? 1 : 0);
            }
            break;
        default: {
            const int nb = numBytes(f.type);
            qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
            if (tt == ColumnType::Int16) {
                lo = -32768;
                hi = 32767;
            } else if (tt == ColumnType::Int32) {
                lo = std::numeric_limits<qint32>::min();
                hi = std::numeric_limits<qint32>::max();
            }
            for (int i = 0; i < n; ++i) {
                const quint8 flag = r.u8();
                if (flag > 1)
                    r.fail(QStringLiteral("bad null flag"));
                qint64 v;
                if (nb == 2)
                    v = qint16(r.u16());
                else if (nb == 4)
                    v = qint32(r.u32());
                else
                    v = qint64(r.u64());
                if (!flag)
                    continue;
                if (v < lo || v > hi)
                    throw TableError(QStringLiteral("Binary file does not fit table %1: value %2 is out of range for column %3")
                                         .arg(name).arg(v).arg(cols[c].name));
                rows.putNum(i, c, v);
            }
        }
        }
    }
    if (!r.atEnd())
        r.fail(QStringLiteral("it has bytes after its rows"));
    auto makeTexts = [](const TextPiece &piece) {
        TextInterner interner;
        const char *p = piece.at;
        for (int i = piece.from; i < piece.to; ++i) {
            quint32 blen;
            std::memcpy(&blen, p, 4);
            blen = qFromLittleEndian(blen);
            p += 4;
            // The whole text, whatever the column's width (only typing is cut).
            if (blen > 0)
                (*piece.texts)[std::size_t(i)] = interner.ansi(p, qsizetype(blen));
            p += blen;
        }
    };
    if (textBytes < kTextPiece) {
        for (const TextPiece &piece : textPieces)
            makeTexts(piece);
        return n;
    }
    std::stable_sort(textPieces.begin(), textPieces.end(),
                     [](const TextPiece &x, const TextPiece &y) { return x.bytes > y.bytes; });
    std::vector<std::function<void()>> tasks;
    tasks.reserve(textPieces.size());
    for (const TextPiece &piece : textPieces)
        tasks.push_back([&makeTexts, &piece] { makeTexts(piece); });
    runAll(tasks);
    return n;
}

void Table::loadFromBinary(const QByteArray &data)
{
    RowStore rows;
    const int n = d->decodeBinary(data, rows);
    d->replaceAll(std::move(rows), n);
}

TableContent Table::prepareBinary(const QByteArray &data) const
{
    auto content = std::make_unique<TableContent::Data>();
    const int n = d->decodeBinary(data, content->st);
    d->buildContent(content->st, n);
    d->describeContent(*content, n);
    TableContent out;
    out.d = std::move(content);
    return out;
}

TableContent Table::prepareBinaryFile(const QString &path) const
{
    const QByteArray data = tablefiles::readAll(path, d->name);
    try {
        return prepareBinary(data);
    } catch (const TableError &e) {
        throw TableError(path + QStringLiteral(": ") + e.message());
    }
}

void Table::saveToBinaryFile(const QString &path) const { tablefiles::writeAtomic(path, saveToBinary(), d->name); }

void Table::loadFromBinaryFile(const QString &path)
{
    const QByteArray data = tablefiles::readAll(path, d->name);
    try {
        loadFromBinary(data);
    } catch (const TableError &e) {
        throw TableError(path + QStringLiteral(": ") + e.message());
    }
}

} // namespace kv
