/*
 * Drives the program pages inside a real window and checks what reaches the tables. The fixture
 * loads rows for one program, "ordini", builds the pages over the data module and a scripted
 * chooser, and shows the window. A test brings a page to the front, queues the chooser's answer,
 * sends a double click or F5, and reads back the current row and what the page displays. The
 * answer has to be queued first, because the zoom asks for it while the event is being handled.
 */
#include "workbench/program_pages.h"

#include "dataaware/data_grid.h"
#include "platform/table.h"
#include "platform/table_model.h"
#include "tools/dialog_test_support.h"
#include "workbench/main_window.h"
#include "workbench/view_fixture.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

using namespace kv;
using namespace kvtest;

namespace {

QVariant q(const char *s) { return QString::fromUtf8(s); }

class ProgramPagesTest : public ::testing::Test, public ViewFixture {
protected:
    Tf_work w;
    ProgramPages *pages = nullptr;

    void SetUp() override
    {
        // The protocol field starts with campo and alias empty, so the field zoom has both to
        // fill.
        addViewRows([this] {
            const QVariant P = q("ordini");
            put(*dm.t_report, {{"prg", P}, {"alias", q("rep")}, {"tipo", q("XML")}});
            put(*dm.t_reportfield, {{"prg", P}, {"nomereport", q("rep")}, {"id", 1}, {"campo", q("")}, {"alias", q("")}});
            put(*dm.t_input_output, {{"prg", P}, {"nome", q("out")}});
        });
        // The checks read the current row, so these tables are put on their first row before the
        // pages are built.
        for (Table *t : {dm.t_programmi, dm.t_parametri, dm.t_report, dm.t_reportfield, dm.t_input_output})
            t->first();
        pages = new ProgramPages(w, dm, chooser);
        w.resize(900, 600);
        w.show();
        // A failed assertion here makes googletest skip the test body, so no events go to a window
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    void showPage(QWidget *page) { showWorkbenchPage(w, page); }
    // Makes row 0 of the named column the current cell, the one F5 acts on. A name the grid does
    // not have leaves the current cell as it was.
    void enter(DataGrid *g, const char *column)
    {
        const auto &cols = g->tableModel()->columns();
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i].name == QLatin1String(column))
                g->setCurrentIndex(g->model()->index(0, i));
        g->setFocus();
    }
};

TEST_F(ProgramPagesTest, PropertiesShowTheProgramAndZoomTheStartAction)
{
    showPage(w.ts_prg_prop());
    EXPECT_EQ(pages->e_nome->text(), "ordini");
    EXPECT_TRUE(pages->e_nome->isReadOnly());
    ActionChoice c;
    c.ok = true;
    c.action = "a_start";
    chooser.actions = {c};
    QTest::mouseDClick(pages->e_ref, Qt::LeftButton);
    EXPECT_EQ(dm.t_programmi->text("ref"), "a_start");
    EXPECT_EQ(pages->e_ref->text(), "a_start");
    EXPECT_EQ(chooser.lastActionRequest.endCondition, "0");
    EXPECT_FALSE(chooser.lastActionRequest.operationMode);
    screenshot(*w.ts_prg_prop(), "program_properties");
}

// F5 on the grids goes to the column entered; other columns do nothing.
TEST_F(ProgramPagesTest, GridZoomsByColumn)
{
    showPage(w.ts_parametri());
    enter(pages->dbgrid_parametri, "nome");
    QTest::keyClick(pages->dbgrid_parametri, Qt::Key_F5);
    EXPECT_TRUE(chooser.calls.isEmpty());
    chooser.models = {"_alpha_10"};
    enter(pages->dbgrid_parametri, "modello");
    QTest::keyClick(pages->dbgrid_parametri, Qt::Key_F5);
    EXPECT_EQ(dm.t_parametri->text("modello"), "_alpha_10");
    screenshot(*w.ts_parametri(), "program_parameters");

    showPage(w.ts_report());
    // The zoom starts from shown_field but writes elsewhere: the value "[cli.cod]" goes to campo
    // and the item's field "cod" to the empty alias.
    FieldChoice f = ScriptedChooser::field("[cli.cod]");
    f.itemField = "cod";
    chooser.fields = {f};
    enter(pages->dbgrid_reportfields, "shown_field");
    QTest::keyClick(pages->dbgrid_reportfields, Qt::Key_F5);
    EXPECT_EQ(dm.t_reportfield->text("campo"), "[cli.cod]");
    EXPECT_EQ(dm.t_reportfield->text("alias"), "cod");
    // "Type" shows the stored protocol type and takes no typing.
    const QModelIndex type = pages->dbgrid_reports->model()->index(0, 1);
    EXPECT_EQ(type.data().toString(), "XML");
    EXPECT_FALSE(pages->dbgrid_reports->model()->flags(type) & Qt::ItemIsEditable);
    screenshot(*w.ts_report(), "program_protocols");

    showPage(w.ts_io());
    chooser.expressions = {3};
    enter(pages->dbgrid_io, "outputfile");
    QTest::keyClick(pages->dbgrid_io, Qt::Key_F5);
    EXPECT_EQ(dm.t_input_output->asInt("outputfile"), 3);
    // The read-only column shows the return text of that expression.
    const QModelIndex decoded = pages->dbgrid_io->model()->index(0, 2);
    EXPECT_EQ(decoded.data().toString(), "$a");
    EXPECT_FALSE(pages->dbgrid_io->model()->flags(decoded) & Qt::ItemIsEditable);
    screenshot(*w.ts_io(), "program_io");
}

} // namespace
