// The one-pass statement and function index of a script, built in pieces
// side by side for large scripts, and the calls of a piece of text.
#include "repository/text/script_text.h"

#include "platform/parallel.h"
#include "repository/text/script_scan.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <functional>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv {

using namespace script_scan;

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
        const int pieces = std::min<int>(kMaxPieces, int(coreCount()));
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

} // namespace kv
