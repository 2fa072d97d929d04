// Index of a program definition script.
#include "repository/program/prf_index.h"

#include "platform/text.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace kv {

namespace {

// Sorts the functions and statements of a program definition script by the object they belong to,
// so that callers can find them by name. The constructor runs three passes whose order matters:
// functions are classified first, the extents of the expressions are worked out from those
// definitions, and then statements are assigned, leaving out those inside an expression. Names are
// stored in ASCII lower case, and lookups trim and lower their argument the same way; letters
// outside ASCII keep their case and must match exactly. Lookups give indexes into the script's
// function or statement lists, with -1 or an empty list when nothing is found.
QString asciiLower(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    const char16_t *p = s.utf16();
    for (qsizetype i = 0; i < s.size(); ++i)
        o[i] = p[i] >= u'A' && p[i] <= u'Z' ? char16_t(p[i] + 32) : p[i];
    return out;
}

inline char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// ASCII case-insensitive prefix test, without copies.
bool startsWithCi(QStringView s, QStringView prefix)
{
    // This length test also keeps the loop below within s, since the loop runs over the prefix.
    if (s.size() < prefix.size())
        return false;
    const char16_t *a = s.utf16(), *b = prefix.utf16();
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (a[i] != b[i] && lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

bool allDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

// Text that closes an expression together with its brace; findExpressionExtents uses it to tell
// the real end of an expression from the end of a function within it.
const QString kExpMarker = QStringLiteral("//|q7_fine_exp|");

} // namespace

QString statementForMessage(QStringView statement)
{
    QStringView s = statement;
    const qsizetype nl = s.indexOf(u'\n');
    const qsizetype cr = s.indexOf(u'\r');
    qsizetype cut = -1;
    // With both line ends present the earlier one counts. With only one, the other is -1 and the
    // maximum picks the one found; with neither, cut stays -1 and the text is whole.
    if (nl >= 0 && cr >= 0)
        cut = std::min(nl, cr);
    else
        cut = std::max(nl, cr);
    QString out = (cut >= 0 ? s.left(cut) : s).toString();
    // One ellipsis marks either kind of cut, so a long first line with more lines after it doesn't
    // get two.
    if (out.size() > 200)
        out = out.left(200) + QStringLiteral("...");
    else if (cut >= 0)
        out += QStringLiteral("...");
    return trimBlanks(out);
}

PrfIndex::PrfIndex(const QString &text, const QString &program, const QString &file)
    : ix(text), prog(program), fileName(file)
{
    classifyFunctions();
    findExpressionExtents();
    classifyStatements();
}

void PrfIndex::classifyFunctions()
{
    const QString defPrefix = prog + kSection + kSection;
    const QString expPrefix = prog + QStringLiteral("_exp_");
    const auto &funcs = ix.functions();
    for (int f = 0; f < int(funcs.size()); ++f) {
        const QString &name = funcs[size_t(f)].name;
        if (startsWithCi(name, defPrefix)) {
            const QStringView rest = QStringView(name).mid(defPrefix.size());
            const QString lower = asciiLower(rest);
            // A name may read several ways (a view "x_form" and a form "x" share
            // "x_form_def"): every reading is registered and the declared
            // objects decide.
            std::optional<DefinitionKind> kind;
            QString object;
            auto reg = [&](QHash<QString, int> &map, const char *suffix, DefinitionKind k) {
                // A name that is nothing but the suffix has no object and is refused for this
                // reading, though a shorter suffix may still fit.
                const QLatin1String suf(suffix);
                if (!lower.endsWith(suf) || lower.size() == suf.size())
                    return;
                const QString key = lower.left(lower.size() - suf.size());
                // When two functions define the same object, lookups return the first one. The
                // later one still gets its own entry in defs.
                if (!map.contains(key))
                    map.insert(key, f);
                if (!kind) {
                    kind = k;
                    object = rest.left(rest.size() - suf.size()).toString();
                }
            };
            // The order sets the kind recorded in defs, because the first reading that fits wins.
            // "_def" also ends the protocol and form suffixes, so it must come last: "x_form_def"
            // is recorded as form "x" and registered as view "x_form" as well.
            reg(protocols, "_protocollo_def", DefinitionKind::Protocol);
            reg(forms, "_form_def", DefinitionKind::Form);
            reg(actions, "_act", DefinitionKind::Action);
            reg(views, "_def", DefinitionKind::View);
            if (kind) {
                DefinitionFunction d;
                d.kind = *kind;
                d.object = object;
                d.function = f;
                defs.push_back(std::move(d));
            }
        } else if (startsWithCi(name, expPrefix)) {
            const QStringView num = QStringView(name).mid(expPrefix.size());
            if (!allDigits(num))
                continue;
            DefinitionFunction d;
            d.kind = DefinitionKind::Expression;
            d.numberText = num.toString();
            qint64 v = 0;
            // A number that can't be converted is kept as -1, with its digits still in numberText,
            // so the function remains listed as an expression.
            d.number = tryScriptInt(num, v) ? v : -1;
            d.function = f;
            defs.push_back(std::move(d));
        }
    }
}

void PrfIndex::findExpressionExtents()
{
    const auto &funcs = ix.functions();
    const QString &t = ix.text();
    for (size_t d = 0; d < defs.size(); ++d) {
        if (defs[d].kind != DefinitionKind::Expression)
            continue;
        const ScriptFunction &fn = funcs[size_t(defs[d].function)];
        // The expression ends at its marker, looked for up to the next
        // definition function (functions between are part of the expression).
        int bound = int(t.size());
        // Definitions were collected in function order, so the first later one with a greater
        // offset is the nearest. The last expression is bounded by the end of the text.
        for (size_t e = d + 1; e < defs.size(); ++e) {
            const int off = funcs[size_t(defs[e].function)].offset;
            if (off > fn.offset) {
                bound = off;
                break;
            }
        }
        ExpressionExtent x;
        x.function = defs[d].function;
        x.number = defs[d].number;
        x.numberText = defs[d].numberText;
        x.bodyOffset = fn.bodyOffset;
        int end = bound;
        // The marker's brace is code: a marker text inside a string or a
        // comment of the expression does not end it.
        int markerEnd = 0;
        const int brace = findEndMarker(t, fn.bodyOffset, bound, kExpMarker, &markerEnd);
        if (brace >= 0) {
            x.hasEndMarker = true;
            // With a body at 130 and the marker's brace at 180 the length is 50, so the brace is
            // not part of the body, while the extent runs on to the end of the marker.
            x.bodyLength = brace - fn.bodyOffset;
            end = markerEnd;
        }
        // Without a marker the body is the function's own, but the extent still reaches to bound,
        // so code up to the next definition counts as inside the expression.
        if (!x.hasEndMarker)
            x.bodyLength = fn.bodyLength;
        x.endOffset = end;
        exprs.push_back(x);
        exprRanges.emplace_back(fn.offset, end);
    }
    // Both the forward walk in classifyStatements and the binary search in insideExpression need
    // the ranges in ascending order. exprs is left in definition order.
    std::sort(exprRanges.begin(), exprRanges.end());
}

void PrfIndex::classifyStatements()
{
    static const QString kTask = QStringLiteral("$task_");
    static const QString kProt = QStringLiteral("$protocollo_");
    static const QString kForm = QStringLiteral("$form_");
    const auto &stmts = ix.statements();
    size_t r = 0;
    for (int i = 0; i < int(stmts.size()); ++i) {
        const ScriptStatement &s = stmts[size_t(i)];
        // r only moves forward, which relies on the statements coming in ascending offset order.
        // Ranges that end at or before the statement are passed; if the next one has already
        // started, the statement lies inside it and is skipped.
        while (r < exprRanges.size() && exprRanges[r].second <= s.offset)
            ++r;
        if (r < exprRanges.size() && exprRanges[r].first <= s.offset)
            continue;
        const QString &h = s.head;
        // The shortest prefix, "$task_", has 6 characters, so a head needs at least 7 to hold a
        // name as well.
        if (h.size() < 7 || h[0] != u'$')
            continue;
        QHash<QString, std::vector<int>> *map = nullptr;
        qsizetype plen = 0;
        if (startsWithCi(h, kTask)) {
            map = &task;
            plen = kTask.size();
        } else if (startsWithCi(h, kProt)) {
            map = &protocol;
            plen = kProt.size();
        } else if (startsWithCi(h, kForm)) {
            map = &form;
            plen = kForm.size();
        } else {
            continue;
        }
        const qsizetype arrow = h.indexOf(QLatin1String("->"), plen);
        // This covers both a missing arrow (-1) and an empty name. For "$form_MAIN->x", plen is 6
        // and arrow is 10, so the statement is filed under "main".
        if (arrow <= plen)
            continue;
        (*map)[asciiLower(QStringView(h).mid(plen, arrow - plen))].push_back(i);
    }
}

namespace {
int lookup(const QHash<QString, int> &map, const QString &name)
{
    return map.value(asciiLower(trimBlanks(name)), -1);
}
// The reference points into the index or to a shared empty list, so callers must not keep it
// longer than the index.
const std::vector<int> &lookupList(const QHash<QString, std::vector<int>> &map, const QString &name)
{
    static const std::vector<int> none;
    const auto it = map.constFind(asciiLower(trimBlanks(name)));
    return it == map.constEnd() ? none : *it;
}
} // namespace

// Because names with several readings are registered under each, this can return the function of
// form "x" when asked for view "x_form". The caller has to know which objects are declared.
int PrfIndex::viewFunction(const QString &view) const { return lookup(views, view); }
int PrfIndex::protocolFunction(const QString &alias) const { return lookup(protocols, alias); }
int PrfIndex::formFunction(const QString &f) const { return lookup(forms, f); }
int PrfIndex::actionFunction(const QString &action) const { return lookup(actions, action); }

const std::vector<int> &PrfIndex::taskStatements(const QString &view) const
{
    return lookupList(task, view);
}

const std::vector<int> &PrfIndex::protocolStatements(const QString &alias) const
{
    return lookupList(protocol, alias);
}

const std::vector<int> &PrfIndex::formStatements(const QString &f) const
{
    return lookupList(form, f);
}

int PrfIndex::firstTaskStatement(const QString &lowerName) const
{
    // Statements were added in script order, so the front of the list is the earliest. The name is
    // lowered again by the lookup, so other case works too.
    const auto &l = lookupList(task, lowerName);
    return l.empty() ? -1 : l.front();
}

int PrfIndex::firstProtocolStatement(const QString &lowerName) const
{
    const auto &l = lookupList(protocol, lowerName);
    return l.empty() ? -1 : l.front();
}

QStringView PrfIndex::verbView(int statement) const
{
    const QString &h = ix.statements()[size_t(statement)].head;
    // The last arrow is used, so a chained head such as "$task_v->a->b" gives "b". The view refers
    // to the stored head and is valid only as long as the index; verbOf returns the same text as a
    // string of its own.
    const qsizetype a = h.lastIndexOf(QLatin1StringView("->"));
    return a < 0 ? QStringView() : QStringView(h).mid(a + 2);
}

QString PrfIndex::verbOf(int statement) const
{
    const QString &h = ix.statements()[size_t(statement)].head;
    const qsizetype a = h.lastIndexOf(QLatin1String("->"));
    return a < 0 ? QString() : h.mid(a + 2);
}

bool PrfIndex::insideExpression(int offset) const
{
    // INT_MAX makes a range that starts exactly at offset sort before the key, so the range just
    // before the result is the last one starting at or before offset. With ranges 100 to 195 and
    // 300 to 340, offset 194 is inside and 195 is not, as the end is exclusive.
    auto it = std::upper_bound(exprRanges.begin(), exprRanges.end(), std::make_pair(offset, INT_MAX));
    if (it == exprRanges.begin())
        return false;
    --it;
    return offset >= it->first && offset < it->second;
}

ScriptError PrfIndex::errorAt(int statement, const QString &message) const
{
    // The error is returned, not thrown, so the caller has to throw it. The statement index is not
    // checked and must be one of this index's own.
    const ScriptStatement &s = ix.statements()[size_t(statement)];
    return ScriptError(message, fileName, s.line, statementForMessage(ix.statementText(statement)));
}

ScriptError PrfIndex::errorAtOffset(int offset, const QString &message) const
{
    const QString &t = ix.text();
    // The excerpt starts at offset itself, not at the start of its line, and stops before the line
    // end, so only the length limit can add an ellipsis.
    qsizetype e = offset;
    while (e < t.size() && t[e] != u'\r' && t[e] != u'\n')
        ++e;
    return ScriptError(message, fileName, ix.lineAt(offset),
                       statementForMessage(QStringView(t).mid(offset, e - offset)));
}

} // namespace kv
