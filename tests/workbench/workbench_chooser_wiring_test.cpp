// The chooser as the workbench makes it: the block-read commands of the
// main window drive the six table-definition tables, and the Selector's
// function index is read after the login from beside the runtime.
#include "workbench/workbench_fixture.h"

#include "platform/table.h"
#include "repository/selector_fixture.h"
#include "repository/tables/dm_form.h"
#include "tools/selector_dialog.h"
#include "tools/sql_formula_dialog.h"
#include "tools/view_model_list_dialog.h"
#include "workbench/commands.h"
#include "workbench/main_window.h"
#include "workbench/project_fixture.h"
#include "workbench/selection_dialogs.h"
#include "workbench/workbench_chooser.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using namespace kv;
using namespace kvtest;

namespace {
class ChooserWiring : public WorkbenchFixture {};
} // namespace

TEST_F(ChooserWiring, BlockReadCommandsNestAndResume)
{
    Workbench &w = make();
    Tdm_form &dm = w.dm_form();
    const std::vector<Table *> six{dm.t_tabelle, dm.t_campi, dm.t_indicitesta,
                                   dm.t_indici, dm.t_indicitestanu, dm.t_indicinu};
    Tf_work &work = w.f_work();
    work.run(Command::disabilitatablerep);
    work.run(Command::disabilitatablerep);
    work.run(Command::abilitatablerep);
    for (Table *t : six)
        EXPECT_TRUE(t->controlsDisabled()) << t->name().toStdString();
    work.run(Command::abilitatablerep);
    work.run(Command::abilitatablerep);   // nothing left to resume
    for (Table *t : six)
        EXPECT_FALSE(t->controlsDisabled()) << t->name().toStdString();
    EXPECT_EQ(w.chooser().tableDefinitions().depth(), 0);
    // The menu's actions run the same commands.
    work.menuAction(Command::disabilitatablerep)->trigger();
    EXPECT_TRUE(dm.t_campi->controlsDisabled());
    work.menuAction(Command::abilitatablerep)->trigger();
    EXPECT_FALSE(dm.t_campi->controlsDisabled());
}

TEST_F(ChooserWiring, FunctionIndexIsReadAfterTheLoginBesideTheRuntime)
{
    writeDocumentation(root.path() + "/kvrnt");
    writeFile(root.path() + "/kvrnt/kvrnt.php", "<?php ?>");
    Workbench &w = make();
    EXPECT_EQ(w.chooser().selector().FnxGroupsList->count(), 1);   // not before the login
    w.createAfterLogin();
    EXPECT_EQ(w.chooser().selector().functionIndex().groups, QStringList({"", "app", "string"}));
    EXPECT_TRUE(prompts.log.empty());
}

TEST_F(ChooserWiring, TheFormulaAndViewModelDialogsAreSingleInstances)
{
    Workbench &w = make();
    WorkbenchChooser &c = w.chooser();
    EXPECT_EQ(&c.sqlFormula(), &c.sqlFormula());
    EXPECT_EQ(&c.viewModelList(), &c.viewModelList());
    EXPECT_EQ(c.sqlFormula().parentWidget(), &w.f_work());
}

TEST_F(ChooserWiring, ModelChoiceShowsTheOneSelectModelDialog)
{
    Workbench &w = make();
    Tdm_form &dm = w.dm_form();
    dm.createTables();
    for (const char *m : {"alpha", "beta"})
        dm.t_modelli->appendRecord({QString::fromLatin1(m), QStringLiteral("Alpha")});
    const QList<Tf_sceltamodel *> boxes = w.f_work().findChildren<Tf_sceltamodel *>();
    ASSERT_EQ(boxes.size(), 1);
    ModalAnswerer answer([&](QWidget *box) {
        EXPECT_EQ(box, boxes.front());
        EXPECT_EQ(dm.t_modelli->text("idmodello"), "beta");  // preset
        EXPECT_FALSE(boxes.front()->e_expr()->isVisible());
        dm.t_modelli->locate({"idmodello"}, {"alpha"});
        clickButton(box, "&Select");
    });
    EXPECT_EQ(w.chooser().call_scelta_modello("beta"), "alpha");
    EXPECT_EQ(answer.answered, 1);
    // Esc keeps the model given.
    ModalAnswerer esc([](QWidget *box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(w.chooser().call_scelta_modello("beta"), "beta");
    EXPECT_EQ(esc.answered, 1);
}

// The designer's Mask: the same dialog with its expression edit, preset
// from a reference; its number typed comes back as the reference, a model
// picked as its id, Esc as the value given.
TEST_F(ChooserWiring, ModelChoiceWithAnExpressionShowsTheEditAndGivesTheReference)
{
    Workbench &w = make();
    Tdm_form &dm = w.dm_form();
    dm.createTables();
    for (const char *m : {"alpha", "beta"})
        dm.t_modelli->appendRecord({QString::fromLatin1(m), QStringLiteral("Alpha")});
    Tf_sceltamodel *box = w.f_work().findChild<Tf_sceltamodel *>();
    ASSERT_TRUE(box);
    ModalAnswerer answer([&](QWidget *) {
        EXPECT_TRUE(box->e_expr()->isVisible());
        EXPECT_EQ(box->e_expr()->text(), "12");
        box->e_expr()->setText("14");
        clickButton(box, "&Select");
    });
    EXPECT_EQ(w.chooser().call_scelta_modello_exp("[q7exp_12]"), "[q7exp_14]");
    EXPECT_EQ(answer.answered, 1);
    ModalAnswerer pick([&](QWidget *) {
        EXPECT_TRUE(box->e_expr()->text().isEmpty());
        dm.t_modelli->locate({"idmodello"}, {"alpha"});
        clickButton(box, "&Select");
    });
    EXPECT_EQ(w.chooser().call_scelta_modello_exp("beta"), "alpha");
    ModalAnswerer esc([](QWidget *b) { QTest::keyClick(b, Qt::Key_Escape); });
    EXPECT_EQ(w.chooser().call_scelta_modello_exp("[q7exp_3]"), "[q7exp_3]");
    EXPECT_EQ(esc.answered, 1);
    // The plain choice hides the edit again.
    ModalAnswerer plain([&](QWidget *) {
        EXPECT_FALSE(box->e_expr()->isVisible());
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(w.chooser().call_scelta_modello("beta"), "beta");
}
