// Text rewrites of the rename cascades.
#include "repository/load_save/rename_text.h"

#include "platform/text.h"
#include "repository/text/script_text.h"

#include <QRegularExpression>
#include <QStringList>

#include <functional>

namespace kv::rename {

namespace {

using MatchBuilder = std::function<QString(const QRegularExpressionMatch &)>;

// Replaces every match of re in text by what build returns for it. The
// replacement is plain text: nothing in it is read as a back reference.
QString replaceMatches(const QString &text, const QRegularExpression &re, const MatchBuilder &build)
{
    // Copies the text piece by piece: the gap since the previous match, then what build returns,
    // with last holding the end of the previous match. Characters tested by a lookbehind or
    // lookahead are outside the match, so they land in a gap and are kept as they were.
    QString out;
    qsizetype last = 0;
    bool any = false;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!any) {
            out.reserve(text.size() + 16);
            any = true;
        }
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += build(m);
        last = m.capturedEnd();
    }
    // Without a match the input itself comes back, so a caller comparing old and new values sees
    // no change.
    if (!any)
        return text;
    out += QStringView(text).mid(last);
    return out;
}

// Names may hold characters that mean something in a pattern; "a.b" has to match just "a.b", not
// "axb".
QString esc(const QString &s) { return QRegularExpression::escape(s); }

// A text rewrite: every occurrence of from becomes to (case-sensitive).
QString replaceText(const QString &text, const QString &from, const QString &to)
{
    // An empty from must stop here, because QString::replace would insert to between all the
    // characters.
    if (from.isEmpty() || !text.contains(from))
        return text;
    QString out = text;
    out.replace(from, to, Qt::CaseSensitive);
    return out;
}

// Start of a call name: not preceded by a word character, so "myq7val(" is not
// taken for "q7val(".
const QString kCallStart = QStringLiteral("(?<!\\w)");
// Either quote style is accepted on input, but the rewritten calls are put together with single
// quotes.
const QString kQuote = QStringLiteral("['\"]");

QRegularExpression makeRe(const QString &pattern)
{
    // Default options apply: matching is case-sensitive and \w covers ASCII letters, digits and
    // the underscore.
    return QRegularExpression(pattern);
}

} // namespace

// --- view rename -------------------------------------------------------------

QString viewInExpression(const QString &text, const QString &oldView, const QString &newView)
{
    // A text that does not hold the name cannot match either pattern, so this cheap test avoids
    // building them.
    if (oldView.isEmpty() || !text.contains(oldView))
        return text;
    // F ( 'old' ,  ->  F('new',
    const QRegularExpression valueCalls = makeRe(
        kCallStart
        + QStringLiteral("(q7val|q7pre|q7zero|q7isnull|q7nullify|q7record_log)\\s*\\(")
        + kQuote + esc(oldView) + kQuote + QStringLiteral("\\s*,"));
    // The comma belongs to the match, so blanks before the parenthesis and the comma vanish:
    // renaming cust to cust2 turns q7val ("cust" ,"f") into q7val('cust2',"f"). The remaining
    // arguments are not part of the match and stay as typed.
    QString out = replaceMatches(text, valueCalls, [&](const QRegularExpressionMatch &m) -> QString {
        return m.captured(1) + QStringLiteral("('") + newView + QStringLiteral("',");
    });
    // q7view<suffix> ( 'old'  ->  q7view<suffix>('new'
    const QRegularExpression viewCalls = makeRe(
        kCallStart + QStringLiteral("q7view(\\w+)\\s*\\(") + kQuote + esc(oldView) + kQuote);
    // Works on the result of the first pass. The two patterns accept different call names, so no
    // call is rewritten twice. No comma is required here, since the view may be the sole argument.
    return replaceMatches(out, viewCalls, [&](const QRegularExpressionMatch &m) -> QString {
        return QStringLiteral("q7view") + m.captured(1) + QStringLiteral("('") + newView
               + QStringLiteral("'");
    });
}

QString viewInControlBinding(const QString &binding, const QString &oldView, const QString &newView)
{
    if (oldView.isEmpty())
        return binding;
    // A binding to the view alone has no separator after the name, so it is compared whole. In the
    // other form the separator must follow, which keeps a rename of "ord" away from a field of
    // "orders".
    if (binding == viewRef(oldView))
        return viewRef(newView);
    return replaceText(binding, viewRef(oldView) + kFieldSepMark, viewRef(newView) + kFieldSepMark);
}

QString viewInListSource(const QString &listSource, const QString &oldView, const QString &newView)
{
    if (oldView.isEmpty())
        return listSource;
    // The closing quote is part of the searched text and marks the end of the name: "ord" does not
    // hit "orders".
    const QString head = QStringLiteral("q7_view2list(\"");
    return replaceText(listSource, head + oldView + QLatin1Char('"'),
                       head + newView + QLatin1Char('"'));
}

QString viewInOperationRef(const QString &ref, const QString &oldView, const QString &newView)
{
    if (oldView.isEmpty())
        return ref;
    // The name can end in two ways, at the field separator or at "::", and each needs its own
    // pass. A reference with neither ending is left alone.
    QString out = replaceText(ref, viewRef(oldView) + kFieldSepMark, viewRef(newView) + kFieldSepMark);
    return replaceText(out, viewRef(oldView) + QStringLiteral("::"),
                       viewRef(newView) + QStringLiteral("::"));
}

QString viewInFieldRefs(const QString &text, const QString &oldView, const QString &newView)
{
    if (oldView.isEmpty())
        return text;
    return replaceText(text, viewRef(oldView) + kFieldSepMark, viewRef(newView) + kFieldSepMark);
}

// --- view field alias ----------------------------------------------------------

namespace {

// q7<name> ( 'view' , 'old'   with the view and the old name given as
// pattern pieces; the match's group 1 is the rest of the call name.
QRegularExpression twoArgCall(const QString &view, const QString &oldName)
{
    // The blanks after the second quote are swallowed, but the comma or parenthesis that follows
    // is not, so calls with more arguments keep their tail.
    return makeRe(kCallStart + QStringLiteral("q7(\\w+)\\s*\\(\\s*") + kQuote + esc(view) + kQuote
                  + QStringLiteral("\\s*,\\s*") + kQuote + esc(oldName) + kQuote
                  + QStringLiteral("\\s*"));
}

} // namespace

QString fieldInExpression(const QString &text, const QString &view, const QString &oldField,
                          const QString &newField)
{
    if (oldField.isEmpty() || !text.contains(oldField))
        return text;
    // Renaming a to b in view v turns q7val( "v" , "a" ) into q7val('v', 'b'). The view has to
    // match too, so a field with the same name in another view is untouched.
    return replaceMatches(text, twoArgCall(view, oldField), [&](const QRegularExpressionMatch &m) -> QString {
        return QStringLiteral("q7") + m.captured(1) + QStringLiteral("('") + view
               + QStringLiteral("', '") + newField + QStringLiteral("'");
    });
}

QString fieldInCallParams(const QString &text, const QString &view, const QString &oldField,
                          const QString &newField)
{
    if (oldField.isEmpty() || !text.contains(fieldRef(view, oldField)))
        return text;
    // The lookahead ends the name without consuming anything: renaming "id" skips "id_cli". The \z
    // alternative is needed because \W wants a character and the reference may end the text.
    const QRegularExpression re = makeRe(esc(fieldRef(view, oldField)) + QStringLiteral("(?=\\W|\\z)"));
    const QString to = fieldRef(view, newField);
    return replaceMatches(text, re, [&](const QRegularExpressionMatch &) -> QString { return to; });
}

QString fieldInListSource(const QString &listSource, const QString &view, const QString &oldField,
                          const QString &newField)
{
    if (oldField.isEmpty() || !listSource.contains(oldField))
        return listSource;
    const QString head = QStringLiteral("q7_view2list(\"") + view + QStringLiteral("\", \"");
    // Handles the field as second argument. The quote after the name closes it, whether a third
    // argument follows or not.
    QString out = replaceText(listSource, head + oldField + QLatin1Char('"'),
                              head + newField + QLatin1Char('"'));
    // Handles the field as third argument, with whatever key stands second, even an empty one.
    // Running after the first pass it also covers a field used twice: "v", "a", "a" becomes "v",
    // "b", "a" above and "v", "b", "b" here.
    const QRegularExpression third = makeRe(
        esc(QStringLiteral("q7_view2list(\"") + view + QStringLiteral("\", \""))
        + QStringLiteral("(\\w*)") + esc(QStringLiteral("\", \"") + oldField + QStringLiteral("\")")));
    // The unescaped head is reused for output; only the pattern needs the escaped form.
    return replaceMatches(out, third, [&](const QRegularExpressionMatch &m) -> QString {
        return head + m.captured(1) + QStringLiteral("\", \"") + newField + QStringLiteral("\")");
    });
}

QString fieldInLocateKeys(const QString &keys, const QString &oldField, const QString &newField)
{
    if (oldField.isEmpty())
        return keys;
    // The arrow is part of the search, so a quoted word standing as a value keeps its text even
    // when it equals the old field name.
    return replaceText(keys, QLatin1Char('"') + oldField + QStringLiteral("\"=>"),
                       QLatin1Char('"') + newField + QStringLiteral("\"=>"));
}

QString fieldInSqlFormula(const QString &sql, const QString &oldField, const QString &newField)
{
    // Formula lines carry the marker and the alias with no view, hence viewRef applied to a field
    // name.
    if (oldField.isEmpty() || !sql.contains(viewRef(oldField)))
        return sql;
    // A line of its own: at the start of the text or after a line end, and
    // followed by a line end or the end of the text.
    const QRegularExpression re = makeRe(QStringLiteral("(?<![^\\r\\n])")
                                         + esc(viewRef(oldField))
                                         + QStringLiteral("(?=\\r|\\n|\\z)"));
    const QString to = viewRef(newField);
    // The lookbehind is a double negative, "no character other than a line end before", which also
    // holds at the very start of the text. Line ends stay outside the match, so CR LF text keeps
    // its endings.
    return replaceMatches(sql, re, [&](const QRegularExpressionMatch &) -> QString { return to; });
}

// --- program variable ------------------------------------------------------------

QString variableInExpression(const QString &text, const QString &oldVar, const QString &newVar)
{
    if (oldVar.isEmpty() || !text.contains(oldVar))
        return text;
    // Program variables are addressed as fields of a pseudo-view, so the two-argument pattern for
    // fields serves here as well.
    const QString vars = programVarsView();
    // Unlike fieldInExpression, no blank is written after the comma.
    return replaceMatches(text, twoArgCall(vars, oldVar), [&](const QRegularExpressionMatch &m) -> QString {
        return QStringLiteral("q7") + m.captured(1) + QStringLiteral("('") + vars
               + QStringLiteral("','") + newVar + QStringLiteral("'");
    });
}

// --- action ----------------------------------------------------------------------------

QString actionInColumnOptions(const QString &options, const QString &oldAction,
                              const QString &newAction)
{
    if (oldAction.isEmpty())
        return options;
    // Index 11 below is the twelfth piece, counted without empty ones.
    const QStringList pieces = options.split(kSection, Qt::SkipEmptyParts);
    if (pieces.size() < 12)
        return options;
    const QString action = trimBlanks(pieces.at(11));
    // Drops the first and last character before comparing: "save" with its quotes has 6
    // characters, and mid(1, 4) gives save. A piece shorter than 2 cannot hold both quotes.
    if (action.size() < 2 || action.mid(1, action.size() - 2) != oldAction)
        return options;
    QString out = pieces.mid(0, 11).join(kSection);
    out += kSection;
    out += QLatin1Char('"') + newAction + QLatin1Char('"');
    // Fields after the twelfth are kept rather than dropped.
    for (qsizetype i = 12; i < pieces.size(); ++i)
        out += kSection + pieces.at(i);
    return out;
}

QString actionInExecuteRef(const QString &ref, const QString &oldAction, const QString &newAction)
{
    if (oldAction.isEmpty())
        return ref;
    // With "::" included, renaming "save" does not touch "save_all::x". A name without "::" is not
    // a reference of this kind and is returned unchanged.
    const QString head = oldAction + QStringLiteral("::");
    if (!ref.startsWith(head))
        return ref;
    return newAction + QStringLiteral("::") + ref.mid(head.size());
}

// --- form ------------------------------------------------------------------------------------

QString formInExpression(const QString &text, const QString &oldForm, const QString &newForm)
{
    if (oldForm.isEmpty() || !text.contains(oldForm))
        return text;
    QString out = text;
    // The pattern wants at least one word character after the prefix, and the prefix is put back
    // in front of the captured rest, so the call keeps its own name.
    for (const QString &prefix : {QStringLiteral("q7form"), QStringLiteral("q7ctrl")}) {
        const QRegularExpression re = makeRe(kCallStart + prefix + QStringLiteral("(\\w+)\\s*\\(")
                                             + kQuote + esc(oldForm) + kQuote);
        out = replaceMatches(out, re, [&](const QRegularExpressionMatch &m) -> QString {
            return prefix + m.captured(1) + QStringLiteral("('") + newForm + QStringLiteral("'");
        });
    }
    return out;
}

// The prefix is spelled out here, while kv::forms::designStage takes it from kStagePrefix; a
// change to either has to be checked against the other.
QString designStage(const QString &form) { return QStringLiteral("_stage_") + form; }

// --- parameter number ----------------------------------------------------------------------

QString parameterInExpression(const QString &text, const QString &oldId, const QString &newId)
{
    // The closing parenthesis is part of the search, so renumbering 1 leaves q7par(12) alone. Only
    // the form without blanks is recognised.
    const QString call = QStringLiteral("q7par(") + oldId + QStringLiteral(")");
    if (oldId.isEmpty() || !text.contains(call))
        return text;
    // The contains test above also accepts a longer call name ending in q7par; the pattern rules
    // that out.
    const QRegularExpression re =
        makeRe(kCallStart + esc(QStringLiteral("q7par(") + oldId + QStringLiteral(")")));
    const QString to = QStringLiteral("q7par(") + newId + QStringLiteral(")");
    return replaceMatches(text, re, [&](const QRegularExpressionMatch &) -> QString { return to; });
}

QString parameterInReturnRef(const QString &text, const QString &oldId, const QString &newId,
                             const QString &name)
{
    if (oldId.isEmpty() || !text.contains(oldId + QStringLiteral("::") + name))
        return text;
    // The whole number (no digit or letter before it) and the whole name.
    const QRegularExpression re = makeRe(QStringLiteral("(?<!\\w)")
                                         + esc(oldId + QStringLiteral("::") + name)
                                         + QStringLiteral("(?!\\w)"));
    // Only the number changes. Going from 1 to 3 with name tot, 1::tot becomes 3::tot, while
    // 11::tot and 1::total stay.
    const QString to = newId + QStringLiteral("::") + name;
    return replaceMatches(text, re, [&](const QRegularExpressionMatch &) -> QString { return to; });
}

} // namespace kv::rename
