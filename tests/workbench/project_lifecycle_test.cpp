// The project life cycle through the main window: the recent list's rewrite
// rule, opening from the "Recent projects" page with the names, folders,
// status bar, menus, progress steps and local storage it sets, git mode,
// close with its saves, a failed open that ends closed, New Project (also
// refused over an existing application) and the program check entry (F8).
#include "project_fixture.h"

#include "workbench/config_file.h"
#include "workbench/frame_widgets.h"
#include "workbench/new_project_dialog.h"
#include "workbench/recent_projects.h"

#include <QDirIterator>
#include <QLineEdit>

using namespace kv;
using namespace kvtest;

namespace {

// Flattens the entries to (number, path) pairs, so that one comparison checks numbering, order and
// paths together. The number is the N of the appN key in the [Recent] section.
std::vector<std::pair<int, QString>> pairs(const std::vector<RecentEntry> &entries)
{
    std::vector<std::pair<int, QString>> out;
    for (const RecentEntry &e : entries)
        out.emplace_back(e.number, e.path);
    return out;
}

// A kept row gets its zero-based place in the old list plus 2, because the opened project takes
// number 1. Skipped rows are not closed up. With "/b/b.php" opened from a, b, c: a is at place 0
// and gets 2, b would be 3 and is skipped, c is at place 2 and gets 4. Paths must match whole, not
// by part.
TEST(RecentList, RewriteRule)
{
    using P = std::vector<std::pair<int, QString>>;
    // The opened project first; the others keep their order.
    EXPECT_EQ(pairs(rewriteRecentList("/n/x.php", {"/a/a.php", "/b/b.php"})),
              (P{{1, "/n/x.php"}, {2, "/a/a.php"}, {3, "/b/b.php"}}));
    // Already first: written once as app1; its old row leaves number 2 unused.
    EXPECT_EQ(pairs(rewriteRecentList("/a/a.php", {"/a/a.php", "/b/b.php"})),
              (P{{1, "/a/a.php"}, {3, "/b/b.php"}}));
    // Further down: its row's number stays free.
    EXPECT_EQ(pairs(rewriteRecentList("/b/b.php", {"/a/a.php", "/b/b.php", "/c/c.php"})),
              (P{{1, "/b/b.php"}, {2, "/a/a.php"}, {4, "/c/c.php"}}));
    // A path that contains another one, or is contained in it, is a
    // different project and keeps its row.
    EXPECT_EQ(pairs(rewriteRecentList("/x/apps/a.php", {"/apps/a.php", "/x/apps/a.php.bak"})),
              (P{{1, "/x/apps/a.php"}, {2, "/apps/a.php"}, {3, "/x/apps/a.php.bak"}}));
    // Rows repeated in the list are written once.
    EXPECT_EQ(pairs(rewriteRecentList("/n.php", {"/a.php", "/a.php", "/b.php"})),
              (P{{1, "/n.php"}, {2, "/a.php"}, {4, "/b.php"}}));

    // Fifty rows and a new project: the new one is app1, the fiftieth row
    // would be app51 and is dropped.
    QStringList fifty;
    // arg() replaces both occurrences of %1, so row 1 is "/p1/h/p1.php" and each of the fifty
    // paths is distinct.
    for (int i = 1; i <= 50; ++i)
        fifty << QStringLiteral("/p%1/h/p%1.php").arg(i);
    const std::vector<RecentEntry> e = rewriteRecentList("/new/h/new.php", fifty);
    // An assertion that stops the test, because front() and back() below need a list that is not
    // empty. Row p49 is at place 48 and gets 48 + 2 = 50, the last number kept; p50 would get 51.
    ASSERT_EQ(e.size(), 50u);
    EXPECT_EQ(e.front().path, "/new/h/new.php");
    EXPECT_EQ(e.back().number, 50);
    EXPECT_EQ(e.back().path, "/p49/h/p49.php");
}

// The caption is the file name up to its first dot, not its last: "shop.old.php" gives "shop".
// Backslashes count as separators whatever the platform, and a name without a dot is taken whole.
// The progress text adds the three dots itself, so callers pass the step without them.
TEST(RecentList, CaptionAndProgressText)
{
    EXPECT_EQ(recentProjectCaption("/p/shop/htdocs/shop.old.php"), "shop");
    EXPECT_EQ(recentProjectCaption("C:\\apps\\crm\\htdocs\\crm.php"), "crm");
    EXPECT_EQ(recentProjectCaption("/p/noext"), "noext");
    EXPECT_EQ(projectProgressText("shop", "Project tables"),
              QStringLiteral("Loading project \"shop\". Please wait...\nProject tables..."));
}

// Adds nothing to the fixture but gives these tests their own suite name. Each test gets a new
// fixture object, so it has to call start() itself and cannot rely on a project opened by another
// test.
class ProjectLifeCycleTest : public ProjectFixture {};

// Follows one successful open from end to end: the state and names it derives, the steps in their
// order, the rewritten recent list, the menus and frame, the tables read, and last the refusal of
// a second open.
TEST_F(ProjectLifeCycleTest, OpenFromTheRecentPageDerivesNamesFoldersAndSteps)
{
    // The script has two dots on purpose: the project name must come out as "shop" while the path
    // keeps "shop.old.php". The copy also renames the INI to shop.ini, since it follows the
    // project name. The path is needed before start(), which writes it into the configuration.
    const QString main = copyProject("project_nav", "shop", "shop.old.php");
    // start() appends this text right after its [Q7_ENV] lines, so git=1 must come before the
    // [Recent] header to land in that section. The project is put in the middle of the list to
    // make the gap in the numbers visible.
    start("git=1\r\n[Recent]\r\napp1=/old/one/htdocs/one.php\r\napp2=" + main.toUtf8()
          + "\r\napp3=/old/two/htdocs/two.php\r\n");
    Tf_work &f = work();
    QStringList steps;
    // Without a receiver object the lambda runs directly inside the emit, so the panel is examined
    // in the middle of the open. After the open has returned the panel is hidden again and these
    // checks could not be made.
    QObject::connect(&session(), &ProjectSession::progressShown, [&](const QString &t) {
        steps << t;
        // The panel is up and shows the step while it runs.
        EXPECT_TRUE(f.LogPanel()->isVisible());
        EXPECT_EQ(f.LogPanel()->text(), t);
    });
    openThroughRecentPage(main);

    const QString home = root.path() + QStringLiteral("/shop/");
    EXPECT_EQ(state().project_name, "shop");
    EXPECT_EQ(state().developer_name, "dev");
    EXPECT_EQ(state().home_dir, home);
    EXPECT_EQ(state().shared_dir, home + "prgs/");
    EXPECT_EQ(state().private_dir, home + "prgs/dev/");
    EXPECT_EQ(f.OpenDialog1().fileName, main);
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();

    // The first step shows an empty project name and the later ones show "shop". The comparison
    // covers the order and the number of steps, so a step added to the open has to be added here
    // too.
    EXPECT_EQ(steps, QStringList({projectProgressText("", "Starting up"),
                                  projectProgressText("shop", "Creating local storage"),
                                  projectProgressText("shop", "Project properties"),
                                  projectProgressText("shop", "Project variables"),
                                  projectProgressText("shop", "Project tables"),
                                  projectProgressText("shop", "Project programs")}));
    EXPECT_FALSE(f.LogPanel()->isVisible());
    EXPECT_EQ(session().progressText(), QString());

    // The recent list: the opened file first, its old row's number unused.
    IniFile ini(iniPath);
    // The rewrite rule applied to the file: "one" was at place 0 and becomes app2, the opened
    // project at place 1 would be app3 and is skipped, "two" at place 2 becomes app4. The missing
    // app3 also shows that the old key was removed and not just left alone.
    EXPECT_EQ(ini.readString("Recent", "app1"), main);
    EXPECT_EQ(ini.readString("Recent", "app2"), "/old/one/htdocs/one.php");
    EXPECT_FALSE(ini.valueExists("Recent", "app3"));
    EXPECT_EQ(ini.readString("Recent", "app4"), "/old/two/htdocs/two.php");

    // git is on in the settings but the home folder has no ".git".
    EXPECT_FALSE(state().git_mode);

    EXPECT_EQ(f.StatusBar1()->panelText(0), "   Project: shop");
    EXPECT_EQ(f.StatusBar1()->panelText(1), "|   Home dir: " + home + "     |   Temp dir: " + state().temp_dir);
    EXPECT_EQ(f.StatusBar1()->panelText(2), "|   Developer: dev");

    // Menus and frame.
    const auto on = [&](Command item) { return f.menuAction(item)->isEnabled(); };
    // While a project is open, the three commands that lead to another one are off, and closing is
    // the way back to them. The close test checks the reverse state.
    EXPECT_FALSE(on(Command::nuovoprogetto));
    EXPECT_FALSE(on(Command::apri_progetto));
    EXPECT_FALSE(on(Command::recent_projects));
    EXPECT_TRUE(on(Command::chiusuraprogetto));
    EXPECT_TRUE(on(Command::checked_objects));
    EXPECT_TRUE(f.menuAction(Command::create)->isEnabled());
    EXPECT_TRUE(f.menuAction(Command::delete_)->isEnabled());
    EXPECT_TRUE(f.menuAction(Command::cancel)->isEnabled());
    EXPECT_TRUE(f.PageControl1()->isVisible());
    EXPECT_TRUE(f.HeaderControl1()->isVisible());
    EXPECT_TRUE(f.navigatorVisible());
    EXPECT_EQ(f.currentPage(), f.ts_programs());

    // The repository was read: application row, the fixture's table after
    // the system tables, the operation kinds.
    EXPECT_EQ(dm().t_applicazione->text("titolo"), "Navigator fixture");
    // Field names and wanted values are given as parallel lists; the result tells whether such a
    // row was found.
    EXPECT_TRUE(dm().t_tabelle->locate({"Nome"}, {"orders"}));
    EXPECT_EQ(dm().tab_ope->recordCount(), 14);
    EXPECT_EQ(dm().tab_tipi_file->recordCount(), 3);
    // Local storage files, named after project, developer and storage name.
    for (const char *storage : {"application", "programs", "operations", "tmp_callparams", "programslist"})
        EXPECT_TRUE(QFile::exists(state().temp_dir + "shop_dev_" + storage + ".cds")) << storage;

    // A second open while this one is open does nothing.
    const QString other = copyProject("project_nav", "other");
    // A different path is put in the dialog, so that an open that went through would change the
    // name and the home folder checked below. The command is run directly because its menu action
    // is disabled at this point.
    f.OpenDialog1().fileName = other;
    f.run(Command::apri_progetto);
    EXPECT_EQ(state().project_name, "shop");
    EXPECT_EQ(state().home_dir, home);
}

// Git mode needs both conditions: git=1 in the settings and a ".git" folder in the project's home.
// The first open has both, the second keeps the folder but turns the setting off; the test above
// covers the setting without the folder.
TEST_F(ProjectLifeCycleTest, GitModeNeedsTheGitFolder)
{
    // No main script name is given, so the copy does not rename the script: the project name here
    // has to be the one the fixture's script already bears.
    const QString main = copyProject("project_nav", "nav");
    QDir().mkpath(root.path() + "/nav/.git");
    start("git=1\r\n");
    openThroughRecentPage(main);
    EXPECT_TRUE(state().git_mode);
    // The project must be closed first, since an open with another project still open does nothing
    // and git_mode would keep its old value.
    work().run(Command::chiusuraprogetto);

    // With the setting off the folder alone does not do.
    IniFile(iniPath).writeString("Q7_ENV", "git", "0");
    // The new value was written through a separate IniFile object, so the session's own one is
    // reloaded before the next open consults it.
    state().ini_file->reload();
    openThroughRecentPage(main);
    EXPECT_EQ(state().project_name, "nav");
    EXPECT_FALSE(state().git_mode);
}

// Changes a program, declines each save offered on closing, and then checks three things: nothing
// reached the disk, the tables and the tree are empty, and the project opens again with its old
// values.
TEST_F(ProjectLifeCycleTest, CloseOffersThePendingSavesThenEmptiesTheRepository)
{
    const QString main = copyProject("project_nav", "nav");
    start();
    openThroughRecentPage(main);
    Tf_work &f = work();
    // Zooming makes "cycle" the current program, whose rows the edit below changes. The assertions
    // stop the test if it did not load or is not editable.
    zoomOn(programNode("cycle"));
    ASSERT_EQ(nav().programNode(), programNode("cycle"));
    ASSERT_TRUE(state().editable);
    // Unsaved changes everywhere.
    dm().t_task->edit();
    // 33 differs from the 10 stored in the script, so the check after reopening can tell a dropped
    // edit from a kept one. Posting the row is what has to set program_modified.
    dm().t_task->setValue("righevis", 33);
    dm().t_task->post();
    ASSERT_TRUE(dm().program_modified);
    // The other three flags are set by hand, as no menu, table or application row is changed; they
    // are enough to make the close ask its questions.
    dm().menu_modified = dm().tables_modified = dm().application_modified = true;
    const QByteArray prfBefore = readFile(state().private_dir + "cycle.prf");

    // The questions of the window's close, in its order, the program last;
    // every answer declines and nothing is written.
    prompts.defaultAnswer = Answer::No;
    // Holds how many questions the prompter had logged when the program box appeared. The value 3
    // checked later proves that the box came after the menu, tables and application questions,
    // which the prompter's log alone could not show.
    size_t boxAt = 0;
    // Must exist before the close is triggered, because the modal box holds up trigger() until it
    // is answered. The program question is a real box, whereas the other three go through the
    // prompter.
    ModalAnswerer answer([&](QWidget *w) {
        boxAt = prompts.log.size();
        EXPECT_EQ(w->windowTitle(), "Program has been modified");
        // The caption is compared whole, mnemonic sign included, so the "&" has to be written
        // exactly as it is in the button's text.
        clickButton(w, "Do&n't save");
    });
    f.menuAction(Command::chiusuraprogetto)->trigger();
    EXPECT_EQ(prompts.texts(), QStringList({"Save Menu changes?", "Save Tables changes?",
                                            "Save Application properties changes"}));
    EXPECT_EQ(answer.answered, 1);
    EXPECT_EQ(boxAt, 3u);
    EXPECT_EQ(readFile(state().private_dir + "cycle.prf"), prfBefore);
    EXPECT_EQ(state().project_name, QString());
    for (Table *t : {dm().t_applicazione, dm().t_tabelle, dm().t_programmi, dm().t_task, dm().t_azioni,
                     dm().t_operazioni, dm().t_menu, dm().t_modelli, dm().t_servers})
        EXPECT_EQ(t->totalRowCount(), 0) << t->name().toStdString();
    // The navigator must let go of its nodes together with the tree: the pointers checked next
    // have to be null, not left pointing at deleted items.
    EXPECT_EQ(f.supertree()->topLevelItemCount(), 0);
    EXPECT_EQ(nav().programsNode(), nullptr);
    EXPECT_EQ(nav().programNode(), nullptr);
    expectRecentPageWithNoProject();
    EXPECT_FALSE(f.menuAction(Command::chiusuraprogetto)->isEnabled());
    EXPECT_TRUE(f.menuAction(Command::apri_progetto)->isEnabled());
    EXPECT_TRUE(f.menuAction(Command::recent_projects)->isEnabled());
    EXPECT_TRUE(f.menuAction(Command::nuovoprogetto)->isEnabled());
    EXPECT_FALSE(f.menuAction(Command::check_prg)->isEnabled());

    // And it opens again, reading the scripts as they were.
    prompts.clear();
    openThroughRecentPage(main);
    EXPECT_EQ(state().project_name, "nav");
    // The program is zoomed again because closing emptied the tables. A value of 10 and not 33
    // shows that the edit survived neither in memory nor in the file.
    zoomOn(programNode("cycle"));
    EXPECT_EQ(dm().t_task->asInt("righevis"), 10);
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
}

// Each case fails an open in a different way, checks that everything is back to the closed state,
// and then opens and closes a good project in the same session to show that nothing of the failure
// was left behind.
TEST_F(ProjectLifeCycleTest, AFailedOpenEndsClosedAndTheNextOpenWorks)
{
    const QString main = copyProject("project_nav", "nav");
    const QString bad = copyProject("project_nav", "bad");
    start();
    Tf_work &f = work();
    // The error box comes after the cursor is back.
    struct CursorPrompter : ScriptedPrompter {
        // Starts as true, the failing value, so the check below cannot pass unless error() was
        // really called and found no override cursor.
        bool cursorAtError = true;
        void error(const QString &text) override
        {
            // The cursor is sampled at the moment the error is raised, then the base class records
            // the text as usual, which keeps the log checks working.
            cursorAtError = QApplication::overrideCursor() != nullptr;
            ScriptedPrompter::error(text);
        }
    } pp;
    // From here on the questions and errors go to pp and not to the fixture's prompts, so the
    // checks read pp.log. Declared after pp, the scope ends before pp is destroyed.
    PrompterScope scope(pp);
    struct Case {
        const char *what;
        QString mainScript;
        std::function<void()> spoil;
        const char *named;   // in the error text
    };
    // The first path was never created, so there is nothing to spoil. In the second a folder takes
    // the script's place: the path exists but cannot be read as a file.
    const Case cases[] = {
        {"missing main script", root.path() + "/gone/htdocs/gone.php", [] {}, "gone.php"},
        {"main script is a folder", bad, [&] { QFile::remove(bad); QDir().mkpath(bad); }, "bad.php"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        pp.clear();
        pp.cursorAtError = true;
        openThroughRecentPage(c.mainScript);
        // Exactly one error is expected, and the test stops otherwise because log[0] is read next.
        ASSERT_EQ(pp.log.size(), 1u) << pp.texts().join('|').toStdString();
        EXPECT_EQ(pp.log[0].kind, "error");
        EXPECT_TRUE(pp.log[0].text.contains(c.named)) << pp.log[0].text.toStdString();
        EXPECT_FALSE(pp.cursorAtError);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(state().project_name, QString());
        EXPECT_FALSE(f.LogPanel()->isVisible());
        expectRecentPageWithNoProject();
        EXPECT_FALSE(f.menuAction(Command::chiusuraprogetto)->isEnabled());
        EXPECT_TRUE(f.menuAction(Command::apri_progetto)->isEnabled());
        EXPECT_TRUE(f.menuAction(Command::recent_projects)->isEnabled());
        EXPECT_TRUE(f.menuAction(Command::nuovoprogetto)->isEnabled());
        EXPECT_EQ(dm().t_applicazione->totalRowCount(), 0);

        // The next open works, and its close offers nothing of the failed one.
        pp.clear();
        // The good project is opened after every failure, not just once at the end. A modified
        // flag left over from the failed open would show up as a question on closing. The close is
        // also needed for the next case, which must start without an open project.
        openThroughRecentPage(main);
        EXPECT_EQ(state().project_name, "nav");
        EXPECT_TRUE(f.navigatorVisible());
        EXPECT_TRUE(dm().t_tabelle->locate({"Nome"}, {"orders"}));
        f.run(Command::chiusuraprogetto);
        EXPECT_TRUE(pp.log.empty()) << pp.texts().join('|').toStdString();
    }
}

// Drives the dialog as a user would, first with a missing root folder and then with valid input,
// and follows the generated project from the files on disk to the opened state and the recent
// list.
TEST_F(ProjectLifeCycleTest, NewProjectGeneratesAProjectThatOpens)
{
    start();
    Tf_work &f = work();
    Tf_nuovoprogetto &dlg = session().newProjectDialog();
    EXPECT_EQ(dlg.windowTitle(), "New Project");
    EXPECT_EQ(dlg.e_appname->text(), "newproject");
    EXPECT_EQ(dlg.b_generate->text(), "&Generate");

    const QString rootDir = root.path() + "/apps";
    QDir().mkpath(rootDir);
    int step = 0;
    // First an empty root folder: the error, and the dialog stays; then the
    // folder, and Generate closes it.
    ModalAnswerer answer([&](QWidget *w) {
        auto *d = qobject_cast<Tf_nuovoprogetto *>(w);
        ASSERT_TRUE(d);
        QTest::mouseClick(d->b_generate, Qt::LeftButton);
        // Counts the clicks that returned, so that the value 2 after the dialog closes proves the
        // lambda ran to its end. The error of the first click goes to the prompter and opens no
        // box of its own, so the click returns here.
        ++step;
        EXPECT_TRUE(d->isVisible());
        d->e_appname->setText("fresh");
        d->e_rootdir->setText(rootDir);
        QTest::mouseClick(d->b_generate, Qt::LeftButton);
        ++step;
    });
    f.menuAction(Command::nuovoprogetto)->trigger();
    EXPECT_EQ(step, 2);
    ASSERT_GE(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log[0].kind, "error");
    EXPECT_EQ(prompts.log[0].text, "Please input a project name and an existing directory.");
    // One entry in all: neither the second Generate nor the open that follows it raised a message.
    EXPECT_EQ(prompts.log.size(), 1u) << prompts.texts().join('|').toStdString();

    // The chosen root directory itself becomes the project's home, with no subfolder named after
    // the project. The name shows only in htdocs/fresh.php and fresh.ini, which is why
    // applications in one root share the scripts under prgs.
    const QString home = rootDir + "/";
    for (const char *folder : {"htdocs", "htdocs/css", "htdocs/img", "models", "prgs", "prgs/dev"})
        EXPECT_TRUE(QFileInfo(home + folder).isDir()) << folder;
    for (const char *file : {"htdocs/fresh.php", "fresh.ini", "prgs/db_repository.inc", "prgs/file_repository.inc",
                             "prgs/mod_repository.inc", "prgs/var_repository.inc", "prgs/menu_repository.inc",
                             "prgs/view_repository.inc", "prgs/_q7viewmodels.prg", "prgs/_q7viewmodels.prf"})
        EXPECT_TRUE(QFile::exists(home + file)) << file;
    EXPECT_EQ(readFile(home + "prgs/view_repository.inc"), QByteArray("<?php\r\n\r\n?>\r\n"));
    EXPECT_TRUE(readFile(home + "prgs/db_repository.inc").contains("q7def::server(\"default\", \"sqlite3\", \"\", \"\", \"\", 0);"));
    EXPECT_TRUE(readFile(home + "prgs/db_repository.inc").contains("q7def::db(\"default\", \"default\", \"\", \"\", false, true);"));
    EXPECT_TRUE(readFile(home + "prgs/menu_repository.inc").contains("\"base\", \"Base\""));
    EXPECT_TRUE(readFile(home + "htdocs/fresh.php").contains("$kvrnt = \"/kelvo/kvrnt.php\";"));
    EXPECT_TRUE(readFile(home + "fresh.ini").contains("title= \"fresh\""));
    // Nothing private was written: the writers put the scripts in the shared folder.
    EXPECT_TRUE(QDir(home + "prgs/dev").entryList(QDir::Files).isEmpty());

    // Then it was opened for the developer.
    EXPECT_EQ(state().project_name, "fresh");
    EXPECT_EQ(state().home_dir, home);
    EXPECT_EQ(state().private_dir, home + "prgs/dev/");
    EXPECT_EQ(f.OpenDialog1().fileName, home + "htdocs/fresh.php");
    EXPECT_TRUE(f.navigatorVisible());
    EXPECT_EQ(dm().t_applicazione->text("titolo"), "fresh");
    EXPECT_EQ(dm().t_applicazione->text("q7_alias"), "/kelvo");
    EXPECT_TRUE(dm().t_servers->locate({"nomeserver"}, {"default"}));
    EXPECT_TRUE(dm().t_menu->locate({"id"}, {"base"}));
    // Checked twice: here through a new object that reads the file, and below through the
    // session's own object, so the disk and the loaded settings must agree.
    EXPECT_EQ(IniFile(iniPath).readString("Recent", "app1"), home + "htdocs/fresh.php");
    EXPECT_TRUE(state().ini_file->readString("Recent", "app1") == home + "htdocs/fresh.php");
}

TEST_F(ProjectLifeCycleTest, NewProjectOverAnExistingApplicationIsRefusedAndWritesNothing)
{
    const QString main = copyProject("project_nav", "shop", "shop.php");
    const QString home = root.path() + "/shop/";
    start();
    // Lists every file and folder below the home, hidden ones included, each with a hash of what
    // was read from it. The list is sorted because the iterator promises no order. The hashes are
    // compared only within this run, so a per-process hash seed does no harm.
    const auto snapshot = [&] {
        QStringList files;
        QDirIterator it(home, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            files << p + ":" + QString::number(qHash(readFile(p)));
        }
        files.sort();
        return files;
    };
    const QStringList before = snapshot();
    Tf_nuovoprogetto &dlg = session().newProjectDialog();
    // The same name: its main script; another name in the same root: the
    // repository scripts the root's applications share.
    const struct {
        // The name typed in the dialog, and the file that the error message must report as already
        // existing. "shop2" has no main script yet, but is refused because of db_repository.inc.
        const char *name;
        QString existing;
    } cases[] = {{"shop", main}, {"shop2", home + "prgs/db_repository.inc"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        dlg.e_appname->setText(c.name);
        dlg.e_rootdir->setText(root.path() + "/shop");
        // generate() is called directly on a dialog that is not shown, so no modal answerer is
        // needed and its result can be checked.
        EXPECT_FALSE(dlg.generate());
        ASSERT_EQ(prompts.log.size(), 1u);
        EXPECT_EQ(prompts.log[0].kind, "error");
        EXPECT_EQ(prompts.log[0].text, QString("Cannot generate \"%1\": %2 already exists. Choose another name or "
                                               "root directory.").arg(c.name, c.existing))
            << prompts.log[0].text.toStdString();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(state().project_name, QString());
    }
}

// The root directory exists, so the name alone causes the refusal. The message is the same as for
// an empty root, and the missing htdocs folder shows that the check comes before anything is
// created.
TEST_F(ProjectLifeCycleTest, NewProjectRefusesANameThatWouldLeaveItsFolder)
{
    start();
    Tf_nuovoprogetto &dlg = session().newProjectDialog();
    dlg.e_appname->setText("../evil");
    dlg.e_rootdir->setText(root.path());
    EXPECT_FALSE(dlg.generate());
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log[0].text, "Please input a project name and an existing directory.");
    EXPECT_FALSE(QFileInfo(root.path() + "/htdocs").exists());
}

TEST_F(ProjectLifeCycleTest, CheckProgramRunsTheCheckerAndAsksAboutUnusedExpressions)
{
    const QString main = copyProject("project_nav", "nav");
    start();
    openThroughRecentPage(main);
    Tf_work &f = work();
    FakeChecker checker;
    // The session keeps a pointer to this local object, which is why the test hands back a null
    // pointer before the object goes out of scope.
    session().setChecker(&checker);
    // An open project is not enough: the command stays off until a program has been zoomed.
    EXPECT_FALSE(f.menuAction(Command::check_prg)->isEnabled());
    zoomOn(programNode("cycle"));
    QAction *check = f.menuAction(Command::check_prg);
    ASSERT_TRUE(check->isEnabled());

    // Answering No means unused expressions are not ignored, so CheckExpNotUsed runs and the
    // delete button is shown before the dialog opens.
    prompts.answers = {Answer::No};
    check->trigger();
    EXPECT_EQ(checker.calls, QStringList({"check_globale", "ripristina_posizioni", "CheckExpNotUsed", "show delete",
                                          "showModal"}));
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log[0].kind, "yesno");
    EXPECT_EQ(prompts.log[0].text, "Ignore unused expression?");

    checker.calls.clear();
    // With Yes the expression check is skipped and the button hidden. The hide call is still made,
    // since the earlier run left the button visible in the same checker.
    prompts.answers = {Answer::Yes};
    check->trigger();
    EXPECT_EQ(checker.calls, QStringList({"check_globale", "ripristina_posizioni", "hide delete", "showModal"}));
    EXPECT_FALSE(checker.deleteButtonVisible);
    session().setChecker(nullptr);
}

} // namespace
