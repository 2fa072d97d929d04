#include "workbench/view_pages.h"

#include "dataaware/data_grid.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "platform/table_model.h"
#include "repository/seams/project_context.h"
#include "repository/seams/scripted_chooser.h"
#include "repository/selector_fixture.h"
#include "tools/dialog_test_support.h"
#include "workbench/view_fixture.h"
#include "workbench/main_window.h"

#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

using namespace kv;
using namespace kvtest;

namespace {

QVariant q(const char *s) { return QString::fromUtf8(s); }

class ViewPagesTest : public ::testing::Test, public ViewFixture {
protected:
    Tf_work w;
    ViewPages *pages = nullptr;

    void SetUp() override
    {
        addViewRows();
        pages = new ViewPages(w, dm, chooser, context, {});
        w.resize(1000, 700);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    void showPage(QWidget *page) { showWorkbenchPage(w, page); }
    int columnOf(DataGrid *g, const char *name)
    {
        const auto &cols = g->tableModel()->columns();
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i].name == QLatin1String(name))
                return i;
        return -1;
    }
    QString current(DataGrid *g) { return g->tableModel()->columns().at(g->currentIndex().column()).name; }
};

// Tab from "Alias" on a Select row lands on "Min" and Shift+Tab goes back;
// "From Table" is skipped on Calculated and SQL rows.
TEST_F(ViewPagesTest, FieldsGridSkipsColumnsByType)
{
    showPage(w.ts_main());
    DataGrid *g = pages->DBGrid_select;
    g->setFocus();
    const int row = g->tableModel()->modelRowOf(dm.t_select->currentPhysicalRow());
    g->setCurrentIndex(g->model()->index(row, columnOf(g, "con_nome")));
    ASSERT_EQ(dm.t_select->text("tipo"), "Select");
    QTest::keyClick(g, Qt::Key_Tab);
    EXPECT_EQ(current(g), "rangemin");
    EXPECT_EQ(pages->view_field_column, "rangemin");
    QTest::keyClick(g, Qt::Key_Backtab);
    EXPECT_EQ(current(g), "con_nome");

    ASSERT_TRUE(dm.t_select->locate({"tipo"}, {"Calculated"}));
    const int calc = g->tableModel()->modelRowOf(dm.t_select->currentPhysicalRow());
    g->setCurrentIndex(g->model()->index(calc, columnOf(g, "tipo")));
    QTest::keyClick(g, Qt::Key_Tab);
    EXPECT_EQ(current(g), "campo");
    QTest::keyClick(g, Qt::Key_Backtab);
    EXPECT_EQ(current(g), "tipo");
    QApplication::processEvents();
    screenshot(*w.ts_main(), "view_fields_page");
}

// The join grid: shown for Link rows only, Min/Max/Not/Like for Link;
// entering it on the Main row says "Only from Link or View!" and the focus
// goes back to the tables grid; Esc moves between tables and fields.
TEST_F(ViewPagesTest, JoinGridFollowsTheTableRow)
{
    showPage(w.ts_main());
    DataGrid *t = pages->DBGrid_dbfile;
    DataGrid *j = pages->dbgrid_union;
    t->setFocus();
    t->setCurrentIndex(t->model()->index(0, 1));
    EXPECT_FALSE(!j->isHidden());
    EXPECT_FALSE(!pages->l_union->isHidden());
    // The grid is hidden on the Main row; a focus that reaches it anyway is refused.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(j, &in);
    EXPECT_EQ(prompter.lastText(), "Only from Link or View!");
    EXPECT_TRUE(t->hasFocus());

    t->setCurrentIndex(t->model()->index(1, 1));
    EXPECT_EQ(dm.t_usa_file->text("tipo"), "Link");
    EXPECT_TRUE(!j->isHidden());
    EXPECT_TRUE(!pages->l_union->isHidden());
    EXPECT_FALSE(j->isColumnHidden(columnOf(j, "rangemin")));
    EXPECT_TRUE(j->isColumnHidden(columnOf(j, "init")));
    QApplication::processEvents();
    screenshot(*w.ts_main(), "view_fields_link");

    QTest::keyClick(t, Qt::Key_Escape);
    EXPECT_TRUE(pages->DBGrid_select->hasFocus());
    QTest::keyClick(pages->DBGrid_select, Qt::Key_Escape);
    EXPECT_TRUE(t->hasFocus());

    t->setCurrentIndex(t->model()->index(2, 1));
    EXPECT_FALSE(!j->isHidden());
    EXPECT_FALSE(j->isColumnHidden(columnOf(j, "init")));
    EXPECT_TRUE(j->isColumnHidden(columnOf(j, "like")));

    // The table moved without the grid: another view's table row that is
    // no Link hides the join grid and its label; back on the Link row they
    // show again.
    t->setCurrentIndex(t->model()->index(1, 1));
    ASSERT_TRUE(!pages->l_union->isHidden());
    dm.t_task->next();
    EXPECT_NE(dm.t_usa_file->text("tipo"), "Link");
    EXPECT_FALSE(!pages->l_union->isHidden());
    EXPECT_FALSE(!j->isHidden());
    dm.t_task->first();
    dm.t_usa_file->locate({"con_nome"}, {QString("orders")});
    EXPECT_TRUE(!pages->l_union->isHidden());
    // The row's kind changed in place.
    dm.t_usa_file->edit();
    dm.t_usa_file->setValue("tipo", QString("View"));
    EXPECT_FALSE(!pages->l_union->isHidden());
    dm.t_usa_file->cancel();
    EXPECT_TRUE(!pages->l_union->isHidden());
    // A view with no tables at all.
    put(*dm.t_task, {{"prg", q("ordini")}, {"id", 9}, {"nome", q("vuota")}});
    ASSERT_TRUE(dm.t_task->locate({"nome"}, {QString("vuota")}));
    EXPECT_TRUE(dm.t_usa_file->isEmpty());
    EXPECT_FALSE(!pages->l_union->isHidden());
    EXPECT_FALSE(!j->isHidden());
}

// F5 on the aggregates grid zooms on the column entered.
TEST_F(ViewPagesTest, AggregatesZoomByF5)
{
    put(*dm.t_aggreg, {{"prg", q("ordini")}, {"idtask", 1}, {"operatore", q("SUM")}});
    showPage(w.ts_taskprop());
    DataGrid *g = pages->dbgrid_aggreg;
    g->setFocus();
    g->setCurrentIndex(g->model()->index(0, columnOf(g, "campo_view")));
    FieldChoice c;
    c.ok = true;
    c.itemField = "codice";
    chooser.fields = {c};
    QTest::keyClick(g, Qt::Key_F5);
    EXPECT_EQ(dm.t_aggreg->text("campo_view"), "codice") << chooser.calls.join(",").toStdString() << "/" << pages->aggreg_column.toStdString() << g->model()->rowCount() << prompter.lastText().toStdString();
    QApplication::processEvents();
    screenshot(*w.ts_taskprop(), "view_property_page");
}

} // namespace
