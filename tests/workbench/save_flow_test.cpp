// Saving through the main window: a program edited, saved when the
// selection leaves it, the project closed and opened again with the edit in
// the scripts; the three answers of the program save box; the unit saves
// with their questions and the check-out rule; Ctrl+S behind the "Work in
// progress" page; "&Publish"; the fixed order of the questions at close;
// File > Exit and Close project offering the same saves; a writer that
// fails keeps its flag and names its file.
#include "project_fixture.h"

#include "workbench/frame_widgets.h"

#include <QDirIterator>
#include <QLabel>

using namespace kv;
using namespace kvtest;

namespace {

class SaveFlowTest : public ProjectFixture {
protected:
    QString main, home, priv, shared;

    // held: the repository scripts the developer has checked out.
    void openNav(const QStringList &held = {})
    {
        main = copyProject("project_nav", "nav");
        home = root.path() + "/nav/";
        shared = home + "prgs/";
        priv = shared + "dev/";
        for (const QString &f : held)
            copyFile(shared + f, priv + f);
        start();
        openThroughRecentPage(main);
        ASSERT_EQ(state().project_name, "nav");
    }

    void editView(const char *view, int rows)
    {
        Table &t = *dm().t_task;
        ASSERT_TRUE(t.locate({"nome"}, {view}));
        t.edit();
        t.setValue("righevis", rows);
        t.post();
    }

    QStringList backups() const
    {
        return QDir(priv + "bak").entryList(QDir::Files, QDir::Name);
    }
};

TEST_F(SaveFlowTest, EditSaveCloseAndReopenKeepsTheEditInTheScripts)
{
    openNav();
    Tf_work &f = work();
    zoomOn(programNode("cycle"));
    ASSERT_TRUE(state().editable);
    const QByteArray sharedPrf = readFile(shared + "cycle.prf");
    editView("orders", 25);
    ASSERT_TRUE(dm().program_modified);

    // The selection leaves the program while the "Program" page is shown:
    // the save box comes first.
    QStringList seen;
    ModalAnswerer answer([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_TRUE(box);
        seen << box->windowTitle() << box->text();
        EXPECT_EQ(box->layoutDirection(), Qt::RightToLeft);
        for (QAbstractButton *b : box->buttons()) {
            seen << b->text();
            EXPECT_EQ(b->width(), 100) << b->text().toStdString();
        }
        clickButton(box, "&Save (no check)");
    });
    f.supertree()->setCurrentItem(nodeAt({"Connectivity", "Tables"}));
    ASSERT_EQ(answer.answered, 1);
    EXPECT_EQ(seen.mid(0, 2), QStringList({"Program has been modified", "Save program changes?"}));
    QStringList buttons = seen.mid(2);
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"&Check and save", "&Save (no check)", "Do&n't save"}));
    EXPECT_FALSE(dm().program_modified);

    // Written into the private folder, the old pair kept as a backup, the
    // shared copy untouched.
    EXPECT_TRUE(readFile(priv + "cycle.prf").contains("$task_orders->righe_vis = 25;"));
    EXPECT_EQ(readFile(shared + "cycle.prf"), sharedPrf);
    const QStringList bak = backups();
    ASSERT_EQ(bak.size(), 2);
    EXPECT_TRUE(bak[0].startsWith("cycle_") && bak[0].endsWith(".prf.q7bak")) << bak[0].toStdString();
    EXPECT_TRUE(bak[1].startsWith("cycle_") && bak[1].endsWith(".prg.q7bak")) << bak[1].toStdString();
    EXPECT_EQ(readFile(priv + "bak/" + bak[0]), sharedPrf);
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();

    // Close and open again: the edit comes back, from the cache the save wrote.
    f.run(Command::chiusuraprogetto);
    openThroughRecentPage(main);
    zoomOn(programNode("cycle"));
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
    EXPECT_EQ(f.menuAction(Command::edit_obj)->text(), "Program cycle from user cache");
    ASSERT_TRUE(dm().t_task->locate({"nome"}, {"orders"}));
    EXPECT_EQ(dm().t_task->asInt("righevis"), 25);
    // And the tree is the same as before the edit.
    EXPECT_TRUE(nav().dump().contains("      orders [34]\n        View properties [1]\n      lines [2]\n"));
}

TEST_F(SaveFlowTest, TheThreeAnswersOfTheProgramSave)
{
    openNav();
    Tf_work &f = work();
    FakeChecker checker;
    session().setChecker(&checker);
    zoomOn(programNode("cycle"));
    struct Case {
        const char *button;   // nullptr: Esc
        bool errors;
        QStringList calls;
        bool written;
    };
    const Case cases[] = {
        {"&Check and save", true, {"check_globale", "showModal"}, true},
        {"&Check and save", false, {"check_globale"}, true},
        {"&Save (no check)", true, {}, true},
        {nullptr, true, {}, true},
        {"Do&n't save", true, {}, false},
    };
    int rows = 40;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button ? c.button : "Esc");
        checker.calls.clear();
        checker.errors = c.errors;
        editView("lines", ++rows);
        ModalAnswerer answer([&](QWidget *w) {
            if (c.button)
                clickButton(w, c.button);
            else
                QTest::keyClick(w, Qt::Key_Escape);
        });
        // Ctrl+S on the "Program" page.
        QAction *save = f.menuAction(Command::salva);
        ASSERT_TRUE(save->isEnabled());
        save->trigger();
        EXPECT_EQ(answer.answered, 1);
        EXPECT_EQ(checker.calls, c.calls);
        EXPECT_FALSE(dm().program_modified);
        EXPECT_EQ(readFile(priv + "cycle.prf").contains(QByteArray(QByteArray("$task_lines->righe_vis = ") + QByteArray::number(rows) + ";")),
                  c.written);
        EXPECT_EQ(f.currentPage(), f.ts_programmi());
    }
    // Not modified: no question at all.
    ModalAnswerer none([](QWidget *w) { clickButton(w, "Do&n't save"); });
    f.menuAction(Command::salva)->trigger();
    QTest::qWait(50);
    EXPECT_EQ(none.answered, 0);
    session().setChecker(nullptr);
}

TEST_F(SaveFlowTest, UnitSavesAskOnlyForUnitsTheDeveloperHolds)
{
    openNav({"file_repository.inc", "mod_repository.inc"});
    zoomOn(nodeAt({"Connectivity", "Tables"}));
    ASSERT_TRUE(state().editable);
    ASSERT_TRUE(dm().t_tabelle->locate({"Nome"}, {"orders"}));
    dm().t_tabelle->edit();
    dm().t_tabelle->setValue("Nome_fisico", "orders_v2");
    ASSERT_TRUE(dm().tables_modified);
    // Still editing: the save posts the row first. Leaving the page saves.
    prompts.answers = {Answer::Yes};
    zoomOn(nodeAt({"Application", "Data models"}));
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log[0].kind, "yesno");
    EXPECT_EQ(prompts.log[0].text, "Save Tables changes?");
    EXPECT_FALSE(dm().tables_modified);
    EXPECT_TRUE(readFile(priv + "file_repository.inc").contains("q7def::tab(\"orders\", \"default\", \"orders_v2\", \"id\");"));
    EXPECT_FALSE(readFile(shared + "file_repository.inc").contains("orders_v2"));

    // No: nothing written, the flag cleared all the same.
    ASSERT_TRUE(state().editable);
    ASSERT_TRUE(dm().t_modelli->locate({"idmodello"}, {"code_model"}));
    dm().t_modelli->edit();
    dm().t_modelli->setValue("maschera", "C12");
    dm().t_modelli->post();
    ASSERT_TRUE(dm().models_modified);
    const QByteArray models = readFile(priv + "mod_repository.inc");
    prompts.clear();
    prompts.answers = {Answer::No};
    zoomOn(nodeAt({"Connectivity", "Tables"}));
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log[0].text, "Save data models changes?");
    EXPECT_FALSE(dm().models_modified);
    EXPECT_EQ(readFile(priv + "mod_repository.inc"), models);

    // A unit the developer does not hold: no question, the flag stays.
    prompts.clear();
    zoomOn(nodeAt({"Application", "Menus"}));
    ASSERT_FALSE(state().editable);
    dm().menu_modified = true;
    zoomOn(nodeAt({"Application", "Variables"}));
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
    EXPECT_TRUE(dm().menu_modified);
}

TEST_F(SaveFlowTest, CtrlSSavesThePageShownBehindTheWorkInProgressPage)
{
    openNav({"file_repository.inc"});
    Tf_work &f = work();
    // On "Recent projects" it does nothing.
    session().openRecentPage();
    dm().tables_modified = true;
    session().saves().salva();
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_EQ(f.currentPage(), f.ts_openapp());
    EXPECT_TRUE(dm().tables_modified);

    zoomOn(nodeAt({"Connectivity", "Tables"}));
    prompts.clear();
    dm().tables_modified = true;
    // The question comes while the "Work in progress" page is up.
    struct PagePrompter : ScriptedPrompter {
        Tf_work *f = nullptr;
        QWidget *pageAtQuestion = nullptr;
        Answer askYesNo(const QString &text) override
        {
            pageAtQuestion = f->currentPage();
            return ScriptedPrompter::askYesNo(text);
        }
    } pp;
    pp.f = &f;
    PrompterScope scope(pp);
    QAction *save = f.menuAction(Command::salva);
    ASSERT_TRUE(save->isEnabled());
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(pp.log.size(), 1u);
    EXPECT_EQ(pp.log[0].text, "Save Tables changes?");
    EXPECT_EQ(pp.pageAtQuestion, f.ts_running());
    EXPECT_EQ(f.currentPage(), f.ts_tabelle());
    EXPECT_FALSE(dm().tables_modified);
    EXPECT_EQ(f.ts_running()->findChild<QLabel *>()->text(), "Work in progress. Please wait.");
}

TEST_F(SaveFlowTest, PublishAndLeavingTheApplicationProperties)
{
    openNav();
    Tf_work &f = work();
    zoomOn(nodeAt({"Application", "Properties"}));
    ASSERT_EQ(f.currentPage(), f.ts_applicazione());
    Table &app = *dm().t_applicazione;
    app.edit();
    app.setValue("titolo", "Renamed app");
    app.post();
    ASSERT_TRUE(dm().application_modified);

    // Leaving with Cancel: the flag stays.
    prompts.answers = {Answer::Cancel};
    zoomOn(nav().programsNode());
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log[0].kind, "okcancel");
    EXPECT_EQ(prompts.log[0].text, "Save Application properties changes");
    EXPECT_TRUE(dm().application_modified);
    EXPECT_FALSE(readFile(home + "nav.ini").contains("Renamed app"));

    // "&Publish" on the page; the properties are not checked out and
    // publish all the same.
    zoomOn(nodeAt({"Application", "Properties"}));
    app.edit();
    app.setValue("titolo", "Renamed app");
    app.post();
    prompts.clear();
    QTest::mouseClick(f.b_publish(), Qt::LeftButton);
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log[0].kind, "inform");
    EXPECT_EQ(prompts.log[0].text, "Export terminated");
    EXPECT_FALSE(dm().application_modified);
    EXPECT_TRUE(readFile(home + "nav.ini").contains("title= \"Renamed app\""));
    EXPECT_TRUE(readFile(home + "htdocs/nav.php").contains("q7def::app(\"3.0\");"));
}

class CloseOrderTest : public SaveFlowTest {
protected:
    void SetUp() override
    {
        SaveFlowTest::SetUp();
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override
    {
        QApplication::setQuitOnLastWindowClosed(true);
        SaveFlowTest::TearDown();
    }
    void setAllFlags()
    {
        Tdm_form &d = dm();
        d.menu_modified = d.models_modified = d.servers_modified = d.tables_modified = d.appvars_modified = true;
        d.application_modified = true;
    }
};

TEST_F(CloseOrderTest, QuestionsComeInTheirFixedOrderAndNeverStopTheClose)
{
    openNav({"db_repository.inc", "file_repository.inc", "mod_repository.inc", "menu_repository.inc",
             "var_repository.inc"});
    Tf_work &f = work();
    zoomOn(programNode("cycle"));
    ASSERT_TRUE(state().editable);
    editView("orders", 12);
    setAllFlags();
    const QByteArray prf = readFile(priv + "cycle.prf");

    // Every question answered No or Cancel, the program box "Don't save".
    prompts.defaultAnswer = Answer::No;
    size_t boxAt = 0;
    ModalAnswerer answer([&](QWidget *w) {
        boxAt = prompts.log.size();
        EXPECT_EQ(w->windowTitle(), "Program has been modified");
        clickButton(w, "Do&n't save");
    });
    f.close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(prompts.texts(), QStringList({"Save Menu changes?", "Save data models changes?", "Save Databases changes?",
                                            "Save Tables changes?", "Save Application variables changes",
                                            "Save Application properties changes"}));
    EXPECT_EQ(answer.answered, 1);
    EXPECT_EQ(boxAt, 6u);   // the program last
    EXPECT_EQ(readFile(priv + "cycle.prf"), prf);
    EXPECT_FALSE(dm().menu_modified);
    EXPECT_FALSE(dm().tables_modified);
    EXPECT_TRUE(dm().application_modified);   // Cancel keeps it
}

TEST_F(CloseOrderTest, WithAnObjectNotHeldOnlyTheApplicationPropertiesAreOffered)
{
    openNav({"menu_repository.inc", "file_repository.inc"});
    Tf_work &f = work();
    // The object shown last is a program the developer does not hold.
    dm().elenco_prg->locate({"nome"}, {"plain"});
    f.run(Command::select_program);
    ASSERT_FALSE(state().editable);
    setAllFlags();
    dm().program_modified = true;
    prompts.defaultAnswer = Answer::Cancel;
    ModalAnswerer none([](QWidget *w) { clickButton(w, "Do&n't save"); });
    f.close();
    QTest::qWait(30);
    EXPECT_EQ(prompts.texts(), QStringList({"Save Application properties changes"}));
    EXPECT_EQ(none.answered, 0);
    EXPECT_TRUE(dm().menu_modified);
    EXPECT_TRUE(dm().tables_modified);
    EXPECT_TRUE(dm().program_modified);
}

TEST_F(CloseOrderTest, MenusBeforeTablesAndYesWritesThem)
{
    openNav({"menu_repository.inc", "file_repository.inc"});
    Tf_work &f = work();
    zoomOn(nodeAt({"Connectivity", "Tables"}));
    ASSERT_TRUE(state().editable);
    dm().menu_modified = dm().tables_modified = true;
    QFile::remove(priv + "menu_repository.inc.written");
    const QByteArray menuBefore = readFile(priv + "menu_repository.inc");
    prompts.defaultAnswer = Answer::Yes;
    f.close();
    EXPECT_EQ(prompts.texts(), QStringList({"Save Menu changes?", "Save Tables changes?"}));
    EXPECT_FALSE(dm().menu_modified);
    EXPECT_FALSE(dm().tables_modified);
    // Written back as the writer writes it (the same bytes, as read).
    EXPECT_EQ(readFile(priv + "menu_repository.inc"), menuBefore);
}

TEST_F(CloseOrderTest, AClosedProjectOffersNothingWhenTheWindowCloses)
{
    openNav({"menu_repository.inc"});
    Tf_work &f = work();
    zoomOn(nodeAt({"Application", "Menus"}));
    setAllFlags();
    const QByteArray ini = readFile(home + "nav.ini");
    const QByteArray mainScript = readFile(main);
    // Close project asks (all declined); the window's close then has
    // nothing left to offer.
    prompts.defaultAnswer = Answer::No;
    f.run(Command::chiusuraprogetto);
    EXPECT_EQ(prompts.log.size(), 6u) << prompts.texts().join('|').toStdString();
    prompts.clear();
    prompts.defaultAnswer = Answer::Yes;
    f.close();
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
    EXPECT_EQ(readFile(home + "nav.ini"), ini);
    EXPECT_EQ(readFile(main), mainScript);
}

// The three ways out of a project offer the same saves in the same order.
enum class Way { WindowClose, Exit, CloseProject };

class WaysOutTest : public CloseOrderTest, public ::testing::WithParamInterface<Way> {};

TEST_P(WaysOutTest, OfferTheSameSavesInTheSameOrder)
{
    openNav({"db_repository.inc", "file_repository.inc", "mod_repository.inc", "menu_repository.inc",
             "var_repository.inc"});
    Tf_work &f = work();
    zoomOn(programNode("cycle"));
    ASSERT_TRUE(state().editable);
    editView("orders", 12);
    setAllFlags();
    int exits = 0;
    session().exitProgram = [&] { ++exits; };

    // Yes to every unit, OK to the properties, "Save (no check)" for the program.
    prompts.defaultAnswer = Answer::Yes;
    size_t boxAt = 0;
    ModalAnswerer answer([&](QWidget *w) {
        boxAt = prompts.log.size();
        clickButton(w, "&Save (no check)");
    });
    switch (GetParam()) {
    case Way::WindowClose: f.close(); break;
    case Way::Exit: f.menuAction(Command::esci)->trigger(); break;
    case Way::CloseProject: f.menuAction(Command::chiusuraprogetto)->trigger(); break;
    }
    EXPECT_EQ(prompts.texts(), QStringList({"Save Menu changes?", "Save data models changes?", "Save Databases changes?",
                                            "Save Tables changes?", "Save Application variables changes",
                                            "Save Application properties changes", "Export terminated"}));
    EXPECT_EQ(answer.answered, 1);
    EXPECT_EQ(boxAt, 7u);
    EXPECT_TRUE(readFile(priv + "cycle.prf").contains("$task_orders->righe_vis = 12;"));
    EXPECT_FALSE(dm().menu_modified || dm().models_modified || dm().servers_modified || dm().tables_modified
                 || dm().appvars_modified || dm().application_modified || dm().program_modified);
    EXPECT_EQ(exits, GetParam() == Way::Exit ? 1 : 0);
    EXPECT_EQ(f.isVisible(), GetParam() == Way::CloseProject);
    if (GetParam() == Way::CloseProject) {
        EXPECT_EQ(state().project_name, QString());
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, WaysOutTest, ::testing::Values(Way::WindowClose, Way::Exit, Way::CloseProject),
                         [](const ::testing::TestParamInfo<Way> &i) {
                             switch (i.param) {
                             case Way::WindowClose: return std::string("WindowClose");
                             case Way::Exit: return std::string("Exit");
                             case Way::CloseProject: return std::string("CloseProject");
                             }
                             return std::string();
                         });

TEST_F(CloseOrderTest, AFailingWriterKeepsItsFlagNamesItsFileAndStopsTheClose)
{
    openNav({"menu_repository.inc", "file_repository.inc"});
    Tf_work &f = work();
    zoomOn(nodeAt({"Connectivity", "Tables"}));
    ASSERT_TRUE(state().editable);
    // The menus script's place is taken by a folder: no write can replace
    // it, whoever runs the program.
    const QString menus = priv + "menu_repository.inc";
    ASSERT_TRUE(QFile::remove(menus));
    ASSERT_TRUE(QDir().mkpath(menus + "/keep"));
    dm().menu_modified = dm().tables_modified = true;
    prompts.defaultAnswer = Answer::Yes;

    // Its own save fails and leaves the flag; at the window's close it
    // fails again, the tables' save after it still runs, and the window
    // stays: the menus' edit is still only in the tables.
    EXPECT_THROW(session().saves().salva_menu(), std::exception);
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_TRUE(dm().menu_modified);
    prompts.clear();
    f.close();
    ASSERT_EQ(prompts.log.size(), 3u) << prompts.texts().join('|').toStdString();
    EXPECT_EQ(prompts.log[0].text, "Save Menu changes?");
    EXPECT_EQ(prompts.log[1].kind, "error");
    EXPECT_TRUE(prompts.log[1].text.contains(menus)) << prompts.log[1].text.toStdString();
    EXPECT_EQ(prompts.log[2].text, "Save Tables changes?");
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(dm().menu_modified);
    EXPECT_FALSE(dm().tables_modified);
    EXPECT_TRUE(QFileInfo(menus + "/keep").isDir());
}

} // namespace
