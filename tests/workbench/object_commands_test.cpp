// "New..." (F4) and "Delete" (F3) of the project tree on its nodes, the copy
// buttons of the program pages and the catch box, through the real main
// window with the fixture project nav, and one real name box answered by
// typing into it.
#include "project_fixture.h"

#include "workbench/message_box_prompter.h"
#include "workbench/object_commands.h"
#include "workbench/object_rules.h"
#include "workbench/program_save_box.h"

#include <QAction>
#include <QCheckBox>
#include <QInputDialog>
#include <QLineEdit>

using namespace kv;
using namespace kvtest;

namespace {

// Each test starts with the program cycle loaded and an empty prompt log, so the prompts it counts
// are its own.
class ObjectCommandsTest : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        main = copyProject("project_nav", "nav");
        start();
        openThroughRecentPage(main);
        ASSERT_EQ(state().project_name, "nav");
        zoomOn(programNode("cycle"));
        ASSERT_EQ(dm().t_programmi->text("nome"), "cycle");
        // Drops whatever opening and loading logged.
        prompts.clear();
        // Leaving the program with edits asks to save; these tests do not.
        session().saves().askProgramSave = [this] {
            ++saveOffers;
            return ProgramSaveChoice::DontSave;
        };
    }
    int saveOffers = 0;
    // Selects a node with the focus in the tree and presses key there.
    void press(QTreeWidgetItem *node, Qt::Key key)
    {
        // A fatal assertion ends only this helper, so the calling test goes on to its next line
        // after a missing node.
        ASSERT_TRUE(node);
        // Qt gives a widget the keyboard focus only in the active window, and another window may
        // have taken that place.
        if (QApplication::activeWindow() != &work()) {
            QApplication::setActiveWindow(&work());
            ASSERT_TRUE(QTest::qWaitForWindowActive(&work()));
        }
        work().supertree()->setFocus();
        QApplication::processEvents();
        // The node is made current after the focus has settled, so the command sees this node when
        // the key arrives.
        work().supertree()->setCurrentItem(node);
        QTest::keyClick(work().supertree(), key);
    }
    ObjectCommandSet &objects() const { return session().objects(); }
    // Saves a picture of the widget for a person to look at. Nothing is compared; the test fails
    // only if the file cannot be written.
    void shot(QWidget *w, const char *name)
    {
        QApplication::processEvents();
        const QString dir = QStringLiteral(KV_BUILD_DIR "/screenshots");
        QDir().mkpath(dir);
        EXPECT_TRUE(w->grab().save(dir + "/" + name + ".png"));
    }
    QString main;
};

TEST_F(ObjectCommandsTest, F4OnTheNodesRunsTheirNewCommand)
{
    // "Programs": a new program in both folders, the tree rebuilt with it.
    prompts.textAnswers = {"sales 2024"};
    press(nav().programsNode(), Qt::Key_F4);
    EXPECT_EQ(prompts.texts(), QStringList{"New program: Program name"});
    EXPECT_EQ(prompts.lastPreset, QStringLiteral("Newprogram"));
    // The name typed as "sales 2024" becomes sales_2024, since the blank turns into an underscore,
    // and the script must exist in the shared and the private folder.
    for (const QString &dir : {state().shared_dir, state().private_dir})
        EXPECT_TRUE(QFileInfo::exists(dir + "sales_2024.prg")) << dir.toStdString();
    // The part before "Programs" is taken from the dump itself, so only the program lines are
    // really checked here.
    EXPECT_EQ(nav().dump(), nav().dump().section("Programs [4]\n", 0, 0) + "Programs [4]\n  batchy [21]\n  cycle [17]\n  sales_2024 [21]\n");
    EXPECT_EQ(work().supertree()->currentItem(), nav().programsNode());
    EXPECT_TRUE(nav().programsNode()->isExpanded());
    // The rebuilt tree has no program loaded, so the nodes inside cycle are gone until the next
    // zoom.
    EXPECT_EQ(nav().programNode(), nullptr);

    // The program is loaded again for the nodes inside it.
    zoomOn(programNode("cycle"));
    prompts.clear();
    prompts.textAnswers = {"new one"};
    press(nodeAt({"Programs", "cycle", "Views"}), Qt::Key_F4);
    QTreeWidgetItem *view = nodeAt({"Programs", "cycle", "Views", "new_one"});
    ASSERT_TRUE(view);
    // A new view has neither prepared flag, hence the plain image.
    EXPECT_EQ(Navigator::imageOf(view), 2);
    EXPECT_EQ(Navigator::imageOf(Navigator::childNamed(view, "View properties")), 1);
    EXPECT_EQ(work().supertree()->currentItem(), view);
    EXPECT_EQ(dm().t_task->text("nome"), "new_one");
    EXPECT_EQ(work().PageControl2()->currentWidget(), work().ts_main());

    prompts.textAnswers = {"fresh"};
    press(nodeAt({"Programs", "cycle", "Actions"}), Qt::Key_F4);
    // The new action is looked for under "all", where it has to appear even though no view, form
    // or action uses it.
    QTreeWidgetItem *action = nodeAt({"Programs", "cycle", "Actions", "all", "fresh"});
    ASSERT_TRUE(action);
    EXPECT_EQ(Navigator::imageOf(action), 29);
    EXPECT_EQ(dm().t_azioni->text("azione"), "fresh");
    EXPECT_EQ(work().PageControl2()->currentWidget(), work().ts_azioni());
    shot(&work(), "actions_page_new_action");

    // Nodes without a "New...": nothing asked (the edits are not offered
    // for saving when the selection leaves the program).
    dm().program_modified = false;
    prompts.clear();
    for (const QStringList &path : {QStringList{"Application"}, QStringList{"Programs", "cycle"},
                                    QStringList{"Programs", "cycle", "Views", "lines"}}) {
        press(nodeAt(path), Qt::Key_F4);
        // The command is disabled on these nodes, which is why the key does nothing.
        EXPECT_FALSE(objects().newItem()->isEnabled()) << path.join('/').toStdString();
    }
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
}

TEST_F(ObjectCommandsTest, F3DeletesAViewAnActionOrAProgramAfterTheQuestion)
{
    // A view: its row with its parts, then its node.
    QTreeWidgetItem *lines = nodeAt({"Programs", "cycle", "Views", "lines"});
    ASSERT_TRUE(lines);
    work().supertree()->setCurrentItem(lines);
    EXPECT_TRUE(objects().deleteItem()->isEnabled());
    // Just one Cancel is queued: the first F3 uses it up and changes nothing, and the second takes
    // the prompter's default reply, which lets the deletion go ahead.
    prompts.answers = {Answer::Cancel};
    press(lines, Qt::Key_F3);
    EXPECT_EQ(prompts.texts(), QStringList{"Confirm delete?"});
    EXPECT_TRUE(nodeAt({"Programs", "cycle", "Views", "lines"}));
    press(lines, Qt::Key_F3);
    EXPECT_FALSE(nodeAt({"Programs", "cycle", "Views", "lines"}));
    EXPECT_FALSE(dm().t_task->locate({"nome"}, {"lines"}));

    // An action under "all"; the same action elsewhere stays.
    press(nodeAt({"Programs", "cycle", "Actions", "all", "lonely"}), Qt::Key_F3);
    EXPECT_FALSE(nodeAt({"Programs", "cycle", "Actions", "all", "lonely"}));
    EXPECT_TRUE(nodeAt({"Programs", "cycle", "Actions", "lonely"}));
    // The action's row is gone although its first-level node stays in the tree.
    EXPECT_TRUE(findAction(dm(), "lonely").isEmpty());

    // Not held: the read-only error, row and node stay.
    dm().attiva_disattiva_prg(false);
    prompts.clear();
    press(nodeAt({"Programs", "cycle", "Actions", "all", "closeme"}), Qt::Key_F3);
    // The question comes first and the refusal second, so the error is the second entry.
    ASSERT_EQ(prompts.log.size(), 2u);
    EXPECT_EQ(prompts.log[1].kind, "error");
    EXPECT_TRUE(prompts.log[1].text.contains("read-only")) << prompts.log[1].text.toStdString();
    EXPECT_TRUE(nodeAt({"Programs", "cycle", "Actions", "all", "closeme"}));
    EXPECT_FALSE(findAction(dm(), "closeme").isEmpty());
    // Gives the editing right back for the steps that follow.
    dm().attiva_disattiva_prg(true);

    // Nodes without a "Delete": nothing asked.
    prompts.clear();
    // start is chosen outside "all" on purpose: an action can be deleted only from its node under
    // "all", not from a first-level one.
    for (const QStringList &path : {QStringList{"Programs"}, QStringList{"Programs", "cycle", "Views"},
                                    QStringList{"Programs", "cycle", "Actions", "start"},
                                    QStringList{"Programs", "cycle", "Views", "orders", "View properties"}}) {
        press(nodeAt(path), Qt::Key_F3);
        EXPECT_FALSE(objects().deleteItem()->isEnabled()) << path.join('/').toStdString();
    }
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();

    // A program: its files on both sides, the list scanned again.
    dm().program_modified = false;
    press(programNode("batchy"), Qt::Key_F3);
    EXPECT_FALSE(QFileInfo::exists(state().private_dir + "batchy.prg"));
    EXPECT_FALSE(programNode("batchy"));
    EXPECT_TRUE(programNode("cycle"));
    EXPECT_TRUE(nav().programsNode()->isExpanded());
    EXPECT_EQ(work().currentPage(), work().ts_programs());
}

TEST_F(ObjectCommandsTest, DeleteRecordOnTheProgramListDeletesNothing)
{
    // Counted beforehand to show that the refused deletion took no views of the program with it.
    const int views = dm().t_task->totalRowCount();
    work().dbnav()->setDataSource(dm().t_programmi);
    // The record navigator's own delete is turned down with a message, whereas F3 on a program
    // node does delete it.
    EXPECT_FALSE(work().dbnav()->deleteRecord());
    EXPECT_EQ(prompts.texts(), QStringList{programListDeleteMessage()});
    EXPECT_EQ(dm().t_task->totalRowCount(), views);
    EXPECT_EQ(dm().t_programmi->text("nome"), "cycle");
}

TEST_F(ObjectCommandsTest, CopyButtonsAndTheCatchBox)
{
    Tf_work &f = work();
    // Copy view on the view shown: a node with its "View properties".
    zoomOn(nodeAt({"Programs", "cycle", "Views", "orders", "View properties"}));
    shot(f.ts_taskprop(), "view_property_page");
    prompts.textAnswers = {"orders copy"};
    objects().copyViewButton()->click();
    QTreeWidgetItem *copy = nodeAt({"Programs", "cycle", "Views", "orders_copy"});
    ASSERT_TRUE(copy) << prompts.texts().join('|').toStdString();
    // The copy keeps the prepared state of orders, so it has image 34 and not the 2 of a new view.
    EXPECT_EQ(Navigator::imageOf(copy), 34);
    EXPECT_EQ(nav().newNode(), copy);

    // Copy action on the action shown.
    zoomOn(nodeAt({"Programs", "cycle", "Actions", "start"}));
    ASSERT_EQ(dm().t_azioni->text("azione"), "start");
    prompts.textAnswers = {"start2"};
    objects().copyActionButton()->click();
    EXPECT_TRUE(nodeAt({"Programs", "cycle", "Actions", "all", "start2"}));
    // The flag must be off again after the copy, or later edits would still count as part of a
    // bulk load.
    EXPECT_FALSE(dm().bulk_loading);

    // The catch box of "lonely".
    zoomOn(nodeAt({"Programs", "cycle", "Actions", "lonely"}));
    ASSERT_EQ(dm().t_azioni->text("azione"), "lonely");
    // Keeps the node so that its image and children can be checked after each click.
    QTreeWidgetItem *lonely = nav().currentNode();
    ASSERT_TRUE(lonely);
    // Ticking the box makes an action named after this one with "_catch_" added, writes that name
    // into "fine", and gives the node image 35 and the new action as a child.
    objects().catchBox()->click();
    EXPECT_EQ(dm().t_azioni->text("fine"), "lonely_catch_");
    EXPECT_EQ(Navigator::imageOf(lonely), 35);
    EXPECT_TRUE(Navigator::childNamed(lonely, "lonely_catch_"));
    EXPECT_EQ(objects().catchLabel()->text(), "lonely_catch_");
    shot(f.ts_azioni(), "actions_page_catch");
    // Unticking removes the link, the child node and image 35, but not the action it made: the
    // last check finds its row still there.
    objects().catchBox()->click();
    EXPECT_EQ(dm().t_azioni->text("fine"), "");
    EXPECT_EQ(Navigator::imageOf(lonely), 29);
    EXPECT_FALSE(Navigator::childNamed(lonely, "lonely_catch_"));
    EXPECT_FALSE(findAction(dm(), "lonely_catch_").isEmpty());

    // Copy program on the "Properties" page.
    zoomOn(nodeAt({"Programs", "cycle", "Program properties"}));
    shot(f.ts_prg_prop(), "program_properties_page");
    prompts.textAnswers = {"cycle2"};
    objects().copyProgramButton()->click();
    EXPECT_TRUE(QFileInfo::exists(state().private_dir + "cycle2.prg"));
    EXPECT_EQ(Navigator::imageOf(programNode("cycle2")), 21);
}

TEST_F(ObjectCommandsTest, TheDesignersActionsGetTheirNodes)
{
    // The designers reach these calls through the ActionFactory interface, so the test does too.
    ActionFactory &factory = objects();
    // The flags choose which actions to make; this set gives orders_insert and orders_delete, each
    // with a node under "all" and one on the first level.
    factory.crea_azioni_default_view("orders", QString(), true, false, true, false, true);
    for (const char *a : {"orders_insert", "orders_delete"}) {
        EXPECT_TRUE(nodeAt({"Programs", "cycle", "Actions", "all", a})) << a;
        EXPECT_TRUE(nodeAt({"Programs", "cycle", "Actions", a})) << a;
    }
    EXPECT_EQ(nav().newNode(), nodeAt({"Programs", "cycle", "Actions", "orders_delete"}));
    // Made once: a second call adds no node.
    const QString tree = nav().dump();
    factory.crea_azioni_default_view("orders", QString(), true, false, false, false, true);
    EXPECT_EQ(nav().dump(), tree);
    // Under the name a navigator button calls.
    factory.crea_azioni_default_view("orders", "save_order", false, true, false, false, false);
    EXPECT_EQ(nav().newNode(), nodeAt({"Programs", "cycle", "Actions", "all", "save_order"}));
    EXPECT_FALSE(nodeAt({"Programs", "cycle", "Actions", "all", "orders_post"}));

    // With false the action gets its row and its node under "all", but none on the first level.
    factory.nuova_azione_prg("button1", false);
    EXPECT_EQ(nav().newNode(), nodeAt({"Programs", "cycle", "Actions", "all", "button1"}));
    EXPECT_FALSE(nodeAt({"Programs", "cycle", "Actions", "button1"}));
    EXPECT_FALSE(findAction(dm(), "button1").isEmpty());
}

TEST_F(ObjectCommandsTest, TheNameBoxIsARealInputDialog)
{
    MessageBoxPrompter boxes;
    // Real message boxes take the place of the recording prompter while this object lives.
    PrompterScope real(boxes);
    QString caption, label;
    // Must be set up before the key is pressed: the dialog is modal and holds press until someone
    // answers it.
    ModalAnswerer answer([&](QWidget *w) {
        auto *d = qobject_cast<QInputDialog *>(w);
        ASSERT_TRUE(d);
        caption = d->windowTitle();
        label = d->labelText();
        shot(d, "new_view_name_box");
        QLineEdit *edit = d->findChild<QLineEdit *>();
        ASSERT_TRUE(edit);
        // Selecting the preset first makes the typed text replace it instead of being added to it.
        edit->selectAll();
        QTest::keyClicks(edit, "typed view");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    press(nodeAt({"Programs", "cycle", "Views"}), Qt::Key_F4);
    // Exactly one box was answered, so no second question followed the name.
    EXPECT_EQ(answer.answered, 1);
    EXPECT_EQ(caption, "New view name");
    EXPECT_EQ(label, "Name");
    EXPECT_TRUE(nodeAt({"Programs", "cycle", "Views", "typed_view"}));
}

} // namespace
