/*
 * Answers questions about the operations grid with functions that keep no state: they take a row
 * view or plain numbers and give back a column, an expression number, a key, a step or an order.
 * The statement rules branch on the kind first and, for a Recordset, also on the command in its
 * reference. Moving rows takes two calls: checkMoveRows turns the typed texts into a verified
 * range, then movedOrder turns that range into the new order of ids and relies on the check having
 * passed.
 */
#include "workbench/operations_rules.h"

#include "repository/program/operations.h"

namespace kv::opsgrid {

namespace {

using namespace kv::ops;

bool is(const QString &kind, const char *name) { return kind == QLatin1String(name); }

bool goToProgramOrCall(const StatementView &row)
{
    return is(row.kind, kCallProgram)
        || (is(row.kind, kGoTo) && row.tipologia == QLatin1String(kGotoProgram));
}

bool snapshotOpensExpression(const QString &text)
{
    return text.contains(QLatin1String(kSnapshotStart)) || text.contains(QLatin1String(kSnapshotAttach));
}

// The integer of a row number edit; false when the text is none.
bool rowNumber(const QString &text, int &out, QString &message)
{
    bool ok = false;
    out = text.trimmed().toInt(&ok);
    if (!ok)
        message = QStringLiteral("'%1' is not a valid integer value").arg(text);
    return ok;
}

} // namespace

bool recordsetParametersEdited(const StatementView &row)
{
    if (!is(row.kind, kRecordset))
        return false;
    // The parsed command must equal one of the three names, whereas snapshotOpensExpression
    // accepts its names anywhere in the wide text.
    const QString command = parseRecordsetReference(row.q7ref).command;
    return command == QLatin1String(kLocate) || command == QLatin1String(kSnapshotStart)
        || command == QLatin1String(kSnapshotAttach);
}

// A cell with nothing to edit sends the focus on to ColCondition, and other columns come back as
// they are. Passing a result in again therefore changes nothing.
int columnOnEnter(const StatementView &row, int column)
{
    const QString &k = row.kind;
    if (column == ColObject && (is(k, kCloseProgram) || is(k, kDebugger)))
        return ColCondition;
    if (column == ColParameters) {
        if (is(k, kExecuteAction) || is(k, kInputOutput) || is(k, kPrint) || is(k, kSetMenu)
            || is(k, kCloseProgram) || is(k, kDebugger))
            return ColCondition;
        // The keys of a Locate and the expression of a snapshot are edited
        // here with F5, so only the other commands skip it.
        if (is(k, kRecordset) && !recordsetParametersEdited(row))
            return ColCondition;
    }
    return column;
}

int panelExpression(const StatementView &row, int column)
{
    if (column != ColParameters && column != ColCondition)
        return 0;
    // Parameters reads exp1 and Condition reads exp2; zero or a negative number means no
    // expression.
    const int value = column == ColParameters ? row.exp1 : row.exp2;
    if (value <= 0)
        return 0;
    if (column == ColParameters) {
        // There the value is a count, no expression.
        if (is(row.kind, kCallProgram) || is(row.kind, kGoTo))
            return 0;
        // With exp1 = 7 and exp2 = 3, a Recordset whose wide text names no snapshot gives 0 in
        // Parameters but still 3 in Condition.
        if (is(row.kind, kRecordset) && !snapshotOpensExpression(row.q7refWide))
            return 0;
    }
    return value;
}

QString statementColourKey(const QString &kind)
{
    // Built on the first call and searched from the top. Update and Confirm deliberately share one
    // key, and a kind missing here falls through to the empty string.
    static const std::vector<std::pair<const char *, const char *>> keys = {
        {kRecordset, "cl_box_rec"},       {kExecuteAction, "cl_box_exeact"},
        {kUpdate, "cl_box_update"},       {kConfirm, "cl_box_update"},
        {kRemark, "cl_box_rem"},          {kCallProgram, "cl_box_call"},
        {kGoTo, "cl_box_goto"},           {kMessage, "cl_box_msg"},
        {kSetMenu, "cl_box_setmenu"},     {kReturnParameter, "cl_box_ret"},
        {kInputOutput, "cl_box_io"},      {kPrint, "cl_box_print"},
        {kExecuteScript, "cl_box_exescr"}, {kDebugger, "cl_box_dbg"},
        {kCloseProgram, "cl_box_close"},
    };
    for (const auto &[k, key] : keys)
        if (kind == QLatin1String(k))
            return QString::fromLatin1(key);
    return QString();
}

ZoomStep zoomStep(const StatementView &row, const QString &field)
{
    if (field == QLatin1String("operazione_look") || field == QLatin1String("q7ref_wide"))
        return ZoomStep::StatementEditor;
    if (field == QLatin1String("exp2"))
        return ZoomStep::ConditionExpression;
    if (field != QLatin1String("exp1"))
        return ZoomStep::Nothing;
    // This has to precede the kGotoUrl test below, which would answer Nothing for a Go to that
    // calls a program.
    if (goToProgramOrCall(row))
        return ZoomStep::CallParameters;
    if (is(row.kind, kRecordset)) {
        if (row.q7ref.contains(QLatin1String("::Locate")))
            return ZoomStep::LocateKeys;
        if (!row.q7ref.contains(QLatin1String("::Snapshot start"))
            && !row.q7ref.contains(QLatin1String("::Snapshot attach")))
            return ZoomStep::Nothing;
    }
    if (is(row.kind, kGoTo) && row.tipologia != QLatin1String(kGotoUrl))
        return ZoomStep::Nothing;
    // Reached by a URL Go to, by the snapshot Recordsets and by kinds not named above, whether or
    // not exp1 holds a number yet.
    return ZoomStep::ParametersExpression;
}

MoveRowsCheck checkMoveRows(const QString &fromText, const QString &toText, int current, int count)
{
    MoveRowsCheck c;
    // Tested before the parsing, which would otherwise report an empty edit as an invalid integer.
    if (fromText.trimmed().isEmpty() || toText.trimmed().isEmpty()) {
        c.silent = true;
        return c;
    }
    // The first bad text stops the check, so the message names that one and `to` may still be 0.
    if (!rowNumber(fromText, c.from, c.message) || !rowNumber(toText, c.to, c.message))
        return c;
    if (c.from > c.to) {
        c.message = QStringLiteral("\"From row\" must not be greater than \"To row\".");
        return c;
    }
    // Since from <= to is known here, one lower and one upper test cover both ends. A count of 0
    // refuses every range.
    if (c.from < 1 || c.to > count) {
        c.message = QStringLiteral("The rows to move must lie between 1 and %1.").arg(count);
        return c;
    }
    // The upper end is left out on purpose: for rows 2 to 4, a current row of 2 or 3 is refused,
    // while 4 passes and movedOrder leaves the order as it was.
    if (current >= c.from && current < c.to) {
        c.message = QStringLiteral("The current row lies inside the rows to move.");
        return c;
    }
    c.ok = true;
    return c;
}

// The result joins runs of consecutive ids. A run whose end lies before its start adds nothing, so
// a block at row 1 or a current row at the end needs no case of its own.
std::vector<int> movedOrder(int count, int from, int to, int current)
{
    std::vector<int> out;
    auto span = [&out](int a, int b) {
        for (int i = a; i <= b; ++i)
            out.push_back(i);
    };
    // Moving down: count 6, rows 2 to 3, current 5 gives 1, 4, 5, 2, 3, 6.
    if (current > to) {
        span(1, from - 1);
        span(to + 1, current);
        span(from, to);
        span(current + 1, count);
    } else if (current < from - 1) {
        // Moving up: count 6, rows 4 to 5, current 1 gives 1, 4, 5, 2, 3, 6. With current 0 the
        // first run is empty and the block comes first.
        span(1, current);
        span(from, to);
        span(current + 1, from - 1);
        span(to + 1, count);
    } else {
        span(1, count);   // the block already follows the current row
    }
    return out;
}

} // namespace kv::opsgrid
