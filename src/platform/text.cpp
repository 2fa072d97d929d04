// Single-byte code page of the definition scripts, trim rule and line ends.
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kv {

namespace {

// Code points of bytes 0x80..0x9F. The five bytes Windows-1252 leaves
// unassigned map to the code point of the same number, so the table is a
// bijection over all 256 bytes.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

struct DecodeTable {
    std::array<char16_t, 256> chars{};
    constexpr DecodeTable()
    {
        for (int b = 0; b < 256; ++b)
            chars[b] = static_cast<char16_t>(b);
        for (int i = 0; i < 32; ++i)
            chars[0x80 + i] = kHigh[i];
    }
};
constexpr DecodeTable kDecode;

// Bytes of the code points below 0x100: themselves, but for the C1 range,
// where only the five unassigned bytes map to their own number.
struct LowTable {
    std::array<short, 256> bytes{};
    constexpr LowTable()
    {
        for (int u = 0; u < 256; ++u)
            bytes[u] = static_cast<short>(u < 0x80 || u >= 0xA0 ? u : -1);
        for (int u : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
            bytes[u] = static_cast<short>(u);
    }
};
constexpr LowTable kLow;

// Byte for a code point, or -1 when the code page has none.
inline int byteFor(char16_t u)
{
    if (u < 0x100)
        return kLow.bytes[u];
    switch (u) {
    case 0x20AC: return 0x80;
    case 0x201A: return 0x82;
    case 0x0192: return 0x83;
    case 0x201E: return 0x84;
    case 0x2026: return 0x85;
    case 0x2020: return 0x86;
    case 0x2021: return 0x87;
    case 0x02C6: return 0x88;
    case 0x2030: return 0x89;
    case 0x0160: return 0x8A;
    case 0x2039: return 0x8B;
    case 0x0152: return 0x8C;
    case 0x017D: return 0x8E;
    case 0x2018: return 0x91;
    case 0x2019: return 0x92;
    case 0x201C: return 0x93;
    case 0x201D: return 0x94;
    case 0x2022: return 0x95;
    case 0x2013: return 0x96;
    case 0x2014: return 0x97;
    case 0x02DC: return 0x98;
    case 0x2122: return 0x99;
    case 0x0161: return 0x9A;
    case 0x203A: return 0x9B;
    case 0x0153: return 0x9C;
    case 0x017E: return 0x9E;
    case 0x0178: return 0x9F;
    default: return -1;
    }
}

inline bool isBlank(QChar c) { return c.unicode() <= 0x20; }

} // namespace

QString decodeAnsi(const QByteArray &bytes)
{
    // Latin-1 widening (vectorised in Qt) gives every byte its own code
    // point; only 0x80..0x9F differ in the code page, and are put right after,
    // eight bytes at a time skipped where none is high.
    QString out = QString::fromLatin1(bytes);
    const qsizetype n = bytes.size();
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.constData());
    char16_t *dst = nullptr;
    qsizetype i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            quint64 w;
            std::memcpy(&w, src + i, 8);
            if ((w & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const qsizetype e = std::min(n, i + 8);
        for (; i < e; ++i) {
            const unsigned char b = src[i];
            if (b >= 0x80 && b < 0xA0) {
                if (!dst)
                    dst = reinterpret_cast<char16_t *>(out.data());
                dst[i] = kDecode.chars[b];
            }
        }
    }
    return out;
}

QByteArray encodeAnsi(const QString &text)
{
    const qsizetype n = text.size();
    QByteArray out(n, Qt::Uninitialized);
    const char16_t *src = reinterpret_cast<const char16_t *>(text.constData());
    char *dst = out.data();
    qsizetype o = 0;
    qsizetype i = 0;
    while (i < n) {
        // Runs of ASCII, the bulk of every script, in a loop of their own.
        while (i < n && src[i] < 0x80)
            dst[o++] = static_cast<char>(src[i++]);
        if (i == n)
            break;
        const char16_t u = src[i];
        const int b = byteFor(u);
        if (b >= 0) {
            dst[o++] = static_cast<char>(b);
        } else {
            // A character beyond the BMP (a surrogate pair) is one
            // character: it becomes a single '?'.
            if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(src[i + 1]))
                ++i;
            dst[o++] = '?';
        }
        ++i;
    }
    if (o != n)
        out.truncate(o);
    return out;
}

bool isAnsiEncodable(const QString &text)
{
    for (QChar c : text)
        if (byteFor(c.unicode()) < 0)
            return false;
    return true;
}

QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    if (b == 0 && e == s.size())
        return s;
    return s.mid(b, e - b);
}

QString trimLeftBlanks(const QString &s)
{
    qsizetype b = 0;
    while (b < s.size() && isBlank(s.at(b)))
        ++b;
    return b == 0 ? s : s.mid(b);
}

QString trimRightBlanks(const QString &s)
{
    qsizetype e = s.size();
    while (e > 0 && isBlank(s.at(e - 1)))
        --e;
    return e == s.size() ? s : s.left(e);
}

QString toCrLf(const QString &s)
{
    const char16_t *src = reinterpret_cast<const char16_t *>(s.constData());
    const qsizetype n = s.size();
    // Scripts nearly always end their lines in CR LF already: find the first
    // line end that is not one, and hand the text back shared when there is none.
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char16_t c = src[i];
        if (c > u'\r' || (c != u'\r' && c != u'\n'))
            continue;
        if (c == u'\r' && i + 1 < n && src[i + 1] == u'\n') {
            ++i;
            continue;
        }
        break;
    }
    if (i == n)
        return s;
    QString out(n * 2, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    std::copy(src, src + i, dst);
    qsizetype o = i;
    for (; i < n; ++i) {
        const char16_t c = src[i];
        if (c == u'\r') {
            dst[o++] = u'\r';
            dst[o++] = u'\n';
            if (i + 1 < n && src[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            dst[o++] = u'\r';
            dst[o++] = u'\n';
        } else {
            dst[o++] = c;
        }
    }
    out.truncate(o);
    return out;
}

QStringList splitLines(const QString &s)
{
    QStringList lines;
    const qsizetype n = s.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(s.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && s.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(s.mid(start));
    return lines;
}

} // namespace kv
