// The data-definition pieces as the running workbench wires them: the
// menu item's Value zoom through the real Program selection, the data
// models' Type zoom through the real Select type only while the developer
// holds the models script, F7 binding the find dialog to the grid entered
// last and the tables grid's column, and the view editors' table slot.
#include "project_fixture.h"

#include "dataaware/data_grid.h"
#include "platform/table.h"
#include "platform/table_model.h"
#include "repository/tables/dm_form.h"
#include "support/modal_answerer.h"
#include "workbench/commands.h"
#include "workbench/data_def_module.h"
#include "workbench/find_dialog.h"
#include "workbench/list_dialogs.h"
#include "workbench/main_window.h"
#include "workbench/menu_tree_editor.h"
#include "workbench/project_session.h"
#include "workbench/selection_dialogs.h"
#include "workbench/view_pages.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace kv;
using namespace kvtest;

namespace {

// Runs the workbench's real window on a copied project and answers the modal boxes it opens with
// scripted clicks and keys. The tests call open() first, which decides which repository scripts
// lie in the developer's own directory, then act on a grid or editor and read the outcome from the
// tables of dm(). A ModalAnswerer must exist before the call that opens a box, because that call
// returns only once the box is closed.
class DataDefWiring : public ProjectFixture {
protected:
    QString shared, priv;
    // Holding a script means here that a copy of it lies in the dev directory. The copies are made
    // before start(), so the project is opened with them already in place.
    void open(bool holdMenus, bool holdModels)
    {
        const QString main = copyProject("project_nav", "nav");
        shared = root.path() + "/nav/prgs/";
        priv = shared + "dev/";
        if (holdMenus)
            copyFile(shared + "menu_repository.inc", priv + "menu_repository.inc");
        if (holdModels)
            copyFile(shared + "mod_repository.inc", priv + "mod_repository.inc");
        start();
        openThroughRecentPage(main);
        ASSERT_EQ(state().project_name, "nav");
    }
    // Reports a box that the scripted key or click failed to close and then rejects it, since the
    // modal call under test would otherwise never return. The static_cast is unchecked, so the
    // widget passed in must be a QDialog.
    static void closeIfOpen(QWidget *box)
    {
        if (box->isVisible()) {
            ADD_FAILURE() << box->windowTitle().toStdString() << " left open";
            static_cast<QDialog *>(box)->reject();
        }
    }
};

TEST_F(DataDefWiring, MenuValueZoomRunsProgramSelectionWithoutTheCachedBox)
{
    open(true, false);
    zoomOn(nodeAt({"Application", "Menus"}));
    MenuTreeEditor &menus = session().menuEditor();
    ASSERT_TRUE(menus.chooseProgram);
    // The entry of cycle becomes current first, because the answer below expects Program selection
    // to open on that program.
    menus.tree_menu()->setCurrentItem(menus.trova_nodo("cycle"));
    ModalAnswerer answer([&](QWidget *w) {
        auto *box = qobject_cast<Tf_sceltaprogramma *>(w);
        ASSERT_TRUE(box);
        EXPECT_FALSE(box->cb_persistent->isVisible());
        EXPECT_TRUE(box->e_expr->text().isEmpty());
        ASSERT_EQ(box->prgs->currentItem()->text(), "cycle");
        // When no item matches, findItems gives an empty list and value(0) a null pointer, so the
        // lookup itself never reads past the end.
        box->prgs->setCurrentItem(box->prgs->findItems("plain", Qt::MatchExactly).value(0));
        box->b_select->click();
        closeIfOpen(box);
    });
    menus.zoomValue(menus.db_valore());
    EXPECT_EQ(answer.answered, 1);
    // Locating the record by its id makes the check read the row of cycle whatever row the zoom
    // left current.
    ASSERT_TRUE(dm().t_menu->locate({"id"}, {"cycle"}));
    EXPECT_EQ(dm().t_menu->text("valore"), "plain");
}

TEST_F(DataDefWiring, ModelsTypeZoomShowsSelectTypeOnlyWhileTheScriptIsHeld)
{
    open(false, true);
    zoomOn(nodeAt({"Application", "Data models"}));
    auto *grid = work().ts_models()->findChild<DataGrid *>("dbgrid_models");
    ASSERT_TRUE(grid);
    ASSERT_GT(grid->model()->rowCount(), 0);
    grid->setCurrentIndex(grid->model()->index(0, 1));
    // The alias is kept so that the checks after the zoom can tell that the same record is still
    // current and only its data type was replaced.
    const QString model = dm().t_modelli->text("idmodello");
    ModalAnswerer answer([&](QWidget *w) {
        auto *box = qobject_cast<Tf_selecttype *>(w);
        ASSERT_TRUE(box);
        // Row 2 is the entry Date, the text expected in tipo_dato afterwards. Current row and
        // selection are set separately and both checked, so that Return acts on a known state.
        box->list()->setCurrentRow(2);
        box->list()->item(2)->setSelected(true);
        if (!box->list()->item(2)->isSelected() || box->list()->currentRow() != 2)
            ADD_FAILURE() << "row 2 not current and selected";
        // The key goes through the shortcuts of the active window first: the
        // box must be that window, as it is for a developer typing in it.
        box->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        QTest::keyClick(box->list(), Qt::Key_Return);
        closeIfOpen(box);
    });
    QTest::keyClick(grid, Qt::Key_F5);
    EXPECT_EQ(answer.answered, 1);
    EXPECT_EQ(dm().t_modelli->text("idmodello"), model);
    EXPECT_EQ(dm().t_modelli->text("tipo_dato"), "Date");
    dm().t_modelli->post();
    EXPECT_TRUE(dm().models_modified);

    // Given back: the zoom shows nothing (a modal box would block here).
    QFile::remove(priv + "mod_repository.inc");
    // The second F5 has to be silent as well as without effect, so whether the prompt log is empty
    // must not change across it.
    const bool before = prompts.log.empty();
    QTest::keyClick(grid, Qt::Key_F5);
    EXPECT_EQ(dm().t_modelli->text("tipo_dato"), "Date");
    EXPECT_EQ(prompts.log.empty(), before);
}

TEST_F(DataDefWiring, FindBindsToTheGridEnteredLastAndTheTablesColumn)
{
    open(false, false);
    Tf_work &w = work();
    ASSERT_TRUE(w.hasCommand(Command::filtro));
    Table &tables = *dm().t_tabelle;
    ASSERT_GT(tables.recordCount(), 1);
    // The tables grid's last column is find_field.
    auto *grid = w.ts_tabelle()->findChild<DataGrid *>("dbgrid_tabelle");
    ASSERT_NE(grid, nullptr);
    w.showPage(w.ts_tabelle());
    w.show();
    grid->show();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    // Focus and cell changes are delivered here, before the navigator's source and the find column
    // are read.
    QApplication::processEvents();
    ASSERT_EQ(w.dbnav()->dataSource(), &tables);
    EXPECT_EQ(DataDefinitionModule::findField(w), "Nome");
    EXPECT_EQ(w.find_field, "Nome");
    const QString first = tables.text("Nome");
    ModalAnswerer answer([&](QWidget *box) {
        auto *find = qobject_cast<Tf_find *>(box);
        ASSERT_TRUE(find);
        EXPECT_TRUE(find->findText()->isEnabled());
        // Two letters from the second position, in upper case, show that the search matches inside
        // a name and ignores case. A first table called orders would be looked up as RD.
        find->findText()->setText(first.mid(1, 2).toUpper());
        // The filter follows the text while the dialog is still open, and clearing the text lifts
        // it again without any button.
        EXPECT_TRUE(tables.isFiltered());
        EXPECT_GE(tables.recordCount(), 1);
        EXPECT_TRUE(tables.text("Nome").contains(first.mid(1, 2), Qt::CaseInsensitive));
        find->findText()->clear();
        EXPECT_FALSE(tables.isFiltered());
        find->reject();
    });
    w.run(Command::filtro);
    EXPECT_EQ(answer.answered, 1);
}

TEST_F(DataDefWiring, ViewEditorsGetTheTableSelection)
{
    open(false, false);
    auto *pages = work().findChild<ViewPages *>();
    ASSERT_TRUE(pages);
    ViewZoomDialogs &d = pages->zooms().dialogs();
    ASSERT_TRUE(d.table && d.fields && d.viewTable && d.index);
    ASSERT_GT(dm().t_tabelle->recordCount(), 0);
    const QString last = dm().t_tabelle->text("Nome");
    ModalAnswerer answer([&](QWidget *w) {
        EXPECT_EQ(w->objectName(), "f_sceltatabella");
        EXPECT_EQ(w->windowTitle(), "Table selection");
        // Return with the selection untouched accepts the row the box opened on, so the name
        // passed in must come back unchanged.
        QTest::keyClick(w, Qt::Key_Return);
        closeIfOpen(w);
    });
    EXPECT_EQ(d.table(last), last);
    EXPECT_EQ(answer.answered, 1);
}

} // namespace
