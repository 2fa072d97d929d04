// The widget-free rules of the operations grid: column skipping, the panel,
// the colour keys, the zoom of each column and the block move, as tables.
#include "workbench/operations_rules.h"

#include "repository/program/operations.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::opsgrid;

namespace {

const QString F(QChar(0x7F));

StatementView row(const char *kind, const QString &q7ref = QString(), const char *tipologia = "")
{
    StatementView v;
    v.kind = QString::fromLatin1(kind);
    v.q7ref = q7ref;
    v.tipologia = QString::fromLatin1(tipologia);
    return v;
}

} // namespace

TEST(OperationsGridRules, ColumnSkipping)
{
    struct Case { StatementView row; int column; int lands; };
    const Case cases[] = {
        {row("Close program"), ColObject, ColCondition},
        {row("Debugger"), ColObject, ColCondition},
        {row("Message"), ColObject, ColObject},
        {row("Execute action"), ColParameters, ColCondition},
        {row("I/O"), ColParameters, ColCondition},
        {row("Print"), ColParameters, ColCondition},
        {row("Set menu"), ColParameters, ColCondition},
        {row("Close program"), ColParameters, ColCondition},
        {row("Debugger"), ColParameters, ColCondition},
        {row("Call program"), ColParameters, ColParameters},
        {row("Update"), ColParameters, ColParameters},
        {row("Recordset", F + "orders::Next row"), ColParameters, ColCondition},
        {row("Recordset", F + "orders::Locate"), ColParameters, ColParameters},
        {row("Recordset", F + "orders::Snapshot start"), ColParameters, ColParameters},
        {row("Recordset", F + "orders::Snapshot attach"), ColParameters, ColParameters},
        {row("Recordset", F + "orders::Snapshot sync"), ColParameters, ColCondition},
        {row("Print"), ColCondition, ColCondition},
        {row("Close program"), ColStatement, ColStatement},
    };
    for (const Case &c : cases)
        EXPECT_EQ(columnOnEnter(c.row, c.column), c.lands)
            << c.row.kind.toStdString() << " " << c.row.q7ref.toStdString() << " col " << c.column;
}

TEST(OperationsGridRules, PanelShowsTheExpressionOfTheFocusedCell)
{
    struct Case { const char *kind; const char *wide; int exp1, exp2, column, shown; };
    const Case cases[] = {
        {"Update", "", 5, 0, ColParameters, 5},
        {"Update", "", 5, 7, ColCondition, 7},
        {"Update", "", 0, 0, ColParameters, 0},
        {"Update", "", 5, 7, ColObject, 0},
        {"Call program", "", 2, 0, ColParameters, 0},     // a count
        {"Call program", "", 2, 4, ColCondition, 4},
        {"Go to", "", 3, 0, ColParameters, 0},
        {"Recordset", "View: [orders] Locate", 2, 0, ColParameters, 0},
        {"Recordset", "View: [orders] Snapshot start", 9, 0, ColParameters, 9},
        {"Recordset", "View: [orders] Snapshot attach", 9, 0, ColParameters, 9},
        {"Recordset", "View: [orders] Next row", 0, 3, ColCondition, 3},
    };
    for (const Case &c : cases) {
        StatementView v = row(c.kind);
        v.q7refWide = QString::fromLatin1(c.wide);
        v.exp1 = c.exp1;
        v.exp2 = c.exp2;
        EXPECT_EQ(panelExpression(v, c.column), c.shown) << c.kind << " " << c.wide << " col " << c.column;
    }
}

TEST(OperationsGridRules, EveryChoosableKindButBlocksHasAColourKey)
{
    const std::pair<const char *, const char *> keys[] = {
        {"Recordset", "cl_box_rec"},   {"Execute action", "cl_box_exeact"},
        {"Update", "cl_box_update"},   {"Confirm", "cl_box_update"},
        {"Remark", "cl_box_rem"},      {"Call program", "cl_box_call"},
        {"Go to", "cl_box_goto"},      {"Message", "cl_box_msg"},
        {"Set menu", "cl_box_setmenu"}, {"Return parameter", "cl_box_ret"},
        {"I/O", "cl_box_io"},          {"Print", "cl_box_print"},
        {"Execute script", "cl_box_exescr"}, {"Debugger", "cl_box_dbg"},
        {"Close program", "cl_box_close"}, {"Block", ""}, {"Block end", ""}, {"", ""},
    };
    for (const auto &[kind, key] : keys)
        EXPECT_EQ(statementColourKey(QString::fromLatin1(kind)), QString::fromLatin1(key)) << kind;
    for (const QString &k : ops::choosableKinds())
        EXPECT_FALSE(statementColourKey(k).isEmpty()) << k.toStdString();
}

TEST(OperationsGridRules, ZoomOfEachColumn)
{
    struct Case { StatementView row; const char *field; ZoomStep step; };
    const Case cases[] = {
        {row("Message"), "operazione", ZoomStep::Nothing},
        {row("Message"), "operazione_look", ZoomStep::StatementEditor},
        {row("Message"), "q7ref_wide", ZoomStep::StatementEditor},
        {row("Message"), "id", ZoomStep::Nothing},
        {row("Message"), "exp2", ZoomStep::ConditionExpression},
        {row("Call program"), "exp1", ZoomStep::CallParameters},
        {row("Go to", "p", "program"), "exp1", ZoomStep::CallParameters},
        {row("Go to", "", "url"), "exp1", ZoomStep::ParametersExpression},
        {row("Go to"), "exp1", ZoomStep::Nothing},
        {row("Recordset", F + "v::Locate"), "exp1", ZoomStep::LocateKeys},
        {row("Recordset", F + "v::Snapshot start"), "exp1", ZoomStep::ParametersExpression},
        {row("Recordset", F + "v::Snapshot attach"), "exp1", ZoomStep::ParametersExpression},
        {row("Recordset", F + "v::First"), "exp1", ZoomStep::Nothing},
        {row("Update"), "exp1", ZoomStep::ParametersExpression},
        {row("Confirm"), "exp1", ZoomStep::ParametersExpression},
        {row("Message"), "exp1", ZoomStep::ParametersExpression},
        {row("Execute script"), "exp1", ZoomStep::ParametersExpression},
        {row("Return parameter"), "exp1", ZoomStep::ParametersExpression},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zoomStep(c.row, QString::fromLatin1(c.field)), c.step)
            << c.row.kind.toStdString() << " " << c.field;
}

TEST(OperationsGridRules, MoveRowsOrder)
{
    EXPECT_EQ(movedOrder(8, 5, 6, 2), (std::vector<int>{1, 2, 5, 6, 3, 4, 7, 8}));
    EXPECT_EQ(movedOrder(8, 2, 3, 6), (std::vector<int>{1, 4, 5, 6, 2, 3, 7, 8}));
    EXPECT_EQ(movedOrder(8, 3, 3, 8), (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 3}));
    EXPECT_EQ(movedOrder(4, 3, 4, 0), (std::vector<int>{3, 4, 1, 2}));   // before the first
    // The block already follows the current row: nothing moves.
    EXPECT_EQ(movedOrder(4, 2, 3, 1), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(movedOrder(4, 2, 3, 3), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(movedOrder(4, 2, 2, 2), (std::vector<int>{1, 2, 3, 4}));
}

TEST(OperationsGridRules, MoveRowsRefusals)
{
    struct Case { const char *from, *to; int current; bool ok, silent; const char *message; };
    const Case cases[] = {
        {"5", "6", 2, true, false, ""},
        {" 2", "3 ", 6, true, false, ""},
        {"abc", "3", 6, false, false, "'abc' is not a valid integer value"},
        {"2", "x1", 6, false, false, "'x1' is not a valid integer value"},
        {"4", "3", 6, false, false, "\"From row\" must not be greater than \"To row\"."},
        {"0", "3", 6, false, false, "The rows to move must lie between 1 and 8."},
        {"7", "9", 2, false, false, "The rows to move must lie between 1 and 8."},
        {"3", "6", 3, false, false, "The current row lies inside the rows to move."},
        {"3", "6", 5, false, false, "The current row lies inside the rows to move."},
        {"3", "6", 6, true, false, ""},
        {"", "6", 2, false, true, ""},
        {"3", " ", 2, false, true, ""},
    };
    for (const Case &c : cases) {
        const MoveRowsCheck r = checkMoveRows(QString::fromLatin1(c.from), QString::fromLatin1(c.to),
                                              c.current, 8);
        EXPECT_EQ(r.ok, c.ok) << c.from << ".." << c.to;
        EXPECT_EQ(r.silent, c.silent) << c.from << ".." << c.to;
        EXPECT_EQ(r.message, QString::fromLatin1(c.message)) << c.from << ".." << c.to;
    }
}
