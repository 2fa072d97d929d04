// The expression dialog as the workbench plugs it into its chooser, and the
// editor settings and completion lists the session's context hands over.
#include "workbench/workbench_fixture.h"

#include "dataaware/data_grid.h"
#include "platform/ini_file.h"
#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "tools/expression_dialog.h"
#include "workbench/completion_lists.h"
#include "workbench/config_file.h"
#include "workbench/main_window.h"
#include "workbench/project_session.h"
#include "workbench/project_state.h"
#include "workbench/session_context.h"
#include "workbench/workbench_chooser.h"

#include <QPlainTextEdit>
#include <QTest>

using namespace kv;
using namespace kvtest;

namespace {

// Puts two expressions of one program into the data module and answers the modal dialog from a
// timer, since the chooser call does not return while the dialog is up.
class ExpressionWiring : public WorkbenchFixture {
protected:
    // Leaves the program "ordini" current with expressions 2 and 5, whose return texts are "$r2"
    // and "$r5". The guard lives until the function returns, so the rows are appended under
    // LoadFlag::Program.
    void program(Tdm_form &dm)
    {
        dm.createTables();
        LoadingGuard g(dm, LoadFlag::Program);
        dm.t_programmi->appendRecord({QStringLiteral("ordini")});
        dm.t_programmi->first();
        for (int id : {2, 5}) {
            dm.t_espressioni->append();
            dm.t_espressioni->setValue(QStringLiteral("prg"), QStringLiteral("ordini"));
            dm.t_espressioni->setValue(QStringLiteral("idexp"), id);
            dm.t_espressioni->setValue(QStringLiteral("return"), QStringLiteral("$r%1").arg(id));
            dm.t_espressioni->post();
        }
    }

    // Answers the expression dialog once it is up.
    void answer(const std::function<void(Tf_sceltaexpr &)> &fn)
    {
        // Must be queued before the chooser is called: the timer fires from the event loop the
        // dialog runs. The lambda copies fn because the caller's temporary is gone by then.
        QTimer::singleShot(0, [fn] {
            auto *d = qobject_cast<Tf_sceltaexpr *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            fn(*d);
            // Ends the modal loop when fn left the dialog open; otherwise the chooser call would
            // never return.
            if (d->isVisible())
                d->reject();
        });
    }
};

} // namespace

TEST_F(ExpressionWiring, ChooserShowsTheDialogOnTheExpression)
{
    Workbench &w = make();
    Tdm_form &dm = w.dm_form();
    program(dm);
    answer([](Tf_sceltaexpr &d) {
        EXPECT_EQ(d.dbgrid1->currentIndex().row(), 1);   // expression 5 preselected
        d.b_select->click();
    });
    EXPECT_EQ(w.chooser().call_scelta_exp(5), 5);

    // Esc after typing a return text: the text is kept, no choice.
    answer([](Tf_sceltaexpr &d) {
        // Opens the cell's editor, which takes the focus; the keys therefore go to the focus
        // widget and not to the grid.
        d.dbgrid1->edit(d.dbgrid1->currentIndex());
        QTest::keyClicks(QApplication::focusWidget(), "$typed");
        d.a_esc->trigger();
    });
    EXPECT_EQ(w.chooser().call_scelta_exp(2), 0);
    ASSERT_TRUE(dm.t_espressioni->locate({QStringLiteral("idexp")}, {2}));
    EXPECT_EQ(dm.t_espressioni->text(QStringLiteral("return")), "$typed");

    // A change of the return text checks only while the dialog is in front.
    auto *d = w.f_work().findChild<Tf_sceltaexpr *>();
    // The dialog is still found under the main window after both choices, so its memo can be read
    // while it is closed.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Memo1->toPlainText(), "No temporary folder: the expression is not checked.");
    // Emptied first, so that a check started by the post below would leave its message here.
    d->Memo1->clear();
    dm.t_espressioni->edit();
    dm.t_espressioni->setValue(QStringLiteral("return"), QStringLiteral("$other"));
    dm.t_espressioni->post();
    EXPECT_EQ(d->Memo1->toPlainText(), "");
}

TEST_F(ExpressionWiring, ContextGivesEditorSettingsAndLists)
{
    writeCompletionLists();
    Workbench &w = make();
    w.completionLists().load(exeDir);
    SessionContext &c = w.session().context();
    // Reads go through the const base reference, the view of the context that the tools get.
    const ProjectContext &ctx = c;
    EXPECT_EQ(ctx.completionItems(), QStringList({"q7_alpha", "q7_beta"}));
    EXPECT_EQ(ctx.completionInserts(), QStringList({"q7_alpha()", "q7_beta()"}));
    EXPECT_EQ(ctx.editorBrackets(), "N");   // no configuration file yet
    EXPECT_EQ(ctx.designReport(), "");
    // The workbench plugs its cross-reference window in.
    EXPECT_EQ(ctx.crossReference(), &w.crossReference());

    ProjectState &state = w.session().state();
    state.ini_file = std::make_unique<IniFile>(root.path() + "/kvstudio.ini");
    state.ini_file->writeString(cfg::kEditor, cfg::kBrackets, "O");
    state.ini_file->writeString(cfg::kEnv, cfg::kDesignReport, "/opt/designer");
    // The same ctx gave "N" before the file was set, so the setting is read at each call and not
    // kept from the first one.
    EXPECT_EQ(ctx.editorBrackets(), "O");
    EXPECT_EQ(ctx.designReport(), "/opt/designer");
}
