// Where the configuration file is found, the template a new one gets, the
// temporary folder rules and the runtime script lookup.
#include "workbench/config_file.h"
#include "workbench/colour_text.h"

#include "platform/ini_file.h"

#include "workbench_fixture.h"

#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

using namespace kv;
using kvtest::writeFile;

namespace {

class ConfigLookupTest : public kvtest::WorkbenchFixture {};

// One row of the lookup table. The expected name is relative to the executable's folder, and
// exists tells a file that was found from a path where a new one would be created.
struct LookupCase {
    const char *what;
    QStringList present;   // files created in the executable's folder
    QStringList args;
    const char *expected;  // file name expected
    bool exists;
};

TEST_F(ConfigLookupTest, FirstExistingCandidateWins)
{
    const LookupCase cases[] = {
        {"argument names an existing file", {"mine.ini", "kvstudio.ini", "r7udoderezi.ini"}, {"mine.ini"}, "mine.ini", true},
        {"argument names a missing file: search goes on", {"kvstudio.ini", "r7udoderezi.ini"}, {"missing.ini"}, "kvstudio.ini", true},
        {"no argument: executable name with .ini", {"kvstudio.ini", "r7udoderezi.ini"}, {}, "kvstudio.ini", true},
        {"then the fallback name", {"r7udoderezi.ini"}, {}, "r7udoderezi.ini", true},
        {"argument missing, only fallback", {"r7udoderezi.ini"}, {"nothere.ini"}, "r7udoderezi.ini", true},
        {"nothing: the executable's .ini, to be created", {}, {}, "kvstudio.ini", false},
        {"argument outside the folder is refused", {"kvstudio.ini"}, {"../outside.ini"}, "kvstudio.ini", true},
        {"absolute argument is refused", {"r7udoderezi.ini"}, {"/etc/passwd"}, "r7udoderezi.ini", true},
        {"a folder is not a configuration file", {"r7udoderezi.ini"}, {"sub"}, "r7udoderezi.ini", true},
    };
    // The outside file and the folder "sub" are really created, so the rows naming them test a
    // refusal and not just a missing file.
    writeFile(root.path() + QStringLiteral("/outside.ini"), "[Q7_ENV]\r\n");
    QDir(exeDir).mkdir(QStringLiteral("sub"));
    for (const LookupCase &c : cases) {
        // Each row starts without the files of the row before. Otherwise the kvstudio.ini left by
        // the third row would win in the fourth, which expects the fallback name.
        for (const QString &n : {QStringLiteral("mine.ini"), QStringLiteral("kvstudio.ini"),
                                 QStringLiteral("r7udoderezi.ini")})
            QFile::remove(exeDir + n);
        for (const QString &n : c.present)
            writeFile(exeDir + n, "[Q7_ENV]\r\n");
        // No user folder is passed here; the next test covers that third argument.
        const ConfigLocation loc = locateConfigFile(exePath, c.args);
        // The name is appended directly, so exeDir has to end with a separator.
        EXPECT_EQ(loc.path, exeDir + QString::fromLatin1(c.expected)) << c.what;
        EXPECT_EQ(loc.exists, c.exists) << c.what;
    }
}

TEST_F(ConfigLookupTest, UserFolderIsLookedInLastAndTakesNewFilesOnlyWhenNeeded)
{
    const QString user = root.path() + QStringLiteral("/cfg/");
    // The user folder gets the preferred name while the executable's folder gets only the fallback
    // name. The fallback still wins, which shows that the place is decided before the name.
    writeFile(user + QStringLiteral("kvstudio.ini"), "[Q7_ENV]\r\n");
    // Anything beside the executable comes first.
    writeFile(exeDir + QStringLiteral("r7udoderezi.ini"), "[Q7_ENV]\r\n");
    ConfigLocation loc = locateConfigFile(exePath, {}, user);
    EXPECT_EQ(loc.path, exeDir + QStringLiteral("r7udoderezi.ini"));
    QFile::remove(exeDir + QStringLiteral("r7udoderezi.ini"));
    // With nothing left beside the executable, a missing argument does not end the search: it goes
    // on to the user folder and finds kvstudio.ini there.
    loc = locateConfigFile(exePath, {QStringLiteral("other.ini")}, user);
    EXPECT_EQ(loc.path, user + QStringLiteral("kvstudio.ini"));
    EXPECT_TRUE(loc.exists);
    QFile::remove(user + QStringLiteral("kvstudio.ini"));
    // When both places are empty the answer is still the path beside the executable, with exists
    // false. Choosing the user folder for a new file is left to newConfigPath().
    loc = locateConfigFile(exePath, {}, user);
    EXPECT_EQ(loc.path, exeDir + QStringLiteral("kvstudio.ini"));
    EXPECT_FALSE(loc.exists);

    // The last argument decides where a new file goes: true keeps it beside the executable, false
    // moves it to the user folder.
    EXPECT_EQ(newConfigPath(exePath, user, true), exeDir + QStringLiteral("kvstudio.ini"));
    EXPECT_EQ(newConfigPath(exePath, user, false), user + QStringLiteral("kvstudio.ini"));
    // A user folder given without a final separator gets one, so "/u/c" gives "/u/c/kvstudio.ini"
    // and not "/u/ckvstudio.ini".
    EXPECT_EQ(newConfigPath(exePath, QStringLiteral("/u/c"), false), QStringLiteral("/u/c/kvstudio.ini"));
    EXPECT_EQ(userConfigFolder(), userConfig);
    EXPECT_TRUE(folderIsWritable(exeDir));
    // A folder that does not exist counts as not writable.
    EXPECT_FALSE(folderIsWritable(root.path() + QStringLiteral("/nosuch")));
}

TEST(ConfigNames, IniNameReplacesOnlyTheExtension)
{
    // A name without an extension gets .ini appended.
    EXPECT_EQ(iniNameOfExecutable(QStringLiteral("/opt/km/kvstudio")), QStringLiteral("/opt/km/kvstudio.ini"));
    EXPECT_EQ(iniNameOfExecutable(QStringLiteral("/opt/km/modrin.exe")), QStringLiteral("/opt/km/modrin.ini"));
    // Only the last dot of the file name counts: "mod.rin.bin" becomes "mod.rin.ini", and the dot
    // in the folder "k.m" is left alone.
    EXPECT_EQ(iniNameOfExecutable(QStringLiteral("/opt/k.m/mod.rin.bin")), QStringLiteral("/opt/k.m/mod.rin.ini"));
}

TEST(ConfigTemplate, HoldsTheKeysInOrderWithCrLf)
{
    const QByteArray t = configTemplate();
    EXPECT_TRUE(t.startsWith("[Q7_ENV]\r\n;   --- Default developer name\r\n"));
    EXPECT_TRUE(t.endsWith("cl_box_dbg=clGreen\r\n"));
    EXPECT_FALSE(t.contains("\n\n"));
    EXPECT_EQ(t.count("\r\n"), t.count('\n'));   // every line end is CR LF
    // The sections and keys come in the documented order.
    const char *order[] = {"[Q7_ENV]", "default_user=\"supervisor\"", ";   --- Kelvo runtime", "kvrnt=\r\n",
                           ";   --- Temporary directory", "temp_dir=\r\n", ";   --- Development Layer",
                           "layer=0", ";   --- Report Designer executable", "design_report=\r\n",
                           "[Recent]", ";   --- Recently opened projects", "app2=../demo/htdocs/kvdemo.php",
                           "[Forms]", ";   --- GUI Designer resolution", ";   --- GUI Designer width",
                           "Resolution_x=1024", ";   --- GUI Designer height", "Resolution_y=768",
                           "[Operators_color]", ";   --- Statements colors",
                           "cl_box_call=clBlack", "cl_box_goto=clBlack", "cl_box_close=clBlack",
                           "cl_box_exeact=clTeal", "cl_box_exescr=clTeal", "cl_box_update=clBlue",
                           "cl_box_ret=clBlue", "cl_box_setmenu=clBlue", "cl_box_msg=clMoneyGreen",
                           "cl_box_io=clMaroon", "cl_box_print=clMaroon", "cl_box_rec=clRed",
                           "cl_box_rem=clGray", "cl_box_dbg=clGreen"};
    // Each search starts just past the previous match, so an entry that occurs only earlier in the
    // template is reported as missing. That is what makes this a check of order as well as
    // presence.
    qsizetype pos = 0;
    for (const char *o : order) {
        const qsizetype at = t.indexOf(o, pos);
        // The loop has to stop on a miss: indexOf() gives -1, which would set pos back to 0 and
        // let the following entries match anywhere.
        ASSERT_GE(at, 0) << o;
        pos = at + 1;
    }
    // Keys the Settings dialog adds on its first save are not in it.
    EXPECT_FALSE(t.contains("cvs_versioning"));
    EXPECT_FALSE(t.contains("git="));
    EXPECT_FALSE(t.contains("[Editor]"));
    // Every byte is plain ASCII.
    for (char c : t)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST(ConfigTemplate, ReadsBackThroughTheIniFile)
{
    const IniFile ini = IniFile::fromBytes(configTemplate());
    EXPECT_EQ(ini.readString("Q7_ENV", "default_user"), QStringLiteral("supervisor"));
    // The default "x" tells an empty value from a missing key: the key is present, so the empty
    // text comes back and not the default.
    EXPECT_EQ(ini.readString("Q7_ENV", "kvrnt", "x"), QString());
    EXPECT_EQ(ini.readString("Q7_ENV", "temp_dir", "x"), QString());
    // The default 7 differs from the stored 0, so a key that was not found would show up here.
    EXPECT_EQ(ini.readInteger("Q7_ENV", "layer", 7), 0);
    EXPECT_EQ(ini.readString("Forms", "Resolution_x"), QStringLiteral("1024"));
    EXPECT_EQ(ini.readString("Forms", "Resolution_y"), QStringLiteral("768"));
    EXPECT_EQ(ini.readString("Recent", "app2"), QStringLiteral("../demo/htdocs/kvdemo.php"));
    EXPECT_FALSE(ini.valueExists("Recent", "app1"));
    EXPECT_EQ(ini.readString("Operators_color", "cl_box_msg"), QStringLiteral("clMoneyGreen"));
    EXPECT_EQ(ini.readString("Operators_color", "cl_box_rem"), QStringLiteral("clGray"));
    // Fourteen is the number of cl_box_ entries in the order list of the test above; a colour
    // added to the template changes both.
    EXPECT_EQ(ini.readSection("Operators_color").size(), 14);
    // Each colour in the template must be one that colourFromText() can read, so a misspelt name
    // fails here with its key.
    for (const QString &k : ini.readSection("Operators_color"))
        EXPECT_TRUE(colourFromText(ini.readString("Operators_color", k)).has_value()) << k.toStdString();
}

class TempDirTest : public kvtest::WorkbenchFixture {};

TEST_F(TempDirTest, StoredFolderIsUsedWithItsTrailingSlash)
{
    // A stored folder is returned as text, whatever sysTemp holds; the cases here differ only in
    // the final separator.
    EXPECT_EQ(resolveTempDir(QStringLiteral("/var/tmp/km/"), sysTemp), QStringLiteral("/var/tmp/km/"));
    // Stored without the final separator: the folder field still ends in "/",
    // so working files go inside the folder, not beside it.
    EXPECT_EQ(resolveTempDir(QStringLiteral("/var/tmp/km"), sysTemp), QStringLiteral("/var/tmp/km/"));
    // Repeated final separators are reduced to one.
    EXPECT_EQ(resolveTempDir(QStringLiteral("/var/tmp/km//"), sysTemp), QStringLiteral("/var/tmp/km/"));
}

TEST_F(TempDirTest, EmptyMeansAPrivateFolderOfTheSystemTemp)
{
    const QString t = resolveTempDir(QString(), sysTemp);
    ASSERT_FALSE(t.isEmpty());
    EXPECT_TRUE(t.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(t.startsWith(sysTemp + QLatin1Char('/')));
    // The result must be a folder below the system temp, not the shared system temp itself.
    EXPECT_NE(t, sysTemp + QLatin1Char('/'));
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(t).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask keeps the permission bits only; 0700 gives access to the owner and to nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // The same folder again on the next start; a loosened mode is tightened.
    ::chmod(QFile::encodeName(t).constData(), 0755);
    // The system temp is passed with a final "/" this time and must still give the identical path,
    // without a doubled separator. The call also has to bring the mode from 0755 back to 0700.
    EXPECT_EQ(resolveTempDir(QString(), sysTemp + QLatin1Char('/')), t);
    ASSERT_EQ(::lstat(QFile::encodeName(t).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TempDirTest, AFolderNameTakenByAFileOrLinkIsNotUsed)
{
    // The usual name ends in the user id, so user 1000 gets "kvstudio-1000". The test has to build
    // the same name as resolveTempDir(), or the link would block nothing.
    const QString usual = sysTemp + QStringLiteral("/kvstudio-%1").arg(::getuid());
    // Somebody planted a link where the private folder would go.
    const QString elsewhere = root.path() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    // The link leads to a real folder, so a check that follows links would accept it as a
    // directory.
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(usual).constData()), 0);
    const QString t = resolveTempDir(QString(), sysTemp);
    ASSERT_FALSE(t.isEmpty());
    // Losing the usual name must not leave the program without a folder: another one is returned,
    // with the same private mode.
    EXPECT_NE(t, usual + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(t).isDir());
    // The final "/" is cut off first, because a path ending in it is resolved through the link and
    // would hide it.
    EXPECT_FALSE(QFileInfo(t.chopped(1)).isSymLink());
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(t).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

class RuntimeLookupTest : public kvtest::WorkbenchFixture {};

TEST_F(RuntimeLookupTest, EveryFallThrough)
{
    const QString stored = root.path() + QStringLiteral("/rt/kvrnt.php");
    const QString appFolder = root.path() + QStringLiteral("/appfolder");
    const QString inApp = appFolder + QStringLiteral("/kvrnt.php");
    // Cleaned because the path contains "..", and the results below are compared as plain text.
    const QString beside = QDir::cleanPath(exeDir + QStringLiteral("../kvrnt/kvrnt.php"));
    writeFile(stored, "<?php\n");
    writeFile(inApp, "<?php\n");
    // All three scripts exist from the start, so the first checks show which place has priority
    // and not merely which one is present.
    writeFile(beside, "<?php\n");
    const QString missing = root.path() + QStringLiteral("/nope/kvrnt.php");

    // 1. the stored path when it exists
    EXPECT_EQ(findKelvoRuntime(stored, appFolder, exeDir), stored);
    // 2. a stored path that is missing falls to the runtime folder
    EXPECT_EQ(findKelvoRuntime(missing, appFolder, exeDir), inApp);
    // An empty stored path is treated like a missing one.
    EXPECT_EQ(findKelvoRuntime(QString(), appFolder, exeDir), inApp);
    // a runtime folder ending in a separator gives no doubled one
    EXPECT_EQ(findKelvoRuntime(QString(), appFolder + QLatin1Char('/'), exeDir), inApp);
    // a folder written with backslashes is read with "/"
    QString backslashed = appFolder;
    backslashed.replace(QLatin1Char('/'), QLatin1Char('\\'));
    EXPECT_EQ(findKelvoRuntime(QString(), backslashed + QLatin1Char('\\'), exeDir), inApp);
    // 3. neither: the runtime beside the executable's folder
    EXPECT_EQ(findKelvoRuntime(missing, root.path() + QStringLiteral("/none"), exeDir), beside);
    // An empty runtime folder is passed over in the same way as one that does not hold the script.
    EXPECT_EQ(findKelvoRuntime(QString(), QString(), exeDir), beside);
    // 4. nothing at all
    QFile::remove(beside);
    // The other two scripts still exist on disk, but neither is named by the arguments, so the
    // result is empty.
    EXPECT_EQ(findKelvoRuntime(missing, root.path() + QStringLiteral("/none"), exeDir), QString());
    // A folder named like the script is not the script.
    QDir().mkpath(missing);
    // The folder just created is itself called kvrnt.php, so a test for mere existence would
    // return it.
    EXPECT_EQ(findKelvoRuntime(missing, QString(), exeDir), QString());
}

TEST(RuntimeLookup, FolderPathText)
{
    // Pure text work: the result comes back although the test creates no such folder.
    EXPECT_EQ(runtimeInFolder(QStringLiteral("/srv/kelvo")), QStringLiteral("/srv/kelvo/kvrnt.php"));
    EXPECT_EQ(runtimeInFolder(QStringLiteral("/srv/kelvo/")), QStringLiteral("/srv/kelvo/kvrnt.php"));
    EXPECT_EQ(runtimeInFolder(QStringLiteral("\\srv\\kelvo\\")), QStringLiteral("/srv/kelvo/kvrnt.php"));
}

TEST(ColourText, NamesAndHexRoundTrip)
{
    // The written field is the spelling that colourToText() gives back, which can differ from the
    // text read: case is corrected, and two names for one colour end up as one.
    struct Case { const char *text; QRgb rgb; const char *written; };
    // In the "$" form the lowest byte is red. "$00FF8000" has blue FF, green 80 and red 00, which
    // is 0x0080FF as RGB. Decimal 255 is 0x0000FF in that form, so it is pure red and is written
    // back as clRed.
    const Case cases[] = {
        {"clBlack", 0x000000, "clBlack"}, {"clTeal", 0x008080, "clTeal"},
        {"clMoneyGreen", 0xC0DCC0, "clMoneyGreen"}, {"clGray", 0x808080, "clGray"},
        {"clSilver", 0xC0C0C0, "clSilver"}, {"clmaroon", 0x800000, "clMaroon"},
        {"$00FF8000", 0x0080FF, "$00FF8000"},   // blue-green-red order
        {"$00123456", 0x563412, "$00123456"}, {"255", 0xFF0000, "clRed"},
        {"clLtGray", 0xC0C0C0, "clSilver"},
    };
    for (const Case &c : cases) {
        const auto col = colourFromText(QString::fromLatin1(c.text));
        ASSERT_TRUE(col.has_value()) << c.text;
        // The mask drops the alpha byte that QColor::rgb() sets to FF.
        EXPECT_EQ(col->rgb() & 0xFFFFFF, c.rgb) << c.text;
        EXPECT_EQ(colourToText(*col), QString::fromLatin1(c.written)) << c.text;
    }
    // Rejected are empty text, an unknown name, digits that are not hexadecimal, a negative number
    // and a colour name without its "cl" prefix.
    for (const char *bad : {"", "clNoSuch", "$GG", "-1", "teal"})
        EXPECT_FALSE(colourFromText(QString::fromLatin1(bad)).has_value()) << bad;
}

} // namespace
