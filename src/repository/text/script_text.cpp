// Text rules of the definition scripts: files, tokenizer, one-pass statement
// index, arguments, quoting, conversions and the reference encodings.
#include "repository/text/script_text.h"

#include "platform/file_util.h"
#include "platform/parallel.h"
#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv {

namespace {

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

QStringView trimmedView(QStringView v)
{
    qsizetype b = 0, e = v.size();
    while (b < e && isBlankCh(v[b]))
        ++b;
    while (e > b && isBlankCh(v[e - 1]))
        --e;
    return v.mid(b, e - b);
}

QString asciiLower(const QString &s)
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
qsizetype indexOfCi(QStringView hay, QStringView needle, qsizetype from = 0)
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

} // namespace

// --- errors -----------------------------------------------------------------

static std::string errorText(const QString &msg, const QString &file, int line, const QString &stmt)
{
    QString t = msg;
    if (!file.isEmpty() || line > 0) {
        t += QStringLiteral("\nin ");
        t += file.isEmpty() ? QStringLiteral("script") : file;
        if (line > 0)
            t += QStringLiteral(", line ") + QString::number(line);
    }
    if (!stmt.isEmpty()) {
        QString s = stmt.left(300);
        if (stmt.size() > 300)
            s += QStringLiteral("...");
        t += QStringLiteral(": ") + s;
    }
    return t.toStdString();
}

ScriptError::ScriptError(const QString &message)
    : std::runtime_error(message.toStdString()), msg(message)
{
}

ScriptError::ScriptError(const QString &message, const QString &file, int line, const QString &statement)
    : std::runtime_error(errorText(message, file, line, statement)), msg(message), fil(file),
      stmt(statement), lin(line)
{
}

ScriptError ScriptError::at(const QString &file, int line, const QString &statement) const
{
    return ScriptError(msg, file, line, statement);
}

QString ScriptError::text() const { return QString::fromStdString(what()); }

// --- files --------------------------------------------------------------------

QString readScriptText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ScriptError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw ScriptError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, f.errorString()));
    return scriptTextFromBytes(bytes);
}

QString scriptTextFromBytes(const QByteArray &bytes)
{
    QString text = decodeAnsiToCrLf(bytes);
    if (!text.isEmpty() && !text.endsWith(u"\r\n"))
        text += u"\r\n";
    return text;
}

QByteArray scriptBytes(const QStringList &lines)
{
    qsizetype total = 0;
    for (const QString &l : lines)
        total += l.size() + 2;
    QByteArray out(total, Qt::Uninitialized);
    char *o = out.data();
    for (const QString &l : lines) {
        o += encodeAnsiTo(l, o);
        *o++ = '\r';
        *o++ = '\n';
    }
    out.truncate(o - out.constData());
    return out;
}

void writeScriptFile(const QString &path, const QStringList &lines)
{
    makePath(QFileInfo(path).absolutePath());
    writeFileAtomic(path, scriptBytes(lines));
}

// --- tokenizer ----------------------------------------------------------------

int skipQuoted(QStringView text, int pos)
{
    const qsizetype n = text.size();
    const char16_t *p = text.utf16();
    const char16_t q = p[pos];
    qsizetype i = pos + 1;
    while (i < n) {
#if defined(__SSE2__)
        // To the next quote or backslash, eight characters at a time.
        const __m128i vq = _mm_set1_epi16(short(q)), vb = _mm_set1_epi16('\\');
        for (; i + 8 <= n; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            if (const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, vq), _mm_cmpeq_epi16(v, vb)))) {
                i += std::countr_zero(unsigned(mask)) / 2;
                break;
            }
        }
        if (i >= n)
            break;
#endif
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

// --- statement index ----------------------------------------------------------

namespace {

// The leading name of a statement: name characters joined by "::" or "->".
// Returns the end of the name.
qsizetype readNameChain(QStringView t, qsizetype i, qsizetype end)
{
    qsizetype j = i;
    for (;;) {
        while (j < end && isNameCh(t[j]))
            ++j;
        if (j + 1 < end && j > i
            && ((t[j] == u':' && t[j + 1] == u':') || (t[j] == u'-' && t[j + 1] == u'>'))
            && j + 2 < end && isNameCh(t[j + 2])) {
            j += 2;
            continue;
        }
        return j;
    }
}

// True when the line starting at i reads "function <name>(": where the
// tokenizer resynchronises after an unbalanced string or bracket.
bool functionLineAt(QStringView t, qsizetype i)
{
    static const QString kw = QStringLiteral("function");
    const qsizetype n = t.size();
    if (i + 9 > n || t.mid(i, 8).compare(kw, Qt::CaseInsensitive) != 0 || !isBlankCh(t[i + 8]))
        return false;
    qsizetype j = i + 8;
    while (j < n && (t[j] == u' ' || t[j] == u'\t'))
        ++j;
    const qsizetype nameStart = j;
    while (j < n && isNameCh(t[j]))
        ++j;
    if (j == nameStart)
        return false;
    while (j < n && (t[j] == u' ' || t[j] == u'\t'))
        ++j;
    return j < n && t[j] == u'(';
}

// Offset of the first CR or LF of p[i, n), or n: eight characters at a
// time where the processor allows it.
inline qsizetype nextLineBreak(const char16_t *p, qsizetype i, qsizetype n)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(u'\r'), lf = _mm_set1_epi16(u'\n');
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)));
        if (mask)
            return i + std::countr_zero(unsigned(mask)) / 2;
    }
#endif
    for (; i < n; ++i)
        if (p[i] == u'\r' || p[i] == u'\n')
            return i;
    return n;
}

// What a character means to the statement index. Plain characters (names,
// operators) and blanks other than LF change nothing and are skipped in runs.
enum CharClass : unsigned char {
    ccPlain,
    ccBlank,        // <= 0x20 but LF
    ccLf,
    ccQuote,        // " '
    ccCommentLead,  // / #
    ccLt,           // <  (open tag)
    ccQuestion,     // ?  (close tag)
    ccOpen,         // ( [
    ccClose,        // ) ]
    ccSemicolon,
    ccBraceOpen,
    ccBraceClose,
};

struct CharClasses {
    unsigned char cls[256]{};
    constexpr CharClasses()
    {
        for (int c = 0; c <= 0x20; ++c)
            cls[c] = ccBlank;
        cls[int('\n')] = ccLf;
        cls[int('"')] = cls[int('\'')] = ccQuote;
        cls[int('/')] = cls[int('#')] = ccCommentLead;
        cls[int('<')] = ccLt;
        cls[int('?')] = ccQuestion;
        cls[int('(')] = cls[int('[')] = ccOpen;
        cls[int(')')] = cls[int(']')] = ccClose;
        cls[int(';')] = ccSemicolon;
        cls[int('{')] = ccBraceOpen;
        cls[int('}')] = ccBraceClose;
    }
};
constexpr CharClasses kCharClasses;

inline unsigned charClass(char16_t c) { return c < 256 ? kCharClasses.cls[c] : unsigned(ccPlain); }

} // namespace

struct ScriptIndexBuilder {
    ScriptIndex &ix;
    QStringView t;
    qsizetype n;
    // Brace stack of the code: for each open '{' the function it opened, or -1.
    std::vector<int> braces;
    int openFunction = -1;   // innermost open function
    // Distinct heads as written, with their statements in text order; the
    // views point into the index's own text.
    struct HeadEntry {
        QString head;
        std::vector<int> statements;
    };
    std::vector<HeadEntry> heads;
    QHash<QStringView, int> headIds;

    // The statements by head, case-insensitive: spellings that differ only
    // in letter case share one list, still in text order.
    void fillHeadLists()
    {
        for (HeadEntry &h : heads) {
            std::vector<int> &list = ix.byHead[asciiLower(h.head)];
            if (list.empty()) {
                list = std::move(h.statements);
            } else {
                std::vector<int> merged;
                merged.reserve(list.size() + h.statements.size());
                std::merge(list.begin(), list.end(), h.statements.begin(), h.statements.end(),
                           std::back_inserter(merged));
                list = std::move(merged);
            }
        }
    }

    // text: the whole script, or a piece of it indexed on its own (offsets
    // and lines then count from the piece's start).
    ScriptIndexBuilder(ScriptIndex &ix, QStringView text) : ix(ix), t(text), n(text.size()) {}

    // Set by run: the text ended in plain code, outside every bracket,
    // brace, function, statement, string and comment, so that indexing the
    // text that follows on its own gives what one pass would.
    bool endedClean = false;
    bool ranOff = false;   // a string or comment was cut by the end of the text

    // Line of an offset: statements come in text order, so the line is
    // found by moving forward from the last one.
    size_t lineCursor = 0;
    int lineOf(qsizetype offset)
    {
        const std::vector<int> &ls = ix.lineStarts;
        if (offset < ls[lineCursor])
            return ix.lineAt(int(offset));
        while (lineCursor + 1 < ls.size() && ls[lineCursor + 1] <= offset)
            ++lineCursor;
        return int(lineCursor + 1);
    }

    // argClose: the bracket that closes the statement's first bracket at
    // depth 0, when the scan found it the way matchingBracket would; -1 to
    // look it up.
    void addStatement(qsizetype start, qsizetype end, bool commented, qsizetype argClose = -1)
    {
        ScriptStatement s;
        s.offset = int(start);
        s.length = int(end - start);
        s.line = lineOf(start);
        s.commented = commented;
        s.function = openFunction;
        const qsizetype he = readNameChain(t, start, end);
        // Heads repeat all over a script: each distinct spelling is made a
        // string once and shared by its statements.
        const QStringView hv = t.mid(start, he - start);
        HeadEntry *entry;
        const auto known = headIds.constFind(hv);
        if (known != headIds.constEnd()) {
            entry = &heads[size_t(*known)];
        } else {
            headIds.insert(hv, int(heads.size()));
            entry = &heads.emplace_back();
            entry->head = hv.toString();
        }
        s.head = entry->head;
        entry->statements.push_back(int(ix.stmts.size()));
        qsizetype p = he;
        while (p < end && isBlankCh(t[p]))
            ++p;
        if (he > start && p < end && t[p] == u'(') {
            const int close = argClose >= 0 ? int(argClose) : matchingBracket(t.mid(0, end), int(p));
            s.argsOffset = int(p + 1);
            s.argsLength = close < 0 ? int(end - 1 - (p + 1)) : int(close - (p + 1));
            if (s.argsLength < 0)
                s.argsLength = 0;
        }
        ix.stmts.push_back(std::move(s));
    }

    // Closes the innermost open function at `at` (the closing brace, or the
    // place where it was cut off).
    void closeFunction(qsizetype closeBrace, qsizetype after, bool closed)
    {
        ScriptFunction &f = ix.funcs[openFunction];
        f.bodyLength = int(closeBrace - f.bodyOffset);
        f.endOffset = int(after);
        f.closed = closed;
        f.statementCount = int(ix.stmts.size()) - f.firstStatement;
        if (closed) {
            qsizetype e = after;
            while (e < n && t[e] != u'\r' && t[e] != u'\n')
                ++e;
            f.trailer = trimmedView(t.mid(after, e - after)).toString();
        }
        // A function cut off drops the braces opened inside it; then back to
        // the enclosing function, if any.
        if (!closed) {
            while (!braces.empty()) {
                const int top = braces.back();
                braces.pop_back();
                if (top == openFunction)
                    break;
            }
        }
        int outer = -1;
        for (auto it = braces.rbegin(); it != braces.rend(); ++it)
            if (*it >= 0) { outer = *it; break; }
        openFunction = outer;
    }

    // Opens a function when the header [start, brace) reads "function name(...)".
    bool openFunctionAt(qsizetype start, qsizetype brace)
    {
        static const QString kw = QStringLiteral("function");
        if (brace - start < 9 || t.mid(start, 8).compare(kw, Qt::CaseInsensitive) != 0
            || !isBlankCh(t[start + 8]))
            return false;
        qsizetype j = start + 8;
        while (j < brace && isBlankCh(t[j]))
            ++j;
        const qsizetype ns = j;
        while (j < brace && isNameCh(t[j]))
            ++j;
        if (j == ns)
            return false;
        ScriptFunction f;
        f.name = t.mid(ns, j - ns).toString();
        f.offset = int(start);
        f.line = lineOf(start);
        while (j < brace && isBlankCh(t[j]))
            ++j;
        if (j < brace && t[j] == u'(') {
            const int close = matchingBracket(t.mid(0, brace), int(j));
            f.paramsOffset = int(j + 1);
            f.paramsLength = close < 0 ? 0 : int(close - j - 1);
        }
        f.bodyOffset = int(brace + 1);
        f.firstStatement = int(ix.stmts.size());
        const int idx = int(ix.funcs.size());
        const QString key = asciiLower(f.name);
        if (ix.byFunction.constFind(key) == ix.byFunction.constEnd())
            ix.byFunction.insert(key, idx);
        ix.funcs.push_back(std::move(f));
        openFunction = idx;
        braces.push_back(idx);
        return true;
    }

    // Statements of a comment's text [b, e): strings stay inside the comment,
    // comments are not nested, braces only separate statements.
    void scanComment(qsizetype b, qsizetype e)
    {
        qsizetype i = b, start = -1;
        int depth = 0;
        while (i < e) {
            const QChar c = t[i];
            if (isBlankCh(c)) { ++i; continue; }
            if (start < 0)
                start = i;
            if (c == u'"' || c == u'\'') {
                i = std::min<qsizetype>(skipQuoted(t.mid(0, e), int(i)), e);
                continue;
            }
            if (c == u'(' || c == u'[') {
                ++depth;
            } else if (c == u')' || c == u']') {
                if (depth > 0) --depth;
            } else if (depth == 0 && c == u';') {
                addStatement(start, i + 1, true);
                start = -1;
            } else if (depth == 0 && (c == u'{' || c == u'}')) {
                start = -1;
            }
            ++i;
        }
    }

    // String from i in code; stops (unclosed) before a line that starts a
    // function, so one broken value cannot swallow the rest of the file.
    qsizetype skipCodeString(qsizetype i, bool &cut)
    {
        const char16_t *p = reinterpret_cast<const char16_t *>(t.data());
        const char16_t q = p[i];
        qsizetype j = i + 1;
        while (j < n) {
            const char16_t c = p[j];
            if (c == q)
                return j + 1;
            if (c == u'\\') {
                j += 2;
                continue;
            }
            if (c == u'\n' && functionLineAt(t, j + 1)) {
                cut = true;
                return j + 1;
            }
            ++j;
        }
        cut = true;
        return n;
    }

    void run()
    {
        const char16_t *p = reinterpret_cast<const char16_t *>(t.data());
        qsizetype i = 0, start = -1;
        int depth = 0;
        bool lineStart = true;
        // The statement's first bracket at depth 0 and the one that closes
        // it, as long as nothing between them (a brace, a cut string) could
        // make matchingBracket see it otherwise.
        qsizetype argOpen = -1, argClose = -1;
        bool argPlain = true;
        auto endStatement = [&] {
            start = -1;
            argOpen = argClose = -1;
            argPlain = true;
        };
        while (i < n) {
            const char16_t c = p[i];
            const unsigned cls = charClass(c);
            if (cls == ccBlank) {
                ++i;
                continue;
            }
            if (cls == ccLf) {
                lineStart = true;
                ++i;
                continue;
            }
            if (lineStart) {
                lineStart = false;
                if ((c == u'f' || c == u'F') && (depth > 0 || (start >= 0 && start < i) || !braces.empty())
                    && functionLineAt(t, i)) {
                    // A new function at a line start while a bracket, a
                    // statement or a body is still open: the text before it
                    // did not balance.
                    if (depth > 0 || (start >= 0 && start < i)) {
                        depth = 0;
                        endStatement();
                    }
                    while (openFunction >= 0)
                        closeFunction(i, i, false);
                    braces.clear();
                }
            }
            switch (cls) {
            case ccQuote: {
                if (start < 0)
                    start = i;
                bool cut = false;
                i = skipCodeString(i, cut);
                if (cut && i >= n)
                    ranOff = true;
                if (cut) {
                    argPlain = false;
                    if (i > 0 && p[i - 1] == u'\n')
                        lineStart = true;
                }
                continue;
            }
            case ccCommentLead:
                if (const int cs = commentStart(t, i)) {
                    const bool line = cs > 0;
                    const qsizetype e = commentEnd(t, i, line);
                    const qsizetype inner = i + (line ? cs : 2);
                    const bool closedBlock = !line && e - i >= 4 && p[e - 2] == u'*' && p[e - 1] == u'/';
                    scanComment(inner, closedBlock ? e - 2 : e);
                    if (e >= n && !closedBlock)
                        ranOff = true;
                    i = e;
                    continue;
                }
                break;
            case ccLt:
                // Open and close tags end what stands before them.
                if (t.mid(i, 5).compare(u"<?php", Qt::CaseInsensitive) == 0) {
                    depth = 0;
                    endStatement();
                    i += 5;
                    continue;
                }
                break;
            case ccQuestion:
                if (i + 1 < n && p[i + 1] == u'>') {
                    depth = 0;
                    endStatement();
                    i += 2;
                    continue;
                }
                break;
            case ccOpen:
                if (start < 0)
                    start = i;
                if (depth == 0 && argOpen < 0)
                    argOpen = i;
                ++depth;
                ++i;
                continue;
            case ccClose:
                if (start < 0)
                    start = i;
                if (depth > 0 && --depth == 0 && argOpen >= 0 && argClose < 0)
                    argClose = i;
                ++i;
                continue;
            case ccSemicolon:
                if (depth == 0) {
                    if (start >= 0)
                        addStatement(start, i + 1, false, argPlain ? argClose : -1);
                    endStatement();
                    ++i;
                    continue;
                }
                break;
            case ccBraceOpen:
            case ccBraceClose:
                if (depth == 0) {
                    if (cls == ccBraceOpen) {
                        if (!(start >= 0 && openFunctionAt(start, i)))
                            braces.push_back(-1);
                    } else if (!braces.empty()) {
                        const int top = braces.back();
                        braces.pop_back();
                        if (top >= 0 && top == openFunction)
                            closeFunction(i, i + 1, true);
                    }
                    endStatement();
                    ++i;
                    continue;
                }
                argPlain = false;
                break;
            default:
                break;
            }
            // Anything else belongs to the statement; the plain characters
            // and blanks after it change nothing.
            if (start < 0)
                start = i;
            ++i;
            while (i < n && charClass(p[i]) <= ccBlank)
                ++i;
        }
        endedClean = !ranOff && depth == 0 && start < 0 && braces.empty() && openFunction < 0;
        while (openFunction >= 0)
            closeFunction(n, n, false);
    }
};

namespace {

// Line starts of a text (offsets from its start), the first one 0: a line
// ends at LF, at CR LF or at a CR alone.
void findLineStarts(QStringView text, std::vector<int> &out)
{
    out.reserve(size_t(text.size() / 40 + 1));
    out.push_back(0);
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        i = nextLineBreak(p, i, n);
        if (i == n)
            break;
        if (p[i] == u'\n')
            out.push_back(int(i + 1));
        else if (p[i] == u'\r' && (i + 1 >= n || p[i + 1] != u'\n'))
            out.push_back(int(i + 1));
    }
}

// Where the pieces of a text start: 0, then each the first line start at or
// after pieceChars past the one before that begins a function (the form a
// function defined at the top of a script has: "function name(" right at
// the line start, letter case as the index takes it).
std::vector<qsizetype> pieceStarts(QStringView t, qsizetype pieceChars, int maxPieces)
{
    std::vector<qsizetype> starts{0};
    const qsizetype n = t.size();
    pieceChars = std::max<qsizetype>(pieceChars, 1);
    qsizetype from = pieceChars;
    while (int(starts.size()) < maxPieces && from < n) {
        qsizetype found = -1;
        for (qsizetype nl = t.indexOf(u'\n', from - 1); nl >= 0 && nl + 1 < n; nl = t.indexOf(u'\n', nl + 1)) {
            const char16_t c = t[nl + 1].unicode();
            if ((c == u'f' || c == u'F') && functionLineAt(t, nl + 1)) {
                found = nl + 1;
                break;
            }
        }
        if (found < 0)
            break;
        starts.push_back(found);
        from = found + pieceChars;
    }
    return starts;
}

#ifndef KV_SCRIPT_INDEX_PIECE_CHARS
// Scripts up to this size are indexed in one pass: below it threads cost
// more than they save.
constexpr qsizetype kPiecesFrom = 256 * 1024;
constexpr int kMaxPieces = 8;
#else
// A build that cuts even small scripts into small pieces, and checks each
// index against the one-pass index (for fuzzing the joining).
constexpr qsizetype kPiecesFrom = KV_SCRIPT_INDEX_PIECE_CHARS;
constexpr int kMaxPieces = 64;
#endif

} // namespace

ScriptIndex::ScriptIndex(const QString &text) : src(text)
{
    const qsizetype n = src.size();
    if (n > kPiecesFrom) {
#ifndef KV_SCRIPT_INDEX_PIECE_CHARS
        const int pieces = std::min<int>(kMaxPieces, int(std::max(1u, std::thread::hardware_concurrency())));
        if (pieces > 1) {
            *this = buildInPieces(src, (n + pieces - 1) / pieces, pieces);
            return;
        }
#else
        *this = buildInPieces(src, kPiecesFrom, kMaxPieces);
        if (!(*this == buildInOnePass(src)))
            abort();
        return;
#endif
    }
    indexInOnePass();
}

void ScriptIndex::indexInOnePass()
{
    findLineStarts(src, lineStarts);
    stmts.reserve(size_t(lineStarts.size()));
    ScriptIndexBuilder b(*this, src);
    b.run();
    b.fillHeadLists();
}

ScriptIndex ScriptIndex::buildInOnePass(const QString &text)
{
    ScriptIndex ix;
    ix.src = text;
    ix.indexInOnePass();
    return ix;
}

ScriptIndex ScriptIndex::buildInPieces(const QString &text, qsizetype pieceChars, int maxPieces,
                                       BuildReport *report)
{
    const QStringView t(text);
    const std::vector<qsizetype> starts = pieceStarts(t, pieceChars, maxPieces);
    const size_t count = starts.size();
    if (report)
        *report = BuildReport{int(count), false};
    if (count < 2)
        return buildInOnePass(text);

    // Each piece indexed as a script of its own (its index holds no text;
    // the builder reads the piece as a view into text).
    struct Piece {
        ScriptIndex ix;
        bool endedClean = false;
    };
    std::vector<Piece> pieces(count);
    std::vector<std::function<void()>> tasks;
    tasks.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const qsizetype b = starts[k];
        const qsizetype e = k + 1 < count ? starts[k + 1] : t.size();
        tasks.push_back([&pieces, k, view = t.mid(b, e - b)] {
            Piece &p = pieces[k];
            findLineStarts(view, p.ix.lineStarts);
            p.ix.stmts.reserve(p.ix.lineStarts.size());
            ScriptIndexBuilder builder(p.ix, view);
            builder.run();
            builder.fillHeadLists();
            p.endedClean = builder.endedClean;
        });
    }
    try {
        runAll(tasks);
    } catch (...) {
        // The one pass reports the error as a reader from the top sees it.
        return buildInOnePass(text);
    }
    // A piece that does not end clean leaves the next one reading a state it
    // did not start from.
    for (size_t k = 0; k + 1 < count; ++k)
        if (!pieces[k].endedClean)
            return buildInOnePass(text);

    ScriptIndex out;
    out.src = text;
    size_t lines = 0, statements = 0, functions = 0;
    for (const Piece &p : pieces) {
        lines += p.ix.lineStarts.size();
        statements += p.ix.stmts.size();
        functions += p.ix.funcs.size();
    }
    out.lineStarts.reserve(lines);
    out.stmts.reserve(statements);
    out.funcs.reserve(functions);
    for (size_t k = 0; k < count; ++k) {
        ScriptIndex &ix = pieces[k].ix;
        const int base = int(starts[k]);
        // A piece starts right after a line end: its first line start is the
        // last one of the piece before.
        const int lineBase = k == 0 ? 0 : int(out.lineStarts.size()) - 1;
        const int stmtBase = int(out.stmts.size());
        const int funcBase = int(out.funcs.size());
        for (size_t l = k == 0 ? 0 : 1; l < ix.lineStarts.size(); ++l)
            out.lineStarts.push_back(ix.lineStarts[l] + base);
        for (ScriptStatement &s : ix.stmts) {
            s.offset += base;
            if (s.argsOffset >= 0)
                s.argsOffset += base;
            s.line += lineBase;
            if (s.function >= 0)
                s.function += funcBase;
            out.stmts.push_back(std::move(s));
        }
        for (ScriptFunction &f : ix.funcs) {
            f.offset += base;
            if (f.paramsOffset != 0)   // 0: no parameter list (a piece's list starts past its header)
                f.paramsOffset += base;
            f.bodyOffset += base;
            f.endOffset += base;
            f.line += lineBase;
            f.firstStatement += stmtBase;
            out.funcs.push_back(std::move(f));
        }
        // The first function of a name wins: earlier pieces come first.
        for (auto it = ix.byFunction.cbegin(); it != ix.byFunction.cend(); ++it)
            if (!out.byFunction.contains(it.key()))
                out.byFunction.insert(it.key(), it.value() + funcBase);
        // Statement lists stay in text order: a piece's statements follow
        // those of the pieces before.
        for (auto it = ix.byHead.begin(); it != ix.byHead.end(); ++it) {
            std::vector<int> &list = out.byHead[it.key()];
            if (list.empty() && stmtBase == 0) {
                list = std::move(it.value());
                continue;
            }
            list.reserve(list.size() + it.value().size());
            for (int s : it.value())
                list.push_back(s + stmtBase);
        }
    }
    if (report)
        report->joined = true;
    return out;
}

const std::vector<int> &ScriptIndex::withHead(const QString &name) const
{
    static const std::vector<int> none;
    const auto it = byHead.constFind(asciiLower(name));
    return it == byHead.constEnd() ? none : *it;
}

int ScriptIndex::function(const QString &name) const
{
    return byFunction.value(asciiLower(name), -1);
}

QStringView ScriptIndex::statementText(int i) const
{
    const ScriptStatement &s = stmts[size_t(i)];
    return QStringView(src).mid(s.offset, s.length);
}

QStringView ScriptIndex::argumentText(int i) const
{
    const ScriptStatement &s = stmts[size_t(i)];
    if (s.argsOffset < 0)
        return {};
    return QStringView(src).mid(s.argsOffset, s.argsLength);
}

QStringList ScriptIndex::arguments(int i) const { return splitArguments(argumentText(i)); }

QString ScriptIndex::argument(int i, int n) const
{
    ArgumentViews a;
    splitArgumentViews(argumentText(i), a);
    return n >= 0 && n < a.size() ? unquote(a[n]) : QString();
}

QStringView ScriptIndex::functionBody(int f) const
{
    const ScriptFunction &fn = funcs[size_t(f)];
    return QStringView(src).mid(fn.bodyOffset, fn.bodyLength);
}

int ScriptIndex::lineAt(int offset) const
{
    const auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
    return int(it - lineStarts.begin());
}

std::vector<ScriptCall> findCalls(QStringView t)
{
    std::vector<ScriptCall> out;
    const qsizetype n = t.size();
    qsizetype i = 0;
    int depth = 0;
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
        if (isOpen(c)) { ++depth; ++i; continue; }
        if (isClose(c)) { if (depth > 0) --depth; ++i; continue; }
        if (isNameCh(c)) {
            const qsizetype e = readNameChain(t, i, n);
            qsizetype p = e;
            while (p < n && isBlankCh(t[p]))
                ++p;
            if (depth == 0 && p < n && t[p] == u'(') {
                const int close = matchingBracket(t, int(p));
                ScriptCall call;
                call.name = t.mid(i, e - i).toString();
                call.offset = int(i);
                call.argsOffset = int(p + 1);
                call.argsLength = close < 0 ? int(n - p - 1) : int(close - p - 1);
                out.push_back(std::move(call));
                i = close < 0 ? n : close + 1;
                continue;
            }
            i = e;
            continue;
        }
        ++i;
    }
    return out;
}

// --- arguments ----------------------------------------------------------------

namespace {

// Characters the argument splitter has to look at: strings, comments and brackets.
struct SplitSpecials {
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
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        __m128i m = _mm_or_si128(_mm_cmpeq_epi16(v, vs), _mm_cmpeq_epi16(v, dq));
        m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(v, sq), _mm_cmpeq_epi16(v, sl)));
        m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(v, hs), _mm_cmpeq_epi16(v, o1)));
        m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(v, o2), _mm_cmpeq_epi16(v, o3)));
        m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(v, c1), _mm_cmpeq_epi16(v, c2)));
        m = _mm_or_si128(m, _mm_cmpeq_epi16(v, c3));
        if (const int mask = _mm_movemask_epi8(m))
            return i + std::countr_zero(unsigned(mask)) / 2;
    }
#endif
    for (; i < n; ++i)
        if (p[i] == s0 || (p[i] < 128 && kSplitSpecials.special[p[i]]))
            return i;
    return n;
}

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
        if (c == s0 && depth == 0 && (sep.size() == 1 || t.mid(i).startsWith(sep))) {
            piece(t.mid(last, i - last));
            i += sep.size();
            last = i;
            continue;
        }
        if (c >= 128 || !kSplitSpecials.special[c]) {
            ++i;
            continue;
        }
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
    piece(t.mid(last, n - last));
}
} // namespace

QStringView trimmedBlanks(QStringView text) { return trimmedView(text); }

void splitArgumentViews(QStringView argText, ArgumentViews &out)
{
    out.clear();
    splitAt(argText, u",", [&](QStringView p) {
        const QStringView tp = trimmedView(p);
        if (!tp.isEmpty())
            out.append(tp);
    });
}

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
    QString out(n, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    std::memcpy(o, p, size_t(b) * sizeof(char16_t));
    qsizetype w = b;
    for (qsizetype i = b; i < n; ++i) {
        const char16_t c = p[i];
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
    return unescape(in, [](char16_t d) { return d == u'\\' || d == u'"' || d == u'$'; });
}

QString unescapeSingleQuoted(QStringView in)
{
    return unescape(in, [](char16_t d) { return d == u'\\' || d == u'\''; });
}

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
        if (!inner.isEmpty() && inner.back() == q)
            inner.chop(1);
    }
    return q == u'"' ? unescapeDoubleQuoted(inner) : unescapeSingleQuoted(inner);
}

// --- writing values -----------------------------------------------------------

QString escapeDoubleQuoted(const QString &value)
{
    qsizetype extra = 0;
    for (QChar c : value)
        if (c == u'\\' || c == u'"' || c == u'$')
            ++extra;
    if (!extra)
        return value;
    QString out;
    out.reserve(value.size() + extra);
    for (QChar c : value) {
        if (c == u'\\' || c == u'"' || c == u'$')
            out += u'\\';
        out += c;
    }
    return out;
}

QString quote(const QString &value)
{
    return QLatin1Char('"') + escapeDoubleQuoted(value) + QLatin1Char('"');
}

// --- conversions --------------------------------------------------------------

bool scriptTruth(QStringView text)
{
    return trimmedView(text).compare(u"true", Qt::CaseInsensitive) == 0;
}

bool tryScriptInt(QStringView text, qint64 &out)
{
    const QStringView t = trimmedView(text);
    qsizetype i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        neg = t[i] == u'-';
        ++i;
    }
    if (i >= t.size())
        return false;
    quint64 v = 0;
    const quint64 limit = neg ? quint64(std::numeric_limits<qint64>::max()) + 1
                              : quint64(std::numeric_limits<qint64>::max());
    for (; i < t.size(); ++i) {
        const char16_t u = t[i].unicode();
        if (u < '0' || u > '9')
            return false;
        const quint64 d = u - '0';
        if (v > (limit - d) / 10)
            return false;
        v = v * 10 + d;
    }
    out = neg ? qint64(0 - v) : qint64(v);
    return true;
}

static ScriptError notInteger(QStringView text)
{
    return ScriptError(QStringLiteral("'%1' is not a valid integer value").arg(text.toString()));
}

qint64 scriptInt64(QStringView text)
{
    qint64 v = 0;
    if (!tryScriptInt(text, v))
        throw notInteger(text);
    return v;
}

int scriptInt(QStringView text)
{
    const qint64 v = scriptInt64(text);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw notInteger(text);
    return int(v);
}

// --- names --------------------------------------------------------------------

QString programVarsView()
{
    return QStringLiteral("prg") + kSection + QLatin1Char('_') + kSection + QStringLiteral("var");
}

QString sessionView() { return QStringLiteral("_q7SESSION"); }

static QString defName(const QString &program, const QString &object, const char *suffix)
{
    return program + kSection + kSection + object + QLatin1String(suffix);
}

QString viewDefName(const QString &program, const QString &object) { return defName(program, object, "_def"); }
QString protocolDefName(const QString &program, const QString &p) { return defName(program, p, "_protocollo_def"); }
QString actionDefName(const QString &program, const QString &a) { return defName(program, a, "_act"); }
QString formDefName(const QString &program, const QString &f) { return defName(program, f, "_form_def"); }

QString expressionFunctionName(const QString &program, int number)
{
    return program + QStringLiteral("_exp_") + QString::number(number);
}

QString expressionCall(const QString &program, int number)
{
    if (number <= 0)
        return QStringLiteral("null");
    return expressionFunctionName(program, number) + QStringLiteral("()");
}

// --- value encodings ------------------------------------------------------------

static const QString kRefOpen = QStringLiteral("[q7exp_");

QString expressionRef(int number) { return kRefOpen + QString::number(number) + QLatin1Char(']'); }

bool isExpressionRef(QStringView value) { return value.contains(kRefOpen); }

// The number text of a value that is exactly "[q7exp_N]" (blanks around
// allowed); empty when it is not.
static QStringView exactRefNumber(QStringView value)
{
    const QStringView t = trimmedView(value);
    if (!t.startsWith(kRefOpen) || !t.endsWith(u']'))
        return {};
    const QStringView num = t.mid(kRefOpen.size(), t.size() - kRefOpen.size() - 1);
    if (num.isEmpty())
        return {};
    for (QChar c : num)
        if (c < u'0' || c > u'9')
            return {};
    return num;
}

int expressionRefNumber(QStringView value)
{
    const qsizetype p = value.indexOf(kRefOpen);
    if (p < 0)
        return 0;
    qsizetype i = p + kRefOpen.size();
    qint64 v = 0;
    qsizetype digits = 0;
    while (i < value.size() && value[i] >= u'0' && value[i] <= u'9' && digits < 10) {
        v = v * 10 + (value[i].unicode() - '0');
        ++i;
        ++digits;
    }
    if (!digits || i >= value.size() || value[i] != u']' || v > std::numeric_limits<int>::max())
        return 0;
    return int(v);
}

QString fieldRef(const QString &view, const QString &field)
{
    return QString(kFieldRefMark) + view + kFieldSepMark + field;
}

QString viewRef(const QString &view) { return QString(kFieldRefMark) + view; }

bool isFieldRef(QStringView value) { return !value.isEmpty() && value[0] == kFieldRefMark; }

bool splitFieldRef(QStringView value, QString &view, QString &field)
{
    if (!isFieldRef(value))
        return false;
    const QStringView rest = value.mid(1);
    const qsizetype sep = rest.indexOf(kFieldSepMark);
    if (sep < 0) {
        view = rest.toString();
        field.clear();
    } else {
        view = rest.left(sep).toString();
        field = rest.mid(sep + 1).toString();
    }
    return true;
}

QString fieldRefScriptForm(QStringView value)
{
    QString out;
    out.reserve(value.size() + 1);
    for (QChar c : value) {
        if (c == kFieldRefMark)
            continue;
        if (c == kFieldSepMark) {
            out += kSection;
            out += kSection;
            continue;
        }
        out += c;
    }
    return out;
}

QString fieldRefFromScriptForm(QStringView text)
{
    const QString sep = QString(kSection) + kSection;
    if (!text.contains(sep))
        return text.toString();
    QString s = text.toString();
    s.replace(sep, QString(kFieldSepMark));
    return QString(kFieldRefMark) + s;
}

QString ioRef(const QString &alias, const QString &resource)
{
    return QString(kIoRefMark) + alias + kIoSepMark + resource;
}

bool isIoRef(QStringView value) { return !value.isEmpty() && value[0] == kIoRefMark; }

bool splitIoRef(QStringView value, QString &alias, QString &resource)
{
    if (!isIoRef(value))
        return false;
    const QStringView rest = value.mid(1);
    const qsizetype sep = rest.indexOf(kIoSepMark);
    if (sep < 0) {
        alias = rest.toString();
        resource.clear();
    } else {
        alias = rest.left(sep).toString();
        resource = rest.mid(sep + 1).toString();
    }
    return true;
}

QString prepara_expression(const QString &value, const QString &program, bool quoted)
{
    // Only a value that is exactly a reference becomes a call; any other text
    // (also one that merely contains "[q7exp_") is a literal.
    const QStringView num = exactRefNumber(value);
    if (num.isEmpty())
        return quote(value);
    const QString call = program + QStringLiteral("_exp_") + num.toString() + QStringLiteral("()");
    return quoted ? QLatin1Char('"') + call + QLatin1Char('"') : call;
}

QString prepara_css(const QString &value, const QString &program)
{
    if (value.isEmpty())
        return QString();
    const QStringView num = exactRefNumber(value);
    if (num.isEmpty())
        return quote(value);
    return program + QStringLiteral("_exp_") + num.toString() + QStringLiteral("()");
}

QString prepara_expression_num(int number, const QString &program) { return expressionCall(program, number); }

QString decodifica_css(const QString &text)
{
    const QString t = trimBlanks(text);
    if (t.isEmpty() || t.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return QString();
    if (!t.endsWith(QLatin1String("()")))
        return unquote(t);
    const qsizetype p = t.lastIndexOf(QLatin1String("_exp_"), -1, Qt::CaseInsensitive);
    if (p < 0)
        return unquote(t);
    const QString num = trimBlanks(t.mid(p + 5, t.size() - p - 5 - 2));
    return kRefOpen + num + QLatin1Char(']');
}

// Number text of a call of program in t: what stands between "<program>_exp_"
// and the next "(", trimmed. Null QString when t holds no such call.
static QString callNumberText(const QString &t, const QString &program)
{
    const QString needle = trimBlanks(program) + QStringLiteral("_exp_");
    qsizetype p = indexOfCi(t, needle);
    // A program name that is the tail of a longer name (prog "P" in "XP_exp_1()")
    // is no call of this program.
    while (p > 0 && isNameCh(t[p - 1]) && t[p - 1] != u'$')
        p = indexOfCi(t, needle, p + 1);
    if (p < 0)
        return QString();
    const qsizetype b = p + needle.size();
    const qsizetype paren = t.indexOf(u'(', b);
    if (paren < 0 || !t.mid(paren).contains(QLatin1String("()")))
        return QString();
    QString num = trimBlanks(t.mid(b, paren - b));
    if (num.isNull())
        num = QLatin1String("");
    return num;
}

QString decodifica_expression_num(const QString &text, const QString &program)
{
    const QString t = trimBlanks(text);
    if (t.contains(QLatin1String("()"))) {
        const QString num = callNumberText(t, program);
        if (!num.isNull())
            return num;
    }
    if (t.startsWith(kRefOpen)) {
        QString inner = t.mid(kRefOpen.size());
        const qsizetype close = inner.indexOf(u']');
        if (close >= 0)
            inner.truncate(close);
        return trimBlanks(inner);
    }
    return QStringLiteral("0");
}

QString decodifica_expression(const QString &text, const QString &program)
{
    const QString t = trimBlanks(text);
    if (t.contains(QLatin1String("()"))) {
        const QString num = callNumberText(t, program);
        if (!num.isNull())
            return kRefOpen + num + QLatin1Char(']');
    }
    return unquote(t);
}

int expressionNumber(const QString &text, const QString &program)
{
    return scriptInt(decodifica_expression_num(text, program));
}

} // namespace kv
