// The frame of the main window: its pages and their captions, the nested
// program pages, the status panels and their width rule.
#include "workbench/frame_widgets.h"
#include "workbench/main_window.h"

#include "workbench_fixture.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QAction>
#include "workbench/login_box.h"
#include "workbench/settings_dialog.h"
#include <stdexcept>

using namespace kv;
using kvtest::writeFile;

namespace {

// Gives each test a fresh workbench whose main window is checked from outside.
class FrameTest : public kvtest::WorkbenchFixture {};

// Compares object names and captions position by position, so moving a page, renaming it or adding
// one without changing these lists fails the test.
TEST_F(FrameTest, PagesAndCaptions)
{
    Tf_work &f = make().f_work();
    const std::pair<const char *, const char *> top[] = {
        {"ts_applicazione", "Application properties"}, {"ts_database", "Servers and databases"},
        {"ts_tabelle", "Tables"}, {"ts_models", "Data models"},
        {"ts_appvars", "Application variables"}, {"ts_programmi", "Program"},
        {"ts_menu", "Menus"}, {"ts_cvs", "CVS"}, {"ts_openapp", "Recent projects"},
        {"ts_programs", "Programs"}, {"ts_running", "Work in progress"}, {"ts_login", "Login"},
    };
    const std::pair<const char *, const char *> program[] = {
        {"ts_taskprop", "View Property"}, {"ts_main", "View fields"}, {"ts_azioni", "Actions"},
        {"ts_espressioni", "Expressions"}, {"ts_form", "Forms"}, {"ts_prg_prop", "Properties"},
        {"ts_variabili_prg", "Variables"}, {"ts_parametri", "Parameters"},
        {"ts_report", "Protocols"}, {"ts_io", "I/O Resources"},
    };
    // Has to stop the test on a mismatch, because the loop uses the page number as an index into
    // the list. The nested pages are guarded the same way.
    ASSERT_EQ(f.PageControl1()->count(), int(std::size(top)));
    for (int i = 0; i < f.PageControl1()->count(); ++i) {
        EXPECT_EQ(f.PageControl1()->widget(i)->objectName(), QString::fromLatin1(top[i].first));
        EXPECT_EQ(f.pageCaption(f.PageControl1()->widget(i)), QString::fromLatin1(top[i].second));
    }
    ASSERT_EQ(f.PageControl2()->count(), int(std::size(program)));
    EXPECT_EQ(f.PageControl2()->parentWidget(), f.ts_programmi());
    for (int i = 0; i < f.PageControl2()->count(); ++i) {
        EXPECT_EQ(f.PageControl2()->widget(i)->objectName(), QString::fromLatin1(program[i].first));
        EXPECT_EQ(f.pageCaption(f.PageControl2()->widget(i)), QString::fromLatin1(program[i].second));
    }
    EXPECT_EQ(f.ts_running()->findChild<QLabel *>()->text(), QStringLiteral("Work in progress. Please wait."));
    // Creation: the page control is hidden.
    EXPECT_TRUE(f.PageControl1()->isHidden());
    EXPECT_EQ(f.HeaderControl1()->sectionText(0), QStringLiteral("Navigator"));
}

// A program page sits inside ts_programmi, so showing it has to switch both page controls;
// switching only the inner one would leave it hidden behind another top page.
TEST_F(FrameTest, ShowingAProgramPageShowsTheProgramPageToo)
{
    Tf_work &f = make().f_work();
    f.show();
    f.setProjectFrameVisible(true);
    f.showPage(f.ts_azioni());
    EXPECT_EQ(f.PageControl1()->currentWidget(), f.ts_programmi());
    EXPECT_EQ(f.PageControl2()->currentWidget(), f.ts_azioni());
    // Header section 1 follows the inner page and not the "Program" page that contains it.
    EXPECT_EQ(f.HeaderControl1()->sectionText(1), QStringLiteral("Actions"));
    EXPECT_TRUE(f.ts_azioni()->isVisible());
    f.showPage(f.ts_tabelle());
    EXPECT_EQ(f.HeaderControl1()->sectionText(1), QStringLiteral("Tables"));
    // Closing the project hides the frame again.
    f.setProjectFrameVisible(false);
    EXPECT_FALSE(f.PageControl1()->isVisible());
    EXPECT_FALSE(f.HeaderControl1()->isVisible());
    EXPECT_FALSE(f.navigatorVisible());
}

// The project panel is its text plus 20; the folder panel gets the bar less the project panel, the
// text of panel 2 and 30, but not less than 0. For a bar of 1000 with texts of 100 and 150 that is
// 120 and 700. For 200 with 150 and 100 it would be 170 and -100, which becomes 0.
TEST(StatusPanels, WidthRule)
{
    struct Case { int bar, t0, t2, w0, w1; };
    const Case cases[] = {
        {1000, 100, 150, 120, 1000 - 120 - 150 - 30},
        {800, 0, 120, 20, 800 - 20 - 120 - 30},
        {200, 150, 100, 170, 0},   // narrow: nothing left for the folders
    };
    for (const Case &c : cases) {
        const PanelWidths w = statusPanelWidths(c.bar, c.t0, c.t2);
        EXPECT_EQ(w.project, c.w0);
        EXPECT_EQ(w.folders, c.w1);
    }
}

// Checks that the real status bar keeps to the width rule when the window is resized, with texts
// measured in its own font.
TEST_F(FrameTest, ResizeKeepsTheFolderPanelInStep)
{
    Tf_work &f = make().f_work();
    f.e_user()->setText(QStringLiteral("dev1"));
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.StatusBar1()->setPanelText(0, QStringLiteral("   Project: shop"));
    f.StatusBar1()->setPanelText(1, QStringLiteral("|   Home dir: /apps/shop/"));
    // Called by hand once because the panel texts have just changed; in the loop the resize alone
    // has to bring the widths up to date.
    f.resizeStatusPanels();
    const QFontMetrics fm(f.StatusBar1()->font());
    for (int width : {1200, 700}) {
        f.resize(width, 600);
        // Lets the pending resize and layout events run before the bar is measured.
        QApplication::processEvents();
        const int barWidth = f.StatusBar1()->width();
        // The expected widths come from the bar's actual width, not from the window width asked
        // for.
        const PanelWidths w = statusPanelWidths(barWidth, fm.horizontalAdvance(f.StatusBar1()->panelText(0)),
                                                fm.horizontalAdvance(f.StatusBar1()->panelText(2)));
        EXPECT_EQ(f.StatusBar1()->panelWidth(0), w.project) << width;
        EXPECT_EQ(f.StatusBar1()->panelWidth(1), w.folders) << width;
    }
}

} // namespace

namespace {

// Writes its own kvstudio.ini before make(), so each test decides what the workbench finds there.
class RecentPageTest : public kvtest::WorkbenchFixture {};

TEST_F(RecentPageTest, OpenSelectAndRemove)
{
    // Entries 50 and 51 lie on either side of the limit. The last name inside it has no extension,
    // for the caption rule.
    const QByteArray ini =
        "[Recent]\r\napp1=/apps/shop/htdocs/shop.php\r\napp2=/apps/crm/htdocs/crm.q7p\r\n"
        "app50=/apps/last/htdocs/last\r\napp51=/apps/beyond/htdocs/beyond.php\r\n";
    writeFile(exeDir + QStringLiteral("kvstudio.ini"), ini);
    make();
    wb->f_login().prepare();
    Tf_work &f = wb->f_work();
    QStringList opened;
    // Replaces the open command with a recorder. The chosen path reaches the command through the
    // open dialog's fileName, so no dialog has to appear.
    f.setCommand(Command::apri_progetto, [&] { opened << f.OpenDialog1().fileName; });
    f.show();
    wb->session().openRecentPage();
    // Keys 1 to 50 only; a name without a dot is its own caption.
    ASSERT_EQ(f.list_recent()->topLevelItemCount(), 3);
    EXPECT_EQ(f.list_recent()->topLevelItem(2)->text(0), QStringLiteral("last"));
    EXPECT_EQ(f.list_recent()->columnCount(), 2);
    EXPECT_EQ(f.list_recent()->headerItem()->text(0), QStringLiteral("Project"));
    EXPECT_EQ(f.list_recent()->headerItem()->text(1), QStringLiteral("Path"));

    // "&Open" opens the selected row's path.
    f.list_recent()->setCurrentItem(f.list_recent()->topLevelItem(1));
    // Row 1 is app2, so the result also shows that the selection decides and not the first entry.
    QTest::mouseClick(f.b_open_recent(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("/apps/crm/htdocs/crm.q7p")});
    // Enter on the list is "&Select".
    f.list_recent()->setFocus();
    f.list_recent()->setCurrentItem(f.list_recent()->topLevelItem(0));
    QApplication::setActiveWindow(&f);
    // Enter is sent only once the window is active, because key handling that depends on focus and
    // shortcuts needs an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::keyClick(f.list_recent(), Qt::Key_Return);
    EXPECT_EQ(opened.last(), QStringLiteral("/apps/shop/htdocs/shop.php"));
    // "&Remove" takes the row out of the list, not out of the file.
    f.recent_remove()->trigger();
    // From three rows to two; the former second row, "crm", moves up to the top.
    EXPECT_EQ(f.list_recent()->topLevelItemCount(), 2);
    EXPECT_EQ(f.list_recent()->topLevelItem(0)->text(0), QStringLiteral("crm"));
    // Compared byte for byte, so even a rewrite with the same entries in another layout would be
    // noticed.
    EXPECT_EQ(kvtest::readFile(exeDir + QStringLiteral("kvstudio.ini")), ini);
}

// Puts recorders in place of the real handlers and triggers the menu items, so the order in ran
// shows which command each item reaches.
TEST_F(RecentPageTest, MenuCommandsReachTheirHandlers)
{
    writeCompletionLists();
    writeFile(exeDir + QStringLiteral("kvstudio.ini"), "[Q7_ENV]\r\n");
    make();
    wb->f_login().prepare();
    wb->f_login().start();
    Tf_work &f = wb->f_work();
    QStringList ran;
    const std::pair<Command, const char *> handled[] = {
        {Command::exit, "exit"}, {Command::closing, "closing"}, {Command::check_prg, "check_prg"},
        {Command::cross_reference, "cross_reference"}, {Command::salva, "salva"}, {Command::filtro, "filtro"},
        {Command::refresh_checked, "refresh_checked"}, {Command::nuovoprogetto, "nuovoprogetto"},
        {Command::chiusuraprogetto, "chiusuraprogetto"}, {Command::preferences, "preferences"}};
    // The init capture copies name, since a structured binding cannot be captured directly before
    // C++20; ran outlives the handlers' use here and is taken by reference.
    for (const auto &[command, name] : handled)
        f.setCommand(command, [&ran, name = name] { ran << QString::fromLatin1(name); });
    // Sets the state of an open project with a loaded program and its checkout commands on before
    // the first menu item is triggered.
    f.setProjectOpen(true);
    f.setProgramLoaded(true);
    f.setCheckoutCommands(true, true, true);
    // Two items reach a handler with another name: esci runs "exit", and checked_objects runs
    // "refresh_checked".
    for (Command item : {Command::esci, Command::check_prg, Command::cross_reference, Command::salva,
                         Command::chiusuraprogetto, Command::preferences, Command::checked_objects})
        f.menuAction(item)->trigger();
    f.menuAction(Command::filtro)->trigger();
    EXPECT_EQ(ran, QStringList({"exit", "check_prg", "cross_reference", "salva", "chiusuraprogetto",
                                "preferences", "refresh_checked", "filtro"}));
    // checked_objects also brought the CVS page to the front, and the filter command after it left
    // that page there.
    EXPECT_EQ(f.currentPage(), f.ts_cvs());
    // "Recent projects" switches the record commands off again.
    f.setRecordCommandsEnabled(true);
    f.setProjectOpen(false);
    f.menuAction(Command::recent_projects)->trigger();
    EXPECT_EQ(f.currentPage(), f.ts_openapp());
    EXPECT_FALSE(f.menuAction(Command::create)->isEnabled());
    // An error of a handler is shown, not thrown.
    f.setCommand(Command::check_prg, [] { throw std::runtime_error("check failed"); });
    // The exception must stop inside the window's command handling; its text reaches the user
    // through the prompter.
    f.menuAction(Command::check_prg)->trigger();
    EXPECT_EQ(prompts.lastText(), QStringLiteral("check failed"));
    // Closing the window runs the close saves and never refuses.
    ran.clear();
    EXPECT_TRUE(f.close());
    // Closing the window runs "closing" alone; the "exit" command belongs to the menu item.
    EXPECT_EQ(ran, QStringList{QStringLiteral("closing")});
}

// Checks that the menu item opens the real settings dialog and that its edits are filled from the
// configuration file.
TEST_F(RecentPageTest, PreferencesOpensTheSettingsDialog)
{
    writeFile(exeDir + QStringLiteral("kvstudio.ini"), "[Q7_ENV]\r\ndefault_user=Nina\r\n");
    make();
    wb->f_login().prepare();
    Tf_work &f = wb->f_work();
    bool wasShown = false;
    // Queued before the trigger, because the dialog blocks there until it is rejected. The
    // visibility is noted inside the timer, while the dialog is still up.
    QTimer::singleShot(0, [&] {
        wasShown = wb->f_config().isVisible();
        wb->f_config().reject();
    });
    f.menuAction(Command::preferences)->trigger();
    EXPECT_TRUE(wasShown);
    // Read after the dialog has closed: rejecting it leaves the loaded text in the edit.
    EXPECT_EQ(wb->f_config().e_def_user->text(), QStringLiteral("Nina"));
}

} // namespace

#include "repository/tables/dm_form.h"
#include "platform/table.h"
#include <QComboBox>
#include <QGroupBox>

namespace {

// Works on the application row directly, without opening a project.
class ApplicationPageTest : public kvtest::WorkbenchFixture {};

// Follows the row both ways: a posted row appears in the page's edits, and a choice in the page
// ends up in the row.
TEST_F(ApplicationPageTest, EditsShowAndChangeTheApplicationRow)
{
    make();
    Tf_work &f = wb->f_work();
    Tdm_form &dm = wb->dm_form();
    dm.createTables();
    // The page's edits show this same table, so no reload is needed between the post and the
    // checks.
    Table &app = *dm.t_applicazione;
    app.append();
    app.setValue(QStringLiteral("titolo"), QStringLiteral("Shop"));
    // Ends in a slash, and the lookup below gives exactly this folder followed by the file name.
    app.setValue(QStringLiteral("q7_alias"), QString(root.path() + QStringLiteral("/rt/")));
    app.setValue(QStringLiteral("validate"), 2);
    app.post();
    EXPECT_EQ(f.db_titolo()->text(), QStringLiteral("Shop"));
    // The row holds the number 2, while the box shows the caption that belongs to it.
    EXPECT_EQ(f.db_validate()->currentText(), QStringLiteral("Mixed"));
    EXPECT_TRUE(f.gb_repository_files()->isHidden());

    // The runtime lookup reads the runtime folder from the page.
    writeFile(root.path() + QStringLiteral("/rt/kvrnt.php"), "<?php");
    EXPECT_EQ(wb->session().context().getKelvoRuntime(), root.path() + QStringLiteral("/rt/kvrnt.php"));

    // Choosing a validation stores its number.
    f.db_validate()->setCurrentIndex(0);
    // QComboBox sends activated only for a choice by the user, not for setCurrentIndex, so the
    // test sends the signal itself.
    Q_EMIT f.db_validate()->activated(0);
    app.post();
    // The stored value went from 2 to 0, the index of the chosen entry, and not to its caption.
    EXPECT_EQ(app.asInt(QStringLiteral("validate")), 0);
}

} // namespace
