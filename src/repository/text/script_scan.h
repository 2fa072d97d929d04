// Character rules the script text functions share: which characters are
// blanks, name characters and brackets, where a comment starts and ends,
// trimming and ASCII case folding. Used by the script_*.cpp sources of this
// folder only; callers use script_text.h.
#pragma once

#include <QString>
#include <QStringView>

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv::script_scan {

inline bool isBlankCh(QChar c) { return c.unicode() <= 0x20; }

// PHP name characters: ASCII letters, digits, '_', and every byte from 0x80 on
// (which the code page maps to code points from 0x80 on). '$' starts a
// variable and is taken as part of the name.
inline bool isNameCh(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
        || u == '$' || u >= 0x80;
}

inline bool isOpen(QChar c) { return c == u'(' || c == u'[' || c == u'{'; }
inline bool isClose(QChar c) { return c == u')' || c == u']' || c == u'}'; }

inline QStringView trimmedView(QStringView v)
{
    qsizetype b = 0, e = v.size();
    while (b < e && isBlankCh(v[b]))
        ++b;
    while (e > b && isBlankCh(v[e - 1]))
        --e;
    return v.mid(b, e - b);
}

inline QString asciiLower(const QString &s)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(s.constData());
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && !(p[i] >= u'A' && p[i] <= u'Z'))
        ++i;
    if (i == n)
        return s;   // nothing to change: shared, not copied
    QString out = s;
    char16_t *q = reinterpret_cast<char16_t *>(out.data());
    for (; i < n; ++i)
        if (q[i] >= u'A' && q[i] <= u'Z')
            q[i] = char16_t(q[i] + 32);
    return out;
}

// ASCII case-insensitive search of needle in hay from `from`; -1 when absent.
inline qsizetype indexOfCi(QStringView hay, QStringView needle, qsizetype from = 0)
{
    return hay.indexOf(needle, from, Qt::CaseInsensitive);
}

// Length of the comment starting at text[i] ("//", "#" or "/*"), 0 when none.
// A "#[" is PHP 8 attribute syntax, not a comment.
inline int commentStart(QStringView t, qsizetype i)
{
    const qsizetype n = t.size();
    const QChar c = t[i];
    if (c == u'#')
        return (i + 1 < n && t[i + 1] == u'[') ? 0 : 1;
    if (c == u'/' && i + 1 < n) {
        if (t[i + 1] == u'/')
            return 2;
        if (t[i + 1] == u'*')
            return -2;   // block comment
    }
    return 0;
}

// End (exclusive) of the comment that starts at i; lineComment tells the kind.
inline qsizetype commentEnd(QStringView t, qsizetype i, bool lineComment)
{
    const qsizetype n = t.size();
    if (lineComment) {
        qsizetype j = i;
        while (j < n && t[j] != u'\r' && t[j] != u'\n')
            ++j;
        return j;
    }
    const qsizetype e = t.indexOf(u"*/", i + 2);
    return e < 0 ? n : e + 2;
}


// Offset of the first character of p[i, n) that is one of `chars`, or n;
// eight characters at a time where the processor allows it.
template <typename... C>
inline qsizetype nextOfAny(const char16_t *p, qsizetype i, qsizetype n, C... chars)
{
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        __m128i m = _mm_setzero_si128();
        ((m = _mm_or_si128(m, _mm_cmpeq_epi16(v, _mm_set1_epi16(short(chars))))), ...);
        if (const int mask = _mm_movemask_epi8(m))
            return i + std::countr_zero(unsigned(mask)) / 2;
    }
#endif
    for (; i < n; ++i)
        if (((p[i] == char16_t(chars)) || ...))
            return i;
    return n;
}

} // namespace kv::script_scan
