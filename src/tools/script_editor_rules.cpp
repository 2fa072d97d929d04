/*
 * Holds the text rules behind the script editor as functions without widgets, working on strings
 * and character positions. One group builds the completion entries and finds the word being typed,
 * another picks the bracket to mark and turns a Selector choice into PHP text, and the last wraps
 * an expression in a small PHP file and judges the output of its syntax check. Completion lists
 * consist of two parallel lists, shown items and inserted texts, joined by position.
 */
#include "tools/script_editor_rules.h"

#include "platform/text.h"

#include <QRegularExpression>
#include <QSet>

namespace kv {

namespace {
QString S(const char *s) { return QString::fromLatin1(s); }

bool isBracket(QChar c)
{
    return c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('{') || c == QLatin1Char('}')
        || c == QLatin1Char('[') || c == QLatin1Char(']');
}

// ASCII only, like \w in the expression of variablesBeforeCaret(), so both agree on where a name
// ends; an accented letter ends the word.
bool isWordChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}
} // namespace

// Shapes the inserts that end in "()": "B" keeps "strlen()", "O" gives "strlen(", and other values
// give "strlen". Inserts with another ending stay as they are.
QStringList applyBracketRule(const QStringList &inserts, const QString &brackets)
{
    if (brackets == QLatin1String("B"))
        return inserts;
    const int cut = brackets == QLatin1String("O") ? 1 : 2;
    QStringList out;
    out.reserve(inserts.size());
    for (const QString &s : inserts)
        out << (s.endsWith(QLatin1String("()")) ? s.left(s.size() - cut) : s);
    return out;
}

// Collects each variable once, in order of first appearance and with case respected. In "$a=$b+$a"
// with the caret at the end, the last "$a" touches the caret and is skipped, but the first one is
// offered, so the result is "$a", "$b".
CompletionList variablesBeforeCaret(const QString &text, int caret)
{
    static const QRegularExpression variable(S("\\$(\\w*)"));
    CompletionList out;
    QSet<QString> seen;
    QRegularExpressionMatchIterator it = variable.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int start = int(m.capturedStart());
        // Matches come in text order, so the rest also lies at or after the caret.
        if (start >= caret)
            break;
        // The token being typed at the caret is not offered to itself.
        if (m.capturedEnd() >= caret)
            continue;
        const QString name = m.captured(0);
        if (seen.contains(name))
            continue;
        seen.insert(name);
        out.inserts << name;
        out.items << S("\\style{+B}\\color{$000000AA}") + name + S("\\style{-B}");
    }
    return out;
}

// The fixed items and inserts need the same length; otherwise the variables' inserts would no
// longer line up with their items. The bracket rule is not applied to variables.
CompletionList buildCompletionList(const QStringList &items, const QStringList &inserts,
                                   const QString &brackets, const CompletionList &variables)
{
    CompletionList out;
    out.items = items + variables.items;
    out.inserts = applyBracketRule(inserts, brackets) + variables.inserts;
    return out;
}

QString plainCompletionText(const QString &item)
{
    static const QRegularExpression markup(S("\\\\(style|color|column)\\{[^}]*\\}"));
    QString s = item;
    s.remove(markup);
    return s;
}

// Returns positions in the list, not texts, so the caller can look up the insert as well. An empty
// typed text matches each entry, which offers the full list.
QList<int> matchingEntries(const CompletionList &list, const QString &typed)
{
    QList<int> out;
    for (int i = 0; i < list.items.size(); ++i) {
        // An entry is matched on what it shows and on what it inserts (a
        // display text may carry a signature before the name).
        const QString shown = plainCompletionText(list.items.at(i));
        const QString insert = i < list.inserts.size() ? list.inserts.at(i) : shown;
        if (shown.startsWith(typed, Qt::CaseInsensitive) || insert.startsWith(typed, Qt::CaseInsensitive))
            out << i;
    }
    return out;
}

// In "x=$ab" with the caret at 5, the loop stops at 3 and the "$" moves the result to 2, so a
// variable is replaced together with its sign. A caret outside the text is first brought into
// range.
int tokenStart(const QString &text, int caret)
{
    int i = qBound(0, caret, int(text.size()));
    while (i > 0 && isWordChar(text.at(i - 1)))
        --i;
    if (i > 0 && text.at(i - 1) == QLatin1Char('$'))
        --i;
    return i;
}

bool isCompletionTrigger(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        || c == QLatin1Char('$') || c == QLatin1Char(',');
}

bool isCompletionEndChar(QChar c) { return isBracket(c); }

// In "f()" with the caret at 2, the ")" after the caret wins over the "(" before it. The range
// tests come first because at() needs a valid index.
int bracketAtCaret(const QString &text, int caret, const std::function<bool(int)> &isCode)
{
    if (caret >= 0 && caret < text.size() && isBracket(text.at(caret)) && isCode(caret))
        return caret;
    if (caret > 0 && caret <= text.size() && isBracket(text.at(caret - 1)) && isCode(caret - 1))
        return caret - 1;
    return -1;
}

QString expressionTooLongMessage()
{
    return S("Attention: expression code too long!\rPlease use script code instead.");
}

// View V and field F give q7val('V','F'), with q7pre for the previous value or q7zero for the zero
// value; previous wins if both are set. In "_q7viewmodels" the same choice gives
// q7val(V_q7self,V_q7self."_".'F'), except for the session view.
QString selectorInsertText(const FieldChoice &choice, const QString &program)
{
    if (!choice.ok || choice.value.isEmpty())
        return QString();
    if (choice.page != SelectorPage::Fields)
        return choice.value;
    if (choice.itemTable == QLatin1String("Parameter"))
        return S("q7par(") + choice.itemView + S(")");
    const QString name = choice.previousValueChosen ? S("q7pre") : choice.zeroValueChosen ? S("q7zero") : S("q7val");
    const QString &view = choice.itemView;
    const QString &field = choice.itemField;
    if (program == QLatin1String("_q7viewmodels") && view != QLatin1String("_q7SESSION"))
        return name + S("(") + view + S("_q7self,") + view + S("_q7self.\"_\".'") + field + S("')");
    return name + S("('") + view + S("','") + field + S("')");
}

bool expressionUsesReturn(const QString &returnText, const QString &script)
{
    static const QRegularExpression word(S("\\breturn\\b"));
    // The added space keeps the end of one text from joining the start of the other into a new
    // word. Lower case is used because PHP keywords ignore case, and the word limits let
    // "returned" pass.
    return word.match((returnText + QLatin1Char(' ') + script).toLower()).hasMatch();
}

QString returnRefusedText() { return S("ERROR: the RETURN statement is not allowed in expressions!"); }

// The code sits inside a function that is not called, and the return text stands in parentheses,
// so it has to be one complete expression.
QStringList checkExpressionLines(const QString &returnText, const QString &script)
{
    return {S("<?php"), S("function kvcheckexp() {"), script, S("return (") + returnText + S(");}"), S("?>")};
}

QByteArray checkExpressionFile(const QString &returnText, const QString &script)
{
    QByteArray out;
    for (const QString &line : checkExpressionLines(returnText, script))
        out += encodeAnsi(line) + "\r\n";
    return out;
}

bool checkOutputPassed(const QString &output, bool exitedZero)
{
    // The compared phrase is exactly 16 characters long, so whatever PHP writes after it, such as
    // the file name, does not matter. Both the phrase and the zero exit are required.
    return exitedZero && output.left(16) == QLatin1String("No syntax errors");
}

} // namespace kv
