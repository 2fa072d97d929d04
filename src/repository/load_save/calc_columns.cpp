// Calculated columns of the repository.
#include "repository/load_save/calc_columns.h"

#include "platform/table.h"
#include "platform/text.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/schema.h"
#include "repository/text/script_text.h"

#include <QRegularExpression>

#include <climits>
#include <QStringList>

namespace kv::calc {

namespace {

// The non-empty pieces between the separators.
QStringList pieces(const QString &text, QChar sep)
{
    // Empty pieces are dropped before counting, so positions refer to the non-empty pieces only:
    // "V::open" split at ":" gives "V" as piece 1 and "open" as piece 2.
    return text.split(sep, Qt::SkipEmptyParts);
}

// A position past the end gives an empty string, so callers test for emptiness instead of counting
// pieces. n must be at least 1, because n - 1 is used as an index unchecked.
QString piece(const QStringList &p, int n)  // n from 1
{
    return n <= p.size() ? p.at(n - 1) : QString();
}

// Takes its own copy of s and removes every occurrence of c, not just a leading one.
QString withoutChar(QString s, QChar c)
{
    s.remove(c);
    return s;
}

// Upper case of ASCII letters only, so every other character keeps its byte.
QString asciiUpper(const QString &s)
{
    QString out = s;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 'a' && u <= 'z')
            c = QChar(u - 'a' + 'A');
    }
    return out;
}

QString asciiLower(const QString &s)
{
    QString out = s;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            c = QChar(u - 'A' + 'a');
    }
    return out;
}

// The backslashes keep the source free of trigraphs: in the texts below, two plain question marks
// before ")" would read as "]" under older C++ rules. The string itself is three question marks.
const QString kUnknown = QStringLiteral("?\?\?");

} // namespace

// The comparison is exact, so callers strip the reference mark from the view first.
QString shownView(const QString &view)
{
    if (view == programVarsView())
        return QStringLiteral("(LOCAL)");
    if (view == sessionView())
        return QStringLiteral("(SESSION)");
    return view;
}

// The kind is matched exactly, including case, and an unlisted kind shows ref unchanged. A branch
// that leaves view or field unset gives an empty view_calc or field_calc.
OperationTexts operationTexts(const QString &kind, const QString &ref, int exp3,
                              const QString &service, const QString &tipologia)
{
    OperationTexts t;
    if (kind == QLatin1String("Recordset")) {
        const QStringList p = pieces(ref, QLatin1Char(':'));
        const QString view = withoutChar(piece(p, 1), kFieldRefMark);
        const QString command = piece(p, 2);
        // view_calc is filled only when both view and command are present: "V:open" gives wide "V
        // :: open" and view "V", while "V" alone gives the unknown marker after the name and an
        // empty view.
        if (view.isEmpty()) {
            t.wide = kUnknown;
        } else if (command.isEmpty()) {
            t.wide = view + QStringLiteral(" ?\?\?");
        } else {
            t.wide = view + QStringLiteral(" :: ") + command;
            t.view = view;
        }
    } else if (kind == QLatin1String("Update") || kind == QLatin1String("Confirm")) {
        const QStringList p = pieces(ref, kFieldSepMark);
        const QString field = piece(p, 2);
        const QString view = shownView(withoutChar(piece(p, 1), kFieldRefMark));
        // The conditional binds looser than +, so a missing field replaces the whole text with the
        // marker, view included. The view is still stored below, in its shown form, such as
        // "(LOCAL)".
        t.wide = field.isEmpty() ? kUnknown : view + QStringLiteral(" :: ") + field;
        t.view = view;
        t.field = field;
    } else if (kind == QLatin1String("Return parameter")) {
        const QStringList p = pieces(ref, QLatin1Char(':'));
        t.wide = piece(p, 1).isEmpty()
                     ? kUnknown
                     : QStringLiteral("(") + piece(p, 1) + QStringLiteral(") ") + piece(p, 2);
    } else if (kind == QLatin1String("Execute action")) {
        const QStringList p = pieces(ref, QLatin1Char(':'));
        const QString action = piece(p, 1);
        const QString end = piece(p, 2);
        const QString loopView = trimBlanks(withoutChar(piece(p, 3), kFieldRefMark));
        if (action.isEmpty()) {
            t.wide = kUnknown;
        } else {
            // The end value is compared ignoring case, but an expression is displayed as stored.
            // "A:true" gives "A", "A:false:V" gives "A >>> V" and "A:7" gives "A (END [7])". The
            // marked cases are false without a loop view and true with one.
            const QString endLower = asciiLower(end);
            t.wide = action;
            if (endLower != QLatin1String("true") && endLower != QLatin1String("false"))
                t.wide += QStringLiteral(" (END [") + end + QStringLiteral("])");
            else if (endLower == QLatin1String("false") && loopView.isEmpty())
                t.wide += QStringLiteral(" (NO END ?\?\?)");
            else if (endLower == QLatin1String("true") && !loopView.isEmpty())
                t.wide += QStringLiteral(" (END TRUE ?\?\?)");
            if (!loopView.isEmpty())
                t.wide += QStringLiteral(" >>> ") + loopView;
        }
        t.view = loopView;
    } else if (kind == QLatin1String("I/O")) {
        const QStringList p = pieces(ref, kIoSepMark);
        const QString resource = piece(p, 2);
        const QString protocol = withoutChar(piece(p, 1), kIoRefMark);
        // Only the wide text is upper-cased; view and field keep the resource and protocol as
        // stored. Any non-zero exp3 selects "Line".
        t.wide = QStringLiteral("Protocol: [") + asciiUpper(protocol) + QStringLiteral("] on I/O: [")
                 + asciiUpper(resource) + QStringLiteral("] (")
                 + (exp3 != 0 ? QStringLiteral("Line") : QStringLiteral("Definition"))
                 + QStringLiteral(")");
        t.view = resource;
        t.field = protocol;
    } else if (kind == QLatin1String("Print")) {
        const QStringList p = pieces(ref, QLatin1Char(':'));
        t.wide = QStringLiteral("ModelExp: <") + piece(p, 1) + QStringLiteral("> - PdfFileExp: <")
                 + piece(p, 2) + QStringLiteral(">(...)");
    } else if (kind == QLatin1String("Call program")) {
        // The cached suffix is added independently of ref, so it also follows the unknown marker.
        t.wide = ref.isEmpty() ? kUnknown : ref;
        if (service == QLatin1String("Cached"))
            t.wide += QStringLiteral(" [cached]");
    } else if (kind == QLatin1String("Go to")) {
        if (tipologia == QLatin1String("program"))
            t.wide = ref.isEmpty() ? kUnknown : ref;
        else if (tipologia == QLatin1String("url"))
            t.wide = QStringLiteral("[URL]");
        else
            t.wide = kUnknown;
    } else {
        t.wide = ref;
    }
    return t;
}

QString expandedExpression(const QString &expr, const QString &ret,
                           const std::function<std::optional<QString>(qint64)> &paramName)
{
    // The line break is added even when one or both parts are empty, so two empty parts give just
    // CR LF.
    const QString text = trimBlanks(expr) + QStringLiteral("\r\n") + trimBlanks(ret);
    // The lookbehind rejects longer identifiers such as "xq7par(3)". Only digits match, so a
    // reference already shown with a quoted name is left alone.
    static const QRegularExpression re(QStringLiteral("(?<!\\w)q7par\\((\\d+)\\)"));
    QString out;
    // End of the last replaced reference; everything from here on still has to be copied to out.
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        bool ok = false;
        const qint64 n = m.captured(1).toLongLong(&ok);
        // A number too large for qint64 or an empty paramName counts as no name.
        const std::optional<QString> name = ok && paramName ? paramName(n) : std::nullopt;
        // last stays put, so the unresolved reference is copied with the next stretch of text.
        // With only 3 known as "A", "q7par(3)+q7par(9)" becomes q7par("A")+q7par(9).
        if (!name)
            continue;
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QStringLiteral("q7par(\"") + *name + QStringLiteral("\")");
        last = m.capturedEnd();
    }
    // A replaced match always ends past 0, so 0 means nothing was replaced.
    if (last == 0)
        return text;
    out += QStringView(text).mid(last);
    return out;
}

QString protocolShownField(const QString &campo)
{
    if (campo.isEmpty())
        return QString();
    const QStringList p = pieces(campo, kFieldSepMark);
    return shownView(withoutChar(piece(p, 1), kFieldRefMark)) + QStringLiteral(" :: ")
           + trimBlanks(piece(p, 2));
}

QString shortReturnText(const QString &ret)
{
    // Texts of 71 to 100 characters stay whole; one of 101 becomes 70 plus the 6-character suffix.
    if (ret.size() > 100)
        return ret.left(70) + QStringLiteral(" [...]");
    return ret;
}

} // namespace kv::calc

// --- installation ------------------------------------------------------------------

namespace kv {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

QString cell(const Table &t, int row, const char *column)
{
    return t.rowValue(row, t.col(S(column))).toString();
}

// A calculated text keeps to the width its column was declared with.
QVariant cut(const QString &text, int width) { return width > 0 ? text.left(width) : text; }

// An unknown table or column gives 0, which cut() treats as no limit.
int widthOf(const char *table, const char *column)
{
    const TableSchema *s = findTableSchema(S(table));
    const ColumnSchema *c = s ? s->column(S(column)) : nullptr;
    return c ? c->width : 0;
}

// Works from the given row, not the table's current one. Each of the three operation columns calls
// it separately and keeps one member of the result.
calc::OperationTexts operationRow(const Table &t, int row)
{
    return calc::operationTexts(cell(t, row, "operazione"), cell(t, row, "q7ref"),
                                t.rowValue(row, t.col(S("exp3"))).toInt(), cell(t, row, "service"),
                                cell(t, row, "tipologia"));
}

} // namespace

// The functions run later, whenever a column is read, so widths are captured by value. Two of them
// keep the address of dm, which must therefore outlive its calculations.
void installCalculatedColumns(Tdm_form &dm)
{
    const int wideWidth = widthOf("t_operazioni", "q7ref_wide");
    const int viewWidth = widthOf("t_operazioni", "view_calc");
    const int fieldWidth = widthOf("t_operazioni", "field_calc");
    dm.setCalculation(S("t_operazioni"), S("q7ref_wide"), [wideWidth](const Table &t, int row) {
        return cut(operationRow(t, row).wide, wideWidth);
    });
    dm.setCalculation(S("t_operazioni"), S("view_calc"), [viewWidth](const Table &t, int row) {
        return cut(operationRow(t, row).view, viewWidth);
    });
    dm.setCalculation(S("t_operazioni"), S("field_calc"), [fieldWidth](const Table &t, int row) {
        return cut(operationRow(t, row).field, fieldWidth);
    });

    // The full text of an expression, parameter numbers shown as names. The
    // parameter is looked up without moving t_parametri: a grid reading the
    // column must not change another table's current row.
    Tdm_form *d = &dm;
    const int fullWidth = widthOf("t_espressioni", "estesa");
    dm.setCalculation(S("t_espressioni"), S("estesa"), [d, fullWidth](const Table &t, int row) -> QVariant {
        // During a load the parameter rows may not match the expressions yet, so no text is built.
        if (d->program_loading)
            return QVariant();
        const QString prg = cell(t, row, "prg");
        Table *params = d->t_parametri;
        auto name = [params, &prg](qint64 n) -> std::optional<QString> {
            // The id is looked up as an int; without this check a larger number would be narrowed
            // and could hit another parameter.
            if (n < 0 || n > INT_MAX)
                return std::nullopt;
            const QStringList key{S("prg"), S("id")};
            const QVariantList values{prg, int(n)};
            // Looking up the id first tells a missing parameter from one with an empty name, which
            // is shown as q7par("").
            if (!params->lookup(key, values, S("id")).isValid())
                return std::nullopt;
            return params->lookup(key, values, S("nome")).toString();
        };
        return cut(calc::expandedExpression(cell(t, row, "expr"), cell(t, row, "return"), name),
                   fullWidth);
    });

    const int shownWidth = widthOf("t_reportfield", "shown_field");
    dm.setCalculation(S("t_reportfield"), S("shown_field"), [shownWidth](const Table &t, int row) {
        return cut(calc::protocolShownField(cell(t, row, "campo")), shownWidth);
    });

    // The returned text of the file-name expression, looked up without moving
    // t_espressioni; empty when no expression has the number.
    const int decodeWidth = widthOf("t_input_output", "decode_exp");
    dm.setCalculation(S("t_input_output"), S("decode_exp"), [d, decodeWidth](const Table &t, int row) -> QVariant {
        // An empty or non-numeric outputfile also converts to 0 and so gives an empty text.
        const int number = t.rowValue(row, t.col(S("outputfile"))).toInt();
        if (number == 0)
            return QString();
        // prg is part of the key, so an expression with the same number in another program does
        // not match.
        const QVariant ret = d->t_espressioni->lookup({S("prg"), S("idexp")},
                                                      {cell(t, row, "prg"), number}, S("return"));
        // The text is shortened first, then limited to the column width, which may cut into the
        // suffix.
        return cut(calc::shortReturnText(ret.toString()), decodeWidth);
    });
}

} // namespace kv
