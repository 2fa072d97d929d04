/*
 * Converts the text of a list source into editable items and back. Reading recognises the form by
 * its prefix and fills either the edits or the pairs. Writing checks all items first, then picks
 * the form from which edits are filled, and last measures the finished text. The single builders
 * check nothing themselves, so input from the developer has to go through listSourceOf. Reader and
 * checks depend on each other: the refused characters are those that the simple splitting could
 * not read back or that would break the quoted text.
 */
#include "designer_model/list_source.h"

#include "repository/program/form_defs.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace kv::design {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }
// Nothing is escaped here. The text stays one literal only because the checks refuse quotes and
// backslashes beforehand.
QString quoted(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

bool isName(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
    return re.match(s).hasMatch();
}

// A pair with only a key or only a text is kept; reading, checking and writing all use this same
// test.
bool blankPair(const ListPair &p) { return p.key.trimmed().isEmpty() && p.text.trimmed().isEmpty(); }

// The first character of text that a literal list cannot carry, if any.
// Keys refuse "=" and ">" besides, which the reading splits at.
std::optional<QChar> badCharacter(const QString &text, bool key)
{
    for (QChar c : text) {
        // A comma is refused even inside quotes, because readListSource splits at every comma
        // before it looks at anything else. The last test covers tabs and line breaks.
        if (c == u'"' || c == u'\\' || c == u'$' || c == u',' || c.unicode() < 0x20)
            return c;
        if (key && (c == u'=' || c == u'>'))
            return c;
    }
    return std::nullopt;
}

// A control character is named in words, as it would be invisible or break the line in the
// message.
QString shown(QChar c)
{
    return c.unicode() < 0x20 ? S("a control character") : QLatin1Char('"') + QString(c) + QLatin1Char('"');
}

} // namespace

// The text is tested as it is, so callers trim it first. "0" and "007" are refused because the
// first digit must be 1 to 9.
bool isExpressionNumber(const QString &text)
{
    // "[q7exp_N]" is read back from at most eight characters, "]" included.
    static const QRegularExpression re(QStringLiteral("^[1-9][0-9]{0,6}$"));
    return re.match(text).hasMatch();
}

ListItems readListSource(const QString &listSource, const QString &program)
{
    ListItems out;
    if (listSource.startsWith(QLatin1String(forms::kView2List))) {
        // Skips the 12 characters of the function name; the next step drops the outer parentheses.
        QString t = listSource.mid(12).trimmed();
        t = t.mid(1, t.size() - 2);
        t.remove(QLatin1Char('"'));
        QStringList pieces;
        for (const QString &p : t.split(QLatin1Char(','), Qt::SkipEmptyParts))
            pieces << p.trimmed();
        // Pieces that are absent read as empty. For q7_view2list("v", "k", "t", P_exp_5()) the
        // pieces are v, k, t and P_exp_5(), and the expression becomes 5.
        out.view = pieces.value(0);
        out.keyField = pieces.value(1);
        out.textField = pieces.value(2);
        const QString call = pieces.value(3);
        if (!call.isEmpty()) {
            // The number of the expression call, whatever program it names.
            static const QRegularExpression re(QStringLiteral("_exp_(\\d+)\\(\\)$"));
            const QRegularExpressionMatch m = re.match(call);
            if (m.hasMatch()) {
                out.expression = m.captured(1);
            } else {
                // Reached when no digits stand before the closing "()". It skips the program name
                // and the five characters of "_exp_", then drops "()": with program P,
                // "P_exp_AB()" gives "AB", which the checks refuse on writing.
                const QString n = call.mid(program.size() + 5, 10).trimmed();
                out.expression = n.left(n.size() - 2);
            }
        }
        return out;
    }
    if (listSource.startsWith(QLatin1String("[q7exp"))) {
        // Skips the seven characters of "[q7exp_" and drops the bracket, so "[q7exp_42]" gives
        // "42".
        const QString n = listSource.mid(7, 8).trimmed();
        out.expression = n.left(n.size() - 1);
        return out;
    }
    for (const QString &piece : listSource.split(QLatin1Char(','))) {
        // Reading ends at the first empty piece; an empty source therefore gives no pairs.
        if (piece.isEmpty())
            break;
        QString p = piece;
        p.remove(QLatin1Char('"'));
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        const qsizetype gt = p.indexOf(QLatin1Char('>'));
        // In "IT" => "Italy" without its quotes, "=" is at 3 and ">" at 4, giving IT and Italy. A
        // piece without either sign becomes a text with an empty key. Since the first signs count,
        // a text may contain "=" or ">" but a key may not.
        ListPair pair{eq < 0 ? QString() : p.left(eq).trimmed(), p.mid(gt + 1).trimmed()};
        if (!blankPair(pair))
            out.pairs.push_back(pair);
    }
    return out;
}

QString literalList(const std::vector<ListPair> &pairs)
{
    QStringList parts;
    for (const ListPair &p : pairs)
        if (!blankPair(p))
            parts << quoted(p.key.trimmed()) + S(" => ") + quoted(p.text.trimmed());
    return parts.join(QLatin1Char(','));
}

// The names are written as quoted literals, but the filter is a call and goes in without quotes.
QString viewList(const QString &view, const QString &keyField, const QString &textField,
                 const QString &expression, const QString &program)
{
    QString out = QLatin1String(forms::kView2List) + QLatin1Char('(') + quoted(view.trimmed()) +
                  S(", ") + quoted(keyField.trimmed()) + S(", ") + quoted(textField.trimmed());
    if (!expression.trimmed().isEmpty())
        out += S(", ") + program + S("_exp_") + expression.trimmed() + S("()");
    return out + QLatin1Char(')');
}

QString expressionListSource(const QString &expression)
{
    return QLatin1String(forms::kExpRefPrefix) + expression.trimmed() + QLatin1Char(']');
}

namespace {

// Why the edits or pairs cannot be written, or empty.
QString refusal(const ListItems &items)
{
    const struct {
        const char *label;
        const QString &value;
    } names[] = {{"View name", items.view}, {"Value field", items.keyField}, {"Text field", items.textField}};
    for (const auto &n : names)
        if (!n.value.trimmed().isEmpty() && !isName(n.value.trimmed()))
            return S("%1 \"%2\" is not a name: use letters, digits and \"_\" only")
                .arg(QLatin1String(n.label), n.value);
    if (!items.expression.trimmed().isEmpty() && !isExpressionNumber(items.expression.trimmed()))
        return S("Expression \"%1\" is not an expression number").arg(items.expression);
    int row = 0;
    for (const ListPair &p : items.pairs) {
        // Blank rows are counted before they are skipped, so the number in a message matches the
        // row's place in the list.
        ++row;
        if (blankPair(p))
            continue;
        const QString key = p.key.trimmed(), text = p.text.trimmed();
        // Widths apply to the trimmed text: 50 characters pass, 51 do not.
        if (key.size() > kListKeyWidth)
            return S("Row %1: the value is longer than %2 characters").arg(row).arg(kListKeyWidth);
        if (text.size() > kListTextWidth)
            return S("Row %1: the text is longer than %2 characters").arg(row).arg(kListTextWidth);
        if (const auto c = badCharacter(key, true))
            return S("Row %1: the value cannot hold %2").arg(row).arg(shown(*c));
        if (const auto c = badCharacter(text, false))
            return S("Row %1: the text cannot hold %2").arg(row).arg(shown(*c));
    }
    return {};
}

} // namespace

// Runs the whole conversion, so a list that is too long in its final form is reported as well.
QString checkListItems(const ListItems &items, const QString &program)
{
    return listSourceOf(items, program).error;
}

ListSourceResult listSourceOf(const ListItems &items, const QString &program)
{
    ListSourceResult r;
    r.error = refusal(items);
    if (!r.error.isEmpty())
        return r;
    const bool view = !items.view.trimmed().isEmpty(), key = !items.keyField.trimmed().isEmpty(),
               text = !items.textField.trimmed().isEmpty(),
               exp = !items.expression.trimmed().isEmpty();
    // Empty edits with no pairs give an empty value that still counts as a change, which is how a
    // list is cleared.
    if (!view && !key && !text && !exp)
        r.value = literalList(items.pairs);
    else if (view && key && text)
        r.value = viewList(items.view, items.keyField, items.textField, items.expression, program);
    else if (exp)
        r.value = expressionListSource(items.expression);
    else
        return r;
    // Quotes, arrows and separators count too: "IT" => "Italy" takes 15 of the 200 characters.
    if (r.value.size() > kListSourceWidth) {
        r.error = S("The list is longer than %1 characters").arg(kListSourceWidth);
        r.value.clear();
        return r;
    }
    r.changed = true;
    return r;
}

} // namespace kv::design
