// The "Tables" page as the running workbench wires it: the segment choice
// through the real Field selection (rows picked in order), and nothing
// shown while the developer does not hold the tables script.
#include "project_fixture.h"

#include "dataaware/data_grid.h"
#include "platform/table.h"
#include "platform/table_model.h"
#include "repository/tables/dm_form.h"
#include "support/modal_answerer.h"
#include "workbench/main_window.h"
#include "workbench/table_selection.h"

#include <QTest>

using namespace kv;
using namespace kvtest;

namespace {

// These tests press F5 on the segment column of the "Tables" page in a fully started workbench.
// open() copies a project, optionally gives the developer a private copy of the tables script, and
// goes to the page. With that copy, the rows picked in Field selection become new segments;
// without it, the key leads only to a message and the segments stay as they were.
class TablesWiring : public ProjectFixture {
protected:
    QString shared, priv;
    void open(bool holdTables)
    {
        const QString main = copyProject("project_nav", "nav");
        shared = root.path() + "/nav/prgs/";
        priv = shared + "dev/";
        // Holding the tables means having the script in the private folder. It is copied before
        // the workbench starts, so the project is opened with the holder already settled.
        if (holdTables)
            copyFile(shared + "file_repository.inc", priv + "file_repository.inc");
        start();
        openThroughRecentPage(main);
        ASSERT_EQ(state().project_name, "nav");
        zoomOn(nodeAt({"Connectivity", "Tables"}));
    }
    DataGrid *grid(const char *name) { return work().ts_tabelle()->findChild<DataGrid *>(name); }
    // Finds the column by its field name, so the tests do not depend on the grid's column order.
    // With no current row, max() turns a negative number into row 0. Pending events are handled at
    // the end, before the caller sends keys.
    static void focusColumn(DataGrid *g, const char *column)
    {
        g->setFocus();
        const auto &cols = g->tableModel()->columns();
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i].name == QLatin1String(column))
                g->setCurrentIndex(g->model()->index(std::max(0, g->tableModel()->currentRow()), i));
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(TablesWiring, SegmentChoiceThroughTheRealFieldSelection)
{
    open(true);
    EXPECT_EQ(QApplication::focusWidget(), grid("dbgrid_tabelle"));
    Table &segments = *dm().t_indici;
    ASSERT_GT(dm().t_indicitesta->recordCount(), 0);
    ASSERT_GT(dm().t_campi->recordCount(), 2);
    const int before = segments.recordCount();
    // Walks a cursor of its own to the second field, the name expected for grid row 1.
    const QString second = [&] {
        auto c = dm().t_campi->cursor();
        c->first();
        c->next();
        return c->value("nomecampo").toString();
    }();
    const QString first = dm().t_campi->cursor()->value("nomecampo").toString();
    DataGrid *g = grid("dbgrid_segmenti");
    ASSERT_TRUE(g);
    focusColumn(g, "segmento");
    // Set up before F5 is pressed, since that key press does not return until the box closes. The
    // cast checks that it is the real Field selection.
    ModalAnswerer answer([&](QWidget *w) {
        auto *box = qobject_cast<Tf_sceltacampotab *>(w);
        ASSERT_TRUE(box);
        DataGrid *fields = box->grid();
        auto click = [&](int row, Qt::KeyboardModifiers m) {
            QTest::mouseClick(fields->viewport(), Qt::LeftButton, m,
                              fields->visualRect(fields->model()->index(row, 1)).center());
        };
        // Row 1 first, then row 0 with Ctrl, so the order of picking differs from the order of the
        // rows.
        click(1, Qt::NoModifier);
        click(0, Qt::ControlModifier);
        QTest::keyClick(fields, Qt::Key_Return);
        // Closes a box that Return left open, so the test can go on to its checks instead of
        // hanging.
        if (box->isVisible())
            box->reject();
    });
    QTest::keyClick(g, Qt::Key_F5);
    EXPECT_EQ(answer.answered, 1);
    ASSERT_EQ(segments.recordCount(), before + 2);
    // The segments are added in the order of picking: the second field comes first and the first
    // field ends up last.
    segments.last();
    EXPECT_EQ(segments.text("segmento"), first);
    segments.prior();
    EXPECT_EQ(segments.text("segmento"), second);
    EXPECT_TRUE(dm().tables_modified);
}

TEST_F(TablesWiring, NotHeldTheSegmentChoiceShowsTheRefusalOnly)
{
    open(false);
    const int before = dm().t_indici->recordCount();
    DataGrid *g = grid("dbgrid_segmenti");
    ASSERT_TRUE(g);
    focusColumn(g, "segmento");
    QTest::keyClick(g, Qt::Key_F5);   // a modal box would block here
    EXPECT_EQ(dm().t_indici->recordCount(), before);
    // Asserted first, because lastText() below needs at least one message.
    ASSERT_FALSE(prompts.log.empty());
    EXPECT_TRUE(prompts.lastText().contains("The tables are not checked out")) << prompts.lastText().toStdString();
}
