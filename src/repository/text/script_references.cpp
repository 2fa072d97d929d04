// Stored forms of expression, field and I/O references, with their encoders
// and decoders.
#include "repository/text/script_text.h"

#include "platform/text.h"
#include "repository/text/script_scan.h"

#include <limits>

namespace kv {

using namespace script_scan;

// --- value encodings ------------------------------------------------------------

static const QString kRefOpen = QStringLiteral("[q7exp_");

QString expressionRef(int number) { return kRefOpen + QString::number(number) + QLatin1Char(']'); }

// A looser test than exactRefNumber: the opening text may stand anywhere, and neither digits nor
// the closing bracket are checked.
bool isExpressionRef(QStringView value) { return value.contains(kRefOpen); }

// The number text of a value that is exactly "[q7exp_N]" (blanks around
// allowed); empty when it is not.
static QStringView exactRefNumber(QStringView value)
{
    const QStringView t = trimmedView(value);
    if (!t.startsWith(kRefOpen) || !t.endsWith(u']'))
        return {};
    // The result is a view into the caller's text and must not outlive it. For "[q7exp_12]" the
    // length is 10 - 7 - 1 = 2, which leaves "12".
    const QStringView num = t.mid(kRefOpen.size(), t.size() - kRefOpen.size() - 1);
    if (num.isEmpty())
        return {};
    for (QChar c : num)
        if (c < u'0' || c > u'9')
            return {};
    return num;
}

// Reads the first reference found anywhere in the value, so text around it is allowed. 0 means
// there is none or it is malformed; a later reference is not tried.
int expressionRefNumber(QStringView value)
{
    const qsizetype p = value.indexOf(kRefOpen);
    if (p < 0)
        return 0;
    qsizetype i = p + kRefOpen.size();
    qint64 v = 0;
    qsizetype digits = 0;
    // Ten digits are enough for the largest int and keep v far below the qint64 limit. With an
    // eleventh digit the loop stops on that digit instead of ']', so the result is 0.
    while (i < value.size() && value[i] >= u'0' && value[i] <= u'9' && digits < 10) {
        v = v * 10 + (value[i].unicode() - '0');
        ++i;
        ++digits;
    }
    if (!digits || i >= value.size() || value[i] != u']' || v > std::numeric_limits<int>::max())
        return 0;
    return int(v);
}

// Nothing is escaped: splitFieldRef cuts at the first separator, so a view name holding
// kFieldSepMark would not come back whole.
QString fieldRef(const QString &view, const QString &field)
{
    return QString(kFieldRefMark) + view + kFieldSepMark + field;
}

QString viewRef(const QString &view) { return QString(kFieldRefMark) + view; }

bool isFieldRef(QStringView value) { return !value.isEmpty() && value[0] == kFieldRefMark; }

// On false, view and field keep what they held before.
bool splitFieldRef(QStringView value, QString &view, QString &field)
{
    if (!isFieldRef(value))
        return false;
    const QStringView rest = value.mid(1);
    const qsizetype sep = rest.indexOf(kFieldSepMark);
    // No separator is the form viewRef writes: the whole rest is the view, and field is cleared so
    // that no earlier value lingers.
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
    // Each separator grows from one character to two, so one extra place covers a reference with a
    // single separator.
    out.reserve(value.size() + 1);
    for (QChar c : value) {
        // The mark is dropped wherever it occurs, not just at the start.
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
    // Without the double section sign the text comes back unchanged and unmarked, so a view name
    // written from a viewRef does not become a reference again.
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

// Works like splitFieldRef: false leaves both outputs untouched, and a missing separator gives an
// empty resource.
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

// The quoted flag affects calls only; a literal is quoted either way. With program "P",
// "[q7exp_12]" gives P_exp_12(), inside double quotes when quoted is set.
QString prepara_expression(const QString &value, const QString &program, bool quoted)
{
    // Only a value that is exactly a reference becomes a call; any other text
    // (also one that merely contains "[q7exp_") is a literal.
    const QStringView num = exactRefNumber(value);
    if (num.isEmpty())
        return quote(value);
    // The digits are copied as text, so leading zeros survive and no int range applies.
    const QString call = program + QStringLiteral("_exp_") + num.toString() + QStringLiteral("()");
    return quoted ? QLatin1Char('"') + call + QLatin1Char('"') : call;
}

QString prepara_css(const QString &value, const QString &program)
{
    // An empty value stays empty here, whereas prepara_expression would write a pair of quotes.
    if (value.isEmpty())
        return QString();
    const QStringView num = exactRefNumber(value);
    if (num.isEmpty())
        return quote(value);
    return program + QStringLiteral("_exp_") + num.toString() + QStringLiteral("()");
}

QString prepara_expression_num(int number, const QString &program) { return expressionCall(program, number); }

// Reverses prepara_css without knowing the program: whatever precedes the last "_exp_" is ignored.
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
    // 5 is the length of "_exp_" and 2 that of "()". In "P_exp_12()" p is 1, so 10 - 1 - 5 - 2 = 2
    // characters are taken from offset 6: "12".
    const QString num = trimBlanks(t.mid(p + 5, t.size() - p - 5 - 2));
    return kRefOpen + num + QLatin1Char(']');
}

// Number text of a call of program in t: what stands between "<program>_exp_"
// and the next "(", trimmed. Null QString when t holds no such call.
static QString callNumberText(const QString &t, const QString &program)
{
    const QString needle = trimBlanks(program) + QStringLiteral("_exp_");
    // Letter case is ignored, as PHP does for function names.
    qsizetype p = indexOfCi(t, needle);
    // A program name that is the tail of a longer name (prog "P" in "XP_exp_1()")
    // is no call of this program.
    while (p > 0 && isNameCh(t[p - 1]) && t[p - 1] != u'$')
        p = indexOfCi(t, needle, p + 1);
    if (p < 0)
        return QString();
    const qsizetype b = p + needle.size();
    const qsizetype paren = t.indexOf(u'(', b);
    // The "()" may come later than the first bracket; it need not follow the number directly.
    if (paren < 0 || !t.mid(paren).contains(QLatin1String("()")))
        return QString();
    QString num = trimBlanks(t.mid(b, paren - b));
    // Callers use isNull to tell "no call" from "a call without a number", so an empty number text
    // must not be null.
    if (num.isNull())
        num = QLatin1String("");
    return num;
}

// Tries a call of this program first, then a stored reference, and falls back to "0". The number
// text is not checked for digits here.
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
        // When the closing bracket is missing, everything after the opening text is taken.
        if (close >= 0)
            inner.truncate(close);
        return trimBlanks(inner);
    }
    return QStringLiteral("0");
}

// Quotes around a call don't matter, so both forms prepara_expression writes for a reference
// decode to the same "[q7exp_N]". Text without a call of this program is kept as an unquoted
// literal.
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

// A plain literal gives 0, but a call whose number text is empty or not an integer, such as
// "P_exp_()" for program "P", makes scriptInt throw a ScriptError.
int expressionNumber(const QString &text, const QString &program)
{
    return scriptInt(decodifica_expression_num(text, program));
}

} // namespace kv
