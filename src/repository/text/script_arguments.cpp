// Arguments of a call: splitting at top-level separators, trimming, unquoting.
#include "repository/text/script_text.h"

#include "repository/text/script_scan.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv {

using namespace script_scan;

// --- arguments ----------------------------------------------------------------

namespace {

// Characters the argument splitter has to look at: strings, comments and brackets.
struct SplitSpecials {
    // Indexed by character code and only 128 long, so callers must test for `< 128` first.
    bool special[128]{};
    constexpr SplitSpecials()
    {
        for (char c : {'"', '\'', '/', '#', '(', '[', '{', ')', ']', '}'})
            special[int(c)] = true;
    }
};
constexpr SplitSpecials kSplitSpecials;

// Offset of the first character from i on that the splitter must look at
// (s0 or one of the specials), or n; eight characters at a time where the
// processor allows it.
inline qsizetype nextSplitSpecial(const char16_t *p, qsizetype i, qsizetype n, char16_t s0)
{
#if defined(__SSE2__)
    const __m128i vs = _mm_set1_epi16(short(s0)), dq = _mm_set1_epi16('"'), sq = _mm_set1_epi16('\''),
                  sl = _mm_set1_epi16('/'), hs = _mm_set1_epi16('#'), o1 = _mm_set1_epi16('('),
                  o2 = _mm_set1_epi16('['), o3 = _mm_set1_epi16('{'), c1 = _mm_set1_epi16(')'),
                  c2 = _mm_set1_epi16(']'), c3 = _mm_set1_epi16('}');
    // Each step loads eight 16-bit units, and the bound keeps the load inside the text.
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        __m128i m = _mm_or_si128(_mm_cmpeq_epi16(v, vs), _mm_cmpeq_epi16(v, dq));
        m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(v, sq), _mm_cmpeq_epi16(v, sl)));
        m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(v, hs), _mm_cmpeq_epi16(v, o1)));
        m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(v, o2), _mm_cmpeq_epi16(v, o3)));
        m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(v, c1), _mm_cmpeq_epi16(v, c2)));
        m = _mm_or_si128(m, _mm_cmpeq_epi16(v, c3));
        // The mask has two bits per character, hence the halving: a first match at the fourth
        // character sets bits 6 and 7, and 6 / 2 gives offset 3.
        if (const int mask = _mm_movemask_epi8(m))
            return i + std::countr_zero(unsigned(mask)) / 2;
    }
#endif
    // Takes the last characters, fewer than eight, or the whole text where there is no SSE2.
    for (; i < n; ++i)
        if (p[i] == s0 || (p[i] < 128 && kSplitSpecials.special[p[i]]))
            return i;
    return n;
}

// Calls `piece` with each untrimmed stretch between separators outside brackets, strings and
// comments. With a comma, `a,f(b,c),"d,e"` gives `a`, `f(b,c)` and `"d,e"`. `sep` must not be
// empty, since its first character is read straight away.
template <typename F>
void splitAt(QStringView t, QStringView sep, F &&piece)
{
    const char16_t *p = t.utf16();
    const qsizetype n = t.size();
    const char16_t s0 = sep[0].unicode();
    qsizetype i = 0, last = 0;
    int depth = 0;
    while (i < n) {
        i = nextSplitSpecial(p, i, n, s0);
        if (i >= n)
            break;
        const char16_t c = p[i];
        // Tested before the specials, so a separator that itself starts with a bracket, slash or
        // quote still splits at depth 0.
        if (c == s0 && depth == 0 && (sep.size() == 1 || t.mid(i).startsWith(sep))) {
            piece(t.mid(last, i - last));
            i += sep.size();
            last = i;
            continue;
        }
        // A separator character inside brackets, or one that only begins a longer separator, is
        // ordinary text.
        if (c >= 128 || !kSplitSpecials.special[c]) {
            ++i;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            i = skipQuoted(t, int(i));
            continue;
        }
        // A slash or hash that starts no comment falls through and is stepped over below.
        if (const int cs = commentStart(t, i)) {
            i = commentEnd(t, i, cs > 0);
            continue;
        }
        // All bracket kinds share one counter, and a closing one at depth 0 is ignored, so `a),b`
        // still splits in two.
        if (isOpen(c))
            ++depth;
        else if (isClose(c) && depth > 0)
            --depth;
        ++i;
    }
    // The rest is always delivered, even when empty: `a,` gives `a` and an empty piece, and an
    // empty text gives one empty piece.
    piece(t.mid(last, n - last));
}
} // namespace

QStringView trimmedBlanks(QStringView text) { return trimmedView(text); }

// The views point into `argText`, which must outlive them. Blank pieces are dropped, so `a,,b`
// gives two arguments.
void splitArgumentViews(QStringView argText, ArgumentViews &out)
{
    out.clear();
    splitAt(argText, u",", [&](QStringView p) {
        const QStringView tp = trimmedView(p);
        if (!tp.isEmpty())
            out.append(tp);
    });
}

// Returns the number of pieces found, which can exceed `max`, while writing at most `max` of them:
// three pieces with `max` 2 return 3 and fill only `out[0]` and `out[1]`.
qsizetype splitTopLevelViews(QStringView text, QStringView separator, QStringView *out, qsizetype max)
{
    if (separator.isEmpty()) {
        if (max > 0)
            out[0] = trimmedView(text);
        return 1;
    }
    qsizetype count = 0;
    splitAt(text, separator, [&](QStringView p) {
        if (count < max)
            out[count] = trimmedView(p);
        ++count;
    });
    return count;
}

QStringList splitArguments(QStringView argText)
{
    QStringList out;
    splitAt(argText, u",", [&](QStringView p) {
        const QStringView tp = trimmedView(p);
        if (!tp.isEmpty())
            out.append(tp.toString());
    });
    return out;
}

// Blank pieces are kept here, unlike in splitArguments, so positions hold: `a,,b` gives three
// entries.
QStringList splitTopLevel(QStringView text, QStringView separator)
{
    QStringList out;
    if (separator.isEmpty()) {
        out.append(trimmedView(text).toString());
        return out;
    }
    splitAt(text, separator, [&](QStringView p) { out.append(trimmedView(p).toString()); });
    return out;
}

std::vector<QStringView> splitTopLevelViews(QStringView text, QStringView separator)
{
    std::vector<QStringView> out;
    if (separator.isEmpty()) {
        out.push_back(trimmedView(text));
        return out;
    }
    splitAt(text, separator, [&](QStringView p) { out.push_back(trimmedView(p)); });
    return out;
}

bool isQuoted(QStringView arg)
{
    const QStringView t = trimmedView(arg);
    if (t.size() < 2 || (t[0] != u'"' && t[0] != u'\''))
        return false;
    // The string opened at the start must also end the text: `"a" . "b"` begins and ends with
    // quotes, but the skip stops after `"a"`, so it does not count as quoted.
    return skipQuoted(t, 0) == t.size() && t.back() == t[0];
}

namespace {
// The text with each backslash before one of `escaped` dropped; copied in
// one piece when it holds no backslash.
template <typename IsEscaped>
QString unescape(QStringView in, IsEscaped isEscaped)
{
    qsizetype b = in.indexOf(u'\\');
    if (b < 0)
        return in.toString();
    const char16_t *p = in.utf16();
    const qsizetype n = in.size();
    // Dropping backslashes can only shorten the text, so `n` characters are enough until the
    // truncate.
    QString out(n, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    std::memcpy(o, p, size_t(b) * sizeof(char16_t));
    qsizetype w = b;
    for (qsizetype i = b; i < n; ++i) {
        const char16_t c = p[i];
        // Both characters of a pair are consumed together, so the second backslash of `\\` cannot
        // start another escape. A backslash at the very end is kept.
        if (c == u'\\' && i + 1 < n && isEscaped(p[i + 1])) {
            o[w++] = p[++i];
            continue;
        }
        o[w++] = c;
    }
    out.truncate(w);
    return out;
}
} // namespace

QString unescapeDoubleQuoted(QStringView in)
{
    // Other sequences keep their backslash: `\n` stays two characters.
    return unescape(in, [](char16_t d) { return d == u'\\' || d == u'"' || d == u'$'; });
}

QString unescapeSingleQuoted(QStringView in)
{
    return unescape(in, [](char16_t d) { return d == u'\\' || d == u'\''; });
}

// Text that does not start with a quote comes back trimmed but otherwise unchanged, backslashes
// included.
QString unquote(QStringView arg)
{
    const QStringView t = trimmedView(arg);
    if (t.isEmpty())
        return QString();
    const QChar q = t[0];
    if (q != u'"' && q != u'\'')
        return t.toString();
    QStringView inner;
    if (t.size() >= 2 && skipQuoted(t, 0) == t.size() && t.back() == q) {
        inner = t.mid(1, t.size() - 2);
    } else {
        // Not one closed string (cut off, or several joined): drop the
        // opening quote and a closing one.
        inner = t.mid(1);
        // Checked on what is left after the opening quote, so a lone `"` gives an empty string.
        if (!inner.isEmpty() && inner.back() == q)
            inner.chop(1);
    }
    return q == u'"' ? unescapeDoubleQuoted(inner) : unescapeSingleQuoted(inner);
}

} // namespace kv
