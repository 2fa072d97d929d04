// Tokenizer of script text: strings, comments, brackets and names.
#include "repository/text/script_text.h"

#include "repository/text/script_scan.h"

#include <algorithm>

namespace kv {

using namespace script_scan;

// --- tokenizer ----------------------------------------------------------------

int skipQuoted(QStringView text, int pos)
{
    // An escape covers exactly one character: a backslash moves i two places on, so an escaped
    // quote cannot end the string. pos must be the index of the opening quote, because that
    // character decides which quote closes. For "a\"b" the quotes sit at 0, 3 and 5, and the
    // result is 6, one past the closing quote. Without a closing quote, or with a backslash as the
    // last character, the end of the text is returned.
    const qsizetype n = text.size();
    const char16_t *p = text.utf16();
    const char16_t q = p[pos];
    qsizetype i = pos + 1;
    while (i < n) {
        // To the next quote or backslash.
        i = nextOfAny(p, i, n, q, u'\\');
        if (i >= n)
            break;
        const char16_t c = p[i];
        if (c == u'\\') {
            i += 2;
            continue;
        }
        if (c == q)
            return int(i + 1);
        ++i;
    }
    return int(n);
}

std::vector<ScriptToken> tokenize(QStringView t)
{
    // Each token starts where the one before it ended, so the tokens lie end to end over the text
    // and their positions can be used to cut it. The order of the tests matters: quotes and
    // comment starts are tried before names, brackets and single characters.
    std::vector<ScriptToken> out;
    const qsizetype n = t.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = t[i];
        const qsizetype start = i;
        if (isBlankCh(c)) {
            while (i < n && isBlankCh(t[i]))
                ++i;
            out.push_back({TokenKind::Blank, int(start), int(i - start)});
        } else if (c == u'"' || c == u'\'') {
            bool closed = false;
            qsizetype j = start + 1;
            while (j < n) {
                // The step over an escaped character can carry j past the end when the text stops
                // after a backslash; the std::min below brings it back to n, and closed stays
                // false.
                if (t[j] == u'\\') { j += 2; continue; }
                if (t[j] == c) { closed = true; ++j; break; }
                ++j;
            }
            i = std::min(j, n);
            out.push_back({c == u'"' ? TokenKind::DoubleQuoted : TokenKind::SingleQuoted, int(start),
                           int(i - start), closed});
        } else if (const int cs = commentStart(t, i)) {
            const bool line = cs > 0;
            i = commentEnd(t, i, line);
            const bool closed = line || (i - start >= 4 && t.mid(i - 2, 2) == u"*/");
            out.push_back({line ? TokenKind::LineComment : TokenKind::BlockComment, int(start),
                           int(i - start), closed});
        } else if (isNameCh(c)) {
            while (i < n && isNameCh(t[i]))
                ++i;
            out.push_back({TokenKind::Word, int(start), int(i - start)});
        } else if (isOpen(c)) {
            ++i;
            out.push_back({TokenKind::Open, int(start), 1});
        } else if (isClose(c)) {
            ++i;
            out.push_back({TokenKind::Close, int(start), 1});
        } else {
            ++i;
            out.push_back({TokenKind::Punct, int(start), 1});
        }
    }
    return out;
}

int matchingBracket(QStringView t, int pos)
{
    // pos should be on the opening bracket, which takes depth to 1; the closing bracket that
    // brings it back to 0 is the answer. Kinds of bracket are counted together and not compared.
    // Brackets inside strings and comments are jumped over, and -1 means the text ended first.
    const qsizetype n = t.size();
    int depth = 0;
    qsizetype i = pos;
    while (i < n) {
        const QChar c = t[i];
        if (c == u'"' || c == u'\'') {
            i = skipQuoted(t, int(i));
            continue;
        }
        if (const int cs = commentStart(t, i)) {
            i = commentEnd(t, i, cs > 0);
            continue;
        }
        if (isOpen(c)) {
            ++depth;
        } else if (isClose(c)) {
            if (--depth == 0)
                return int(i);
        }
        ++i;
    }
    return -1;
}

int findTopLevel(QStringView t, QStringView what, int from)
{
    const qsizetype n = t.size();
    int depth = 0;
    qsizetype i = from;
    if (what.isEmpty())
        return -1;
    while (i < n) {
        const QChar c = t[i];
        // The match is tried before strings, comments and brackets are handled, so what may itself
        // begin with a quote or a bracket. from should lie outside any string or comment, as the
        // scan takes its state there to be plain text at depth 0.
        if (depth == 0 && c == what[0] && t.mid(i).startsWith(what))
            return int(i);
        if (c == u'"' || c == u'\'') {
            i = skipQuoted(t, int(i));
            continue;
        }
        if (const int cs = commentStart(t, i)) {
            i = commentEnd(t, i, cs > 0);
            continue;
        }
        if (isOpen(c))
            ++depth;
        else if (isClose(c) && depth > 0)
            --depth;
        ++i;
    }
    return -1;
}

int findEndMarker(QStringView text, int from, int to, QStringView marker, int *end)
{
    // Cutting the view at to keeps a string, a comment or the marker from reaching beyond it; as
    // the cut is on the right, indexes in t are also indexes in text.
    const QStringView t = text.left(std::min<qsizetype>(to, text.size()));
    const qsizetype n = t.size();
    const char16_t *p = t.utf16();
    qsizetype i = from;
    while (i < n) {
        // Only quotes, comment starts and closing braces matter.
        i = nextOfAny(p, i, n, u'"', u'\'', u'/', u'#', u'}');
        if (i >= n)
            break;
        const char16_t c = p[i];
        if (c == u'"' || c == u'\'') {
            i = skipQuoted(t, int(i));
            continue;
        }
        if (const int cs = commentStart(t, i)) {
            i = commentEnd(t, i, cs > 0);
            continue;
        }
        if (c == u'}') {
            // Only spaces and tabs may stand between the brace and the marker, so a marker on the
            // next line does not match. The result is the brace's index, while *end is one past
            // the marker and is written only on a match.
            qsizetype j = i + 1;
            while (j < n && (t[j] == u' ' || t[j] == u'\t'))
                ++j;
            if (t.mid(j).startsWith(marker)) {
                if (end)
                    *end = int(j + marker.size());
                return int(i);
            }
        }
        ++i;
    }
    return -1;
}

} // namespace kv
