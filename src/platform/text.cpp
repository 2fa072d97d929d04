// Single-byte code page of the definition scripts, trim rule and line ends.
#include "platform/text.h"

#include <algorithm>
#include <bit>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// Widens n bytes into dst, each byte by the code page: sixteen at a time
// where the processor allows it, the few of 0x80..0x9F put right after.
void decodeInto(const unsigned char *src, qsizetype n, char16_t *dst)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i + 8), _mm_unpackhi_epi8(v, zero));
        if (const unsigned high = unsigned(_mm_movemask_epi8(v))) {
            for (unsigned m = high; m; m &= m - 1) {
                const qsizetype k = i + std::countr_zero(m);
                dst[k] = kDecode.chars[src[k]];
            }
        }
    }
#endif
    for (; i < n; ++i)
        dst[i] = kDecode.chars[src[i]];
}

} // namespace

QString decodeAnsi(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    decodeInto(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size(),
               reinterpret_cast<char16_t *>(out.data()));
    return out;
}

namespace {

// Lone line ends among the 16 bytes at src + i (all of them present): a CR
// not followed by LF, an LF not after a CR. crBefore tells whether the byte
// before i is a CR, next is the byte after the 16 (0 at the end).
#if defined(__SSE2__)
inline unsigned loneLineEnds(const unsigned char *src, qsizetype i, bool crBefore, unsigned char next)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
    const unsigned crs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
    const unsigned lfs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
    if (!(crs | lfs))
        return 0;
    const unsigned lfAfter = (lfs >> 1) | (next == '\n' ? 0x8000u : 0u);
    const unsigned crBeforeMask = ((crs << 1) | unsigned(crBefore)) & 0xFFFFu;
    return (crs & ~lfAfter) | (lfs & ~crBeforeMask);
}
#endif

} // namespace

QString decodeAnsiToCrLf(const QByteArray &bytes)
{
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    auto lone = [&](qsizetype k) {
        return (src[k] == '\r' && (k + 1 >= n || src[k + 1] != '\n'))
            || (src[k] == '\n' && (k == 0 || src[k - 1] != '\r'));
    };
    // The line ends to change: each adds one character.
    qsizetype extra = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16)
        extra += std::popcount(loneLineEnds(src, i, i > 0 && src[i - 1] == '\r', i + 16 < n ? src[i + 16] : 0));
#endif
    for (; i < n; ++i)
        extra += lone(i);
    QString out(n + extra, Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    if (!extra) {
        decodeInto(src, n, dst);
        return out;
    }
    // Runs without a line end to change are decoded as they stand.
    qsizetype o = 0, from = 0;
    auto flush = [&](qsizetype to) {
        decodeInto(src + from, to - from, dst + o);
        o += to - from;
        from = to;
    };
    i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        unsigned m = loneLineEnds(src, i, i > 0 && src[i - 1] == '\r', i + 16 < n ? src[i + 16] : 0);
        for (; m; m &= m - 1) {
            const qsizetype k = i + std::countr_zero(m);
            flush(k);
            dst[o++] = u'\r';
            dst[o++] = u'\n';
            from = k + 1;
        }
    }
#endif
    for (; i < n; ++i) {
        if (!lone(i))
            continue;
        flush(i);
        dst[o++] = u'\r';
        dst[o++] = u'\n';
        from = i + 1;
    }
    flush(n);
    return out;
}

qsizetype encodeAnsiTo(QStringView text, char *dst)
{
    const qsizetype n = text.size();
    const char16_t *src = text.utf16();
    qsizetype o = 0;
    qsizetype i = 0;
    while (i < n) {
        // Runs of ASCII, the bulk of every script, sixteen characters at a
        // time where the processor allows it.
#if defined(__SSE2__)
        const __m128i highBits = _mm_set1_epi16(short(0xFF80));
        while (i + 16 <= n) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 8));
            const __m128i any = _mm_and_si128(_mm_or_si128(a, b), highBits);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) != 0xFFFF)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + o), _mm_packus_epi16(a, b));
            i += 16;
            o += 16;
        }
#endif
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
    return o;
}

QByteArray encodeAnsi(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    const qsizetype o = encodeAnsiTo(text, out.data());
    if (o != text.size())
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
