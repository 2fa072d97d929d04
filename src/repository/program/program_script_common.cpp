// Shared pieces of the program script reader and writer.
#include "repository/program/program_script_common.h"

#include "platform/text.h"
#include "repository/program/prf_index.h"

#include <climits>

namespace kv::progscript {

// Argument access, error reporting and quoting on which the script readers and writers build. A
// reader makes a StatementArgs for one statement; its constructor splits the text into views and
// rejects open strings and missing arguments, and the accessors then unquote on demand. It holds
// references to the index and the file name, so both must outlive it. checkStringsClosed and
// checkTail look beyond single arguments, for quotes and statements that never end. commentQuote
// and commentUnquote are inverses, so an escape changed in one has to change in the other.
const QString &viewModelsProgram()
{
    static const QString name = QStringLiteral("_q7viewmodels");
    return name;
}

QString WriteNames::formName(const QString &form) const
{
    // With stored name "ord" and program "ordcopy", "ord_main" becomes "ordcopy_main". The
    // underscore belongs to the search text, so a form "orders" keeps its name.
    if (!renaming())
        return form;
    QString f = form;
    f.replace(stored + u'_', program + u'_');
    return f;
}

StatementArgs::StatementArgs(const ScriptIndex &ix, const QString &file, int statement, int required)
    : ix(ix), file(file), stmt(statement)
{
    splitArgumentViews(ix.argumentText(statement), args);
    // The head serves only the message about a missing argument; with enough arguments an empty
    // name is passed. Both branches still run the check for open strings.
    if (args.size() < required)
        check(required, ix.statements()[size_t(statement)].head);
    else
        check(required, QString());
}

StatementArgs::StatementArgs(const ScriptIndex &ix, const QString &file, int statement,
                             QStringView argText, int required, const QString &callName)
    : ix(ix), file(file), stmt(statement)
{
    splitArgumentViews(argText, args);
    check(required, callName);
}

void StatementArgs::check(int required, const QString &callName) const
{
    // Open strings are looked for before the count, because a missing quote can swallow the commas
    // after it. The count would then fall short as a mere consequence, and the message would hide
    // the cause.
    for (int i = 0; i < args.size(); ++i)
        if (isUnterminatedString(args[i]))
            throw error(QStringLiteral("Unterminated string in argument %1").arg(i + 1));
    // Names the first absent argument, counted from 1: with two given and four required it reports
    // argument 3.
    if (args.size() < required)
        throw error(QStringLiteral("Missing argument %1 of %2").arg(args.size() + 1).arg(callName));
}

QStringList StatementArgs::all() const
{
    QStringList out;
    out.reserve(args.size());
    for (QStringView a : args)
        out.append(a.toString());
    return out;
}

QString StatementArgs::text(int n) const { return unquote(view(n)); }

QString StatementArgs::commentText(int n) const { return commentUnquote(view(n)); }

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

bool isUnterminatedString(QStringView arg)
{
    // The first token of the text is a string that does not close.
    if (arg.isEmpty() || (arg[0] != u'"' && arg[0] != u'\''))
        return false;
    const char16_t *p = arg.utf16();
    const char16_t q = p[0];
    const qsizetype n = arg.size();
    for (qsizetype j = 1; j < n;) {
        if (p[j] == u'\\') {
            // A backslash takes the next character with it, so an escaped quote does not close the
            // string. A backslash at the very end moves j past n, and the string counts as open.
            j += 2;
            continue;
        }
        if (p[j] == q)
            return false;
        ++j;
    }
    return true;
}

namespace {
// off counts from the start of the index's whole text, so checkStringsClosed adds its base offset
// before calling. The excerpt is the physical line around off, since a broken quote leaves no
// statement bounds to go by.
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

void checkTail(const ScriptIndex &ix, const QString &file, int from)
{
    const QString &t = ix.text();
    qsizetype i = from;
    while (i < t.size()) {
        const QChar c = t[i];
        if (c.unicode() <= 0x20) {
            ++i;
        } else if (c == u'/' && i + 1 < t.size() && t[i + 1] == u'/') {
            while (i < t.size() && t[i] != u'\r' && t[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < t.size() && t[i + 1] == u'*') {
            const qsizetype e = t.indexOf(QLatin1String("*/"), i + 2);
            // A block comment without an end takes the rest of the text, which ends the loop
            // without an error.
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

QString commentQuote(const QString &value, bool lineComment)
{
    // The code escapes go first; run later, they would escape the backslashes that the comment
    // escapes below bring in.
    QString s = escapeDoubleQuoted(value);
    if (s.contains(u'*'))
        s.replace(QStringLiteral("*/"), QStringLiteral("*\\/"));
    if (s.contains(u'?'))
        s.replace(QStringLiteral("?>"), QStringLiteral("?\\>"));
    if (s.contains(u'\r') || s.contains(u'\n')) {
        // A line comment ends at any line end; in a block comment only a lone
        // CR or LF is escaped, since reading makes every line end CR LF.
        QString out;
        out.reserve(s.size() + 8);
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            // In a block comment a CR LF pair is copied whole and its LF stepped over, so that the
            // LF is not taken for a lone one. In a line comment both are escaped, which keeps the
            // value on one line.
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

QString commentUnquote(QStringView arg)
{
    const QStringView tt = trimmedBlanks(arg);
    if (tt.isEmpty() || tt[0] != u'"')
        return unquote(tt);
    QStringView inner = tt.mid(1);
    if (!inner.isEmpty() && inner.back() == u'"')
        inner.chop(1);
    if (!inner.contains(u'\\'))
        return inner.toString();
    QString out;
    out.reserve(inner.size());
    const qsizetype n = inner.size();
    // One pass from left to right, each escape consumed as a pair: two backslashes and an n give a
    // backslash and an n, not a line feed. An escape not listed, such as \t, keeps its backslash.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = inner[i];
        if (c == u'\\' && i + 1 < n) {
            const QChar d = inner[i + 1];
            switch (d.unicode()) {
            case '\\': case '"': case '$': case '/': case '>':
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

QByteArray orderKey(const QString &text) { return encodeAnsi(text); }

} // namespace kv::progscript

namespace kv::progscript {

std::optional<int> callNumber(QStringView text, const QString &program)
{
    QStringView t = trimmedBlanks(text);
    if (t.size() >= 2 && t.front() == u'"' && t.back() == u'"')
        t = trimmedBlanks(t.mid(1, t.size() - 2));
    static const QLatin1StringView kExp("_exp_");
    // For program "shop" the prefix is 4 + 5 = 9 characters, and the least length 12 leaves room
    // for one digit and "()". In "shop_exp_12()", 13 long, the number is the 13 - 9 - 2 = 2
    // characters from offset 9.
    const qsizetype prefix = program.size() + kExp.size();
    if (t.size() < prefix + 3 || !t.endsWith(QLatin1StringView("()")))
        return std::nullopt;
    if (!t.startsWith(program, Qt::CaseInsensitive) || !t.mid(program.size()).startsWith(kExp, Qt::CaseInsensitive))
        return std::nullopt;
    qint64 v = 0;
    const QStringView num = t.mid(prefix, t.size() - prefix - 2);
    // The number is read into 64 bits first, so one beyond the int range is refused instead of
    // being cut down to another expression's number.
    if (!tryScriptInt(num, v) || v < INT_MIN || v > INT_MAX)
        return std::nullopt;
    return int(v);
}

int expressionArgument(const StatementArgs &args, int n, const QString &program)
{
    const QStringView raw = args.view(n);
    // The argument is compared as written, so only a bare null means no expression; the same word
    // in quotes goes on to callNumber and raises the error.
    if (raw.compare(QLatin1StringView("null"), Qt::CaseInsensitive) == 0)
        return 0;
    if (const auto v = callNumber(raw, program))
        return *v;
    throw args.error(QStringLiteral("'%1' is not an expression of program %2 (argument %3)")
                         .arg(raw.toString(), program)
                         .arg(n + 1));
}

} // namespace kv::progscript
