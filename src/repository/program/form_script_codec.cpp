/*
 * Converts the compound values of form and control rows to the PHP argument text of a property
 * line and back, and maps column names to row positions. The conversions come in pairs, one
 * building the argument and its partner undoing it, so a change to one side needs the matching
 * change on the other. List sources and grid options are written as code when isSafeCode accepts
 * them and quoted otherwise, and their readers test for quotes first to tell the two apart.
 * ColumnMap is filled by its constructor; the other functions work on their arguments alone.
 */
#include "repository/program/form_script_codec.h"

#include "platform/table.h"
#include "platform/text.h"
#include "repository/tables/schema.h"
#include "repository/text/script_text.h"

#include <QRegularExpression>

#include <stdexcept>

namespace kv::forms {

// ---------------------------------------------------------------- ColumnMap

void ColumnMap::add(const QString &name, Kind kind, int width)
{
    // The position is taken before the name is appended, so it is the index that this column gets
    // in the three parallel lists; inserting after the append would shift lookups by one.
    byName.insert(name, int(names.size()));
    names.append(name);
    kinds.push_back(kind);
    widths.push_back(width);
}

ColumnMap::ColumnMap(const TableSchema &schema)
{
    for (const ColumnSchema &c : schema.columns) {
        Kind k = Kind::Other;
        switch (c.kind) {
        case ColumnKind::Text:
        case ColumnKind::Memo: k = Kind::Text; break;
        case ColumnKind::SmallInt:
        case ColumnKind::Int:
        case ColumnKind::LargeInt: k = Kind::Int; break;
        case ColumnKind::Bool: k = Kind::Bool; break;
        default: break;
        }
        // Comes after the switch so that it wins over the declared kind: isText is false for this
        // column and its blank value is null.
        if (c.name == QLatin1String("Layer"))
            k = Kind::Other;
        add(c.name, k, c.kind == ColumnKind::Text ? c.width : 0);
    }
}

ColumnMap::ColumnMap(const Table &table)
{
    for (int i = 0; i < table.columnCount(); ++i) {
        const ColumnDef &c = table.column(i);
        Kind k = Kind::Other;
        // A calculated column still gets an entry, so positions match those of the table, but as
        // Other with width 0 whatever its declared type.
        if (!c.isCalculated()) {
            switch (c.type) {
            case ColumnType::Text:
            case ColumnType::Memo: k = Kind::Text; break;
            case ColumnType::Int16:
            case ColumnType::Int32:
            case ColumnType::Int64: k = Kind::Int; break;
            case ColumnType::Bool: k = Kind::Bool; break;
            }
        }
        if (c.name == QLatin1String("Layer"))
            k = Kind::Other;
        add(c.name, k, (c.type == ColumnType::Text && !c.isCalculated()) ? c.width : 0);
    }
}

int ColumnMap::find(const QString &name) const { return byName.value(name, -1); }

int ColumnMap::index(const QString &name) const
{
    const int i = find(name);
    // A missing column is a mismatch between program and table, not an error in the script, so it
    // is no ScriptError and passes the reader's handlers.
    if (i < 0)
        throw std::logic_error("form script: no column " + name.toStdString());
    return i;
}

// at() checks the range, so a -1 from find() throws std::out_of_range here instead of reading
// outside the vector.
int ColumnMap::width(int column) const { return widths.at(size_t(column)); }
bool ColumnMap::isText(int column) const { return kinds.at(size_t(column)) == Kind::Text; }

QVariantList ColumnMap::blankRow() const
{
    QVariantList row;
    row.reserve(names.size());
    for (Kind k : kinds) {
        switch (k) {
        case Kind::Text: row.append(QVariant(QString())); break;
        case Kind::Int: row.append(QVariant(0)); break;
        case Kind::Bool: row.append(QVariant(false)); break;
        case Kind::Other: row.append(QVariant()); break;
        }
    }
    return row;
}

// Keeps one position per line, repeats included, so that element i of the result belongs to line
// i; the reader walks both lists with one index.
std::vector<int> ColumnMap::resolve(std::span<const LineDef> lines) const
{
    std::vector<int> out;
    out.reserve(lines.size());
    for (const LineDef &l : lines)
        out.push_back(index(QString::fromLatin1(l.column)));
    return out;
}

// ---------------------------------------------------------------- code checks

bool isSafeCode(QStringView text)
{
    const std::vector<ScriptToken> tokens = tokenize(text);
    // Holds the closing brackets still expected, innermost last: after "([" it is ")]", so "]"
    // must come next and "(]" fails.
    QString stack;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const ScriptToken &t = tokens[i];
        const QChar c = t.length > 0 ? text[t.offset] : QChar();
        switch (t.kind) {
        case TokenKind::Blank:
            for (int k = 0; k < t.length; ++k) {
                const QChar b = text[t.offset + k];
                if (b == u'\r' || b == u'\n')
                    return false;
            }
            break;
        case TokenKind::DoubleQuoted:
        case TokenKind::SingleQuoted:
            // An open string would swallow the bracket that callers put after the text, as in
            // array(...).
            if (!t.closed)
                return false;
            for (int k = 0; k < t.length; ++k) {
                const QChar b = text[t.offset + k];
                if (b == u'\r' || b == u'\n')
                    return false;
            }
            break;
        case TokenKind::LineComment:
        case TokenKind::BlockComment:
            // A line comment would hide the closing bracket added behind it, so comments fail even
            // when complete.
            return false;
        case TokenKind::Open:
            stack.append(c == u'(' ? u')' : c == u'[' ? u']' : u'}');
            break;
        case TokenKind::Close:
            if (stack.isEmpty() || stack.back() != c)
                return false;
            stack.chop(1);
            break;
        case TokenKind::Punct:
            // Outside brackets a semicolon would end the statement early: "a;b" fails, while
            // "f(a;b)" gets past this test.
            if (c == u';' && stack.isEmpty())
                return false;
            // The tokenizer gives "?" and ">" as two tokens, hence the look at the next one. This
            // holds inside brackets too, because PHP leaves code mode there as well.
            if (c == u'?' && i + 1 < tokens.size() && tokens[i + 1].kind == TokenKind::Punct
                && text[tokens[i + 1].offset] == u'>')
                return false;
            break;
        case TokenKind::Word:
            break;
        }
    }
    return stack.isEmpty();
}

static bool isIdentifier(QStringView t)
{
    if (t.isEmpty())
        return false;
    // ASCII letters, digits and "_" are accepted, with no digit in first place: "P_exp_12" passes,
    // "1a" does not.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!(alpha || (digit && i > 0)))
            return false;
    }
    return true;
}

static bool isInteger(QStringView t)
{
    // One leading minus is allowed and at least one digit must follow, so "-" and "" fail. The
    // size of the number is not checked.
    qsizetype i = 0;
    if (i < t.size() && t[i] == u'-')
        ++i;
    if (i >= t.size())
        return false;
    for (; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9')
            return false;
    return true;
}

bool isBareWord(QStringView text)
{
    // Accepts an integer or true, false and null in any letter case. Empty text, "1.5" and "abc"
    // fail and are therefore written in quotes.
    if (isInteger(text))
        return true;
    return text.compare(u"true", Qt::CaseInsensitive) == 0
           || text.compare(u"false", Qt::CaseInsensitive) == 0
           || text.compare(u"null", Qt::CaseInsensitive) == 0;
}

// A call without arguments, as the column options string holds for a field
// given by an expression: P_exp_12().
static bool isBareCall(QStringView text)
{
    // Only an empty argument list counts: "P_exp_12()" leaves the identifier "P_exp_12", while
    // "f(1)" and "()" fail.
    return text.endsWith(u"()") && isIdentifier(text.chopped(2));
}

QString rawOrQuoted(const QString &value)
{
    return isBareWord(value) ? value : quote(value);
}

QString rawValue(const QString &argument)
{
    return isQuoted(argument) ? unquote(argument) : trimBlanks(argument);
}

QString textValue(const QString &argument)
{
    if (isQuoted(argument))
        return unquote(argument);
    // Unquoted text, or text whose quotes do not form one literal, still loses its double quotes,
    // so none reach the column from here.
    QString t = trimBlanks(argument);
    t.remove(QLatin1Char('"'));
    return t;
}

// ---------------------------------------------------------------- parent info

static QString singleQuoted(const QString &v)
{
    QString out;
    out.reserve(v.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : v) {
        // Backslash and apostrophe are the two characters that PHP escapes in single quotes: it's
        // becomes 'it\'s'.
        if (c == u'\\' || c == u'\'')
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

// The inside of "array(...)", or the whole trimmed text when it is no array.
static QStringView arrayInner(QStringView t)
{
    // The 7 is "array(" plus ")": "array(1,2)" has 10 characters and gives the 3 from position 6.
    // The result is a view, so the caller's string must outlive it.
    if (t.startsWith(u"array(", Qt::CaseInsensitive) && t.endsWith(u')'))
        return t.mid(6, t.size() - 7);
    return t;
}

QString parentInfoArgument(const QString &parentInfo)
{
    // An empty string splits into one empty field and gives array(''), which reads back as empty.
    const QStringList fields = parentInfo.split(kSection);
    QString out = QStringLiteral("array(");
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString &f = fields[i];
        if (i > 0)
            out += QLatin1String(", ");
        // The quote marks are part of the stored value and tell this branch to use double quotes
        // again. The fields 2, "Name" and abc give array(2, "Name", 'abc'). The size test keeps a
        // lone quote mark out of this branch.
        if (f.size() >= 2 && f.front() == u'"' && f.back() == u'"')
            out += quote(f.mid(1, f.size() - 2));
        else if (isBareWord(f) || isBareCall(f))
            out += f;
        else
            out += singleQuoted(f);
    }
    out += QLatin1Char(')');
    return out;
}

QString parentInfoFromArgument(const QString &argument)
{
    const QString t = trimBlanks(argument);
    const QStringView inner = arrayInner(t);
    if (trimBlanks(inner.toString()).isEmpty())
        return QString();
    const QStringList pieces = splitTopLevel(inner, u",");
    QString out;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &p = pieces[i];
        if (i > 0)
            out += kSection;
        // A double-quoted piece is decoded but keeps plain quote marks around it, as the writer
        // expects; a single-quoted one loses them. Thus "Name" stays quoted and 'abc' becomes abc.
        if (isQuoted(p))
            out += p.front() == u'"' ? QLatin1Char('"') + unquote(p) + QLatin1Char('"') : unquote(p);
        else
            out += p;
    }
    return out;
}

// ---------------------------------------------------------------- page names

QString pageNamesArgument(const QString &names)
{
    QString s = names;
    // With line feeds gone, the carriage return alone separates names: "A\r\nB" gives
    // array("A","B"). Empty lines are dropped and so do not come back on reading.
    s.remove(QLatin1Char('\n'));
    QString out;
    for (const QString &piece : s.split(QLatin1Char('\r'))) {
        if (piece.isEmpty())
            continue;
        if (!out.isEmpty())
            out += QLatin1Char(',');
        out += quote(piece);
    }
    if (out.isEmpty())
        return QString();
    return QLatin1String("array(") + out + QLatin1Char(')');
}

QString pageNamesFromArgument(const QString &argument)
{
    const QString t = trimBlanks(argument);
    QStringList names;
    for (const QString &p : splitArguments(arrayInner(t)))
        names.append(textValue(p));
    return names.join(QLatin1String("\r\n"));
}

// ---------------------------------------------------------------- list sources

QString listSourceArgument(const QString &listSource, const QString &program)
{
    switch (listSourceKind(listSource)) {
    case ListSourceKind::ViewList:
        // View list code is written without array(...), since it is already a complete expression.
        return isSafeCode(listSource) ? listSource : quote(listSource);
    case ListSourceKind::Expression: {
        const qsizetype p = listSource.indexOf(QLatin1String(kExpRefPrefix));
        if (p == 0) {
            // The prefix is 7 characters long, so "[q7exp_12]" leaves "12]", which is cut at the
            // bracket to "12" and gives P_exp_12() for program P. A reference without a plain
            // unsigned number is quoted instead.
            QString n = listSource.mid(p + 7, 8);
            const qsizetype close = n.indexOf(QLatin1Char(']'));
            if (close >= 0)
                n.truncate(close);
            if (isInteger(n) && !n.startsWith(QLatin1Char('-')))
                return program + QLatin1String("_exp_") + n + QLatin1String("()");
        }
        return quote(listSource);
    }
    case ListSourceKind::Literal:
        break;
    }
    return isSafeCode(listSource) ? QLatin1String("array(") + listSource + QLatin1Char(')')
                                  : quote(listSource);
}

QString listSourceFromArgument(const QString &argument)
{
    const QString t = trimBlanks(argument);
    if (isQuoted(t))
        return unquote(t);
    if (t.startsWith(QLatin1String(kView2List)))
        return t;
    // Tested before the search for a view list or expression call further in, so array(P_exp_3())
    // stays the literal P_exp_3() and does not become a reference.
    if (t.startsWith(QLatin1String("array("), Qt::CaseInsensitive) && t.endsWith(QLatin1Char(')')))
        return t.mid(6, t.size() - 7);
    if (t.contains(QLatin1String(kView2List)))
        return t;
    // The program name before "_exp_" is not kept: P_exp_12() becomes [q7exp_12], and the writer
    // puts the current program's name back.
    static const QRegularExpression call(QStringLiteral("_exp_(\\d+)\\(\\)"));
    const QRegularExpressionMatch m = call.match(t);
    if (m.hasMatch())
        return QLatin1String(kExpRefPrefix) + m.captured(1) + QLatin1Char(']');
    return t.size() >= 7 ? t.mid(6, t.size() - 7) : QString();
}

// ---------------------------------------------------------------- grid options

QString gridOptionsArgument(const QString &options)
{
    if (!gridOptionsOverride(options))
        return QString();
    return isSafeCode(options) ? QLatin1String("array(") + options + QLatin1Char(')')
                               : quote(options);
}

QString gridOptionsFromArgument(const QString &argument)
{
    const QString t = trimBlanks(argument);
    if (isQuoted(t))
        return unquote(t);
    // The closing bracket is removed only if present, so the flags are still read when it is
    // absent; array(true,false) gives "true,false".
    if (t.startsWith(QLatin1String("array("), Qt::CaseInsensitive)) {
        QString v = trimBlanks(t.mid(6));
        if (v.endsWith(QLatin1Char(')')))
            v.chop(1);
        return v;
    }
    return QString::fromLatin1(kGridDefault);
}

QString renameExpressionCalls(const QString &text, const QString &oldProgram,
                              const QString &newProgram)
{
    // An empty old name would match every "_exp" in the text, so it must return before the
    // replacement.
    if (oldProgram.isEmpty() || oldProgram == newProgram)
        return text;
    QString out = text;
    // A plain, case-sensitive text replacement that also reaches into quoted strings; from P to Q,
    // "P_exp_3()" becomes "Q_exp_3()".
    out.replace(oldProgram + QLatin1String("_exp"), newProgram + QLatin1String("_exp"));
    return out;
}

} // namespace kv::forms
