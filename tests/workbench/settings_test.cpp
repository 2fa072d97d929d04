// Settings: load from the configuration file, save back, the default
// colours, and the about box's version line.
#include "workbench/colour_box.h"
#include "workbench/config_file.h"
#include "workbench/login_box.h"
#include "workbench/main_window.h"
#include "workbench/settings_dialog.h"

#include "platform/ini_file.h"

#include "workbench_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace kv;
using kvtest::readFile;
using kvtest::writeFile;

namespace {

// These tests run the settings dialog against a real configuration file. The usual path is open(),
// which writes the INI text, starts the workbench and loads the dialog, then changes to the
// controls, then save(), then reread(), which looks at what reached the disk. The file has to
// exist before the dialog loads, so tests hand their starting text to open() instead of writing it
// later. Colours are compared as red-green-blue numbers, while the file holds names or
// blue-green-red hexadecimal. The bracket and folder-entry rules are also tested directly, without
// a window.
class SettingsTest : public kvtest::WorkbenchFixture {
protected:
    // Writes the file first, because carica_ini() reads it at once. The login box is prepared
    // before the settings are loaded, and the returned dialog is reached through wb, so it is
    // usable only while that workbench exists.
    Tf_config &open(const QByteArray &ini)
    {
        writeFile(exeDir + QStringLiteral("kvstudio.ini"), ini);
        make();
        wb->f_login().prepare();
        wb->f_config().carica_ini();
        return wb->f_config();
    }
    // Builds a new IniFile on each call, so a check sees the bytes on disk and not what the
    // dialog's controls hold.
    IniFile reread() { return IniFile(exeDir + QStringLiteral("kvstudio.ini")); }
};

TEST_F(SettingsTest, LoadFillsTheControls)
{
    // The colour section names only two boxes, so the load also has to cope with the missing ones,
    // such as cl_box_dbg checked below.
    Tf_config &c = open("[Q7_ENV]\r\ndefault_user=DevOne\r\nkvrnt=/opt/kelvo/kvrnt.php\r\n"
                        "temp_dir=/var/tmp/k/\r\nlayer=1\r\ndesign_report=/opt/rep/designer\r\n"
                        "cvs_versioning=1\r\ngit=0\r\n[Editor]\r\nbrackets=B\r\n"
                        "[Operators_color]\r\ncl_box_call=clTeal\r\ncl_box_msg=$00123456\r\n");
    EXPECT_EQ(c.windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(c.e_def_user->text(), QStringLiteral("DevOne"));   // not lower-cased here
    EXPECT_EQ(c.e_kvrntpath->text(), QStringLiteral("/opt/kelvo/kvrnt.php"));
    EXPECT_EQ(c.e_temppath->text(), QStringLiteral("/var/tmp/k/"));
    EXPECT_EQ(c.e_reppath->text(), QStringLiteral("/opt/rep/designer"));
    EXPECT_EQ(c.e_layer->currentIndex(), 1);
    EXPECT_TRUE(c.e_cvs->isChecked());
    EXPECT_FALSE(c.e_git->isChecked());
    EXPECT_EQ(c.e_brackets->currentIndex(), 2);
    // rgb() carries the alpha byte on top; the mask drops it so that only red, green and blue are
    // compared.
    EXPECT_EQ(c.statementColour("cl_box_call").rgb() & 0xFFFFFF, 0x008080u);
    // The hexadecimal form stores blue first: in $00123456 blue is 12, green 34 and red 56, which
    // reads 0x563412 in Qt's red-green-blue order.
    EXPECT_EQ(c.statementColour("cl_box_msg").rgb() & 0xFFFFFF, 0x563412u);
    EXPECT_EQ(c.statementColour("cl_box_dbg").rgb() & 0xFFFFFF, 0x000000u);   // missing: black
    // A missing colour is not an error: it falls back to black without a message, unlike an
    // unreadable one.
    EXPECT_TRUE(prompts.log.empty());
    // The pages and the hidden layer choice.
    ASSERT_EQ(c.pages->count(), 3);
    EXPECT_EQ(c.pages->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(c.pages->tabText(1), QStringLiteral("Actions"));
    EXPECT_EQ(c.pages->tabText(2), QStringLiteral("Expressions Editor"));
    // The layer choice is hidden but still loaded, which lets save() write the value back instead
    // of losing it.
    EXPECT_TRUE(c.e_layer->isHidden());
    EXPECT_EQ(c.colourBoxNames().size(), 14);
}

TEST_F(SettingsTest, UnreadableColourIsReportedAndShownBlack)
{
    // One unreadable and one good colour in the same section: the error must not stop the good one
    // from loading.
    Tf_config &c = open("[Operators_color]\r\ncl_box_io=clNoSuchColour\r\ncl_box_rec=clRed\r\n");
    // Exactly one message: the boxes whose keys are missing add none. The assertion also guards
    // the log[0] accesses that follow.
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log[0].kind, QStringLiteral("error"));
    EXPECT_TRUE(prompts.log[0].text.contains(QStringLiteral("cl_box_io=clNoSuchColour")));
    EXPECT_EQ(c.statementColour("cl_box_io").rgb() & 0xFFFFFF, 0u);
    EXPECT_EQ(c.statementColour("cl_box_rec").rgb() & 0xFFFFFF, 0xFF0000u);
}

TEST_F(SettingsTest, SaveWritesEveryKey)
{
    // The file starts with a single key, so the other keys checked below can only come from
    // save().
    Tf_config &c = open("[Q7_ENV]\r\ndefault_user=old\r\n");
    c.e_def_user->setText(QStringLiteral("Carla"));
    c.e_kvrntpath->setText(QStringLiteral("/opt/k/kvrnt.php"));
    c.e_reppath->setText(QStringLiteral("/opt/rep"));
    // Blanks on both sides and no closing separator: the entry is trimmed to "/var/tmp/km" and
    // then stored as "/var/tmp/km/".
    c.e_temppath->setText(QStringLiteral("  /var/tmp/km "));
    c.e_cvs->setChecked(true);
    c.e_git->setChecked(true);
    c.e_brackets->setCurrentIndex(1);
    // This colour has no name, so it is saved in hexadecimal with the bytes turned round: red 12,
    // green 34, blue 56 becomes $00563412.
    c.colourBox("cl_box_rem")->setColour(QColor(0x12, 0x34, 0x56));
    ASSERT_TRUE(c.save());
    // save() also ends the dialog with Accepted, even though it was not shown here.
    EXPECT_EQ(c.result(), int(QDialog::Accepted));
    const IniFile ini = reread();
    EXPECT_EQ(ini.readString("Q7_ENV", "default_user"), QStringLiteral("Carla"));
    EXPECT_EQ(ini.readString("Q7_ENV", "kvrnt"), QStringLiteral("/opt/k/kvrnt.php"));
    EXPECT_EQ(ini.readString("Q7_ENV", "design_report"), QStringLiteral("/opt/rep"));
    // Neither the file nor the test set a layer; the control's first entry is written as 0.
    EXPECT_EQ(ini.readString("Q7_ENV", "layer"), QStringLiteral("0"));
    EXPECT_EQ(ini.readString("Q7_ENV", "cvs_versioning"), QStringLiteral("1"));
    EXPECT_EQ(ini.readString("Q7_ENV", "git"), QStringLiteral("1"));
    EXPECT_EQ(ini.readString("Q7_ENV", "temp_dir"), QStringLiteral("/var/tmp/km/"));
    EXPECT_EQ(ini.readString("Editor", "brackets"), QStringLiteral("O"));
    EXPECT_EQ(ini.readString("Operators_color", "cl_box_rem"), QStringLiteral("$00563412"));
    EXPECT_EQ(ini.readString("Operators_color", "cl_box_call"), QStringLiteral("clBlack"));
    // Colours nobody touched are written too, as clBlack, so the section ends up with one key for
    // each of the 14 boxes.
    EXPECT_EQ(ini.readSection("Operators_color").size(), 14);
    // The running window keeps its temporary folder until the next start.
    EXPECT_NE(wb->session().state().temp_dir, QStringLiteral("/var/tmp/km/"));
    // No project open: git mode stays off.
    EXPECT_FALSE(wb->session().state().git_mode);
}

TEST_F(SettingsTest, SaveWithoutChangesKeepsEveryValue)
{
    // Named colours stay names, the others stay hexadecimal; every value
    // read comes back unchanged, and a second load shows the same controls.
    Tf_config &c = open("[Q7_ENV]\r\ndefault_user=DevOne\r\nkvrnt=/opt/kelvo/kvrnt.php\r\n"
                        "temp_dir=/var/tmp/k/\r\nlayer=1\r\ndesign_report=/opt/rep/designer\r\n"
                        "cvs_versioning=1\r\ngit=1\r\n[Editor]\r\nbrackets=O\r\n"
                        "[Operators_color]\r\ncl_box_call=clTeal\r\ncl_box_msg=$00123456\r\n"
                        "cl_box_rem=clmoneygreen\r\ncl_box_io=$00008000\r\n");
    ASSERT_TRUE(c.save());
    const IniFile ini = reread();
    EXPECT_EQ(ini.readString("Q7_ENV", "default_user"), QStringLiteral("DevOne"));
    EXPECT_EQ(ini.readString("Q7_ENV", "kvrnt"), QStringLiteral("/opt/kelvo/kvrnt.php"));
    EXPECT_EQ(ini.readString("Q7_ENV", "temp_dir"), QStringLiteral("/var/tmp/k/"));
    EXPECT_EQ(ini.readString("Q7_ENV", "layer"), QStringLiteral("1"));
    EXPECT_EQ(ini.readString("Q7_ENV", "design_report"), QStringLiteral("/opt/rep/designer"));
    EXPECT_EQ(ini.readString("Q7_ENV", "cvs_versioning"), QStringLiteral("1"));
    EXPECT_EQ(ini.readString("Q7_ENV", "git"), QStringLiteral("1"));
    EXPECT_EQ(ini.readString("Editor", "brackets"), QStringLiteral("O"));
    EXPECT_EQ(ini.readString("Operators_color", "cl_box_call"), QStringLiteral("clTeal"));
    EXPECT_EQ(ini.readString("Operators_color", "cl_box_msg"), QStringLiteral("$00123456"));
    // Names are matched without regard to case and written back in their standard spelling.
    EXPECT_EQ(ini.readString("Operators_color", "cl_box_rem"), QStringLiteral("clMoneyGreen"));
    // A hexadecimal value that equals a named colour comes back as the name: $00008000 has only
    // green at 80, which is clGreen. The text changes, the colour does not.
    EXPECT_EQ(ini.readString("Operators_color", "cl_box_io"), QStringLiteral("clGreen"));
    EXPECT_EQ(ini.readString("Operators_color", "cl_box_dbg"), QStringLiteral("clBlack"));

    // The comparison starts from the first saved file, not from the original text, since the first
    // save may respell colours and add missing keys. From then on a load and save must reproduce
    // the same bytes.
    const QByteArray once = readFile(exeDir + QStringLiteral("kvstudio.ini"));
    c.carica_ini();
    EXPECT_EQ(c.e_layer->currentIndex(), 1);
    EXPECT_EQ(c.e_brackets->currentIndex(), 1);
    EXPECT_TRUE(c.e_git->isChecked());
    EXPECT_EQ(c.statementColour("cl_box_msg").rgb() & 0xFFFFFF, 0x563412u);
    ASSERT_TRUE(c.save());
    EXPECT_EQ(readFile(exeDir + QStringLiteral("kvstudio.ini")), once);   // settled
    EXPECT_TRUE(prompts.log.empty());
}

TEST_F(SettingsTest, TypedTemporaryFolderGetsItsSeparatorThroughTheDialog)
{
    Tf_config &c = open("[Q7_ENV]\r\n");
    // Showing the dialog reloads it from the file, so the folder has to be typed after this, or
    // the load would overwrite it.
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    // keyClicks inserts into whatever text is there, so the field is emptied first.
    c.e_temppath->clear();
    QTest::keyClicks(c.e_temppath, QStringLiteral("/srv/tmp"));
    QTest::mouseClick(c.b_save, Qt::LeftButton);
    EXPECT_FALSE(c.isVisible());
    EXPECT_EQ(reread().readString("Q7_ENV", "temp_dir"), QStringLiteral("/srv/tmp/"));
}

TEST_F(SettingsTest, EmptyTempFolderIsStoredEmpty)
{
    Tf_config &c = open("[Q7_ENV]\r\ntemp_dir=/var/tmp/x/\r\n");
    // Blanks alone count as no folder. They must not turn into a lone "/", which would name the
    // root folder.
    c.e_temppath->setText(QStringLiteral("   "));
    ASSERT_TRUE(c.save());
    // The "unset" default would show up if the key were missing; the next check confirms that the
    // key is there with an empty value.
    EXPECT_EQ(reread().readString("Q7_ENV", "temp_dir", "unset"), QString());
    EXPECT_TRUE(reread().valueExists("Q7_ENV", "temp_dir"));
}

TEST_F(SettingsTest, GitModeNeedsAGitFolderInTheHome)
{
    Tf_config &c = open("[Q7_ENV]\r\n");
    // A reference to the live session state, so the checks below see what save() changes in it.
    ProjectState &f = wb->session().state();
    const QString home = root.path() + QStringLiteral("/shop/");
    QDir().mkpath(home);
    // The home folder is set by hand, which stands for an open project without loading one.
    f.home_dir = home;
    c.e_git->setChecked(true);
    ASSERT_TRUE(c.save());
    // The box is ticked but the home has no .git folder yet, so the mode stays off.
    EXPECT_FALSE(f.git_mode);
    QDir().mkpath(home + QStringLiteral(".git"));
    // The reload takes the tick from the file, which shows that the first save stored git=1 even
    // though the mode could not be turned on. Only the folder is new, and this save turns the mode
    // on.
    c.carica_ini();
    ASSERT_TRUE(c.save());
    EXPECT_TRUE(f.git_mode);
    c.carica_ini();
    // The .git folder is still there, so this shows the other half of the rule: without the tick
    // the mode goes off again.
    c.e_git->setChecked(false);
    ASSERT_TRUE(c.save());
    EXPECT_FALSE(f.git_mode);
}

TEST_F(SettingsTest, DefaultColoursAreNotWrittenUntilSave)
{
    Tf_config &c = open(configTemplate());
    const QByteArray before = readFile(exeDir + QStringLiteral("kvstudio.ini"));
    // Changes the colour boxes only; the file is compared byte for byte after the dialog is
    // rejected.
    c.setDefaultColours();
    // Message gray and Remark silver (the template has money green and gray).
    EXPECT_EQ(c.statementColour("cl_box_msg").rgb() & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(c.statementColour("cl_box_rem").rgb() & 0xFFFFFF, 0xC0C0C0u);
    EXPECT_EQ(c.statementColour("cl_box_exescr").rgb() & 0xFFFFFF, 0x008080u);
    EXPECT_EQ(c.statementColour("cl_box_setmenu").rgb() & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(c.statementColour("cl_box_print").rgb() & 0xFFFFFF, 0x800000u);
    EXPECT_EQ(c.statementColour("cl_box_dbg").rgb() & 0xFFFFFF, 0x008000u);
    c.reject();
    EXPECT_EQ(readFile(exeDir + QStringLiteral("kvstudio.ini")), before);
    // The boxes keep the defaults until the dialog is loaded again.
    EXPECT_EQ(c.statementColour("cl_box_msg").rgb() & 0xFFFFFF, 0x808080u);
    // Loading again replaces the defaults with the file's colours, so Message returns to money
    // green, 0xC0DCC0.
    c.carica_ini();
    EXPECT_EQ(c.statementColour("cl_box_msg").rgb() & 0xFFFFFF, 0xC0DCC0u);
}

TEST_F(SettingsTest, ShowingLoadsAndNamesTheFile)
{
    Tf_config &c = open("[Q7_ENV]\r\ndefault_user=Zed\r\n");
    // Set before show(), so finding "Zed" afterwards proves that showing the dialog reads the file
    // again and drops unsaved text.
    c.e_def_user->setText(QStringLiteral("changed"));
    c.show();
    EXPECT_EQ(c.e_def_user->text(), QStringLiteral("Zed"));
    EXPECT_EQ(c.e_iniFile->text(), exeDir + QStringLiteral("kvstudio.ini"));
    EXPECT_TRUE(c.e_iniFile->isReadOnly());
    c.hide();
}

TEST(SettingsRules, BracketsAndTempEntry)
{
    // The indexes are positions in the brackets list, and bracketsValue() is the way back: O is 1,
    // B is 2, N is 0.
    EXPECT_EQ(bracketsIndex("O"), 1);
    EXPECT_EQ(bracketsIndex("B"), 2);
    EXPECT_EQ(bracketsIndex("N"), 0);
    // An unknown letter falls back to entry 0, and an index of -1, which a combo box gives when
    // nothing is selected, falls back to N in the same way.
    EXPECT_EQ(bracketsIndex("x"), 0);
    EXPECT_EQ(bracketsValue(0), QStringLiteral("N"));
    EXPECT_EQ(bracketsValue(1), QStringLiteral("O"));
    EXPECT_EQ(bracketsValue(2), QStringLiteral("B"));
    EXPECT_EQ(bracketsValue(-1), QStringLiteral("N"));
    EXPECT_EQ(normaliseTempDirEntry(QStringLiteral("/tmp")), QStringLiteral("/tmp/"));
    // An entry that already ends in a separator is only trimmed; it does not get a second one.
    EXPECT_EQ(normaliseTempDirEntry(QStringLiteral(" /tmp/ ")), QStringLiteral("/tmp/"));
    EXPECT_EQ(normaliseTempDirEntry(QStringLiteral("  ")), QString());
    // Only blanks up to 0x20 are trimmed.
    EXPECT_EQ(normaliseTempDirEntry(QString(QChar(0xA0)) + QStringLiteral("/t")),
              QString(QChar(0xA0)) + QStringLiteral("/t/"));
}

TEST_F(SettingsTest, AboutBoxShowsTheVersionAndTheExecutableDate)
{
    // open() is not used here, because this test also starts the login and runs createAfterLogin()
    // before it asks for the about box.
    writeCompletionLists();
    writeFile(exeDir + QStringLiteral("kvstudio.ini"), "[Q7_ENV]\r\n");
    make();
    wb->f_login().prepare();
    wb->f_login().start();
    wb->createAfterLogin();
    QFile exe(exePath);
    ASSERT_TRUE(exe.open(QIODevice::ReadWrite));
    // A fixed modification time makes the expected text predictable: 9 March 2021 appears as
    // 20210309. The file has to be open for setFileTime() to work.
    ASSERT_TRUE(exe.setFileTime(QDateTime(QDate(2021, 3, 9), QTime(12, 0)), QFileDevice::FileModificationTime));
    exe.close();
    TAboutBox &a = wb->aboutBox();
    EXPECT_EQ(a.windowTitle(), QStringLiteral("About Kelvo Modrin"));
    // Refreshed after the file time was changed, so that the version line is built from the new
    // date.
    a.refresh();
    EXPECT_EQ(a.version->text(), QStringLiteral("Version:3.0 (20210309)"));
    EXPECT_EQ(a.b_ok->text(), QStringLiteral("OK"));
    EXPECT_FALSE(a.picture->pixmap().isNull());
}

} // namespace
