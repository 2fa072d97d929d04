// Start-up and login: the configuration file found or created, the values
// read back into the login box and the main window, Start and its
// completion, and the way out when the box is closed.
#include "workbench/config_file.h"
#include "workbench/frame_widgets.h"
#include "workbench/login_box.h"
#include "workbench/main_window.h"
#include "workbench/completion_lists.h"
#include "workbench/settings_dialog.h"

#include "platform/ini_file.h"

#include "workbench_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <sys/stat.h>

using namespace kv;
using kvtest::readFile;
using kvtest::writeFile;

namespace {

// The tests write their configuration files into exeDir before make() builds the Workbench.
// prepare() then looks for the file and reads it without showing the box, show() leads to the same
// reading for the tests that click or type, and start() completes the login. What the user would
// be told collects in prompts.
class LoginTest : public kvtest::WorkbenchFixture {};

// With no file beside the executable, prepare() writes the template, tells the user once, and then
// reads the new file like any other. The values checked below therefore come from the template by
// way of the file.
TEST_F(LoginTest, NoConfigurationFileCreatesTheTemplateAndSaysSo)
{
    Workbench &w = make();
    Tf_login &login = w.f_login();
    login.prepare();

    const QString ini = exeDir + QStringLiteral("kvstudio.ini");
    EXPECT_EQ(login.configPath(), ini);
    EXPECT_TRUE(login.configCreated());
    // The template text, followed by its line break, exactly.
    EXPECT_EQ(readFile(ini), configTemplate());
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log[0].kind, QStringLiteral("inform"));
    EXPECT_EQ(prompts.log[0].text,
              QStringLiteral("KELVO MODRIN\nNo INI configuration file found.\nNew one created in Modrin folder."));

    // Read back: the proposed developer, the design size, the open file.
    EXPECT_EQ(login.e_user->text(), QStringLiteral("supervisor"));
    EXPECT_EQ(w.f_work().e_res_x()->text(), QStringLiteral("1024"));
    EXPECT_EQ(w.f_work().e_res_y()->text(), QStringLiteral("768"));
    ASSERT_TRUE(w.session().state().ini_file);
    EXPECT_EQ(w.session().state().ini_file->fileName(), ini);
    // Preparing the box is not a start; this flag changes in start().
    EXPECT_FALSE(login.started);
    // The colours of the template reach the Settings dialog's boxes.
    w.f_config().carica_ini();
    // QColor::rgb() sets the alpha byte, so this colour reads FF008080; the mask leaves 008080 to
    // compare.
    EXPECT_EQ(w.f_config().statementColour(QStringLiteral("cl_box_exeact")).rgb() & 0xFFFFFF, 0x008080u);
    EXPECT_EQ(w.f_config().statementColour(QStringLiteral("cl_box_msg")).rgb() & 0xFFFFFF, 0xC0DCC0u);
    EXPECT_EQ(w.f_config().statementColour(QStringLiteral("cl_box_rem")).rgb() & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(w.f_config().statementColour(QStringLiteral("cl_box_rec")).rgb() & 0xFFFFFF, 0xFF0000u);
}

TEST_F(LoginTest, ExistingFileIsReadNotRewritten)
{
    const QByteArray text =
        "[Q7_ENV]\r\ndefault_user = \"DevOne\"\r\ntemp_dir=/var/tmp/km\r\n"
        "[Forms]\r\nResolution_x=1280\r\n";
    // The other file name is accepted as well: it is read in place, and no kvstudio.ini appears
    // next to it.
    writeFile(exeDir + QStringLiteral("r7udoderezi.ini"), text);
    Workbench &w = make();
    w.f_login().prepare();
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_FALSE(w.f_login().configCreated());
    EXPECT_EQ(w.f_login().configPath(), exeDir + QStringLiteral("r7udoderezi.ini"));
    EXPECT_FALSE(QFile::exists(exeDir + QStringLiteral("kvstudio.ini")));
    // Compared byte for byte, so the quotes, the spaces around the equals sign and the line breaks
    // must all survive the reading.
    EXPECT_EQ(readFile(exeDir + QStringLiteral("r7udoderezi.ini")), text);
    // default_user proposed in lower case
    EXPECT_EQ(w.f_login().e_user->text(), QStringLiteral("devone"));
    // temp_dir as stored, a folder field with its "/"
    EXPECT_EQ(w.session().state().temp_dir, QStringLiteral("/var/tmp/km/"));
    // given and missing design sizes
    EXPECT_EQ(w.f_work().e_res_x()->text(), QStringLiteral("1280"));
    EXPECT_EQ(w.f_work().e_res_y()->text(), QStringLiteral("768"));
}

TEST_F(LoginTest, ArgumentChoosesTheConfigurationFile)
{
    // Both files are present with different users, so the name in the login box tells which one
    // was read. The argument is a bare file name and is looked up in the executable's folder.
    writeFile(exeDir + QStringLiteral("kvstudio.ini"), "[Q7_ENV]\r\ndefault_user=first\r\n");
    writeFile(exeDir + QStringLiteral("team.ini"), "[Q7_ENV]\r\ndefault_user=Second\r\n");
    Workbench &w = make({QStringLiteral("team.ini")});
    w.f_login().prepare();
    EXPECT_EQ(w.f_login().e_user->text(), QStringLiteral("second"));
    EXPECT_EQ(w.session().state().ini_file->fileName(), exeDir + QStringLiteral("team.ini"));
}

// An empty temp_dir is replaced by a folder made below the system's temporary folder. It has to
// end in a slash, because file names are appended to it directly.
TEST_F(LoginTest, EmptyTempDirGivesThePrivateFolder)
{
    writeFile(exeDir + QStringLiteral("kvstudio.ini"), "[Q7_ENV]\r\ntemp_dir=\r\n");
    Workbench &w = make();
    w.f_login().prepare();
    const QString t = w.session().state().temp_dir;
    ASSERT_FALSE(t.isEmpty());
    EXPECT_TRUE(t.startsWith(sysTemp + QLatin1Char('/')));
    EXPECT_TRUE(t.endsWith(QLatin1Char('/')));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(t).constData(), &st), 0);
    // The mask drops the file type bits of st_mode; 0700 means that the owner alone may list,
    // enter or change the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A folder already in the session state wins over the one in the file, so prepare() fills temp_dir
// only when it is still empty.
TEST_F(LoginTest, TempDirAlreadySetIsKept)
{
    writeFile(exeDir + QStringLiteral("kvstudio.ini"), "[Q7_ENV]\r\ntemp_dir=/var/tmp/other/\r\n");
    Workbench &w = make();
    w.session().state().temp_dir = QStringLiteral("/already/set/");
    w.f_login().prepare();
    EXPECT_EQ(w.session().state().temp_dir, QStringLiteral("/already/set/"));
}

TEST_F(LoginTest, StartShowsOnlyTheRecentProjectsPage)
{
    writeCompletionLists();
    // The keys are out of order and app2 is blank on purpose: the list must follow the numbers and
    // skip the blank one, which gives app1 and then app3. The name shop.old.php, cut at its first
    // dot, becomes the caption "shop".
    writeFile(exeDir + QStringLiteral("kvstudio.ini"),
              "[Q7_ENV]\r\ndefault_user=Anna\r\n[Recent]\r\napp1=/p/shop/htdocs/shop.old.php\r\n"
              "app3=/p/crm/htdocs/crm.php\r\napp2=\r\n");
    Workbench &w = make();
    Tf_login &login = w.f_login();
    login.show();
    // The click below needs a window that is really on screen, so the test waits for it and stops
    // here if it does not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
    EXPECT_EQ(login.windowTitle(), QStringLiteral("Login"));
    EXPECT_EQ(login.e_user->text(), QStringLiteral("anna"));
    login.e_user->setText(QStringLiteral("anna"));
    QTest::mouseClick(login.b_start, Qt::LeftButton);

    Tf_work &f = w.f_work();
    EXPECT_TRUE(login.started);
    // The box ends as accepted, not merely hidden.
    EXPECT_EQ(login.result(), int(QDialog::Accepted));
    EXPECT_FALSE(login.isVisible());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Kelvo Modrin"));
    EXPECT_EQ(f.e_user()->text(), QStringLiteral("anna"));
    EXPECT_EQ(f.tool_version(), QStringLiteral("3.0"));
    // The number before the dot of "3.0".
    EXPECT_EQ(f.version_major(), 3);
    // Only the "Recent projects" page: no header, no navigator.
    EXPECT_TRUE(f.PageControl1()->isVisible());
    EXPECT_EQ(f.PageControl1()->currentWidget(), f.ts_openapp());
    EXPECT_FALSE(f.HeaderControl1()->isVisible());
    EXPECT_FALSE(f.supertree()->isVisible());
    EXPECT_FALSE(f.navigatorVisible());
    EXPECT_TRUE(f.ts_openapp()->isVisible());
    // Goes through the frame's own list of pages, so a page added later is checked as well without
    // a change here.
    for (QWidget *p : f.pages())
        if (p != f.ts_openapp()) {
            EXPECT_FALSE(p->isVisible()) << p->objectName().toStdString();
        }
    // Its list: the non-empty keys in number order, captions cut at the first dot.
    ASSERT_EQ(f.list_recent()->topLevelItemCount(), 2);
    EXPECT_EQ(f.list_recent()->topLevelItem(0)->text(0), QStringLiteral("shop"));
    EXPECT_EQ(f.list_recent()->topLevelItem(0)->text(1), QStringLiteral("/p/shop/htdocs/shop.old.php"));
    EXPECT_EQ(f.list_recent()->topLevelItem(1)->text(0), QStringLiteral("crm"));
    // The first entry is already selected, without a click by the user.
    EXPECT_EQ(f.list_recent()->currentItem(), f.list_recent()->topLevelItem(0));
    // The status bar.
    EXPECT_EQ(f.StatusBar1()->panelText(0), QString());
    EXPECT_EQ(f.StatusBar1()->panelText(1), QString());
    EXPECT_EQ(f.StatusBar1()->panelText(2), QStringLiteral("|   Developer: anna"));
    // The record commands are off on this page.
    EXPECT_FALSE(f.menuAction(Command::create)->isEnabled());
    EXPECT_FALSE(f.menuAction(Command::delete_)->isEnabled());
    EXPECT_FALSE(f.menuAction(Command::cancel)->isEnabled());
    // The completion lists were loaded.
    EXPECT_EQ(w.completionLists().completion_items,
              QStringList({QStringLiteral("q7_alpha"), QStringLiteral("q7_beta")}));
    // As many inserts as items: the two lists were loaded together, one text to insert for each of
    // the two names.
    EXPECT_EQ(w.completionLists().completion_inserts.size(), 2);
    EXPECT_TRUE(prompts.log.empty());
}

TEST_F(LoginTest, EnterInTheDeveloperEditStarts)
{
    writeCompletionLists();
    writeFile(exeDir + QStringLiteral("kvstudio.ini"), "[Q7_ENV]\r\n");
    Workbench &w = make();
    Tf_login &login = w.f_login();
    login.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
    login.e_user->setText(QStringLiteral("bob"));
    // Return in the edit must do the same as a click on the start button, without the focus
    // leaving the field.
    QTest::keyClick(login.e_user, Qt::Key_Return);
    EXPECT_TRUE(login.started);
    EXPECT_EQ(w.f_work().StatusBar1()->panelText(2), QStringLiteral("|   Developer: bob"));
}

// Start goes some way before it needs the completion lists: the flag is set and the main window
// shown, then the missing file raises an error and the box stays open. A second call has to finish
// from that state once the files exist.
TEST_F(LoginTest, MissingCompletionListKeepsTheBoxOpen)
{
    writeFile(exeDir + QStringLiteral("kvstudio.ini"), "[Q7_ENV]\r\n");
    Workbench &w = make();
    Tf_login &login = w.f_login();
    login.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
    login.start();
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log[0].kind, QStringLiteral("error"));
    EXPECT_TRUE(prompts.log[0].text.contains(QStringLiteral("itemlist_php.txt")));
    // True although the start did not complete: the flag says that a start got past its first
    // checks, not that the login is over.
    EXPECT_TRUE(login.started);
    EXPECT_TRUE(login.isVisible());
    EXPECT_TRUE(w.f_work().isVisible());
    // Once the lists are there, Start completes.
    writeCompletionLists();
    login.start();
    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(w.f_work().currentPage(), w.f_work().ts_openapp());
}

TEST_F(LoginTest, ClosingTheBoxWithoutStartEndsTheProgram)
{
    writeFile(exeDir + QStringLiteral("kvstudio.ini"), "[Q7_ENV]\r\n");
    Workbench &w = make();
    // login() blocks in the box's event loop, so the key press is queued beforehand and delivered
    // once that loop runs. Called directly, it would come before the box is open.
    QTimer::singleShot(0, [&w] {
        QTest::keyClick(w.f_login().e_user, Qt::Key_Escape);
    });
    // False tells the caller to end the program; the main window must not have been shown by then.
    EXPECT_FALSE(w.login());
    EXPECT_FALSE(w.f_login().started);
    EXPECT_FALSE(w.f_work().isVisible());
}

// Closing the box counts as giving up only if no start was made. Here the failed start has already
// set the flag and shown the main window, so login() returns true and the program goes on.
TEST_F(LoginTest, ClosingAfterAFailedStartGoesOn)
{
    writeFile(exeDir + QStringLiteral("kvstudio.ini"), "[Q7_ENV]\r\n");
    Workbench &w = make();
    QTimer::singleShot(0, [&w] {
        w.f_login().start();       // lists missing: error, box stays
        w.f_login().reject();      // then closed
    });
    EXPECT_TRUE(w.login());
    EXPECT_TRUE(w.f_work().isVisible());
}

// current() follows the latest Workbench, and windows that belong to the time after the login
// throw std::logic_error until createAfterLogin() has run.
TEST_F(LoginTest, ApplicationObjectOrderAndFreshSets)
{
    {
        // The block ends the life of this reference before make() is called again, since that
        // replaces the Workbench it refers to.
        Workbench &w = make();
        EXPECT_EQ(Workbench::current(), &w);
        EXPECT_NO_THROW(w.f_work());
        EXPECT_NO_THROW(w.f_config());
        EXPECT_THROW(w.aboutBox(), std::logic_error);   // created after the login
        w.createAfterLogin();
        EXPECT_NO_THROW(w.aboutBox());
    }
    wb->f_login().prepare();
    // Makes sure that the old set does have a file open; otherwise the check on the fresh set
    // would prove nothing.
    ASSERT_TRUE(wb->session().state().ini_file);
    make();
    // The old Workbench has gone by now, and its end must not have cleared the pointer that the
    // new one set.
    EXPECT_EQ(Workbench::current(), wb.get());
    EXPECT_FALSE(wb->session().state().ini_file);   // a fresh set knows nothing of the last one
    wb.reset();
    EXPECT_EQ(Workbench::current(), nullptr);
}

// The name is checked before anything else happens at the start: a refusal leaves the flag unset,
// the main window hidden and its user field empty, so the same box can simply be used again.
TEST_F(LoginTest, DeveloperNameThatCannotBeAFolderIsRefusedAtStart)
{
    writeCompletionLists();
    writeFile(exeDir + QStringLiteral("kvstudio.ini"), "[Q7_ENV]\r\n");
    Workbench &w = make();
    Tf_login &login = w.f_login();
    login.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
    // Nothing at all, blanks, the two dot names, and separators of both kinds at the start, in the
    // middle or after a dot name.
    const QStringList bad = {QString(), QStringLiteral("   "), QStringLiteral("."),
                             QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("../x"),
                             QStringLiteral("a\\b"), QStringLiteral("/root")};
    for (const QString &name : bad) {
        prompts.clear();
        login.e_user->setText(name);
        QTest::mouseClick(login.b_start, Qt::LeftButton);
        // Cleared in each round, so exactly one message per refused name is expected, not a
        // growing log.
        ASSERT_EQ(prompts.log.size(), 1u) << name.toStdString();
        EXPECT_EQ(prompts.log[0].kind, QStringLiteral("error"));
        EXPECT_EQ(prompts.log[0].text, QString::fromLatin1(kBadDeveloperMessage));
        EXPECT_FALSE(login.started) << name.toStdString();
        EXPECT_TRUE(login.isVisible()) << name.toStdString();
        EXPECT_FALSE(w.f_work().isVisible()) << name.toStdString();
        EXPECT_TRUE(w.f_work().e_user()->text().isEmpty()) << name.toStdString();
    }
    // A proper name then starts as usual.
    prompts.clear();
    login.e_user->setText(QStringLiteral("carla"));
    QTest::mouseClick(login.b_start, Qt::LeftButton);
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_TRUE(login.started);
    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(w.f_work().e_user()->text(), QStringLiteral("carla"));
}

TEST_F(LoginTest, UnwritableExecutableFolderPutsTheNewFileInTheUserFolder)
{
    const QString userIni = userConfig + QStringLiteral("kvstudio.ini");
    {
        // In a block of its own, because the second make() below replaces this Workbench and would
        // leave the reference dangling.
        Workbench &w = make();
        Tf_login &login = w.f_login();
        EXPECT_EQ(login.userFolder, userConfig);
        const QString exeFolder = exeDir;
        // The check for a writable folder is a replaceable function. Taking away real permissions
        // would not do, as a test run by root could still write. The folder is captured by value,
        // so the function does not depend on the fixture.
        login.folderWritable = [exeFolder](const QString &f) { return f != exeFolder; };
        login.prepare();
        EXPECT_EQ(login.configPath(), userIni);
        EXPECT_TRUE(login.configCreated());
        EXPECT_EQ(readFile(userIni), configTemplate());
        EXPECT_FALSE(QFileInfo::exists(exeDir + QStringLiteral("kvstudio.ini")));
        // The message says where the file went.
        ASSERT_EQ(prompts.log.size(), 1u);
        EXPECT_EQ(prompts.log[0].kind, QStringLiteral("inform"));
        EXPECT_EQ(prompts.log[0].text,
                  QStringLiteral("KELVO MODRIN\nNo INI configuration file found.\nNew one created in ")
                      + userIni);
        ASSERT_TRUE(w.session().state().ini_file);
        EXPECT_EQ(w.session().state().ini_file->fileName(), userIni);
        EXPECT_EQ(login.e_user->text(), QStringLiteral("supervisor"));
    }
    // The next start finds it there, and creates nothing.
    writeFile(userIni, "[Q7_ENV]\r\ndefault_user=Nadia\r\n");
    prompts.clear();
    // folderWritable is left alone this time, so the executable's folder can be written to; the
    // file in the user folder is still found first and no second one is made.
    Workbench &w = make();
    w.f_login().prepare();
    EXPECT_EQ(w.f_login().configPath(), userIni);
    EXPECT_FALSE(w.f_login().configCreated());
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_EQ(w.f_login().e_user->text(), QStringLiteral("nadia"));
    EXPECT_FALSE(QFileInfo::exists(exeDir + QStringLiteral("kvstudio.ini")));
}

TEST_F(LoginTest, FailedWriteBesideTheExecutableFallsBackToTheUserFolder)
{
    // The executable's ".ini" name is taken by a folder: not a configuration
    // file, and the template cannot be written there.
    QDir().mkpath(exeDir + QStringLiteral("kvstudio.ini"));
    Workbench &w = make();
    Tf_login &login = w.f_login();
    login.prepare();
    const QString userIni = userConfig + QStringLiteral("kvstudio.ini");
    EXPECT_EQ(login.configPath(), userIni);
    EXPECT_EQ(readFile(userIni), configTemplate());
    ASSERT_EQ(prompts.log.size(), 1u);
    // The message has to name the new place, as the file is not where the user would look first.
    EXPECT_TRUE(prompts.log[0].text.endsWith(userIni));
}

class RuntimeMessageTest : public kvtest::WorkbenchFixture {};

// The runtime is looked for in three places in turn: the path stored in the configuration, the
// project's own folder, and a folder next to the executable's. Only when all three fail is the
// user told, and the result is then empty.
TEST_F(RuntimeMessageTest, GetKelvoRuntimeFallsThroughAndTells)
{
    const QString stored = root.path() + QStringLiteral("/rt/kvrnt.php");
    const QString appFolder = root.path() + QStringLiteral("/app/kelvo");
    // Resolved with cleanPath because the result is compared as text: from /a/bin/ the expected
    // path is /a/kvrnt/kvrnt.php, without the "..".
    const QString beside = QDir::cleanPath(exeDir + QStringLiteral("../kvrnt/kvrnt.php"));
    writeFile(exeDir + QStringLiteral("kvstudio.ini"),
              "[Q7_ENV]\r\nkvrnt=" + stored.toUtf8() + "\r\n");
    Workbench &w = make();
    w.f_login().prepare();
    Tf_work &f = w.f_work();

    struct Step { bool stored, inApp, beside; QString expected; };
    // One more place is emptied from step to step, so each row shows the next candidate taking
    // over from the one before.
    const Step steps[] = {
        {true, true, true, stored},
        {false, true, true, appFolder + QStringLiteral("/kvrnt.php")},
        {false, false, true, beside},
        {false, false, false, QString()},
    };
    // Given with a trailing slash, while the expected path has a single slash before the file
    // name; the lookup must not double it.
    f.db_q7_alias()->setText(appFolder + QLatin1Char('/'));
    for (const Step &s : steps) {
        // All three files are removed first, so that a step does not depend on what the one before
        // left. For a file that is not there, remove() just returns false.
        for (const QString &p : QStringList{stored, appFolder + QStringLiteral("/kvrnt.php"), beside})
            QFile::remove(p);
        if (s.stored) writeFile(stored, "<?php");
        if (s.inApp) writeFile(appFolder + QStringLiteral("/kvrnt.php"), "<?php");
        if (s.beside) writeFile(beside, "<?php");
        prompts.clear();
        EXPECT_EQ(w.session().context().getKelvoRuntime(), s.expected);
        if (s.expected.isEmpty()) {
            ASSERT_EQ(prompts.log.size(), 1u);
            EXPECT_EQ(prompts.log[0].kind, QStringLiteral("inform"));
            EXPECT_EQ(prompts.log[0].text, QStringLiteral("Missing Kelvo runtime: set it in Modrin .INI settings."));
        } else {
            EXPECT_TRUE(prompts.log.empty());
        }
    }
}

} // namespace
