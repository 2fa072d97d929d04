// The table, view-table and field selections on real widgets: their
// captions and buttons, rows picked in the order of picking, the
// incremental search, Enter, Esc and the double click, the Datatype zoom of
// Field selection, and the view editors' zooms running through them.
#include "workbench/table_selection.h"

#include "dataaware/data_grid.h"
#include "platform/table.h"
#include "platform/table_model.h"
#include "repository/tables/dm_form.h"
#include "tools/dialog_test_support.h"
#include "support/modal_answerer.h"
#include "workbench/view_fixture.h"
#include "workbench/view_zooms.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kv;
using namespace kvtest;

namespace {

// The selection dialogs are driven here as a user would drive them, with key presses and mouse
// clicks on their grids. A dialog blocks its caller while open, so a ModalAnswerer is set up
// before the call and its function acts inside the open box; the result is checked once the call
// returns. The grids and the data module share the current row, so a search typed in a grid is
// checked through the table. SetUp() adds a third table and two more fields to the fixture's rows,
// and the row numbers clicked in the tests depend on them.
class TableSelectionTest : public ::testing::Test, public ViewFixture {
protected:
    QWidget owner;   // the main window in the program
    // Declared after owner because it takes its address. Members are destroyed in reverse order,
    // so owner outlives the selections.
    TableSelections selections{dm, &chooser, &owner};

    // Adds its rows through the fixture's callback, then returns both tables to their first row so
    // that tests start from a known place. The tables then stand in the order clienti_tab,
    // righe_tab, articoli, and the first table's fields in the order cod, nome, data.
    void SetUp() override
    {
        addViewRows([this] {
            put(*dm.t_tabelle, {{"Id", 3}, {"Nome", q("articoli")}, {"chiaveprimaria", q("pk_art")}});
            // The lift stays in force until the callback ends and so covers both field rows, which
            // give their id_tabella themselves.
            kv::LinkLift lift(*dm.t_campi);
            put(*dm.t_campi, {{"id_tabella", 1}, {"id_campo", 2}, {"nomecampo", q("nome")}, {"picture", q("_alpha_40")}});
            put(*dm.t_campi, {{"id_tabella", 1}, {"id_campo", 3}, {"nomecampo", q("data")}, {"picture", q("")}});
        });
        dm.t_tabelle->first();
        dm.t_campi->first();
    }
    static QStringList captions(const DataGrid *g)
    {
        QStringList out;
        for (int i = 0; i < g->model()->columnCount(); ++i)
            out << g->model()->headerData(i, Qt::Horizontal).toString();
        return out;
    }
    // Clicks in column 1 of the given row. visualRect() answers in viewport coordinates, so the
    // event goes to the viewport and not to the grid itself.
    static void clickRow(DataGrid *g, int row, Qt::KeyboardModifiers mods = {})
    {
        const QRect r = g->visualRect(g->model()->index(row, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, r.center());
    }
    // A box the answer left open fails the test instead of hanging it.
    static void closeIfOpen(QWidget *box)
    {
        if (box->isVisible()) {
            ADD_FAILURE() << box->windowTitle().toStdString() << " left open";
            // The cast is unchecked: pass only dialogs to this helper.
            static_cast<QDialog *>(box)->reject();
        }
    }
    // Both sides must refuse editing: the model's flags for the cell and the view's edit triggers.
    // It looks at row 0, so the grid needs at least one row.
    static bool readOnly(const DataGrid *g)
    {
        return !(g->model()->flags(g->model()->index(0, 1)) & Qt::ItemIsEditable)
            && g->editTriggers() == QAbstractItemView::NoEditTriggers;
    }
};

TEST_F(TableSelectionTest, TableSelectionPicksSeveralInOrderAndSearchesAsTyped)
{
    Tf_sceltatabella &box = *selections.f_sceltatabella;
    EXPECT_EQ(box.windowTitle(), "Table selection");
    EXPECT_EQ(box.selectButton()->text(), "&Select");
    EXPECT_EQ(captions(box.grid()), QStringList({"Id", "Name", "Physical name", "Database", "Folder"}));
    EXPECT_TRUE(readOnly(box.grid()));
    // Runs while exec() below is waiting, so it has to be in place before that call.
    ModalAnswerer answer([&](QWidget *w) {
        EXPECT_EQ(w, &box);
        box.grid()->setFocus();
        QTest::keyClicks(box.grid(), "RI");   // letter case ignored
        EXPECT_EQ(dm.t_tabelle->text("Nome"), "righe_tab");
        QTest::keyClick(box.grid(), Qt::Key_X);   // "rix": no row, the current one stays
        EXPECT_EQ(dm.t_tabelle->text("Nome"), "righe_tab");
        // The search text was "RIX", since the letter that found nothing is kept. Backspace
        // therefore leaves "RI"; had the X been dropped, only "R" would remain.
        QTest::keyClick(box.grid(), Qt::Key_Backspace);
        EXPECT_EQ(box.searchText(), "RI");
        // A plain click starts the choice and a Ctrl click adds to it. Row 2 is picked before row
        // 0, so the result must be articoli, clienti_tab and not the grid's order.
        clickRow(box.grid(), 2);
        clickRow(box.grid(), 0, Qt::ControlModifier);
        screenshot(box, "table_selection");
        QTest::keyClick(box.grid(), Qt::Key_Return);
        closeIfOpen(&box);
    });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    // Confirms that the function really ran; otherwise the checks inside it would be skipped
    // without notice.
    EXPECT_EQ(answer.answered, 1);
    EXPECT_EQ(box.chosenTables(), QStringList({"articoli", "clienti_tab"}));
    EXPECT_EQ(dm.t_tabelle->recordCount(), 3);   // nothing added or changed
}

TEST_F(TableSelectionTest, ChooseTableLocatesTheCurrentNameAndEscGivesNothing)
{
    ModalAnswerer esc([&](QWidget *w) {
        // The name passed in is located before the box appears, so the user starts on the present
        // choice.
        EXPECT_EQ(dm.t_tabelle->text("Nome"), "righe_tab");
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(selections.chooseTable("righe_tab"), "");
    EXPECT_EQ(esc.answered, 1);
    // Nothing is clicked in the grid: with no row picked by hand, the button returns the row that
    // was located, articoli.
    ModalAnswerer ok([&](QWidget *) { selections.f_sceltatabella->selectButton()->click(); });
    EXPECT_EQ(selections.chooseTable("articoli"), "articoli");
    EXPECT_EQ(ok.answered, 1);
}

TEST_F(TableSelectionTest, FieldSelectionFocusesTheAliasZoomsTheDatatypeAndKeepsThePickOrder)
{
    Tf_sceltacampotab &box = *selections.f_sceltacampotab;
    EXPECT_EQ(box.windowTitle(), "Field selection");
    EXPECT_EQ(box.selectButton()->text(), "&Select");
    EXPECT_EQ(captions(box.grid()), QStringList({"#", "Field alias", "Physical name", "Datatype"}));
    EXPECT_TRUE(readOnly(box.grid()));
    // The text the fixture's chooser gives for this data type; the zoom must show it unchanged.
    chooser.dataTypes = {"_alpha_40 - Alpha(C40)"};
    ModalAnswerer answer([&](QWidget *) {
        EXPECT_TRUE(box.grid()->hasFocus());
        EXPECT_EQ(box.grid()->currentIndex().column(), 1);
        QTest::keyClick(box.grid(), Qt::Key_F5);   // not on "Datatype": nothing
        EXPECT_TRUE(prompter.log.empty());
        QTest::keyClicks(box.grid(), "no");
        EXPECT_EQ(dm.t_campi->text("nomecampo"), "nome");
        // Column 3 is "Datatype" and row 1 is nome, whose picture is _alpha_40, so F5 now has
        // something to decode.
        box.grid()->setCurrentIndex(box.grid()->model()->index(1, 3));
        QTest::keyClick(box.grid(), Qt::Key_F5);
        // Picked from the bottom up, data and then cod, so the expected list differs from the
        // grid's order.
        clickRow(box.grid(), 2);
        clickRow(box.grid(), 0, Qt::ControlModifier);
        screenshot(box, "field_selection");
        // The keypad's Enter, where the table test uses Return: both keys must accept the box.
        QTest::keyClick(box.grid(), Qt::Key_Enter);
        closeIfOpen(&box);
    });
    EXPECT_EQ(selections.chooseFields(), QStringList({"data", "cod"}));
    EXPECT_EQ(answer.answered, 1);
    // A single call: the F5 pressed earlier on the alias column did not reach the chooser.
    EXPECT_EQ(chooser.calls, QStringList({"decodifica_datatype(_alpha_40,,)"}));
    ASSERT_EQ(prompter.log.size(), 1u);
    EXPECT_EQ(prompter.log[0].kind, "inform");
    EXPECT_EQ(prompter.log[0].text, "_alpha_40 - Alpha(C40)");

    // One row picked: the current one; Esc: nothing.
    ModalAnswerer one([&](QWidget *) {
        clickRow(box.grid(), 1);
        box.selectButton()->click();
    });
    EXPECT_EQ(selections.chooseFields(), QStringList({"nome"}));
    ModalAnswerer esc([&](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_TRUE(selections.chooseFields().isEmpty());
    EXPECT_EQ(one.answered + esc.answered, 2);
}

TEST_F(TableSelectionTest, ViewTableSelectionClosesOnADoubleClick)
{
    Tf_sceltafiletask &box = *selections.f_sceltafiletask;
    EXPECT_EQ(box.windowTitle(), "Table selection");
    EXPECT_EQ(box.selectButton()->text(), "&Ok");
    EXPECT_EQ(captions(box.grid()), QStringList({"Type", "Alias", "Table name"}));
    EXPECT_TRUE(readOnly(box.grid()));
    ASSERT_EQ(box.grid()->model()->rowCount(), 3);   // the current view's tables only
    ModalAnswerer answer([&](QWidget *) {
        screenshot(box, "view_table_selection");
        const QRect r = box.grid()->visualRect(box.grid()->model()->index(1, 1));
        // The double click alone chooses row 1, orders, and closes the box; closeIfOpen() reports
        // it if it does not.
        QTest::mouseDClick(box.grid()->viewport(), Qt::LeftButton, {}, r.center());
        closeIfOpen(&box);
    });
    EXPECT_EQ(selections.chooseViewTable(), "orders");
    EXPECT_EQ(answer.answered, 1);
    ModalAnswerer esc([&](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(selections.chooseViewTable(), "");
    EXPECT_EQ(esc.answered, 1);
}

TEST_F(TableSelectionTest, ViewZoomsRunThroughThePluggedDialogs)
{
    ViewZoomDialogs dialogs;
    bool ownIndex = false;
    // This slot is filled before plugInto() runs, to show that plugging in fills only the empty
    // ones.
    dialogs.index = [&](const ViewZoomDialogs::IndexRequest &) {
        ownIndex = true;
        return ViewZoomDialogs::IndexChoice{};
    };
    selections.plugInto(dialogs);
    ViewZooms zooms(dm, chooser, context, dialogs);
    // A slot already filled stays.
    dialogs.index({});
    EXPECT_TRUE(ownIndex);

    // "tabella" of the Link row: Table selection, the primary key follows.
    ASSERT_TRUE(dm.t_usa_file->locate({"con_nome"}, {"orders"}));
    ModalAnswerer table([&](QWidget *w) {
        EXPECT_EQ(w, selections.f_sceltatabella);
        EXPECT_EQ(dm.t_tabelle->text("Nome"), "righe_tab");
        clickRow(selections.f_sceltatabella->grid(), 2);
        QTest::keyClick(selections.f_sceltatabella->grid(), Qt::Key_Return);
    });
    EXPECT_TRUE(zooms.zoomTables("tabella"));
    EXPECT_EQ(table.answered, 1);
    EXPECT_EQ(dm.t_usa_file->text("tabella"), "articoli");
    // Comes from the chiaveprimaria that SetUp() gave to articoli: choosing the table fills in the
    // key as well.
    EXPECT_EQ(dm.t_usa_file->text("chiave"), "pk_art");
    // Posted before the next part, which moves this same table to another row.
    dm.t_usa_file->post();

    // The fields grid's "tabella": the view's tables.
    ASSERT_TRUE(dm.t_select->locate({"con_nome"}, {"codice"}));
    ModalAnswerer viewTable([&](QWidget *w) {
        EXPECT_EQ(w, selections.f_sceltafiletask);
        // Moves the current row in the table instead of clicking in the grid; the button then
        // takes that row.
        ASSERT_TRUE(dm.t_usa_file->locate({"con_nome"}, {"orders1"}));
        selections.f_sceltafiletask->selectButton()->click();
    });
    EXPECT_TRUE(zooms.zoomFields("tabella"));
    EXPECT_EQ(viewTable.answered, 1);
    EXPECT_EQ(dm.t_select->text("tabella"), "orders1");
    dm.t_select->cancel();
}

TEST_F(TableSelectionTest, IndexSlotHandsOverThePresetAndTheExpression)
{
    {
        // The inner block ends the lift before the table is positioned and the dialog opens.
        kv::LinkLift lift(*dm.t_indicitesta);
        put(*dm.t_indicitesta, {{"id_tabella", 1}, {"id_indice", 1}, {"nomekey", q("pk")}});
        put(*dm.t_indicitesta, {{"id_tabella", 1}, {"id_indice", 2}, {"nomekey", q("uk")}});
    }
    dm.t_tabelle->first();
    ModalAnswerer answer([&](QWidget *) {
        // The preset "uk" is the second index, so finding it current shows that it was located and
        // is not merely the first row.
        EXPECT_EQ(dm.t_indicitesta_all->text("nomekey"), "uk");
        EXPECT_EQ(selections.f_sceltachiave->e_expr()->text(), "5");
        QTest::keyClick(selections.f_sceltachiave->headsGrid(), Qt::Key_Return);
    });
    const ViewZoomDialogs::IndexChoice c = selections.chooseIndex({"uk", "5", true});
    EXPECT_EQ(answer.answered, 1);
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.index, "uk");
    EXPECT_EQ(c.expression, "5");
    ModalAnswerer esc([&](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    // Esc gives ok as false even though a valid index was preset, so callers must test ok before
    // using the choice.
    EXPECT_FALSE(selections.chooseIndex({"pk", "", false}).ok);
}

} // namespace
