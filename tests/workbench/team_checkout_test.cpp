// Team development in the main window without outside programs: the
// header states and commands by holder, the "CVS" page's list, check-out,
// check-in and un-check of the repository units and of a program, with
// their questions, modified flags, caches and backups.
#include "team_fixture.h"

#include "repository/load_save/program_io.h"
#include "repository/text/script_cache.h"

#include <QFileInfo>
#include <QMap>

using namespace kv;
using namespace kvtest;

namespace {

class TeamCheckoutTest : public TeamFixture {};

} // namespace

TEST_F(TeamCheckoutTest, HeaderAndCommandsFollowTheHolder)
{
    // The developer's folder is spelt "Dev" while the developer logs in as
    // "dev": it is still the developer's own.
    openNav(QByteArray(), [this] { ASSERT_TRUE(QDir().rename(shared + "dev", shared + "Dev")); });
    EXPECT_EQ(state().private_dir, shared + "Dev/");
    const QString menus = filesOf(SaveUnit::Menus).value(0);
    ASSERT_FALSE(menus.isEmpty());
    struct Case {
        const char *name;
        const char *holderFolder;   // where the menus script lies besides the shared folder
        const char *text;
        CheckImage image;
        bool checkOut, save, checkIn, uncheck;
    } cases[] = {
        {"nobody", nullptr, "Unchecked", CheckImage::Unchecked, true, false, false, false},
        {"another", "anna", "Checked by another user : anna", CheckImage::CheckedByOther, false, false, false, false},
        {"me_other_case", "Dev", "Checked by me", CheckImage::CheckedByMe, false, true, true, true},
    };
    for (const Case &c : cases) {
        QFile::remove(shared + "anna/" + menus);
        QFile::remove(shared + "Dev/" + menus);
        if (c.holderFolder)
            writeFile(shared + c.holderFolder + "/" + menus, readFile(shared + menus));
        show({"Application", "Menus"});
        ASSERT_EQ(work().currentPage(), work().ts_menu());
        EXPECT_EQ(header(), c.text) << c.name;
        EXPECT_EQ(work().HeaderControl1()->checkImage(), c.image) << c.name;
        EXPECT_EQ(enabled(Command::check_out), c.checkOut) << c.name;
        EXPECT_EQ(enabled(Command::salva), c.save) << c.name;
        EXPECT_EQ(enabled(Command::check_in), c.checkIn) << c.name;
        EXPECT_EQ(enabled(Command::un_check), c.uncheck) << c.name;
        EXPECT_EQ(state().editable, c.save) << c.name;
        EXPECT_EQ(state().checked_out, c.holderFolder != nullptr) << c.name;
        // The menus may be edited only while the developer holds them.
        EXPECT_EQ(dm().t_menu->isReadOnly(), !c.save) << c.name;
        saveShot(work().HeaderControl1(), QStringLiteral("header_%1.png").arg(c.name));
    }

    // A page without an object clears the state and turns the items off.
    show({"Programs"});
    EXPECT_EQ(header(), "");
    EXPECT_FALSE(enabled(Command::check_out));
    EXPECT_FALSE(enabled(Command::check_in));
}

TEST_F(TeamCheckoutTest, CvsPageListsTheDeveloperFoldersInOrder)
{
    openNav(QByteArray(), [this] {
        writeFile(shared + "zoe/zed.prg", "");
        writeFile(shared + "anna/menu_repository.inc", "");
        writeFile(shared + "anna/orders.prf", "");
    });
    work().menuAction(Command::checked_objects)->trigger();
    EXPECT_EQ(work().currentPage(), work().ts_cvs());
    QTreeWidget *list = work().checked_list();
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(1);
    EXPECT_EQ(rows, QStringList({"menu_repository.inc|anna", "batchy.prg|dev", "cycle.prg|dev", "zed.prg|zoe"}));
    EXPECT_EQ(list->headerItem()->text(0), "Object");
    EXPECT_EQ(list->headerItem()->text(1), "User");
    saveShot(work().ts_cvs(), "cvs_page.png");

    // "&Refresh" sees what changed meanwhile; so does the header's state section.
    QFile::remove(shared + "zoe/zed.prg");
    QTest::mouseClick(work().b_refresh_checked(), Qt::LeftButton);
    EXPECT_EQ(list->topLevelItemCount(), 3);
    writeFile(shared + "zoe/zed.prg", "");
    show({"Application", "Menus"});
    work().HeaderControl1()->stateSection()->click();
    EXPECT_EQ(work().currentPage(), work().ts_cvs());
    EXPECT_EQ(list->topLevelItemCount(), 4);
}

TEST_F(TeamCheckoutTest, TablesCheckOutEditCheckInMovesScriptAndCaches)
{
    // No private folder yet: check-out makes it with its cache folder.
    openNav(QByteArray(), [this] { QDir(shared + "dev").removeRecursively(); });
    const QStringList files = filesOf(SaveUnit::Tables);
    ASSERT_EQ(files.size(), 8);
    EXPECT_EQ(files.mid(1), QStringList({"__source__/tables.cache", "__source__/fields.cache",
                                         "__source__/indexes.cache", "__source__/segments.cache",
                                         "__source__/nuindexes.cache", "__source__/nusegments.cache",
                                         "__source__/tables.md5"}));
    show({"Connectivity", "Tables"});
    EXPECT_EQ(header(), "Unchecked");
    press(Qt::Key_F11);
    EXPECT_TRUE(QFileInfo(priv + "__source__").isDir());
    EXPECT_EQ(readFile(priv + files[0]), readFile(shared + files[0]));
    EXPECT_EQ(header(), "Checked by me");
    EXPECT_FALSE(dm().t_tabelle->isReadOnly());

    // A cancelled check-in changes nothing and keeps the flags.
    dm().tables_modified = true;
    dm().program_modified = true;
    prompts.answers = {Answer::Cancel};
    press(Qt::Key_F12);
    EXPECT_EQ(prompts.lastText(), "Confirm object check-in?");
    EXPECT_TRUE(QFileInfo::exists(priv + files[0]));
    EXPECT_TRUE(dm().tables_modified);

    prompts.clear();
    press(Qt::Key_F12);
    EXPECT_EQ(prompts.texts(), QStringList{"Confirm object check-in?"});
    for (const QString &f : files) {
        EXPECT_TRUE(QFileInfo(shared + f).isFile()) << f.toStdString();
        EXPECT_FALSE(QFileInfo::exists(priv + f)) << f.toStdString();
    }
    EXPECT_FALSE(dm().tables_modified);
    // Only the unit checked in is saved: the program's edits stay pending.
    EXPECT_TRUE(dm().program_modified);
    EXPECT_EQ(header(), "Unchecked");
    EXPECT_TRUE(dm().t_tabelle->isReadOnly());
}

TEST_F(TeamCheckoutTest, UncheckBringsTheSharedRowsBackAndKeepsTheOnlyCopy)
{
    openNav();
    const QString vars = filesOf(SaveUnit::AppVars).value(0);
    show({"Application", "Variables"});
    press(Qt::Key_F11);
    ASSERT_EQ(header(), "Checked by me");
    const int shared_rows = dm().t_variabili_app->recordCount();
    dm().t_variabili_app->append();
    dm().t_variabili_app->setValue("alias", "fresh_var");
    dm().t_variabili_app->post();
    unit(SaveUnit::AppVars).writer();
    ASSERT_NE(readFile(priv + vars), readFile(shared + vars));

    // The shared script gone: nothing is deleted and the script is named.
    const QByteArray sharedBytes = readFile(shared + vars);
    QFile::remove(shared + vars);
    prompts.clear();
    work().menuAction(Command::un_check)->trigger();
    ASSERT_EQ(prompts.log.size(), 2u);
    EXPECT_EQ(prompts.log[0].text, "Confirm object un-check?");
    EXPECT_TRUE(prompts.log[1].text.contains(vars)) << prompts.log[1].text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(priv + vars));
    EXPECT_EQ(header(), "Checked by me");

    writeFile(shared + vars, sharedBytes);
    prompts.clear();
    work().menuAction(Command::un_check)->trigger();
    EXPECT_EQ(prompts.texts(), QStringList{"Confirm object un-check?"});
    EXPECT_FALSE(QFileInfo::exists(priv + vars));
    EXPECT_EQ(dm().t_variabili_app->recordCount(), shared_rows);
    EXPECT_FALSE(dm().t_variabili_app->locate({"alias"}, {"fresh_var"}));
    EXPECT_EQ(header(), "Unchecked");
}

TEST_F(TeamCheckoutTest, ProgramCheckInWithCacheAndBackupsAndTheChecker)
{
    openNav();
    FakeChecker checker;
    session().setChecker(&checker);
    zoomOn(programNode("cycle"));
    ASSERT_EQ(header(), "Checked by me");
    const QStringList cache = programCacheFolderFiles();
    ASSERT_EQ(cache.size(), 17);
    for (const char *name : {"cycle_2026_01_02 03_04_05_006.prg.q7bak", "cycle_2026_01_02 03_04_05_006_2.prf.q7bak",
                             "cyclex_2026_01_02 03_04_05_006.prg.q7bak", "cycle_x_2026_01_02 03_04_05_006.prg.q7bak"})
        writeFile(priv + "bak/" + name, "old");

    // The check finds errors and the answer is No: nothing is checked in.
    checker.errors = true;
    dm().program_modified = true;
    prompts.answers = {Answer::Ok, Answer::No};
    press(Qt::Key_F12);
    EXPECT_EQ(prompts.texts(), QStringList({"Confirm object check-in?", "Do you want check-in the program anyway?"}));
    EXPECT_EQ(checker.calls, QStringList({"check_globale", "showModal"}));
    EXPECT_TRUE(QFileInfo::exists(priv + "cycle.prg"));
    EXPECT_TRUE(dm().program_modified);

    // Yes: written, copied, its cache moved, its own backups gone.
    prompts.clear();
    prompts.answers = {Answer::Ok, Answer::Yes};
    press(Qt::Key_F12);
    EXPECT_FALSE(QFileInfo::exists(priv + "cycle.prg"));
    EXPECT_FALSE(QFileInfo::exists(priv + "cycle.prf"));
    EXPECT_TRUE(QFileInfo(shared + "cycle.prg").isFile());
    for (const QString &f : cache)
        EXPECT_TRUE(QFileInfo(shared + "__source__/cycle/" + f).isFile()) << f.toStdString();
    EXPECT_FALSE(QFileInfo::exists(priv + "__source__/cycle"));
    EXPECT_EQ(QDir(priv + "bak").entryList(QDir::Files, QDir::Name),
              QStringList({"cycle_x_2026_01_02 03_04_05_006.prg.q7bak", "cyclex_2026_01_02 03_04_05_006.prg.q7bak"}));
    EXPECT_FALSE(dm().program_modified);
    EXPECT_EQ(header(), "Unchecked");
    EXPECT_FALSE(state().editable);

    // Checked out again: the scripts and the cache come back; the program
    // is read from the private side.
    prompts.clear();
    press(Qt::Key_F11);
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
    EXPECT_EQ(readFile(priv + "cycle.prg"), readFile(shared + "cycle.prg"));
    EXPECT_EQ(readFile(priv + "__source__/cycle/program.md5"), readFile(shared + "__source__/cycle/program.md5"));
    EXPECT_EQ(header(), "Checked by me");
    EXPECT_EQ(work().menuAction(Command::edit_obj)->text(), "Program cycle from user cache");

    // Un-check: the working copies and the private cache go, the shared
    // program is read, read-only.
    prompts.clear();
    work().menuAction(Command::un_check)->trigger();
    EXPECT_EQ(prompts.texts(), QStringList{"Confirm object un-check?"});
    EXPECT_FALSE(QFileInfo::exists(priv + "cycle.prg"));
    EXPECT_FALSE(QFileInfo::exists(priv + "__source__/cycle"));
    EXPECT_EQ(header(), "Unchecked");
    EXPECT_EQ(dm().t_programmi->text("nome"), "cycle");
    EXPECT_TRUE(dm().t_task->isReadOnly());
}

TEST_F(TeamCheckoutTest, ACheckInThatCannotCopyEveryFileChangesNoSharedFile)
{
    openNav();
    zoomOn(programNode("cycle"));
    ASSERT_EQ(header(), "Checked by me");
    const auto sharedFiles = [this] {
        QMap<QString, QByteArray> m;
        for (const QString &f : QDir(shared).entryList(QDir::Files, QDir::Name))
            m.insert(f, readFile(shared + f));
        return m;
    };
    // The second file's shared copy is read-only.
    QFile::setPermissions(shared + "cycle.prf", QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    const auto before = sharedFiles();
    dm().program_modified = true;
    prompts.clear();
    press(Qt::Key_F12);
    QFile::setPermissions(shared + "cycle.prf", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_EQ(prompts.log.size(), 2u) << prompts.texts().join('|').toStdString();
    EXPECT_EQ(prompts.log[1].kind, "error");
    EXPECT_TRUE(prompts.log[1].text.contains(shared + "cycle.prf")) << prompts.log[1].text.toStdString();
    EXPECT_EQ(sharedFiles(), before);
    EXPECT_TRUE(QFileInfo::exists(priv + "cycle.prg"));
    EXPECT_TRUE(QFileInfo::exists(priv + "cycle.prf"));
    EXPECT_TRUE(dm().program_modified);
    EXPECT_EQ(header(), "Checked by me");
}
