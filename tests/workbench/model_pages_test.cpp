// The "Data models", "Application variables" and program "Variables" pages
// on real widgets: their captions and zoom-only columns, F5 by the column
// entered, the edit button of "Selection program", F4 appending a model,
// the variables grid posting when the focus leaves it, and the F5 of the
// application properties' edits; screenshots of the three pages.
#include "workbench/model_pages.h"

#include "dataaware/data_grid.h"
#include "dataaware/group_view.h"
#include "platform/table.h"
#include "platform/table_model.h"
#include "repository/seams/workbench_host.h"
#include "tools/dialog_test_support.h"
#include "workbench/main_window.h"
#include "workbench/view_fixture.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QAction>

using namespace kv;
using namespace kvtest;

namespace {

// Works the data definition pages on a shown main window, with the dialogs replaced by functions
// that log their call and return a fixed answer. SetUp fills the tables, puts them on their first
// rows, hands the dialogs to the pages and waits for the window to become active. A test then
// shows a page, calls enter() to focus a grid and pick a cell, sends a key or a click, and reads
// the table's current row. Several tests post or cancel the pending change before they go on, so
// that the next step starts clean.
class ModelPagesTest : public ::testing::Test, public ViewFixture {
protected:
    Tf_work w;
    RecordingHost host;
    QStringList dialogCalls;
    // Declared last and so destroyed first, before the window, the host and the list that its
    // dialog functions write to.
    std::unique_ptr<DataDefinitionPages> pages;

    void SetUp() override
    {
        addViewRows();
        put(*dm.t_applicazione, {{"titolo", q("app")}});
        // Gives each of the three tables a current row before the pages attach to them.
        for (Table *t : {dm.t_modelli, dm.t_variabili_app, dm.t_variabili_prg})
            t->first();
        // Filled completely before the pages are made, because it is moved into them.
        DataDefDialogs d;
        d.selectType = [this]() -> std::optional<QString> {
            dialogCalls << "type";
            return QStringLiteral("Logical");
        };
        d.program = [this](const ProgramChoiceInput &in) -> std::optional<ProgramChoiceResult> {
            // Logs the value the row held, so an empty field shows as "program " with a trailing
            // blank.
            dialogCalls << "program " + in.programValue;
            return ProgramChoiceResult{QStringLiteral("p_zoom"), false};
        };
        d.menu = [this]() -> std::optional<QString> {
            dialogCalls << "menu";
            return QStringLiteral("m_main");
        };
        pages = std::make_unique<DataDefinitionPages>(w, dm, chooser, host, std::move(d));
        w.resize(900, 600);
        w.show();
        w.activateWindow();
        // Focus and key handling depend on an active window. A failed ASSERT in SetUp skips the
        // test body, so no test runs without one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    static QStringList captions(const DataGrid *g)
    {
        QStringList out;
        for (int i = 0; i < g->model()->columnCount(); ++i)
            out << g->model()->headerData(i, Qt::Horizontal).toString();
        return out;
    }
    static int columnOf(const DataGrid *g, const char *name)
    {
        // Columns are found by field name, so the tests hold when captions or column order change.
        const auto &cols = g->tableModel()->columns();
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i].name == QLatin1String(name))
                return i;
        return -1;
    }
    void enter(DataGrid *g, const char *column, int row = 0)
    {
        // The focus comes first, as it binds the navigator to the grid's table; the cell then
        // decides which zoom F5 opens.
        g->setFocus();
        g->setCurrentIndex(g->model()->index(row, columnOf(g, column)));
    }
};

TEST_F(ModelPagesTest, GridsCarryTheirCaptionsAndZoomOnlyColumns)
{
    EXPECT_EQ(captions(pages->models->dbgrid_models),
              QStringList({"Alias", "Type", "Mask", "Selection program"}));
    EXPECT_EQ(captions(pages->appVars->dbgrid_appvars), QStringList({"Variable", "Data type"}));
    EXPECT_EQ(captions(pages->programVars->dbgrid_varprg), QStringList({"Alias", "Model"}));
    // Reads the flag on the first row. The columns that are not editable take their value from a
    // zoom instead of from typing.
    const auto editable = [](const DataGrid *g, int column) {
        return bool(g->model()->flags(g->model()->index(0, column)) & Qt::ItemIsEditable);
    };
    EXPECT_TRUE(editable(pages->appVars->dbgrid_appvars, 0));
    EXPECT_FALSE(editable(pages->appVars->dbgrid_appvars, 1));
    EXPECT_TRUE(editable(pages->programVars->dbgrid_varprg, 0));
    EXPECT_FALSE(editable(pages->programVars->dbgrid_varprg, 1));
    EXPECT_TRUE(w.ts_models()->isAncestorOf(pages->models->dbgrid_models));   // inside its group-by view
    EXPECT_EQ(pages->appVars->dbgrid_appvars->parentWidget(), w.ts_appvars());
    EXPECT_EQ(pages->programVars->dbgrid_varprg->parentWidget(), w.ts_variabili_prg());
}

TEST_F(ModelPagesTest, F5ZoomsByTheColumnEnteredAndEnteringBindsTheNavigator)
{
    showWorkbenchPage(w, w.ts_models());
    DataGrid *models = pages->models->dbgrid_models;
    enter(models, "tipo_dato");
    // Focusing the grid was enough to bind the navigator; no key has been pressed yet.
    EXPECT_EQ(w.dbnav()->dataSource(), dm.t_modelli);
    QTest::keyClick(models, Qt::Key_F5);
    EXPECT_EQ(dialogCalls, QStringList({"type"}));
    EXPECT_EQ(dm.t_modelli->text("tipo_dato"), "Logical");
    screenshot(*w.ts_models(), "data_models_page");
    // F5 leaves the row in edit, so the change is posted before the next page is tried.
    dm.t_modelli->post();

    showWorkbenchPage(w, w.ts_appvars());
    DataGrid *appvars = pages->appVars->dbgrid_appvars;
    // Row 1 is the second variable. F5 in its name column still picks the data type: the name
    // stays "utente" and the model goes into "tipo".
    enter(appvars, "alias", 1);
    EXPECT_EQ(w.dbnav()->dataSource(), dm.t_variabili_app);
    chooser.models = {"_num_4"};
    QTest::keyClick(appvars, Qt::Key_F5);
    EXPECT_EQ(chooser.calls.last(), "call_scelta_modello()");
    EXPECT_EQ(dm.t_variabili_app->text("alias"), "utente");
    EXPECT_EQ(dm.t_variabili_app->text("tipo"), "_num_4");
    screenshot(*w.ts_appvars(), "application_variables_page");
    dm.t_variabili_app->post();

    showWorkbenchPage(w, w.ts_variabili_prg());
    DataGrid *vars = pages->programVars->dbgrid_varprg;
    enter(vars, "alias");
    // An answer that differs from the stored "_num_4", so a zoom opened from "Alias" by mistake
    // would show in the next check.
    chooser.models = {"_alpha_10"};
    QTest::keyClick(vars, Qt::Key_F5);   // "Alias" has no zoom
    EXPECT_EQ(dm.t_variabili_prg->text("picture"), "_num_4");
    enter(vars, "picture");
    QTest::keyClick(vars, Qt::Key_F5);
    // The variables page passes the current model to the chooser, while the application page above
    // called it with empty brackets.
    EXPECT_EQ(chooser.calls.last(), "call_scelta_modello(_num_4)");
    EXPECT_EQ(dm.t_variabili_prg->text("picture"), "_alpha_10");
    screenshot(*w.ts_variabili_prg(), "program_variables_page");
    EXPECT_TRUE(prompter.log.empty()) << prompter.texts().join('|').toStdString();
}

TEST_F(ModelPagesTest, SelectionProgramEditButtonZoomsOnItsRow)
{
    showWorkbenchPage(w, w.ts_models());
    DataGrid *models = pages->models->dbgrid_models;
    // Row 0 is made current and row 1 is clicked, to show that the button acts on its own row.
    enter(models, "idmodello", 0);
    // visualRect() gives viewport coordinates, so the clicks go to the viewport and not to the
    // grid.
    const QRect cell = models->visualRect(models->model()->index(1, columnOf(models, "nomeprgscelta")));
    ASSERT_TRUE(cell.isValid());
    // A click on the cell's text edits nothing; on the button it zooms.
    QTest::mouseClick(models->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 3, cell.center().y()));
    EXPECT_TRUE(dialogCalls.isEmpty());
    // Three pixels inside the right edge hits the button; the same distance from the left edge hit
    // the text.
    QTest::mouseClick(models->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 3, cell.center().y()));
    EXPECT_EQ(dialogCalls, QStringList({"program "}));
    // The click also moved the table to the clicked row, and the program was stored there.
    EXPECT_EQ(dm.t_modelli->text("idmodello"), "_alpha_40");
    EXPECT_EQ(dm.t_modelli->text("nomeprgscelta"), "p_zoom");

    // Without the models script held the button does nothing.
    dm.t_modelli->post();
    host.held = false;
    QTest::mouseClick(models->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 3, cell.center().y()));
    // Still the one call from before, although the same spot was clicked.
    EXPECT_EQ(dialogCalls.size(), 1);
}

TEST_F(ModelPagesTest, CreateRecordAppendsAModelAtTheEnd)
{
    w.setProjectOpen(true);
    w.setRecordCommandsEnabled(true);
    showWorkbenchPage(w, w.ts_models());
    enter(pages->models->dbgrid_models, "idmodello", 0);
    w.createRecord();
    ASSERT_EQ(dm.t_modelli->state(), EditState::Insert);
    // A position equal to the row count means after the last row, even though row 0 is current.
    EXPECT_EQ(dm.t_modelli->pendingInsertPosition(), dm.t_modelli->visibleRowCount());
    dm.t_modelli->cancel();
    // The variables still insert before the current row.
    showWorkbenchPage(w, w.ts_appvars());
    enter(pages->appVars->dbgrid_appvars, "alias", 1);
    w.createRecord();
    ASSERT_EQ(dm.t_variabili_app->state(), EditState::Insert);
    // The insert takes the index of the current row, 1, and so comes before it.
    EXPECT_EQ(dm.t_variabili_app->pendingInsertPosition(), 1);
    dm.t_variabili_app->cancel();
}

TEST_F(ModelPagesTest, LeavingTheVariablesGridPostsItsPendingChange)
{
    showWorkbenchPage(w, w.ts_variabili_prg());
    // A second widget on the page to take the focus; it has to be shown, as a hidden widget can't
    // receive it.
    auto *other = new QLineEdit(w.ts_variabili_prg());
    w.ts_variabili_prg()->layout()->addWidget(other);
    other->show();
    DataGrid *vars = pages->programVars->dbgrid_varprg;
    enter(vars, "alias");
    // The change is made on the table itself, so it is pending before any cell editor opens.
    dm.t_variabili_prg->edit();
    dm.t_variabili_prg->setValue("alias", QStringLiteral("v_renamed"));
    // A cell editor inside the grid is no leave.
    vars->edit(vars->currentIndex());
    QApplication::processEvents();
    ASSERT_TRUE(vars->isEditingCell());
    // The editor now holds the focus, not the grid. Being a descendant of the grid it must not
    // count as leaving, or the row would be posted as soon as a cell is opened.
    QWidget *editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && vars->isAncestorOf(editor));
    EXPECT_TRUE(dm.t_variabili_prg->isEditing());
    // This widget lies outside the grid, so the pending change is posted.
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(dm.t_variabili_prg->isEditing());
    EXPECT_EQ(dm.t_variabili_prg->text("alias"), "v_renamed");
}

TEST_F(ModelPagesTest, ApplicationEditsZoomOnF5)
{
    showWorkbenchPage(w, w.ts_applicazione());
    // Each edit gets the focus before its key, and the log below shows the three dialogs in that
    // order.
    w.db_startprg()->setFocus();
    QTest::keyClick(w.db_startprg(), Qt::Key_F5);
    w.db_reqprg()->setFocus();
    QTest::keyClick(w.db_reqprg(), Qt::Key_F5);
    w.db_default_menu()->setFocus();
    QTest::keyClick(w.db_default_menu(), Qt::Key_F5);
    EXPECT_EQ(dialogCalls, QStringList({"program ", "program ", "menu"}));
    EXPECT_EQ(dm.t_applicazione->text("startprg"), "p_zoom");
    EXPECT_EQ(dm.t_applicazione->text("reqprg"), "p_zoom");
    EXPECT_EQ(dm.t_applicazione->text("default_menu"), "m_main");
    // The zooms fill the fields but post nothing; the row stays in edit.
    EXPECT_TRUE(dm.t_applicazione->isEditing());
}

} // namespace

// Stands after the unnamed namespace, whose fixture stays visible to the end of the same source
// file.
TEST_F(ModelPagesTest, TypingInAliasSearchesAndGroupShowsTheBox)
{
    showWorkbenchPage(w, w.ts_models());
    DataGrid *models = pages->models->dbgrid_models;
    // With a single row the last alias would already be current and the search would prove
    // nothing.
    ASSERT_GT(dm.t_modelli->recordCount(), 1);
    enter(models, "idmodello", 0);
    // The last alias, typed in another letter case, becomes current.
    QString last;
    // After the loop the variable holds the alias of the last row.
    for (auto c = dm.t_modelli->cursor(); !c->eof(); c->next())
        last = c->value("idmodello").toString();
    QTest::keyClicks(models, last.toUpper());
    EXPECT_EQ(dm.t_modelli->text("idmodello"), last);
    // The letters were used for the search and opened no cell editor.
    EXPECT_FALSE(models->isEditingCell());
    // "Group" shows the group-by box; by "Type" the rows are grouped.
    GroupByView *group = pages->models->models_group;
    // The action works as a switch: this trigger shows the box, the one at the end takes it away.
    pages->models->models_group_item->trigger();
    EXPECT_TRUE(group->boxShown());
    group->groupBy(columnOf(models, "tipo_dato"));
    // While grouped, the group tree takes the grid's place. isHidden() tells whether the grid
    // itself was hidden, not whether it can be seen on screen.
    EXPECT_TRUE(models->isHidden());
    EXPECT_GT(group->groupTree()->topLevelItemCount(), 0);
    pages->models->models_group_item->trigger();
    // Switching the box off brings the plain grid back, with no separate call to end the grouping.
    EXPECT_FALSE(models->isHidden());
}
