// Values for writing (quoting and escaping) and strict conversions of read values.
#include "repository/text/script_text.h"

#include "repository/text/script_scan.h"

#include <limits>

namespace kv {

using namespace script_scan;

// --- writing values -----------------------------------------------------------

QString escapeDoubleQuoted(const QString &value)
{
    // Counting first lets a value with nothing to escape go back as it is, and gives the exact
    // size to reserve otherwise: a$b"c has 5 characters and 2 to escape, so 7 are reserved for
    // a\$b\"c.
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
    // The escaping has to match this quote character: a bare double quote in the value would end
    // the literal early, and a bare $ would start a variable in a PHP string.
    return QLatin1Char('"') + escapeDoubleQuoted(value) + QLatin1Char('"');
}

// --- conversions --------------------------------------------------------------

bool scriptTruth(QStringView text)
{
    // Only the word "true", in any letter case and with blanks around it, counts; "1", "yes" and
    // an empty text are all false.
    return trimmedView(text).compare(u"true", Qt::CaseInsensitive) == 0;
}

namespace {

// A whole number: optional sign and decimal digits, blanks around; as a PHP
// integer literal (phpLiteral) also the prefixes 0 / 0o (octal), 0x, 0b and
// '_' between two digits.
bool parseWhole(QStringView text, qint64 &out, bool phpLiteral)
{
    const QStringView t = trimmedView(text);
    qsizetype i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        neg = t[i] == u'-';
        ++i;
    }
    QStringView d = t.mid(i);
    unsigned base = 10;
    // A lone "0" stays decimal because of the size test. "0x1F" gives base 16 and digits "1F",
    // thus 31; "017" gives base 8 and digits "17", thus 15. Setting bit 0x20 makes the prefix
    // letter lower case. A bare "0x" leaves no digits and is refused below.
    if (phpLiteral && d.size() > 1 && d[0] == u'0') {
        const char16_t k = char16_t(d[1].unicode() | 0x20);
        base = k == u'x' ? 16 : k == u'b' ? 2 : 8;
        d = d.mid(k == u'x' || k == u'b' || k == u'o' ? 2 : 1);
    }
    if (d.isEmpty())
        return false;
    // The negative range reaches one further than the positive one, so the limit depends on the
    // sign: 9223372036854775808 is accepted only with a minus.
    const quint64 limit = neg ? quint64(std::numeric_limits<qint64>::max()) + 1
                              : quint64(std::numeric_limits<qint64>::max());
    quint64 v = 0;
    bool afterSeparator = false;
    for (qsizetype k = 0; k < d.size(); ++k) {
        const char16_t u = d[k].unicode();
        if (phpLiteral && u == u'_') {
            // Only between two digits.
            if (k == 0 || afterSeparator || k + 1 == d.size())
                return false;
            afterSeparator = true;
            continue;
        }
        afterSeparator = false;
        unsigned dv;
        if (u >= '0' && u <= '9')
            dv = u - '0';
        else if ((u | 0x20) >= 'a' && (u | 0x20) <= 'f')
            dv = (u | 0x20) - 'a' + 10;
        else
            return false;
        // The digit is checked against the base here, so "08" as a PHP literal and a letter in a
        // decimal number both fail. The bound is tested before multiplying, since v * base + dv
        // could wrap around: with limit 127, base 10 and v 12, digit 7 passes as (127 - 7) / 10 is
        // 12, while digit 8 fails as 119 / 10 is 11.
        if (dv >= base || v > (limit - dv) / base)
            return false;
        v = v * base + dv;
    }
    // Negating while still unsigned also works for the smallest qint64, whose size has no positive
    // qint64. out is written only here, so a failed conversion leaves the caller's variable
    // untouched.
    out = neg ? qint64(0 - v) : qint64(v);
    return true;
}

} // namespace

bool tryScriptInt(QStringView text, qint64 &out) { return parseWhole(text, out, false); }

bool tryPhpInt(QStringView text, qint64 &out) { return parseWhole(text, out, true); }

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

int phpInt(QStringView text)
{
    qint64 v = 0;
    // The range tests run only after a successful parse, so v is a real value by then; a malformed
    // text and one too large for int raise the same error.
    if (!tryPhpInt(text, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw notInteger(text);
    return int(v);
}

int scriptInt(QStringView text)
{
    const qint64 v = scriptInt64(text);
    // scriptInt64 has already thrown for bad text; this catches numbers such as 3000000000 that
    // fit 64 bits but not int, which the cast below would change.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw notInteger(text);
    return int(v);
}

} // namespace kv
