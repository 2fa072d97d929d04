/*
 * Calls the zooms of the view's grids directly, without widgets. A test puts the tables on a row,
 * queues answers, calls a zoom with a column name, and then checks the result, the row and which
 * dialogs were asked. The dialogs are the lambdas of SetUp, which log to calls and draw on answer
 * or indexAnswer; expressions, models and aggregate fields come from the scripted chooser. A value
 * chosen by a zoom can stay pending in the row, so the tests post or cancel before they move on.
 * The last test covers the plain rule functions behind the grids.
 */
#include "workbench/view_zooms.h"

#include "platform/file_util.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/seams/project_context.h"
#include "repository/seams/scripted_chooser.h"
#include "repository/selector_fixture.h"
#include "workbench/view_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace kv;
using namespace kvtest;

namespace {

QVariant q(const char *s) { return QString::fromUtf8(s); }

// The fixture's program with more rows for view "clienti": a Link row
// "orders", a View row "orders1" over the view "vista_x", a field with the
// alias "id", an aggregate, and a table "orders" with a primary key.
class ViewZoomsTest : public ::testing::Test, public ViewFixture {
protected:
    QTemporaryDir tmp;
    QStringList calls;
    QStringList answer;            // what the next dialog gives ("" cancels)
    ViewZoomDialogs::IndexRequest lastIndex;
    // Not used up by a call, unlike answer: every index dialog gets this same choice until a test
    // assigns another.
    ViewZoomDialogs::IndexChoice indexAnswer;
    // Built in SetUp, once the folders, rows and dialogs are ready. Declared last, it is destroyed
    // first, before the members its dialogs reach through this.
    std::unique_ptr<ViewZooms> z;

    void SetUp() override
    {
        // The trailing slash matters, as the tests append the file name directly to these paths.
        context.priv = tmp.path() + "/priv/";
        context.shared = tmp.path() + "/shared/";
        QDir().mkpath(context.priv);
        QDir().mkpath(context.shared);
        // These rows go in under the same loading guards as the fixture's own, before the tables
        // are put back on their first rows.
        addViewRows([this] {
            const QVariant P = q("ordini");
            LinkLift fields(*dm.t_select), aggr(*dm.t_aggreg);
            // Takes the alias "id", so that another field "id" in this view has to become "id1".
            bulkPut(*dm.t_select, {{"prg", P}, {"idtask", 1}, {"idcampo", 6}, {"tipo", q("Select")},
                                   {"con_nome", q("id")}, {"tabella", q("cli")}, {"campo", q("id")}});
            put(*dm.t_aggreg, {{"prg", P}, {"idtask", 1}, {"operatore", q("SUM")}, {"campo_view", q("x")}});
            // The key that a table row pointing at "orders" receives when its own key is empty.
            put(*dm.t_tabelle, {{"Id", 3}, {"Nome", q("orders")}, {"chiaveprimaria", q("pk_orders")}});
            // The script name that the key zoom of a View row looks up in the private and the
            // shared folder.
            put(*dm.t_applicazione, {{"views", q("views.php")}});
        });
        ViewZoomDialogs d;
        d.table = [this](const QString &cur) { calls << "table(" + cur + ")"; return next(); };
        d.index = [this](const ViewZoomDialogs::IndexRequest &r) {
            // Logs the table that is current when the dialog opens, which shows whether the zoom
            // moved t_tabelle to the right row first.
            calls << "index(" + dm.t_tabelle->text("Nome") + ")";
            lastIndex = r;
            return indexAnswer;
        };
        d.fields = [this] {
            calls << "fields(" + dm.t_tabelle->text("Nome") + ")";
            // Hands over the whole list at once, as several fields can be chosen together, and
            // empties it so that a further call is a Cancel.
            QStringList out = answer;
            answer.clear();
            return out;
        };
        d.viewTable = [this] { calls << "viewTable"; return next(); };
        d.viewModel = [this](const QString &mode, const QString &view) {
            calls << "viewModel(" + mode + "," + view + ")";
            return next();
        };
        d.sqlFormula = [this] {
            // Logs 1 when the row is no longer in edit, which proves that the zoom posted it
            // before opening the dialog.
            calls << "sqlFormula(" + QString::number(dm.t_select->state() == EditState::Browse) + ")";
            return !next().isEmpty();
        };
        z = std::make_unique<ViewZooms>(dm, chooser, context, d);
    }

    // Takes one answer from the front of the queue; an empty queue gives an empty string, which
    // the zooms take as Cancel.
    QString next()
    {
        if (answer.isEmpty())
            return {};
        return answer.takeFirst();
    }
    // A failed ASSERT here leaves only this helper: the failure is recorded, but the calling test
    // goes on.
    void tableRow(int idriga) { ASSERT_TRUE(dm.t_usa_file->locate({"idriga"}, {idriga})); }
    void fieldRow(int id) { ASSERT_TRUE(dm.t_select->locate({"idcampo"}, {id})); }
    // Moves the table past its last row, so a caller has to locate the row it wants again
    // afterwards.
    QStringList aliases(Table &t)
    {
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.text("con_nome");
        return out;
    }
};

// orders2: the alias of a new table row counts the view's own table rows;
// the primary key fills an empty key.
TEST_F(ViewZoomsTest, NewTableRowTakesTheFirstFreeAliasAndTheKey)
{
    Table &t = *dm.t_usa_file;
    t.append();
    // The kind has to be set before the zoom, because it decides the dialog: tables for a Link
    // row, the list of views for a View row.
    t.setValue("tipo", "Link");
    answer = {"orders"};
    EXPECT_TRUE(z->zoomTables("tabella"));
    EXPECT_EQ(t.text("tabella"), "orders");
    // "orders" belongs to row 2 and "orders1" to row 3, so the first free alias is "orders2".
    EXPECT_EQ(t.text("con_nome"), "orders2");
    EXPECT_EQ(t.text("chiave"), "pk_orders");
    t.post();
    EXPECT_EQ(aliases(t), QStringList({"cli", "orders", "orders1", "orders2"}));

    // A View row lists the views; a kept alias and key stay.
    tableRow(3);
    answer = {"vista_y"};
    t.edit();
    // Any key that is not empty will do: it must survive the change of table, just as the alias
    // "orders1" does.
    t.setValue("chiave", "k");
    EXPECT_TRUE(z->zoomTables("tabella"));
    EXPECT_EQ(t.text("tabella"), "vista_y");
    EXPECT_EQ(t.text("con_nome"), "orders1");
    EXPECT_EQ(t.text("chiave"), "k");
    // The new row had no table yet, so its dialog got an empty current name; the View row passed
    // on the view it held.
    EXPECT_EQ(calls, QStringList({"table()", "viewModel(elenco_view,vista_x)"}));
}

// The key: the Main row offers the expression edit, a number gives its
// reference; a View row's table comes from the view-model script, the
// private one over the shared one, and none leaves the current table.
TEST_F(ViewZoomsTest, KeyByIndexOrExpression)
{
    Table &t = *dm.t_usa_file;
    // Both an index and an expression are given: the expression wins, and " 5 " is trimmed before
    // it becomes "[q7exp_5]".
    indexAnswer = {true, "ix_cod", " 5 "};
    tableRow(1);
    EXPECT_TRUE(z->zoomTables("chiave"));
    EXPECT_EQ(t.text("chiave"), "[q7exp_5]");
    // The Main row allows indexes that are not unique; the Link row below does not.
    EXPECT_TRUE(lastIndex.nonUnique);
    t.post();
    // The way back: the stored "[q7exp_5]" is offered as expression "5" with an empty key, not as
    // the name of an index.
    EXPECT_TRUE(z->zoomTables("chiave"));
    EXPECT_EQ(lastIndex.expression, "5");
    EXPECT_EQ(lastIndex.key, "");

    // Without an expression the name of the index itself becomes the key.
    indexAnswer = {true, "ix_num", ""};
    tableRow(2);
    EXPECT_TRUE(z->zoomTables("chiave"));
    EXPECT_FALSE(lastIndex.nonUnique);
    EXPECT_EQ(t.text("chiave"), "ix_num");
    t.post();

    // The two scripts name different tables for "vista_x", so the table logged tells which file
    // was read. The private one begins with a line for "vista_xy", which must not pass for
    // "vista_x".
    writeFileAtomic(context.shared + "views.php", "$task_vista_x->usa_file(\"clienti_tab\", \"a\");\r\n");
    writeFileAtomic(context.priv + "views.php",
                    "$task_vista_xy->usa_file(\"clienti_tab\");\r\n$task_vista_x->usa_file(\"righe_tab\", 1);\r\n");
    tableRow(3);
    // Starts away from the expected table, so that "righe_tab" in the log comes from the zoom's
    // own move.
    dm.t_tabelle->first();
    EXPECT_TRUE(z->zoomTables("chiave"));
    // With the private script gone the shared one answers, with "clienti_tab".
    QFile::remove(context.priv + "views.php");
    EXPECT_TRUE(z->zoomTables("chiave"));
    // Now no line names "vista_x", so the table stays where the zoom before left it, on
    // "clienti_tab".
    writeFileAtomic(context.shared + "views.php", "$task_other->usa_file(\"orders\");\r\n");
    EXPECT_TRUE(z->zoomTables("chiave"));
    EXPECT_EQ(calls, QStringList({"index(clienti_tab)", "index(clienti_tab)", "index(righe_tab)",
                                  "index(righe_tab)", "index(clienti_tab)", "index(clienti_tab)"}));

    // A default choice is a Cancel: the zoom returns false and the key stays.
    indexAnswer = {};
    const QString before = t.text("chiave");
    EXPECT_FALSE(z->zoomTables("chiave"));
    EXPECT_EQ(t.text("chiave"), before);
}

// The dot in a view name stands for itself, so "a.b" does not find "axb". The table may be quoted
// or bare, with spaces around it, and ends at the comma or bracket; "$TASK" in capitals does not
// match, and no match gives an empty string.
TEST_F(ViewZoomsTest, ViewModelTableOfTakesTheNameLiterally)
{
    EXPECT_EQ(viewModelTableOf("$task_a.b->usa_file('t1');$task_a_b->usa_file(x);", "a_b"), "x");
    EXPECT_EQ(viewModelTableOf("$task_axb->usa_file('t1');", "a.b"), "");
    EXPECT_EQ(viewModelTableOf("$task_a.b->usa_file( 't1' , 2);", "a.b"), "t1");
    EXPECT_EQ(viewModelTableOf("$TASK_v->usa_file(t);", "v"), "");
}

// Several Select fields: a row each, aliases counted in the view (id1,
// name); one field just fills the row; Calculated rows take a model.
TEST_F(ViewZoomsTest, SelectFieldsOneOrSeveral)
{
    Table &t = *dm.t_select;
    fieldRow(1);
    // "id" is already an alias in this view and becomes "id1", while "name" is free and stays as
    // it is.
    answer = {"id", "name"};
    EXPECT_TRUE(z->zoomFields("campo"));
    EXPECT_EQ(calls, QStringList{"fields(clienti_tab)"});
    t.locate({"con_nome"}, {"id1"});
    EXPECT_EQ(t.text("campo"), "id");
    EXPECT_EQ(t.text("tabella"), "cli");
    EXPECT_EQ(t.text("tipo"), "Select");
    ASSERT_TRUE(t.locate({"con_nome"}, {"name"}));
    EXPECT_EQ(t.text("campo"), "name");
    // With several fields chosen the row the zoom started from is left alone; each field went to a
    // row of its own.
    fieldRow(1);
    EXPECT_EQ(t.text("campo"), "cod");

    // A single field goes into the current row instead, which stays pending until the cancel
    // below.
    answer = {"nuovo"};
    EXPECT_TRUE(z->zoomFields("campo"));
    EXPECT_EQ(t.text("campo"), "nuovo");
    t.cancel();

    // A Select row on the View table row lists the view's model fields.
    t.edit();
    // "orders1" is the alias of the View table row, so the fields now come from the model of
    // "vista_x" and not from a table.
    t.setValue("tabella", "orders1");
    t.post();
    answer = {"vf"};
    EXPECT_TRUE(z->zoomFields("campo"));
    EXPECT_EQ(t.text("campo"), "vf");
    EXPECT_EQ(calls.last(), "viewModel(,vista_x)");
    t.cancel();

    fieldRow(2);
    // One model for two zooms: the first takes it, the second finds the queue empty and is a
    // Cancel.
    chooser.models = {"_num_4"};
    EXPECT_TRUE(z->zoomFields("campo"));
    EXPECT_EQ(t.text("campo"), "_num_4");
    t.cancel();
    EXPECT_FALSE(z->zoomFields("campo"));   // cancelled: the model as it was
    EXPECT_EQ(t.text("campo"), "");

    answer = {"rig"};
    EXPECT_TRUE(z->zoomFields("tabella"));
    EXPECT_EQ(t.text("tabella"), "rig");
}

// Expression cells: a chosen number is written, 0 writes nothing, a text
// that is no number is a message; SQL's "init" opens the formula dialog on
// the posted row.
TEST_F(ViewZoomsTest, ExpressionCellsAndSqlFormula)
{
    Table &t = *dm.t_select;
    fieldRow(1);
    // The first zoom gets 3 and writes it, the second gets 0. The chooser's log shows that each
    // was offered the number in the cell at that time, 0 and then 3.
    chooser.expressions = {3, 0};
    EXPECT_TRUE(z->zoomFields("rangemin"));
    EXPECT_EQ(t.asInt("rangemin"), 3);
    t.post();
    EXPECT_FALSE(z->zoomFields("rangemin"));
    EXPECT_EQ(t.asInt("rangemin"), 3);
    EXPECT_EQ(chooser.calls, QStringList({"call_scelta_exp(0)", "call_scelta_exp(3)"}));

    fieldRow(3);
    // Left in edit on purpose: the 1 in the log means that the zoom stored the row before the
    // formula dialog opened.
    t.edit();
    t.setValue("campo", "_alpha_10");
    answer = {"ok"};
    EXPECT_TRUE(z->zoomFields("init"));
    EXPECT_EQ(calls, QStringList{"sqlFormula(1)"});

    dm.t_tabelle->first();
    tableRow(1);
    Table &u = *dm.t_usa_file;
    chooser.expressions = {7};
    EXPECT_TRUE(z->zoomTables("tablename_exp"));
    EXPECT_EQ(u.asInt("tablename_exp"), 7);
}

// Joins: the Main row refuses; a Link row's fields make a row each; a View
// row lists the view's parameters.
TEST_F(ViewZoomsTest, JoinsByKindOfTheTableRow)
{
    tableRow(1);
    EXPECT_FALSE(z->enterJoins());
    EXPECT_EQ(prompter.lastText(), "Only from Link or View!");
    tableRow(2);
    // Besides allowing the entry, this moves t_tabelle to the table of the Link row, whose fields
    // the next zoom lists.
    EXPECT_TRUE(z->enterJoins());
    EXPECT_EQ(dm.t_tabelle->text("Nome"), "righe_tab");
    Table &j = *dm.t_union;
    answer = {"a", "b"};
    EXPECT_TRUE(z->zoomJoins("campo"));
    QStringList fields;
    for (j.first(); !j.eof(); j.next())
        fields << j.text("campo");
    EXPECT_EQ(fields, QStringList({"a", "b"}));
    // One field fills the current row, where the two above made a row each.
    answer = {"c"};
    EXPECT_TRUE(z->zoomJoins("campo"));
    EXPECT_EQ(j.text("campo"), "c");
    // Stored before the table row changes, since the joins shown belong to that row.
    j.post();
    tableRow(3);
    answer = {"p_x"};
    j.append();
    EXPECT_TRUE(z->zoomJoins("campo"));
    EXPECT_EQ(j.text("campo"), "p_x");
    // A View row asks for the parameters of its view, where the Link row asked for the fields of a
    // table.
    EXPECT_EQ(calls.last(), "viewModel(parametri,vista_x)");
    chooser.expressions = {4};
    EXPECT_TRUE(z->zoomJoins("init"));
    EXPECT_EQ(j.asInt("init"), 4);
}

// The two columns ask the same chooser for different things: campo_view for the fields of the
// current view, result_var for program variables. The last request kept by the chooser shows which
// was asked.
TEST_F(ViewZoomsTest, AggregatesFieldAndReturnVariable)
{
    Table &a = *dm.t_aggreg;
    a.first();
    FieldChoice c;
    c.ok = true;
    c.itemField = "totale";
    chooser.fields = {c};
    EXPECT_TRUE(z->zoomAggregates("campo_view"));
    EXPECT_EQ(a.text("campo_view"), "totale");
    EXPECT_EQ(chooser.lastFieldRequest.viewFilter, "clienti");
    EXPECT_TRUE(chooser.lastFieldRequest.viewFields);
    EXPECT_FALSE(chooser.lastFieldRequest.programVars);
    c.itemField = "v_conta";
    // The variable comes with its view, and the zoom writes the two into result_var and
    // result_view together.
    c.itemView = "clienti";
    chooser.fields = {c};
    EXPECT_TRUE(z->zoomAggregates("result_var"));
    EXPECT_EQ(a.text("result_var"), "v_conta");
    EXPECT_EQ(a.text("result_view"), "clienti");
    EXPECT_TRUE(chooser.lastFieldRequest.programVars);
    EXPECT_FALSE(chooser.lastFieldRequest.viewFields);
    // Stored first, so that the value checked after the Cancel is the one in the table.
    a.post();
    EXPECT_FALSE(z->zoomAggregates("result_var"));   // cancelled
    EXPECT_EQ(a.text("result_var"), "v_conta");
}

// A program that is not held: no zoom opens a dialog or writes, one message each.
TEST_F(ViewZoomsTest, ProgramNotHeldWritesNothing)
{
    // Answers are queued all the same, so a zoom that got past the check would show up in the logs
    // or in the row.
    dm.attiva_disattiva_prg(false);
    dm.program_modified = false;
    answer = {"x", "y"};
    chooser.expressions = {5};
    tableRow(2);
    // The number picks the method: 0 tables, 1 joins, 2 fields, 3 aggregates.
    for (const auto &[grid, column] : std::vector<std::pair<int, const char *>>{
             {0, "tabella"}, {0, "chiave"}, {0, "dbname_exp"}, {1, "campo"}, {1, "init"},
             {2, "campo"}, {2, "rangemax"}, {2, "tabella"}, {3, "campo_view"}}) {
        // Emptied for each zoom, so that the count of one holds for every column by itself.
        prompter.clear();
        const bool wrote = grid == 0 ? z->zoomTables(column)
                         : grid == 1 ? z->zoomJoins(column)
                         : grid == 2 ? z->zoomFields(column)
                                     : z->zoomAggregates(column);
        EXPECT_FALSE(wrote) << column;
        ASSERT_EQ(prompter.log.size(), 1u) << column;
        EXPECT_TRUE(prompter.lastText().contains("The program is not checked out")) << column;
    }
    // The refusal comes before any dialog is opened, not after a choice has been made.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(chooser.calls.isEmpty());
    EXPECT_FALSE(dm.program_modified);
}

TEST(ViewGridRules, SkipsVisibilityAndPreview)
{
    // The column left tells the direction: "init" on a Select row leads on to "rangemin" when
    // coming from "con_nome", and back to "con_nome" when coming from "rangemin". A column that is
    // not skipped is returned unchanged, as in the last two rows.
    struct Skip { const char *type, *entered, *previous, *to; };
    for (const Skip &s : std::vector<Skip>{{"Select", "init", "con_nome", "rangemin"},
                                           {"Select", "init", "rangemin", "con_nome"},
                                           {"Calculated", "tabella", "tipo", "campo"},
                                           {"SQL", "tabella", "campo", "tipo"},
                                           {"Select", "tabella", "tipo", "tabella"},
                                           {"SQL", "init", "campo", "init"}})
        EXPECT_EQ(fieldsColumnSkip(s.type, s.entered, s.previous), s.to) << s.type << s.entered;

    EXPECT_TRUE(joinGridVisible("Link"));
    EXPECT_FALSE(joinGridVisible("View"));
    EXPECT_FALSE(joinGridVisible("Main"));
    // These four columns belong to Link rows alone; "init" is the reverse, shown for View and
    // hidden for Link.
    for (const char *c : {"rangemin", "rangemax", "not", "like"}) {
        EXPECT_TRUE(joinColumnVisible("Link", c));
        EXPECT_FALSE(joinColumnVisible("View", c));
    }
    EXPECT_FALSE(joinColumnVisible("Link", "init"));
    EXPECT_TRUE(joinColumnVisible("View", "init"));
    EXPECT_TRUE(joinColumnVisible("View", "campo"));

    // The expression number expected from each grid's function, with 0 for no preview. They differ
    // for "init" on a SQL row, which is no expression number in the fields grid; the joins
    // function takes no type and gives 4.
    struct Preview { const char *type, *column, *value; int fields, joins; };
    for (const Preview &p : std::vector<Preview>{{"Select", "rangemin", "3", 3, 3},
                                                 {"Select", "init", "4", 4, 4},
                                                 {"SQL", "init", "4", 0, 4},
                                                 {"Select", "like", "0", 0, 0},
                                                 {"Select", "not", "", 0, 0},
                                                 {"Select", "campo", "5", 0, 0}}) {
        EXPECT_EQ(fieldsPreviewExpression(p.type, p.column, p.value), p.fields) << p.type << p.column;
        EXPECT_EQ(joinsPreviewExpression(p.column, p.value), p.joins) << p.column;
    }
    // Only the wording differs between grid and table: "Calculated" is shown as "Formula" and has
    // to be turned back before it is stored.
    EXPECT_EQ(selectTypeShown("Calculated"), "Formula");
    EXPECT_EQ(selectTypeStored("Formula"), "Calculated");
    EXPECT_EQ(selectTypeShown("SQL"), "SQL");
    EXPECT_EQ(viewTableKinds(), QStringList({"Main", "Link", "View"}));
}

} // namespace
