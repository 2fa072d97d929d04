// Shared pieces of the program script reader and writer.
#include "repository/program_script_common.h"

#include "platform/text.h"
#include "repository/prf_index.h"

#include <climits>

namespace kv::progscript {

// The name that switches reader and writer to the view-models rules. Callers compare it with ==,
// so case counts.
const QString &viewModelsProgram()
{
    static const QString name = QStringLiteral("_q7viewmodels");
    return name;
}

// Moves a form name to the program being written. With stored "ord" and program "bill", "ord_main"
// becomes "bill_main". The underscore is part of the search text, so "ord2_main" stays as it is.
QString WriteNames::formName(const QString &form) const
{
    if (!renaming())
        return form;
    QString f = form;
    f.replace(stored + u'_', program + u'_');
    return f;
}

// Splits a statement into its arguments and throws unless at least the required number is there.
// More arguments are accepted.
StatementArgs::StatementArgs(const ScriptIndex &ix, const QString &file, int statement, int required)
    : ix(ix), file(file), stmt(statement), args(ix.arguments(statement))
{
    // Checked before the count, because an open string takes in the commas after it and would
    // otherwise be reported as a missing argument.
    for (int i = 0; i < args.size(); ++i)
        if (isUnterminatedString(args[i]))
            throw error(QStringLiteral("Unterminated string in argument %1").arg(i + 1));
    // Names the first argument that is absent: with 3 required and 1 given, the message says
    // argument 2.
    if (args.size() < required)
        throw error(QStringLiteral("Missing argument %1 of %2")
                        .arg(args.size() + 1)
                        .arg(ix.statements()[size_t(statement)].head));
}

// The same checks for argument text handed in separately from the statement. Errors still point at
// the statement's line, but a missing argument is reported under callName.
StatementArgs::StatementArgs(const ScriptIndex &ix, const QString &file, int statement,
                             QStringView argText, int required, const QString &callName)
    : ix(ix), file(file), stmt(statement), args(splitArguments(argText))
{
    for (int i = 0; i < args.size(); ++i)
        if (isUnterminatedString(args[i]))
            throw error(QStringLiteral("Unterminated string in argument %1").arg(i + 1));
    if (args.size() < required)
        throw error(QStringLiteral("Missing argument %1 of %2").arg(args.size() + 1).arg(callName));
}

// An index out of range gives a null string, not an error, so optional arguments can be asked for
// without testing the count first.
QString StatementArgs::raw(int n) const { return n >= 0 && n < args.size() ? args[n] : QString(); }

QString StatementArgs::text(int n) const { return unquote(raw(n)); }

// For values written by commentQuote, whose extra escapes are undone by commentUnquote.
QString StatementArgs::commentText(int n) const { return commentUnquote(raw(n)); }

ScriptError StatementArgs::error(const QString &message) const
{
    return statementError(ix, file, stmt, message);
}

ScriptError statementError(const ScriptIndex &ix, const QString &file, int statement,
                           const QString &message)
{
    const ScriptStatement &s = ix.statements()[size_t(statement)];
    return ScriptError(message, file, s.line, statementForMessage(ix.statementText(statement)));
}

// Looks at the first token only, and only when the argument begins with a quote. So "abc without
// its closing quote is unterminated, while an argument that begins with a name is not tested.
bool isUnterminatedString(QStringView arg)
{
    const QStringView t = QStringView(arg);
    if (t.isEmpty() || (t[0] != u'"' && t[0] != u'\''))
        return false;
    const auto tokens = tokenize(t);
    return !tokens.empty() && !tokens.front().closed;
}

namespace {
ScriptError stringError(int off, const ScriptIndex &ix, const QString &file)
{
    // The statement of the string: its line from the start.
    const QString &t = ix.text();
    qsizetype b = off, e = off;
    while (b > 0 && t[b - 1] != u'\r' && t[b - 1] != u'\n')
        --b;
    while (e < t.size() && t[e] != u'\r' && t[e] != u'\n')
        ++e;
    return ScriptError(QStringLiteral("Unterminated string"), file, ix.lineAt(off),
                       statementForMessage(QStringView(t).mid(b, e - b)));
}

bool spansLines(QStringView text, const ScriptToken &tok)
{
    const QStringView s = text.mid(tok.offset, tok.length);
    return s.contains(u'\n') || s.contains(u'\r');
}
} // namespace

// Throws for the first string left open and returns quietly otherwise. A closed string running
// over several lines is allowed; its position is only remembered in case a later string turns out
// to be open.
void checkStringsClosed(QStringView text, int baseOffset, const ScriptIndex &ix, const QString &file)
{
    const std::vector<ScriptToken> tokens = tokenize(text);
    int firstSpanning = -1;
    for (const ScriptToken &tok : tokens) {
        if (tok.kind != TokenKind::DoubleQuoted && tok.kind != TokenKind::SingleQuoted)
            continue;
        if (firstSpanning < 0 && spansLines(text, tok))
            firstSpanning = tok.offset;
        if (!tok.closed) {
            // The quote that went missing is usually where a string first
            // runs over a line end; the one left open at the end came later.
            throw stringError(baseOffset + (firstSpanning >= 0 ? firstSpanning : tok.offset), ix, file);
        }
    }
}

// Accepts only blanks, comments and PHP tags from the given offset on. Anything else there belongs
// to no statement the index knows, so it is an error.
void checkTail(const ScriptIndex &ix, const QString &file, int from)
{
    const QString &t = ix.text();
    qsizetype i = from;
    while (i < t.size()) {
        const QChar c = t[i];
        if (c.unicode() <= 0x20) {
            ++i;
        } else if (c == u'/' && i + 1 < t.size() && t[i + 1] == u'/') {
            // Stops on the line end itself, which the next turn skips as a blank.
            while (i < t.size() && t[i] != u'\r' && t[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < t.size() && t[i + 1] == u'*') {
            const qsizetype e = t.indexOf(QLatin1String("*/"), i + 2);
            // A block comment that is not closed takes the rest of the text and ends the loop.
            i = e < 0 ? t.size() : e + 2;
        } else if (c == u'<' && QStringView(t).mid(i, 5).compare(u"<?php", Qt::CaseInsensitive) == 0) {
            i += 5;   // the opening tag of a script without statements
        } else if (c == u'?' && i + 1 < t.size() && t[i + 1] == u'>') {
            return;   // the end of the PHP code
        } else {
            // A statement that never ended: a quote or a bracket is missing.
            qsizetype e = i;
            while (e < t.size() && t[e] != u'\r' && t[e] != u'\n')
                ++e;
            throw ScriptError(QStringLiteral("Statement without an end (a quote or a bracket is missing)"), file,
                              ix.lineAt(int(i)), statementForMessage(QStringView(t).mid(i, e - i)));
        }
    }
}

// Quotes a value so that it can stand inside a PHP comment; commentUnquote is the reverse. The two
// must change together, or saved rows come back different.
QString commentQuote(const QString &value, bool lineComment)
{
    // Must come first: it escapes backslashes, and would double the ones added below.
    QString s = escapeDoubleQuoted(value);
    if (s.contains(u'*'))
        s.replace(QStringLiteral("*/"), QStringLiteral("*\\/"));
    // PHP leaves code mode at this pair even within a line comment.
    if (s.contains(u'?'))
        s.replace(QStringLiteral("?>"), QStringLiteral("?\\>"));
    if (s.contains(u'\r') || s.contains(u'\n')) {
        // A line comment ends at any line end; in a block comment only a lone
        // CR or LF is escaped, since reading makes every line end CR LF.
        QString out;
        out.reserve(s.size() + 8);
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            // In a block comment the pair is copied whole, and the extra step keeps its LF from
            // being escaped on the next turn. In a line comment the same value gets \r\n spelled
            // out as four characters.
            if (c == u'\r' && !lineComment && i + 1 < s.size() && s[i + 1] == u'\n') {
                out += QStringLiteral("\r\n");
                ++i;
            } else if (c == u'\r') {
                out += QStringLiteral("\\r");
            } else if (c == u'\n') {
                out += QStringLiteral("\\n");
            } else {
                out += c;
            }
        }
        s = out;
    }
    return u'"' + s + u'"';
}

// An argument that does not start with a double quote, such as a number or a single-quoted string,
// is left to unquote.
QString commentUnquote(QStringView arg)
{
    const QString tt = trimBlanks(arg.toString());
    if (tt.isEmpty() || tt[0] != u'"')
        return unquote(tt);
    QStringView inner = QStringView(tt).mid(1);
    if (!inner.isEmpty() && inner.back() == u'"')
        inner.chop(1);
    QString out;
    out.reserve(inner.size());
    const qsizetype n = inner.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = inner[i];
        // Escapes are taken in pairs from the left, so C:\\new gives C:\new: the two backslashes
        // are used up before the n is looked at. In an unknown pair such as \q the backslash is
        // kept, as is a single one at the very end.
        if (c == u'\\' && i + 1 < n) {
            const QChar d = inner[i + 1];
            switch (d.unicode()) {
            case '\\': case '"': case '$': case '/': case '>':
                // The continue statements go on with the next character of the loop; only the
                // default case reaches the plain copy below.
                out += d;
                ++i;
                continue;
            case 'r':
                out += u'\r';
                ++i;
                continue;
            case 'n':
                out += u'\n';
                ++i;
                continue;
            default:
                break;
            }
        }
        out += c;
    }
    return out;
}

// Keys compare byte by byte in the ANSI encoding, which can order non-ASCII text differently from
// comparing the QStrings.
QByteArray orderKey(const QString &text) { return encodeAnsi(text); }

} // namespace kv::progscript

namespace kv::progscript {

// Gets the number out of a call to an expression function, with or without double quotes around
// it. For program "ord", both ord_exp_12() and "ord_exp_12()" give 12. Another program's prefix, a
// missing () or extra text gives nullopt, so callers can tell "not such a call" from a number.
std::optional<int> callNumber(QStringView text, const QString &program)
{
    QString t = trimBlanks(text.toString());
    if (t.size() >= 2 && t.front() == u'"' && t.back() == u'"')
        t = trimBlanks(t.mid(1, t.size() - 2));
    const QString prefix = program + QStringLiteral("_exp_");
    // The 3 stands for at least one digit plus the two brackets, which also keeps the length
    // passed to mid() below positive.
    if (t.size() < prefix.size() + 3 || !t.endsWith(QLatin1String("()")))
        return std::nullopt;
    if (t.left(prefix.size()).compare(prefix, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    qint64 v = 0;
    const QStringView num = QStringView(t).mid(prefix.size(), t.size() - prefix.size() - 2);
    // The range is tested on the 64-bit value, so the cast to int cannot change the number.
    if (!tryScriptInt(num, v) || v < INT_MIN || v > INT_MAX)
        return std::nullopt;
    return int(v);
}

// Null in any letter case gives 0, and a call gives its number. An argument that is not there
// reads as an empty string and raises the error, so check args.size() first when it is optional.
int expressionArgument(const StatementArgs &args, int n, const QString &program)
{
    const QString raw = args.raw(n);
    if (raw.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return 0;
    if (const auto v = callNumber(raw, program))
        return *v;
    throw args.error(QStringLiteral("'%1' is not an expression of program %2 (argument %3)")
                         .arg(raw, program)
                         .arg(n + 1));
}

} // namespace kv::progscript
