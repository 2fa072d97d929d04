// The program's editors as the workbench builds them: the navigator's view
// labels and prepared images, the Index Selection behind the key zoom of a
// view's tables, and the forms' editors while the form designer holds the
// forms' tables.
#include "project_fixture.h"

#include "dataaware/data_grid.h"
#include "designer/areaform.h"
#include "designer/form_designer.h"
#include "platform/table_model.h"
#include "tools/dialog_test_support.h"
#include "workbench/controls_properties.h"
#include "workbench/form_properties.h"
#include "workbench/selection_dialogs.h"
#include "workbench/view_fixture.h"
#include "workbench/view_pages.h"
#include "workbench/view_properties.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

using namespace kv;
using namespace kvtest;

namespace {

class PagesWiringTest : public ProjectFixture {
protected:
    void openCycle()
    {
        const QString main = copyProject("project_nav", "nav");
        start();
        openThroughRecentPage(main);
        ASSERT_EQ(state().project_name, "nav");
        zoomOn(programNode("cycle"));
        ASSERT_TRUE(state().editable);
    }
    template <class T> T *page() const { return work().findChild<T *>(); }
    int onlyMessage(const QString &containing)
    {
        const QStringList texts = prompts.texts();
        prompts.clear();
        EXPECT_EQ(texts.size(), 1) << texts.join('|').toStdString();
        return int(texts.filter(containing).size());
    }
};

} // namespace

TEST_F(PagesWiringTest, ViewLabelsAndPreparedBoxesFollowTheNavigator)
{
    openCycle();
    ViewProperties *view = page<ViewProperties>();
    ASSERT_TRUE(view);
    zoomOn(nodeAt({"Programs", "cycle", "Views", "totals"}));
    EXPECT_EQ(view->l_tables->text(), "Tables in view totals");
    EXPECT_EQ(view->l_prepared->text(), " Optimized for multiple reading & writing ");
    EXPECT_TRUE(view->l_prepared->isVisible());
    EXPECT_EQ(view->e_task_nome->text(), "totals");
    screenshot(*work().ts_main(), "view_fields_of_totals");

    QTreeWidgetItem *totals = nodeAt({"Programs", "cycle", "Views", "totals"});
    zoomOn(nodeAt({"Programs", "cycle", "Views", "totals", "View properties"}));
    ASSERT_TRUE(view->cb_prepared_read->isChecked());
    tick(view->cb_prepared_read);
    tick(view->cb_prepared_write);
    EXPECT_EQ(Navigator::imageOf(totals), 2);
    tick(view->cb_prepared_write);
    EXPECT_EQ(Navigator::imageOf(totals), 34);
    EXPECT_TRUE(dm().program_modified);
    screenshot(*work().ts_taskprop(), "view_property_of_totals");

    // A renamed view keeps its node, which shows that view again.
    view->e_task_nome->setFocus();
    view->e_task_nome->selectAll();
    QTest::keyClicks(view->e_task_nome, "sums");
    QTest::keyClick(view->e_task_nome, Qt::Key_Return);
    dm().t_task->post();
    EXPECT_EQ(totals->text(0), "sums");
    dm().t_task->first();
    zoomOn(totals);
    EXPECT_EQ(dm().t_task->text("nome"), "sums");
    EXPECT_EQ(view->l_tables->text(), "Tables in view sums");
}

// The key of a Main table row: the dialog opens with the reference's
// number in its expression edit; OK gives the edited reference, Cancel
// changes nothing.
TEST_F(PagesWiringTest, IndexSelectionAnswersTheKeyZoom)
{
    openCycle();
    zoomOn(nodeAt({"Programs", "cycle", "Views", "totals"}));
    ViewPages *views = page<ViewPages>();
    ASSERT_TRUE(views);
    Table &t = *dm().t_usa_file;
    ASSERT_EQ(t.text("tipo"), "Main");
    t.edit();
    t.setValue("tabella", QStringLiteral("q7_users"));
    t.setValue("chiave", QStringLiteral("[q7exp_5]"));
    t.post();

    QString shown;
    bool editVisible = false;
    {
        ModalAnswerer answer([&](QWidget *w) {
            auto *d = qobject_cast<Tf_sceltachiave *>(w);
            ASSERT_TRUE(d);
            shown = d->e_expr()->text();
            editVisible = d->e_expr()->isVisible();
            EXPECT_GT(d->headsGrid()->model()->rowCount(), 0);
            screenshot(*d, "index_selection_for_view_key");
            d->e_expr()->setText(QStringLiteral("6"));
            d->findChild<QPushButton *>(QStringLiteral("bt_ok"))->click();
        });
        EXPECT_TRUE(views->zooms().zoomTables("chiave"));
        EXPECT_EQ(answer.answered, 1);
    }
    EXPECT_EQ(shown, "5");
    EXPECT_TRUE(editVisible);
    EXPECT_EQ(t.text("chiave"), "[q7exp_6]");
    t.post();
    {
        ModalAnswerer cancel([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
        EXPECT_FALSE(views->zooms().zoomTables("chiave"));
        EXPECT_EQ(cancel.answered, 1);
    }
    EXPECT_EQ(t.text("chiave"), "[q7exp_6]");
    EXPECT_FALSE(t.isEditing());
}

// While the designer is open the forms' editors write nothing and show the
// designer's lock; closed, they take typing again.
TEST_F(PagesWiringTest, FormEditorsShowTheDesignersLock)
{
    openCycle();
    design::Tf_areaform *designer = nullptr;
    ASSERT_NO_FATAL_FAILURE(designFromFormsPage(designer));
    prompts.clear();
    const QString lock = design::FormDesigner::readOnlyMessage();

    FormProperties *form = page<FormProperties>();
    ControlsProperties *controls = page<ControlsProperties>();
    ASSERT_TRUE(form && controls);
    const QString before = dm().t_form->text("css_body");
    for (const char *column : {"css_body", "visibile", "top_exp", "closeclick_action"}) {
        QLineEdit *e = form->edit(column);
        e->setFocus();
        QTest::keyClicks(e, "7");
        EXPECT_EQ(onlyMessage(lock), 1) << column;
        QTest::keyClick(e, Qt::Key_F5);
        EXPECT_EQ(onlyMessage(lock), 1) << column;
    }
    EXPECT_EQ(dm().t_form->text("css_body"), before);

    form->pc_form->setCurrentWidget(form->ts_controls);
    DataGrid *grid = controls->dbgrid_controls;
    ASSERT_GT(grid->model()->rowCount(), 0);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 6));   // "Action"
    const QString action = dm().t_controlliform->text("azione");
    QTest::keyClicks(grid, "7");
    EXPECT_EQ(onlyMessage(lock), 1);
    QTest::keyClick(grid, Qt::Key_F5);
    EXPECT_EQ(onlyMessage(lock), 1);
    EXPECT_EQ(dm().t_controlliform->text("azione"), action);
    screenshot(*work().ts_form(), "controls_properties_of_cycle");

    prompts.answers = {Answer::No};
    ASSERT_TRUE(designer->close());
    prompts.clear();
    form->pc_form->setCurrentIndex(0);
    QLineEdit *body = form->edit("css_body");
    EXPECT_FALSE(body->isReadOnly());
    body->setFocus();
    QTest::keyClicks(body, "x");
    QTest::keyClick(body, Qt::Key_Return);
    EXPECT_EQ(dm().t_form->text("css_body"), before + "x");
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
    screenshot(*work().ts_form(), "form_properties_of_cycle");
}
