// F10 of the main window reaches the cross-reference window through the
// session's host: the page shown and the record navigator's table decide
// the words; F10 again closes the window.
#include "project_fixture.h"

#include "tools/crossref_window.h"
#include "workbench/main_window.h"
#include "workbench/record_navigator.h"
#include "workbench/session_context.h"
#include "workbench/workbench.h"

#include "repository/tables/dm_form.h"

#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>

using namespace kv;
using namespace kvtest;

namespace {

class CrossRefWiring : public ProjectFixture {
protected:
    // Runs the window on the stand-in runtime in a mode; the answer's root.
    QTreeWidgetItem *inspect(const char *mode)
    {
        auto &window = dynamic_cast<Tf_crossref &>(wb->crossReference());
        window.setRuntimeLookup([] { return QStringLiteral(KV_FIXTURES "/crossref/kvruntime.php"); });
        qputenv("KV_INSPECT_MODE", mode);
        window.toggle();
        const bool done = QTest::qWaitFor([&] { return !window.running(); }, 20000);
        qunsetenv("KV_INSPECT_MODE");
        EXPECT_TRUE(done);
        return window.ResTree()->topLevelItem(0);
    }
    // Goes to a node, answering the program's save box with "&Save (no
    // check)"; the texts of the boxes shown.
    QStringList goTo(QTreeWidgetItem *node)
    {
        QStringList asked;
        ModalAnswerer answer([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            ASSERT_TRUE(box);
            asked << box->text();
            clickButton(box, "&Save (no check)");
        });
        dynamic_cast<Tf_crossref &>(wb->crossReference()).goTo(node);
        return asked;
    }
};

TEST_F(CrossRefWiring, F10ShowsAndClosesTheWindowForTheSelection)
{
    const QString main = copyProject("project_nav", "nav");
    start();
    openThroughRecentPage(main);
    ASSERT_EQ(state().project_name, "nav");
    Tf_work &f = work();
    SessionContext &ctx = session().context();

    f.showPage(f.ts_menu());
    EXPECT_EQ(ctx.mainPage(), HostMainPage::Menus);
    auto &window = dynamic_cast<Tf_crossref &>(wb->crossReference());
    // Without a runtime the session's lookup says so and nothing runs.
    prompts.clear();
    f.run(Command::cross_reference);
    EXPECT_EQ(prompts.texts().size(), 1);
    f.run(Command::cross_reference);
    window.setRuntimeLookup([] { return QStringLiteral(KV_FIXTURES "/crossref/kvruntime.php"); });
    prompts.clear();
    f.run(Command::cross_reference);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(prompts.texts().contains(kCrossRefNotImplemented)) << prompts.texts().join('|').toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    f.run(Command::cross_reference);
    EXPECT_FALSE(window.isVisible());

    f.showPage(f.ts_programs());
    EXPECT_EQ(ctx.mainPage(), HostMainPage::Programs);
    EXPECT_EQ(window.composeWords(nullptr).value(0), "prg");
    f.dbnav()->setDataSource(dm().t_tabelle);
    EXPECT_EQ(ctx.navigatorSource(), dm().t_tabelle);
    EXPECT_EQ(window.composeWords(nullptr).value(0), "table");
}

// An expression of another program: the save of the modified program is
// offered in its real box, the other program is loaded and its expression
// selected.
TEST_F(CrossRefWiring, GoToAnExpressionOfAnotherProgramSavesAndLoadsIt)
{
    const QString main = copyProject("project_nav", "nav");
    start();
    openThroughRecentPage(main);
    zoomOn(programNode("cycle"));
    ASSERT_TRUE(state().editable);
    Table &views = *dm().t_task;
    ASSERT_TRUE(views.locate({"nome"}, {"orders"}));
    views.edit();
    views.setValue("righevis", 25);
    views.post();
    ASSERT_TRUE(dm().program_modified);

    qputenv("KV_INSPECT_PRG", "plain");
    qputenv("KV_INSPECT_EXP", "1");
    work().showPage(work().ts_programs());
    QTreeWidgetItem *top = inspect("exp");
    qunsetenv("KV_INSPECT_PRG");
    qunsetenv("KV_INSPECT_EXP");
    ASSERT_TRUE(top && top->childCount() == 1) << prompts.texts().join('|').toStdString();
    QTreeWidgetItem *exp = top->child(0)->child(0);
    ASSERT_TRUE(exp);

    const QStringList asked = goTo(exp);
    EXPECT_EQ(asked.value(0), "Save program changes?");
    EXPECT_FALSE(dm().program_modified);
    EXPECT_TRUE(readFile(root.path() + "/nav/prgs/dev/cycle.prf").contains("$task_orders->righe_vis = 25;"));
    EXPECT_EQ(dm().t_programmi->text("nome"), "plain");
    EXPECT_EQ(dm().t_espressioni->asInt("idexp"), 1);
    EXPECT_EQ(work().currentPage(), work().ts_programmi());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A go-to that loads no program (a table) still offers the program's save
// and takes the program's sub-tree out of the navigator, the selection
// moved from inside it to the program's node.
TEST_F(CrossRefWiring, GoToSavesTheProgramAndRemovesItsSubTree)
{
    const QString main = copyProject("project_nav", "nav");
    start();
    openThroughRecentPage(main);
    zoomOn(programNode("cycle"));
    ASSERT_TRUE(state().editable);
    QTreeWidgetItem *views = Navigator::childOfKind(nav().programNode(), NavKind::Views);
    ASSERT_TRUE(views);
    work().supertree()->setCurrentItem(views);
    ASSERT_GT(nav().programNode()->childCount(), 0);
    dm().program_modified = true;

    QTreeWidgetItem *top = inspect("tree");
    ASSERT_TRUE(top);
    QTreeWidgetItem *table = nullptr;
    for (int i = 0; i < top->childCount(); ++i)
        if (top->child(i)->text(0) == "customers")
            table = top->child(i);
    ASSERT_TRUE(table);

    EXPECT_EQ(goTo(table), QStringList{"Save program changes?"});
    EXPECT_FALSE(dm().program_modified);
    EXPECT_EQ(nav().programNode()->childCount(), 0);
    EXPECT_EQ(nav().actionsNode(), nullptr);
    EXPECT_EQ(work().supertree()->currentItem(), nav().programNode());
    EXPECT_EQ(work().currentPage(), work().ts_tabelle());
    // Zooming on the program builds its sub-tree again.
    zoomOn(nav().programNode());
    EXPECT_GT(nav().programNode()->childCount(), 0);
}

// The go-to of a view field, a view table or an aggregation shows the page
// of its grid and puts the focus in that grid.
TEST_F(CrossRefWiring, GoToFocusesTheViewGridsOnTheirPages)
{
    const QString main = copyProject("project_nav", "nav");
    start();
    openThroughRecentPage(main);
    ASSERT_EQ(state().project_name, "nav");
    Tf_work &f = work();
    f.show();
    QApplication::setActiveWindow(&f);
    SessionContext &ctx = session().context();
    struct Case { HostGrid grid; const char *name; };
    for (const Case &c : {Case{HostGrid::ViewFields, "DBGrid_select"}, Case{HostGrid::ViewTables, "DBGrid_dbfile"},
                          Case{HostGrid::Aggregates, "dbgrid_aggreg"}}) {
        SCOPED_TRACE(c.name);
        ctx.focusGrid(c.grid);
        QApplication::processEvents();
        QWidget *grid = f.findChild<QWidget *>(QLatin1String(c.name));
        ASSERT_TRUE(grid);
        EXPECT_TRUE(grid->isVisible());
        EXPECT_EQ(f.focusWidget(), grid);
    }
}

} // namespace
