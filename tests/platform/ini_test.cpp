/*
 * Checks how IniFile reads INI text and how little of it each write changes. Most cases parse
 * bytes in memory with fromBytes, call the readers or writers, and compare toBytes with the exact
 * bytes expected; the later ones work on real files in a temporary folder, where a write also
 * saves. Sample-based write tests keep a copy of the sample and apply the same edit to it by hand,
 * so a changed line end, blank or comment elsewhere fails too. Several tests go on from the state
 * the previous write left, so their statements cannot be reordered.
 */
#include <gtest/gtest.h>

#include "platform/file_util.h"
#include "platform/ini_file.h"
#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kv;

namespace {

// Mixed line ends on purpose: CR LF mostly, one LF-only line, a comment, an
// unknown section, keys in odd case, quotes and blanks around values, and a
// high byte (the section sign) in a value.
const QByteArray kSample =
    "; settings of the tool\r\n"
    "\r\n"
    "[Q7_ENV]\r\n"
    "Default_User = mario \r\n"
    "kvrnt=\"  /opt/rt/kvrnt.php  \"\r\n"
    "temp_dir=\n"
    "  layer  =\t3\r\n"
    "; a comment inside\r\n"
    "git=1\r\n"
    "\r\n"
    "[Unknown.Section]\r\n"
    "whatever=keeps its bytes \xA7\x81\r\n"
    "no equals sign here\r\n"
    "\r\n"
    "[recent]\r\n"
    "APP1=/home/p/one.php\r\n"
    "app2=\"/home/p/two.php\"\r\n"
    "\r\n";

// A failed open is reported but does not stop the test, since ASSERT macros need a function
// returning void; the result is then empty.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// The bytes reach the disk when f is destroyed on return, so a reader may open the path right
// after the call. A failed ASSERT leaves this helper only, not the calling test.
void writeBytes(const QString &path, const QByteArray &b)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

} // namespace

TEST(IniFile, ReadsValuesIgnoringCaseWithBlanksAndQuotesStripped)
{
    const IniFile ini = IniFile::fromBytes(kSample);
    EXPECT_EQ(ini.readString("q7_env", "default_user"), "mario");
    EXPECT_EQ(ini.readString("Q7_ENV", "KVRNT"), "  /opt/rt/kvrnt.php  ");
    // A key with nothing after the equals sign exists: it gives an empty text, not the default
    // "x".
    EXPECT_EQ(ini.readString("Q7_ENV", "temp_dir", "x"), "");
    EXPECT_EQ(ini.readString("Q7_ENV", "layer"), "3");
    EXPECT_EQ(ini.readString("Q7_ENV", "missing", "dflt"), "dflt");
    EXPECT_EQ(ini.readString("nosuch", "git", "dflt"), "dflt");
    EXPECT_EQ(ini.readString("unknown.section", "whatever"),
              decodeAnsi("keeps its bytes \xA7\x81"));
    EXPECT_EQ(ini.readString("RECENT", "app2"), "/home/p/two.php");
    // A comment line is no key.
    EXPECT_EQ(ini.readString("Q7_ENV", "; a comment inside", "none"), "none");
    EXPECT_TRUE(ini.sectionExists("Unknown.Section"));
    // The whole section name must match; the part before the dot is not enough.
    EXPECT_FALSE(ini.sectionExists("Unknown"));
    EXPECT_TRUE(ini.valueExists("q7_env", "TEMP_DIR"));
    // Names come in file order and in the file's own spelling, whatever case the caller used for
    // the section. The comment between layer and git is skipped.
    EXPECT_EQ(ini.readSection("q7_env"),
              QStringList({"Default_User", "kvrnt", "temp_dir", "layer", "git"}));
    EXPECT_EQ(ini.readSection("recent"), QStringList({"APP1", "app2"}));
    EXPECT_EQ(ini.readSectionValues("recent"),
              QStringList({"APP1=/home/p/one.php", "app2=/home/p/two.php"}));
    EXPECT_EQ(ini.readSections(), QStringList({"Q7_ENV", "Unknown.Section", "recent"}));
    // Nothing read changes the bytes.
    EXPECT_EQ(ini.toBytes(), kSample);
}

// The value starts after the first equals sign. Blanks and tabs at both ends go first, then one
// pair of double quotes if the rest both starts and ends with one. So a tab, a blank, "  " in
// quotes and more blanks give the two blanks inside the quotes, while a lone quote is no pair and
// stays.
TEST(IniFile, QuoteAndBlankRules)
{
    struct Case { QByteArray line; QString value; };
    // The literal with \xA0 is split before the letter a because a hex escape takes every hex
    // digit that follows, and "a" is one. The byte itself, a no-break space, does not count as a
    // blank and is kept.
    const Case cases[] = {
        {"k=\"\"", ""},
        {"k=\"", "\""},
        {"k=\"a\"b\"", "a\"b"},
        {"k=\"a", "\"a"},
        {"k= 'a' ", "'a'"},
        {"k=\"\"x\"\"", "\"x\""},
        {"k=a=b", "a=b"},
        {"k=\xA0" "a\xA0", QString(QChar(0xA0)) + "a" + QChar(0xA0)},
        {"k=\t \"  \" \t", "  "},
    };
    for (const Case &c : cases) {
        const IniFile ini = IniFile::fromBytes("[s]\r\n" + c.line + "\r\n");
        EXPECT_EQ(ini.readString("s", "k"), c.value) << c.line.constData();
    }
}

TEST(IniFile, DuplicateSectionsAndKeysReadTheFirst)
{
    const IniFile ini = IniFile::fromBytes("[a]\nk=1\nK=2\n[A]\nk=3\nz=4\n");
    EXPECT_EQ(ini.readString("a", "k"), "1");
    // z stands only in the second copy of the section, and copies are not merged, so the default
    // comes back.
    EXPECT_EQ(ini.readString("a", "z", "none"), "none");
    EXPECT_EQ(ini.readSection("a"), QStringList({"k"}));
    EXPECT_EQ(ini.readSections(), QStringList({"a"}));
}

TEST(IniFile, IntegersAndBools)
{
    // Hex is written with $ or 0x and may fill all 32 bits: $FFFFFFFF reads as -1. A decimal
    // number too big for int, such as 99999999999, counts as no number. The bool is true for any
    // number but zero.
    struct Case { QByteArray value; int asInt; bool asBool; };
    // Default 7 / true is returned for every text that is not a number.
    const Case cases[] = {
        {"12", 12, true},        {" -5 ", -5, true},       {"+3", 3, true},
        {"0", 0, false},         {"$1F", 31, true},        {"0x10", 16, true},
        {"$FFFFFFFF", -1, true}, {"12abc", 7, true},       {"abc", 7, true},
        {"", 7, true},           {"1.5", 7, true},         {"99999999999", 7, true},
        {"\"4\"", 4, true},      {"-", 7, true},           {"0x", 7, true},
        {"-2147483648", std::numeric_limits<int>::min(), true},
        {"true", 7, true},       {"00", 0, false},
    };
    for (const Case &c : cases) {
        const IniFile ini = IniFile::fromBytes("[s]\r\nk=" + c.value + "\r\n");
        EXPECT_EQ(ini.readInteger("s", "k", 7), c.asInt) << c.value.constData();
        EXPECT_EQ(ini.readBool("s", "k", true), c.asBool) << c.value.constData();
    }
    // With a default of true the table cannot tell a real true from a fallback. Here "yes" gives
    // the default false, so words are not read as bools.
    const IniFile ini = IniFile::fromBytes("[s]\r\nk=yes\r\nz=0\r\n");
    EXPECT_FALSE(ini.readBool("s", "k", false));
    EXPECT_FALSE(ini.readBool("s", "z", true));
    EXPECT_FALSE(ini.readBool("s", "missing", false));

    IniFile w = IniFile::fromBytes("");
    w.writeBool("s", "on", true);
    w.writeBool("s", "off", false);
    w.writeInteger("s", "n", -42);
    EXPECT_EQ(w.toBytes(), QByteArray("[s]\r\non=1\r\noff=0\r\nn=-42\r\n"));
    EXPECT_TRUE(w.readBool("s", "on", false));
    EXPECT_FALSE(w.readBool("s", "off", true));
}

TEST(IniFile, RewritingOneKeyLeavesEveryOtherLineByteIdentical)
{
    IniFile ini = IniFile::fromBytes(kSample);
    // The rewritten line keeps the key as the file spells it, not the caller's "LAYER", but loses
    // its indent and the blanks around the equals sign.
    ini.writeString("q7_env", "LAYER", "4");
    QByteArray expected = kSample;
    expected.replace("  layer  =\t3\r\n", "layer=4\r\n");
    EXPECT_EQ(ini.toBytes(), expected);

    // The LF-only line keeps its LF.
    ini.writeString("Q7_ENV", "temp_dir", "/tmp/x/");
    expected.replace("temp_dir=\n", "temp_dir=/tmp/x/\n");
    EXPECT_EQ(ini.toBytes(), expected);
    EXPECT_EQ(ini.readString("q7_env", "temp_dir"), "/tmp/x/");

    // A high byte written goes out as the same single byte.
    ini.writeString("Unknown.Section", "whatever", decodeAnsi("p\xA7_\xA7v"));
    expected.replace("whatever=keeps its bytes \xA7\x81\r\n", "whatever=p\xA7_\xA7v\r\n");
    EXPECT_EQ(ini.toBytes(), expected);
}

TEST(IniFile, AppendsToTheEndOfAnExistingSection)
{
    IniFile ini = IniFile::fromBytes(kSample);
    // The new line goes after the section's last line with text, ahead of the blank line that
    // parts it from the next header.
    ini.writeString("Q7_ENV", "design_report", "/opt/rep");
    QByteArray expected = kSample;
    expected.replace("git=1\r\n\r\n[Unknown", "git=1\r\ndesign_report=/opt/rep\r\n\r\n[Unknown");
    EXPECT_EQ(ini.toBytes(), expected);

    // The last section of the file, followed by a blank line.
    ini.writeString("Recent", "app3", "/x.php");
    expected.replace("app2=\"/home/p/two.php\"\r\n", "app2=\"/home/p/two.php\"\r\napp3=/x.php\r\n");
    EXPECT_EQ(ini.toBytes(), expected);

    // A section with only its header.
    IniFile empty = IniFile::fromBytes("[a]\n[b]\nx=1\n");
    // With no key to follow, the line goes right under the header, and it takes LF as the rest of
    // this file does.
    empty.writeString("A", "k", "v");
    EXPECT_EQ(empty.toBytes(), QByteArray("[a]\nk=v\n[b]\nx=1\n"));
}

TEST(IniFile, CreatesAMissingSectionAtTheEnd)
{
    IniFile ini = IniFile::fromBytes(kSample);
    // The sample already ends in a blank line, so no second one is put before the new header.
    ini.writeString("Forms", "Resolution_x", "1024");
    EXPECT_EQ(ini.toBytes(), kSample + "[Forms]\r\nResolution_x=1024\r\n");

    // No final line end: the last line gets one, a blank line parts the new
    // section from the old text, and new lines follow the file's line end.
    IniFile lf = IniFile::fromBytes("[a]\nk=1");
    lf.writeString("b", "z", "2");
    EXPECT_EQ(lf.toBytes(), QByteArray("[a]\nk=1\n\n[b]\nz=2\n"));

    IniFile none = IniFile::fromBytes("");
    none.writeString("Editor", "brackets", "1");
    EXPECT_EQ(none.toBytes(), QByteArray("[Editor]\r\nbrackets=1\r\n"));
}

TEST(IniFile, LineBreaksInAValueCannotAddLines)
{
    IniFile ini = IniFile::fromBytes("[a]\r\nk=1\r\n");
    // Each CR and each LF turns into one blank, so a CR LF pair leaves two. Written as they are,
    // they would start a section [evil] and a second k the next time the file is read.
    ini.writeString("a", "k", "x\r\n[evil]\r\nk=2");
    EXPECT_EQ(ini.readSections(), QStringList({"a"}));
    EXPECT_EQ(ini.readString("a", "k"), "x  [evil]  k=2");
    EXPECT_EQ(ini.toBytes().count('\n'), 2);
}

TEST(IniFile, EraseSectionAndDeleteKey)
{
    IniFile ini = IniFile::fromBytes(kSample);
    // The whole line goes, with its line end, so no empty line stays in its place.
    ini.deleteKey("q7_env", "GIT");
    QByteArray expected = kSample;
    expected.replace("git=1\r\n", "");
    EXPECT_EQ(ini.toBytes(), expected);
    ini.deleteKey("q7_env", "nosuch");
    ini.deleteKey("nosuch", "git");
    EXPECT_EQ(ini.toBytes(), expected);

    ini.eraseSection("unknown.section");
    // Erasing takes everything from the header up to the next one, including the line without an
    // equals sign and the closing blank line.
    expected.replace("[Unknown.Section]\r\nwhatever=keeps its bytes \xA7\x81\r\nno equals sign here\r\n\r\n", "");
    EXPECT_EQ(ini.toBytes(), expected);
    EXPECT_FALSE(ini.sectionExists("Unknown.Section"));

    // Every copy of a section goes.
    IniFile dup = IniFile::fromBytes("[a]\nk=1\n[b]\nx=1\n[A]\nk=2\n");
    dup.eraseSection("a");
    EXPECT_EQ(dup.toBytes(), QByteArray("[b]\nx=1\n"));
}

TEST(IniFile, EachWriteIsSavedAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tool.ini");
    writeBytes(path, kSample);

    IniFile ini(path);
    EXPECT_EQ(ini.readString("Q7_ENV", "default_user"), "mario");
    ini.writeString("Recent", "app1", "/new.php");
    QByteArray expected = kSample;
    expected.replace("APP1=/home/p/one.php", "APP1=/new.php");
    // The file is read while ini is still alive, so the save must have come from writeString
    // itself and not from a destructor.
    EXPECT_EQ(fileBytes(path), expected);
    EXPECT_FALSE(ini.isModified());
    // No stray temporary files are left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"tool.ini"}));

    // A second reader of the file sees the change.
    EXPECT_EQ(IniFile(path).readString("recent", "APP1"), "/new.php");
}

TEST(IniFile, MissingFileIsEmptyAndCreatedByTheFirstWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new.ini");
    IniFile ini(path);
    // A file that is not there is no load error, unlike one that cannot be read; reading from it
    // gives defaults and does not create it.
    EXPECT_TRUE(ini.loadError().isEmpty());
    EXPECT_EQ(ini.readSections(), QStringList());
    EXPECT_EQ(ini.readString("a", "b", "d"), "d");
    EXPECT_FALSE(QFile::exists(path));
    ini.writeString("a", "b", "c");
    EXPECT_EQ(fileBytes(path), QByteArray("[a]\r\nb=c\r\n"));
}

TEST(IniFile, BatchSavesOnceAtTheEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("b.ini");
    IniFile ini(path);
    {
        // While a Batch lives, writes change memory only and mark the file modified. The end of
        // its scope saves them together and turns saving at each write back on.
        IniFile::Batch batch(ini);
        ini.writeString("Recent", "app1", "a");
        ini.writeString("Recent", "app2", "b");
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(ini.isModified());
    }
    EXPECT_EQ(fileBytes(path), QByteArray("[Recent]\r\napp1=a\r\napp2=b\r\n"));
    EXPECT_TRUE(ini.autoFlush());

    {
        IniFile::Batch batch(ini);
        ini.eraseSection("Recent");
        // commit saves inside the scope, before the destructor runs. With its only section erased
        // the file has no bytes left, but it still exists.
        batch.commit();
        EXPECT_EQ(fileBytes(path), QByteArray());
    }
}

TEST(IniFile, WriteIntoAMissingFolderFailsAndKeepsTheChange)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("no/such/folder/x.ini"));
    // The change is made in memory before the save is tried. When the save throws, the value stays
    // readable and isModified stays true, so callers must expect memory and disk to differ.
    EXPECT_THROW(ini.writeString("a", "b", "c"), FileError);
    EXPECT_TRUE(ini.isModified());
    EXPECT_EQ(ini.readString("a", "b"), "c");
}

TEST(IniFile, UnreadableFileIsNeverWrittenOver)
{
    QTemporaryDir dir;
    // A folder where the file should be cannot be read as a file.
    const QString path = dir.filePath("folder.ini");
    ASSERT_TRUE(QDir().mkpath(path));
    // The constructor does not throw when loading fails; it keeps the reason in loadError. Later
    // writes then throw, since saving would put an almost empty text over content that was never
    // read.
    IniFile ini(path);
    EXPECT_FALSE(ini.loadError().isEmpty());
    EXPECT_THROW(ini.writeString("a", "b", "c"), FileError);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(IniFile, ByteOrderMarkDoesNotHideTheFirstSection)
{
    // Taken as part of the first line, the mark would stand before the bracket and the header
    // would not be seen. It is skipped for parsing yet kept in the bytes, so a write puts it back.
    const QByteArray bytes = "\xEF\xBB\xBF[a]\r\nk=v\r\n";
    IniFile ini = IniFile::fromBytes(bytes);
    EXPECT_EQ(ini.readString("a", "k"), "v");
    ini.writeString("a", "k", "w");
    EXPECT_EQ(ini.toBytes(), QByteArray("\xEF\xBB\xBF[a]\r\nk=w\r\n"));
}
