// The project navigator: its nodes and images as plain data (call trees with
// cycles, catch actions, first-level actions) and through the real tree
// after an open, a program load from its node and from the program list,
// the view-models program's reduced tree, and the zooms inside a program.
#include "project_fixture.h"

#include "workbench/frame_widgets.h"
#include "workbench/navigator_model.h"

#include "dataaware/data_grid.h"

#include <QAction>

using namespace kv;
using namespace kvtest;

namespace {

// Builds a ProgramOutline by hand, so the NavigatorModel tests run on plain data with no window or
// project. Each action is written as its name, its catch action and the actions it calls. The
// start action is empty unless given, and a test that needs view, form or control actions fills
// those lists itself.
ProgramOutline outline(std::vector<ProgramOutline::Action> actions, QString start = QString())
{
    ProgramOutline o;
    o.program = "p";
    o.startAction = std::move(start);
    o.actions = std::move(actions);
    return o;
}

// Makes the root node here and lets creatreesubaction hang the children below it. The root's image
// is set to 29 at this point whatever its catch action is, and the visited set is new for each
// call, so one tree never hides actions from the next.
NavNode callTree(const ProgramOutline &o, const QString &action)
{
    NavNode n{action, 29, NavKind::Action, {}};
    QSet<QString> visited;
    creatreesubaction(n, o, action, visited);
    return n;
}

TEST(NavigatorModel, CallTreesStopAtActionsAlreadyShown)
{
    // x and y call each other; y's catch action is z, which calls x.
    const ProgramOutline o = outline({{"x", "", {"y"}}, {"y", "z", {"x"}}, {"z", "", {"x", "y"}}});
    // Traced: x calls y, which has a catch action and so gets 35. The catch action z comes below
    // y, and z's calls to x and y add nothing because both are already in the tree.
    EXPECT_EQ(dumpNavTree(callTree(o, "x")), "x [29]\n"
                                             "  y [35]\n"
                                             "    z [29]\n");
    // Each action once in one tree, even when reached along two paths.
    const ProgramOutline d = outline({{"top", "", {"l", "r"}}, {"l", "", {"leaf"}}, {"r", "", {"leaf"}}, {"leaf", "", {}}});
    // The walk goes depth first: l shows leaf before r is reached, so r stays without a child
    // although it calls leaf too.
    EXPECT_EQ(dumpNavTree(callTree(d, "top")), "top [29]\n"
                                               "  l [29]\n"
                                               "    leaf [29]\n"
                                               "  r [29]\n");
    // Its own catch action gives no child; a catch action that does not
    // exist neither; a called action that does not exist is shown, empty.
    const ProgramOutline s = outline({{"self", "self", {"ghost"}}, {"lost", "nowhere", {}}});
    // A called name and a catch name are treated differently when the action does not exist:
    // ghost, being called, gets a node with image 29, while nowhere, being only a catch action,
    // gets none.
    EXPECT_EQ(dumpNavTree(callTree(s, "self")), "self [29]\n  ghost [29]\n");
    EXPECT_EQ(dumpNavTree(callTree(s, "lost")), "lost [29]\n");
}

TEST(NavigatorModel, FirstLevelActionsAndImages)
{
    // One action for each way of being on the first level: s as the start action, v from a view, f
    // from a form, c from a control. n is in none of these and must be refused.
    ProgramOutline o = outline({{"s", "", {}}, {"v", "", {}}, {"f", "", {}}, {"c", "", {}}, {"n", "", {}}}, "s");
    o.viewActions = {"v"};
    o.formActions = {"f"};
    o.controlActions = {"c"};
    for (const char *a : {"s", "v", "f", "c"})
        EXPECT_TRUE(azionediprimolivello(o, a)) << a;
    EXPECT_FALSE(azionediprimolivello(o, "n"));
    // An empty name stands for no action, so it must not pass as a first-level one.
    EXPECT_FALSE(azionediprimolivello(o, ""));

    // The tree dumps further down print these same numbers in brackets, so a changed image shows
    // up both here and there.
    EXPECT_EQ(programImage("Interface"), 17);
    EXPECT_EQ(programImage("Batch"), 21);
    EXPECT_EQ(viewImage(false, false), 2);
    // Either prepared flag alone is enough for image 34; only a view with neither gets the plain
    // 2.
    EXPECT_EQ(viewImage(true, false), 34);
    EXPECT_EQ(viewImage(false, true), 34);
    EXPECT_EQ(actionImage(true), 35);
    EXPECT_EQ(actionImage(false), 29);
    // The action is the text before the first "::", the rest being its arguments. In the literal
    // the hex escape ends at "l", which is no hex digit; a letter from a to f in that place would
    // be read as part of the escape.
    EXPECT_EQ(calledAction("after::True::\x7Flines::"), "after");
    // The doubled ampersand is Qt's way of writing a literal one in texts where a single one marks
    // a shortcut key.
    EXPECT_EQ(viewPreparedLabel(true, true), " Optimized for multiple reading && writing ");
    EXPECT_EQ(viewPreparedLabel(true, false), " Optimized for multiple reading ");
    EXPECT_EQ(viewPreparedLabel(false, true), " Optimized for multiple writing ");
    EXPECT_EQ(viewPreparedLabel(false, false), QString());
}

TEST(NavigatorModel, ActionShowStateFollowsTheCatchActions)
{
    // a has the catch action c, b has none, and c is itself the catch action of a, which gives the
    // three states checked below.
    const ProgramOutline o = outline({{"a", "c", {}}, {"b", "", {}}, {"c", "", {}}});
    const ActionShowState a = actionShowState(o, "a");
    EXPECT_TRUE(a.catchControlsVisible);
    EXPECT_TRUE(a.catchTicked);
    EXPECT_EQ(a.catchName, "c");
    const ActionShowState b = actionShowState(o, "b");
    EXPECT_TRUE(b.catchControlsVisible);
    EXPECT_FALSE(b.catchTicked);
    EXPECT_EQ(b.catchName, QString());
    // An action that serves as another's catch action is not offered one of its own, so the
    // controls are hidden rather than just unticked.
    EXPECT_FALSE(actionShowState(o, "c").catchControlsVisible);
}

// The fixed part of the dump: two blanks for each level, the name, then the image in brackets. It
// ends with the "Programs" line so that a test can append the program lines it expects.
const char *const kTopLevel =
    "Application [0]\n"
    "  Properties [1]\n"
    "  Data models [9]\n"
    "  Variables [14]\n"
    "  Menus [12]\n"
    "Connectivity [27]\n"
    "  Servers/Databases [11]\n"
    "  Tables [10]\n"
    "Programs [4]\n";

// Indented to follow kTopLevel directly. "all" lists the program's actions flat, without their
// calls; beside it stand the first-level actions with their call trees. So b, c and unused are
// missing on the first level, and missing, which rowpre calls, is absent from "all". The cycle is
// cut at a different place in each tree: below a, start is a leaf because a is already shown;
// below start, b is a leaf because start is.
const char *const kCycleTree =
    "  cycle [17]\n"
    "    Program properties [1]\n"
    "    Parameters [13]\n"
    "    Variables [14]\n"
    "    Views [8]\n"
    "      orders [34]\n"
    "        View properties [1]\n"
    "      lines [2]\n"
    "        View properties [1]\n"
    "      totals [34]\n"
    "        View properties [1]\n"
    "    Forms [6]\n"
    "    I/O Files [22]\n"
    "    Protocols [18]\n"
    "    Actions [5]\n"
    "      all [5]\n"
    "        a [35]\n"
    "        b [29]\n"
    "        c [35]\n"
    "        closeme [29]\n"
    "        lonely [29]\n"
    "        rowpre [29]\n"
    "        start [29]\n"
    "        unused [29]\n"
    "      a [35]\n"
    "        c [35]\n"
    "        b [29]\n"
    "          start [29]\n"
    "      closeme [29]\n"
    "      lonely [29]\n"
    "      rowpre [29]\n"
    "        missing [29]\n"
    "      start [29]\n"
    "        a [35]\n"
    "          c [35]\n"
    "          b [29]\n"
    "    Expressions [16]\n";

// Each test begins with its own copy of the project open and no program loaded yet.
class NavigatorTest : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        main = copyProject("project_nav", "nav");
        start();
        openThroughRecentPage(main);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // project that did not open.
        ASSERT_EQ(state().project_name, "nav");
    }
    QString main;
};

TEST_F(NavigatorTest, OpenListsTheDevelopersProgramsAndEveryProgramInTheList)
{
    // Only the developer's own programs have nodes after an open, and they have no children yet: a
    // sub-tree is built when its program is loaded.
    EXPECT_EQ(nav().dump(), QString(kTopLevel) + "  batchy [21]\n  cycle [17]\n");
    EXPECT_TRUE(nav().programsLoaded());
    EXPECT_TRUE(nav().programsNode()->isExpanded());
    // The list: the private programs first, then the shared ones the
    // developer does not hold (cycle only once, from the private folder).
    const auto &list = session().project().programList();
    // Each entry becomes one string, with a star for a private program, so that order, ownership
    // and type are compared in a single check.
    QStringList names;
    for (const ProgramListEntry &e : list)
        names << e.name + (e.isPrivate ? "*" : "") + ":" + e.type;
    EXPECT_EQ(names, QStringList({"batchy*:Batch", "cycle*:Interface", "_q7viewmodels:Batch", "plain:Batch"}));
    Table &l = *dm().elenco_prg;
    // The reads below take the current row, so the test must stop if the row is not found.
    ASSERT_TRUE(l.locate({"nome"}, {"cycle"}));
    EXPECT_EQ(l.text("modulo"), "tests");
    EXPECT_EQ(l.text("folder"), "nav/cycle");
    EXPECT_EQ(l.text("tipo"), "Interface");
    EXPECT_EQ(l.text("data_modifica").size(), 19);
    // The "Programs" page shows the list.
    EXPECT_EQ(work().currentPage(), work().ts_programs());
    EXPECT_EQ(work().dbgrid_programs()->model()->rowCount(), 4);
}

TEST_F(NavigatorTest, ZoomOnAProgramLoadsItWithItsSubTree)
{
    Tf_work &f = work();
    // The first load of the program; it has to come before the repeat below, which depends on the
    // cache written here.
    zoomOn(programNode("cycle"));
    // A load that works asks and reports nothing; if something was logged, its text is printed
    // with the failure.
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
    EXPECT_EQ(nav().dump(), QString(kTopLevel) + "  batchy [21]\n" + kCycleTree);
    EXPECT_EQ(nav().programNode(), programNode("cycle"));
    EXPECT_EQ(nav().actionsNode(), nodeAt({"Programs", "cycle", "Actions"}));
    EXPECT_EQ(nav().allActionsNode(), nodeAt({"Programs", "cycle", "Actions", "all"}));
    EXPECT_TRUE(nav().programNode()->isExpanded());
    // The caption of this menu entry tells where the program was read from: "user script" here,
    // "user cache" on the second load, and "global script" for a shared program in the next test.
    EXPECT_EQ(f.menuAction(Command::edit_obj)->text(), "Program cycle from user script");
    EXPECT_TRUE(state().editable);
    EXPECT_EQ(f.currentPage(), f.ts_programmi());
    EXPECT_EQ(f.PageControl2()->currentWidget(), f.ts_prg_prop());
    EXPECT_EQ(f.HeaderControl1()->sectionText(1), "Program: cycle   |   Properties");
    EXPECT_TRUE(f.menuAction(Command::check_prg)->isEnabled());
    EXPECT_EQ(f.HeaderControl1()->sectionText(2), "Checked by me");
    EXPECT_EQ(dm().t_programmi->text("nome"), "cycle");

    // Zooming on it again reads the cache the first load wrote.
    zoomOn(programNode("cycle"));
    EXPECT_EQ(f.menuAction(Command::edit_obj)->text(), "Program cycle from user cache");
    // The tree must come out the same whether the program was read from its script or from the
    // cache.
    EXPECT_EQ(nav().dump(), QString(kTopLevel) + "  batchy [21]\n" + kCycleTree);
}

TEST_F(NavigatorTest, ViewModelsFromTheProgramListGetTheReducedTree)
{
    Tf_work &f = work();
    // Loads a program first, so that leaving it has a sub-tree to drop.
    zoomOn(programNode("cycle"));
    // Back to the "Programs" page, choose the row, Enter in the grid.
    zoomOn(nav().programsNode());
    EXPECT_EQ(f.currentPage(), f.ts_programs());
    // Leaving the program dropped its sub-tree.
    EXPECT_EQ(programNode("cycle")->childCount(), 0);
    ASSERT_TRUE(dm().elenco_prg->locate({"nome"}, {"_q7viewmodels"}));
    // Enter acts on the current row of the list, so the row is chosen first; the pending events
    // are then handled so that the grid has the focus before the key arrives.
    f.dbgrid_programs()->setFocus();
    QApplication::processEvents();
    QTest::keyClick(f.dbgrid_programs(), Qt::Key_Return);

    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
    // The shared program gets a node although the developer does not hold it. Its reduced tree has
    // only "Views" and "Expressions", which is why there is no actions node to find below.
    EXPECT_EQ(nav().dump(), QString(kTopLevel) +
                                "  _q7viewmodels [21]\n"
                                "    Views [8]\n"
                                "      vm_orders [2]\n"
                                "        View properties [1]\n"
                                "    Expressions [16]\n"
                                "  batchy [21]\n"
                                "  cycle [17]\n");
    EXPECT_EQ(nav().programNode(), programNode("_q7viewmodels"));
    EXPECT_EQ(f.supertree()->currentItem(), nav().programNode());
    EXPECT_EQ(nav().actionsNode(), nullptr);
    EXPECT_EQ(f.menuAction(Command::edit_obj)->text(), "Program _q7viewmodels from global script");
    // Not in the developer's folder.
    EXPECT_FALSE(state().editable);
    EXPECT_EQ(f.HeaderControl1()->sectionText(2), "Unchecked");

    // A shared program with the other type from the list: its own image.
    dm().elenco_prg->locate({"nome"}, {"plain"});
    // Runs the command directly this time, without the grid and its key.
    f.run(Command::select_program);
    EXPECT_EQ(Navigator::imageOf(programNode("plain")), 21);
    // Switching programs drops the children of the old node but keeps the node itself.
    EXPECT_EQ(programNode("_q7viewmodels")->childCount(), 0);
    // A program chosen from the list gets its node at the top of "Programs", not in alphabetical
    // order: plain now stands ahead of the nodes that were there before it.
    EXPECT_EQ(nav().programNode(), nav().programsNode()->child(0));
}

TEST_F(NavigatorTest, ZoomsInsideTheProgramShowTheirPages)
{
    Tf_work &f = work();
    QString tablesCaption, preparedLabel;
    // The two callbacks keep what the navigator last reported, so each check below sees the view
    // or action of the zoom just before it.
    nav().onViewShown = [&](const QString &t, const QString &p) {
        tablesCaption = t;
        preparedLabel = p;
    };
    QString shownAction;
    ActionShowState shownState;
    nav().onActionShown = [&](const QString &a, const ActionShowState &s) {
        shownAction = a;
        shownState = s;
    };
    zoomOn(programNode("cycle"));

    zoomOn(nodeAt({"Programs", "cycle", "Views", "totals"}));
    EXPECT_EQ(f.currentPage(), f.ts_programmi());
    EXPECT_EQ(f.PageControl2()->currentWidget(), f.ts_main());
    EXPECT_EQ(dm().t_task->text("nome"), "totals");
    EXPECT_EQ(tablesCaption, "Tables in view totals");
    EXPECT_EQ(preparedLabel, " Optimized for multiple reading && writing ");
    // Zooming on a view also moves the record navigator to the view table, so its buttons work on
    // the row shown.
    EXPECT_EQ(f.dbnav()->dataSource(), dm().t_task);
    EXPECT_EQ(f.HeaderControl1()->sectionText(1), "Program: cycle   |   View fields");

    // Unticking both prepared boxes of the view shown gives its node the
    // plain image; ticking one brings the other back.
    QTreeWidgetItem *totals = nodeAt({"Programs", "cycle", "Views", "totals"});
    // The call names no view: it changes the node of the view shown, so it relies on the zoom on
    // totals above.
    nav().viewPreparedChanged(false, false);
    EXPECT_EQ(Navigator::imageOf(totals), 2);
    nav().viewPreparedChanged(false, true);
    EXPECT_EQ(Navigator::imageOf(totals), 34);

    zoomOn(nodeAt({"Programs", "cycle", "Views", "lines", "View properties"}));
    EXPECT_EQ(f.PageControl2()->currentWidget(), f.ts_taskprop());
    EXPECT_EQ(dm().t_task->text("nome"), "lines");
    // The zoom on "View properties" leaves the view itself as the current node, not the child that
    // was chosen.
    EXPECT_EQ(nav().currentNode(), nodeAt({"Programs", "cycle", "Views", "lines"}));

    // Nodes that lead to a fixed page of the program, each paired with the page expected.
    const struct { const char *node; QWidget *page; } pages[] = {
        {"Program properties", f.ts_prg_prop()}, {"Parameters", f.ts_parametri()}, {"Variables", f.ts_variabili_prg()},
        {"Forms", f.ts_form()}, {"I/O Files", f.ts_io()}, {"Protocols", f.ts_report()}, {"Expressions", f.ts_espressioni()},
    };
    for (const auto &p : pages) {
        zoomOn(nodeAt({"Programs", "cycle", p.node}));
        EXPECT_EQ(f.PageControl2()->currentWidget(), p.page) << p.node;
        EXPECT_EQ(f.currentPage(), f.ts_programmi()) << p.node;
    }

    // "Actions" from the key opens and closes; the record navigator goes to
    // the actions.
    QTreeWidgetItem *actions = nodeAt({"Programs", "cycle", "Actions"});
    // The state is read first, not assumed, because the zoom toggles it.
    const bool expanded = actions->isExpanded();
    zoomOn(actions);
    EXPECT_NE(actions->isExpanded(), expanded);
    EXPECT_EQ(f.dbnav()->dataSource(), dm().t_azioni);

    // An action of a call tree: the "Actions" page on that action.
    zoomOn(nodeAt({"Programs", "cycle", "Actions", "start", "a"}));
    EXPECT_EQ(f.PageControl2()->currentWidget(), f.ts_azioni());
    EXPECT_EQ(dm().t_azioni->text("azione"), "a");
    EXPECT_EQ(shownAction, "a");
    EXPECT_TRUE(shownState.catchTicked);
    EXPECT_EQ(shownState.catchName, "c");
    zoomOn(nodeAt({"Programs", "cycle", "Actions", "all", "c"}));
    EXPECT_EQ(dm().t_azioni->text("azione"), "c");
    // c is the catch action of a, so its catch controls are hidden, even though its own node has
    // image 35.
    EXPECT_FALSE(shownState.catchControlsVisible);
    EXPECT_EQ(f.dbnav()->dataSource(), dm().t_azioni);
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
}

TEST_F(NavigatorTest, ApplicationNodesReadTheirUnitAgain)
{
    Tf_work &f = work();
    // Each case pairs the path of a node outside the programs with the page its zoom must show.
    const struct { QStringList node; QWidget *page; } cases[] = {
        {{"Application", "Properties"}, f.ts_applicazione()}, {{"Application", "Data models"}, f.ts_models()},
        {{"Application", "Variables"}, f.ts_appvars()},       {{"Application", "Menus"}, f.ts_menu()},
        {{"Connectivity", "Servers/Databases"}, f.ts_database()}, {{"Connectivity", "Tables"}, f.ts_tabelle()},
    };
    for (const auto &c : cases) {
        zoomOn(nodeAt(c.node));
        EXPECT_EQ(f.currentPage(), c.page) << c.node.join('/').toStdString();
        // Outside a program the header shows the plain page caption, without the "Program:" part
        // seen for cycle.
        EXPECT_EQ(f.HeaderControl1()->sectionText(1), f.pageCaption(c.page));
    }
    // Read again: a model edited in the table is back as in the script.
    zoomOn(nodeAt({"Application", "Data models"}));
    ASSERT_TRUE(dm().t_modelli->locate({"idmodello"}, {"code_model"}));
    EXPECT_EQ(dm().t_modelli->text("maschera"), "C10");
    // The developer holds none of the units: read-only, "Unchecked".
    EXPECT_FALSE(state().editable);
    EXPECT_TRUE(dm().t_modelli->isReadOnly());
    EXPECT_EQ(f.HeaderControl1()->sectionText(2), "Unchecked");
    // Check out stays available while the unit is read-only.
    EXPECT_TRUE(f.menuAction(Command::check_out)->isEnabled());
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
}

TEST_F(NavigatorTest, RefreshScansAgainAndForgetsTheLoadedProgram)
{
    Tf_work &f = work();
    // Loads a program so that the refresh has one to forget.
    zoomOn(programNode("cycle"));
    // A new program appears in the developer's folder.
    copyFile(state().shared_dir + "plain.prg", state().private_dir + "plain.prg");
    copyFile(state().shared_dir + "plain.prf", state().private_dir + "plain.prf");
    // Brings up the "Programs" page, where the refresh button is.
    zoomOn(nav().programsNode());
    QTest::mouseClick(f.b_refresh_programs(), Qt::LeftButton);
    EXPECT_EQ(nav().programNode(), nullptr);
    // plain now has a node because it lies in the private folder, and cycle has lost its sub-tree
    // along with the loaded program.
    EXPECT_EQ(nav().dump(), QString(kTopLevel) + "  batchy [21]\n  cycle [17]\n  plain [21]\n");
    // Still four rows: plain is in both folders now but is listed once, as cycle is.
    EXPECT_EQ(dm().elenco_prg->recordCount(), 4);
}

} // namespace
