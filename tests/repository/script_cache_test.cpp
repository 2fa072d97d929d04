/*
 * Exercises the caches that keep parsed scripts as table files, each with a record of MD5 digests
 * that tells whether they still match the scripts. The fixture makes a shared folder with a
 * private folder inside it, writes small scripts, and fills one plain table per cache file. Tests
 * save through ScriptCaches, alter a script, a table file or the record, and ask CheckCache
 * whether the cache still counts. A save comes before a check or a load, and the shared and
 * private sides are judged apart. The last test turns to names that point outside their folder.
 */
#include <gtest/gtest.h>

#include "platform/digest.h"
#include "platform/file_util.h"
#include "platform/table.h"
#include "platform/text.h"
#include "repository/text/script_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace kv;

namespace {

// Opening for writing empties an existing file first, and the file is closed on return, so later
// reads see exactly these bytes. A failed assertion leaves only this helper, not the test that
// called it.
void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A file that cannot be opened gives a marker text and not empty bytes, so a comparison can tell a
// missing file from an empty one.
QByteArray get(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// A project with a shared folder and the private folder of "mario".
class ScriptCacheTest : public ::testing::Test {
public:
    // The folders end in a slash because file names are joined straight onto them. The tables are
    // made in the order of programCacheTableNames, which programTables relies on when it pairs
    // them with file names by index.
    void SetUp() override
    {
        shared = dir.path() + "/prgs/";
        priv = shared + "mario/";
        ASSERT_TRUE(QDir().mkpath(priv));
        caches.setFolders(shared, priv);
        for (const QString &name : programCacheTableNames())
            tables.push_back(makeTable(name));
    }

    // All cache tables get the same five columns here instead of their real ones. They cover whole
    // numbers, short text, long text, booleans and 64-bit numbers, and the names are all that ties
    // them to the caches.
    static std::unique_ptr<Table> makeTable(const QString &name)
    {
        auto t = std::make_unique<Table>(
            name, QVector<ColumnDef>{intCol("id"), textCol("nome", 30), memoCol("testo"), boolCol("flag"),
                                     largeIntCol("big")});
        t->open();
        return t;
    }

    // The list holds plain pointers into the fixture's tables, so it must not outlive them. Table
    // i goes with file name i.
    QList<CacheTable> programTables() const
    {
        QList<CacheTable> list;
        for (size_t i = 0; i < tables.size(); ++i)
            list.append({tables[i].get(), programCacheFileNames().at(int(i))});
        return list;
    }

    // Each table gets three rows: one with full values, one with nulls and one with empty texts
    // and zeros. The ids depend on the table, so the third holds 3, 30 and 300, and files swapped
    // between tables would show up. A second call would add the rows again.
    void fill()
    {
        int n = 0;
        for (auto &t : tables) {
            ++n;
            // These values are easy to lose on the way to a file: bytes above 127, a line break
            // inside a text, and 1099511627776, which does not fit in 32 bits.
            t->appendRecord({n, decodeAnsi("na\xA7me\x81"), QString("line 1\r\nline 2"), true, qint64(1) << 40});
            t->appendRecord({n * 10, QString(), QVariant(), QVariant(), QVariant()});
            t->appendRecord({n * 100, QString(""), QString(""), false, 0});
        }
    }

    void writeScripts(bool isPrivate, const QByteArray &prg, const QByteArray &prf, const QString &p = "orders")
    {
        const QString side = isPrivate ? priv : shared;
        put(side + p + ".prg", prg);
        put(side + p + ".prf", prf);
    }

    // The cache of a program has a folder of its own under __source__, on the same side as its
    // scripts.
    QString programFolder(bool isPrivate, const QString &p = "orders") const
    {
        return (isPrivate ? priv : shared) + "__source__/" + p + "/";
    }

    QTemporaryDir dir;
    QString shared, priv;
    ScriptCaches caches;
    std::vector<std::unique_ptr<Table>> tables;
};

} // namespace

TEST(ScriptCacheNames, FilesOfTheCaches)
{
    EXPECT_EQ(programCacheFileNames().size(), 16);
    EXPECT_EQ(programCacheFileNames().first(), "program.cds");
    EXPECT_EQ(programCacheFileNames().last(), "reportfield.cds");
    // The two name lists run in parallel, so an index found in one is valid in the other.
    // Inserting a name in only one of them breaks the pairing.
    EXPECT_EQ(programCacheTableNames().at(programCacheFileNames().indexOf("control.cds")), "t_controlliform");
    EXPECT_EQ(programCacheTableNames().at(programCacheFileNames().indexOf("tab.cds")), "t_usa_file");
    // The record plus the 16 table files.
    EXPECT_EQ(programCacheFolderFiles().size(), 17);
    EXPECT_EQ(programCacheFolderFiles().first(), "program.md5");
    EXPECT_EQ(repositoryCacheFileNames("tables"),
              QStringList({"tables.cache", "fields.cache", "indexes.cache", "segments.cache", "nuindexes.cache",
                           "nusegments.cache"}));
    EXPECT_EQ(repositoryCacheFileNames("models"), QStringList({"models.cache"}));
}

TEST_F(ScriptCacheTest, FileToMD5AndTheRecordForm)
{
    put(shared + "a.inc", "abc");
    // Digests are written with capital letters. This is the well-known MD5 of "abc".
    EXPECT_EQ(FileToMD5(shared + "a.inc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(FileToMD5(shared + "none.inc"), "");
    EXPECT_THROW(FileToMD5(shared), FileError);   // a folder exists but is no file
    // Each entry is closed with CR LF, the empty one too, so a missing script still takes up its
    // line and the next entry keeps its place.
    EXPECT_EQ(digestRecordBytes({"AB", ""}), QByteArray("AB\r\n\r\n"));
}

TEST_F(ScriptCacheTest, WriteFileMD5ForAProgram)
{
    writeScripts(false, "prg text", "prf text");
    // No cache folder: a file error, and no folder is made.
    EXPECT_THROW(caches.WriteFileMD5("orders", "", false), FileError);
    EXPECT_FALSE(QFileInfo::exists(shared + "__source__"));

    ASSERT_TRUE(QDir().mkpath(programFolder(false)));
    caches.WriteFileMD5("orders", "", false);
    // The .prg digest comes first and the .prf digest second. The order matters because the lines
    // are told apart by position.
    EXPECT_EQ(get(programFolder(false) + "program.md5"),
              (md5Hex("prg text") + "\r\n" + md5Hex("prf text") + "\r\n").toLatin1());

    // A missing definition script is recorded as an empty line.
    QFile::remove(shared + "orders.prf");
    caches.WriteFileMD5("orders", "", false);
    EXPECT_EQ(get(programFolder(false) + "program.md5"), (md5Hex("prg text") + "\r\n\r\n").toLatin1());
}

// A repository script has no folder of its own: its record lies directly in __source__ and is
// named after the second argument, so "tables" gives tables.md5. There is one script, hence one
// line.
TEST_F(ScriptCacheTest, WriteFileMD5ForARepositoryScript)
{
    put(priv + "file_repository.inc", "<?php\r\n?>\r\n");
    EXPECT_THROW(caches.WriteFileMD5("file_repository.inc", "tables", true), FileError);
    ASSERT_TRUE(QDir().mkpath(priv + "__source__"));
    caches.WriteFileMD5("file_repository.inc", "tables", true);
    EXPECT_EQ(get(priv + "__source__/tables.md5"), (md5Hex("<?php\r\n?>\r\n") + "\r\n").toLatin1());
    // The shared side was not touched.
    EXPECT_FALSE(QFileInfo::exists(shared + "__source__"));
}

TEST_F(ScriptCacheTest, ProgramCacheRoundTripAndValidity)
{
    writeScripts(false, "declarations", "definitions");
    fill();
    // The scripts are there but nothing has been saved yet, and without a record there is no valid
    // cache.
    EXPECT_FALSE(caches.CheckCache("orders", "", false));
    EXPECT_FALSE(caches.prgsavcds("orders", programTables()));   // the shared side

    const QString folder = programFolder(false);
    for (const QString &f : programCacheFolderFiles())
        EXPECT_TRUE(QFileInfo(folder + f).isFile()) << f.toStdString();
    // The scripts' two lines first, then one line per cache file.
    EXPECT_TRUE(get(folder + "program.md5").startsWith((md5Hex("declarations") + "\r\n" + md5Hex("definitions") + "\r\n").toLatin1()));
    EXPECT_EQ(readDigestRecord(folder + "program.md5").size(), 2 + 16);
    // The lines after the scripts' two hold a digest, a space and the file name. Index 2 is the
    // first of them, so the digest of program.cds can be compared with the file's actual bytes.
    EXPECT_EQ(readDigestRecord(folder + "program.md5").at(2), md5Hex(get(folder + "program.cds")) + " program.cds");
    EXPECT_TRUE(caches.CheckCache("orders", "", false));
    EXPECT_FALSE(caches.CheckCache("orders", "", true));
    // Both sides' cache folders exist afterwards.
    EXPECT_TRUE(QFileInfo(priv + "__source__").isDir());

    // Loading gives back every value, nulls and empties alike.
    std::vector<std::unique_ptr<Table>> loaded;
    QList<CacheTable> into;
    for (int i = 0; i < 16; ++i) {
        loaded.push_back(makeTable(programCacheTableNames().at(i)));
        // The extra row must be gone after loading. If loading only appended, the row counts below
        // would differ by one.
        loaded.back()->appendRecord({999, QString("stale"), QVariant(), false, 0});
        into.append({loaded.back().get(), programCacheFileNames().at(i)});
    }
    caches.loadProgramCache("orders", into, false);
    for (int i = 0; i < 16; ++i) {
        const Table &a = *tables[size_t(i)];
        const Table &b = *loaded[size_t(i)];
        ASSERT_EQ(b.totalRowCount(), a.totalRowCount()) << i;
        const std::vector<int> ra = a.allRowsInOrder(), rb = b.allRowsInOrder();
        for (size_t r = 0; r < ra.size(); ++r)
            for (int c = 0; c < a.columnCount(); ++c) {
                const QVariant va = a.rowValue(ra[r], c), vb = b.rowValue(rb[r], c);
                // Nulls are compared apart from the text, since a null and an empty text both turn
                // into an empty string.
                EXPECT_EQ(va.isNull(), vb.isNull()) << i << " " << r << " " << c;
                EXPECT_EQ(va.toString(), vb.toString()) << i << " " << r << " " << c;
            }
    }
}

// A cache written again over files that hold its bytes leaves them as
// they are (their modification times stay); a file that differs, is longer
// or shorter gets exactly the new bytes.
TEST_F(ScriptCacheTest, RewrittenCacheTouchesOnlyFilesThatDiffer)
{
    writeScripts(false, "declarations", "definitions");
    fill();
    caches.saveProgramCache("orders", programTables(), false);
    const QString folder = programFolder(false);
    // The files are dated two days back and the limit below is one day back. That leaves a wide
    // margin on both sides, so coarse file times cannot blur the result.
    const QDateTime past = QDateTime::currentDateTime().addDays(-2);
    QMap<QString, QByteArray> bytes;
    for (const QString &f : programCacheFileNames()) {
        bytes[f] = get(folder + f);
        QFile file(folder + f);
        // Opening with write access alone would empty the file, whose bytes have to stay as they
        // were saved.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(past, QFileDevice::FileModificationTime));
    }
    // Four ways to differ: same length with one byte replaced, longer, shorter, and not there at
    // all. The first shows that comparing sizes would not be enough.
    put(folder + "view.cds", QByteArray(bytes["view.cds"]).replace(10, 1, "x"));
    put(folder + "tab.cds", bytes["tab.cds"] + "tail");
    put(folder + "link.cds", bytes["link.cds"].left(5));
    ASSERT_TRUE(QFile::remove(folder + "form.cds"));
    caches.saveProgramCache("orders", programTables(), false);
    for (const QString &f : programCacheFileNames()) {
        SCOPED_TRACE(f.toStdString());
        EXPECT_EQ(get(folder + f), bytes[f]);
        const bool touched = QStringList{"view.cds", "tab.cds", "link.cds", "form.cds"}.contains(f);
        // The altered files carry a new time from the change itself, so it is their bytes that
        // show the rewrite. For the others the old time is the proof that saving left them alone.
        EXPECT_EQ(QFileInfo(folder + f).lastModified() > past.addDays(1), touched);
    }
    EXPECT_TRUE(caches.CheckCache("orders", "", false));
}

TEST_F(ScriptCacheTest, ChangesThatInvalidateAProgramCache)
{
    struct Case {
        const char *what;
        std::function<void(ScriptCacheTest &)> change;
    };
    const std::vector<Case> cases = {
        {"changed .prf only", [](ScriptCacheTest &t) { put(t.shared + "orders.prf", "definitions!"); }},
        {"changed .prg", [](ScriptCacheTest &t) { put(t.shared + "orders.prg", "other"); }},
        {"lower-case digits",
         [](ScriptCacheTest &t) {
             const QString rec = t.programFolder(false) + "program.md5";
             put(rec, get(rec).toLower());
         }},
        {"program.cds deleted", [](ScriptCacheTest &t) { QFile::remove(t.programFolder(false) + "program.cds"); }},
        {"another table file deleted",
         [](ScriptCacheTest &t) { QFile::remove(t.programFolder(false) + "operation.cds"); }},
        {"record deleted", [](ScriptCacheTest &t) { QFile::remove(t.programFolder(false) + "program.md5"); }},
        {"record with one line",
         [](ScriptCacheTest &t) { put(t.programFolder(false) + "program.md5", (md5Hex("declarations") + "\r\n").toLatin1()); }},
        {"record with a trailing blank",
         [](ScriptCacheTest &t) {
             // A blank after a digest counts as a difference: lines are not trimmed before they
             // are compared.
             put(t.programFolder(false) + "program.md5",
                 (md5Hex("declarations") + " \r\n" + md5Hex("definitions") + "\r\n").toLatin1());
         }},
        {".prf deleted", [](ScriptCacheTest &t) { QFile::remove(t.shared + "orders.prf"); }},
    };
    fill();
    for (const Case &c : cases) {
        // Each round writes both scripts and saves again, because the case before it may have
        // deleted or altered them. The check before the change shows the cache valid, so the
        // failure after it is due to this one change.
        writeScripts(false, "declarations", "definitions");
        caches.saveProgramCache("orders", programTables(), false);
        ASSERT_TRUE(caches.CheckCache("orders", "", false)) << c.what;
        c.change(*this);
        EXPECT_FALSE(caches.CheckCache("orders", "", false)) << c.what;
    }
    // Line ends other than CR LF in a record still compare by the digits.
    writeScripts(false, "declarations", "definitions");
    caches.saveProgramCache("orders", programTables(), false);
    const QString record = programFolder(false) + "program.md5";
    put(record, get(record).replace("\r\n", "\n"));
    EXPECT_TRUE(caches.CheckCache("orders", "", false));
}

TEST_F(ScriptCacheTest, PrgsavcdsWritesThePrivateSideWhenItsDeclarationIsThere)
{
    fill();
    writeScripts(false, "shared prg", "shared prf");
    writeScripts(true, "private prg", "private prf");
    // The result tells which side was written: true for the private one. With scripts on both
    // sides the private one wins, and the shared side gets its __source__ folder but no folder for
    // the program.
    EXPECT_TRUE(caches.prgsavcds("orders", programTables()));
    EXPECT_TRUE(caches.CheckCache("orders", "", true));
    EXPECT_FALSE(QFileInfo::exists(programFolder(false)));
    EXPECT_TRUE(QFileInfo(shared + "__source__").isDir());

    // Only the private .prg there (its .prf missing): the cache still goes to
    // the private side, with an empty line for the missing script.
    QDir(programFolder(true)).removeRecursively();
    QFile::remove(priv + "orders.prf");
    EXPECT_TRUE(caches.prgsavcds("orders", programTables()));
    EXPECT_TRUE(get(programFolder(true) + "program.md5").startsWith((md5Hex("private prg") + "\r\n\r\n").toLatin1()));
    EXPECT_FALSE(caches.CheckCache("orders", "", false));
}

TEST_F(ScriptCacheTest, ScriptsAreFoundIgnoringCase)
{
    fill();
    put(shared + "Orders.PRG", "p");
    put(shared + "ORDERS.prf", "f");
    // The cache folder takes its name from the argument, "orders", while the scripts are found
    // under their own spelling.
    caches.saveProgramCache("orders", programTables(), false);
    EXPECT_TRUE(get(programFolder(false) + "program.md5").startsWith((md5Hex("p") + "\r\n" + md5Hex("f") + "\r\n").toLatin1()));
    EXPECT_TRUE(caches.CheckCache("orders", "", false));
}

TEST_F(ScriptCacheTest, ViewModelsCacheCoversTheFileThatIsRead)
{
    fill();
    writeScripts(true, "vm prg", "placeholder", "_q7viewmodels");
    put(shared + "views.inc", "views 1");
    // The last argument names the file that was really parsed in place of the .prf, and the empty
    // braces mean that no ready digests are passed. The same path has to be given to CheckCache.
    // The .prf stays the same throughout, so it is the change to views.inc that makes the cache
    // invalid.
    caches.saveProgramCache("_q7viewmodels", programTables(), true, {}, shared + "views.inc");
    EXPECT_TRUE(caches.CheckCache("_q7viewmodels", "", true, shared + "views.inc"));
    put(shared + "views.inc", "views 2");
    EXPECT_FALSE(caches.CheckCache("_q7viewmodels", "", true, shared + "views.inc"));
}

TEST_F(ScriptCacheTest, HalfWrittenCacheIsNeverValid)
{
    fill();
    writeScripts(false, "declarations", "definitions");
    caches.saveProgramCache("orders", programTables(), false);
    ASSERT_TRUE(caches.CheckCache("orders", "", false));

    // The same scripts, but saving one table file fails: the old record must
    // not vouch for a mix of old and new table files.
    const QString blocker = programFolder(false) + "select.cds";
    QFile::remove(blocker);
    // A folder with the name of the table file makes writing that file fail, which stops the save
    // partway.
    ASSERT_TRUE(QDir().mkpath(blocker));
    EXPECT_ANY_THROW(caches.saveProgramCache("orders", programTables(), false));
    // The record must be gone after a failed save. It is what makes a cache valid, so without it
    // the mixed table files cannot be taken for a complete set.
    EXPECT_FALSE(QFileInfo::exists(programFolder(false) + "program.md5"));
    EXPECT_FALSE(caches.CheckCache("orders", "", false));
}

TEST_F(ScriptCacheTest, DigestsOfTheParsedBytesAreRecordedWhenGiven)
{
    fill();
    writeScripts(false, "parsed prg", "parsed prf");
    // The .prf changed on disk after it was parsed.
    put(shared + "orders.prf", "newer prf");
    // The digests handed in are recorded in place of those of the files on disk. Otherwise the
    // newer .prf would be recorded, and tables built from the older text would pass as current.
    caches.saveProgramCache("orders", programTables(), false, {md5Hex("parsed prg"), md5Hex("parsed prf")});
    EXPECT_FALSE(caches.CheckCache("orders", "", false));
}

TEST_F(ScriptCacheTest, CorruptCacheFileIsAnErrorNamingIt)
{
    fill();
    writeScripts(false, "declarations", "definitions");
    caches.saveProgramCache("orders", programTables(), false);
    put(programFolder(false) + "form.cds", "not a table file");
    // The tables whose files do load are not changed either.
    Table &first = *programTables().front().table;
    // This table's own file is intact. That it is still empty after the failed load shows that no
    // table is filled unless all files can be read.
    first.emptyTable();
    try {
        caches.loadProgramCache("orders", programTables(), false);
        ADD_FAILURE() << "no error";
    } catch (const TableError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("form.cds")) << e.what();
    }
    EXPECT_EQ(first.totalRowCount(), 0);
    QFile::remove(programFolder(false) + "io.cds");
    EXPECT_THROW(caches.loadProgramCache("orders", programTables(), false), TableError);

    // Discarding takes away the record, which is enough to make the cache invalid.
    caches.discardProgramCache("orders", false);
    EXPECT_FALSE(QFileInfo::exists(programFolder(false) + "program.md5"));
}

TEST_F(ScriptCacheTest, RepositoryCaches)
{
    std::vector<std::unique_ptr<Table>> six;
    QList<CacheTable> list;
    for (const QString &f : repositoryCacheFileNames("tables")) {
        six.push_back(makeTable("t_" + f));
        six.back()->appendRecord({1, decodeAnsi("q7_users\xA7"), QString("m"), true, 5});
        list.append({six.back().get(), f});
    }
    put(priv + "file_repository.inc", "tables script");
    EXPECT_FALSE(caches.CheckCache("file_repository.inc", "tables", true));
    caches.saveRepositoryCache("file_repository.inc", "tables", list, true);
    for (const QString &f : repositoryCacheFileNames("tables"))
        EXPECT_TRUE(QFileInfo(priv + "__source__/" + f).isFile()) << f.toStdString();
    // The script's line first, then one line per cache file.
    EXPECT_TRUE(get(priv + "__source__/tables.md5").startsWith((md5Hex("tables script") + "\r\n").toLatin1()));
    // One line for the script and six for the table files; a program's record has two lines ahead
    // of its files.
    EXPECT_EQ(readDigestRecord(priv + "__source__/tables.md5").size(), 1 + 6);
    EXPECT_TRUE(caches.CheckCache("file_repository.inc", "tables", true));
    EXPECT_FALSE(caches.CheckCache("file_repository.inc", "tables", false));

    for (auto &t : six)
        t->emptyTable();
    // Loading takes neither a script name nor a kind and compares no digests with the scripts, so
    // CheckCache has to be asked first.
    caches.loadRepositoryCache(list, true);
    for (auto &t : six) {
        ASSERT_EQ(t->totalRowCount(), 1);
        t->first();
        EXPECT_EQ(t->text("nome"), decodeAnsi("q7_users\xA7"));
    }

    QFile::remove(priv + "__source__/segments.cache");
    EXPECT_FALSE(caches.CheckCache("file_repository.inc", "tables", true));
    // Saving again restores the removed file. The failure after the next change is then due to the
    // script alone.
    caches.saveRepositoryCache("file_repository.inc", "tables", list, true);
    put(priv + "file_repository.inc", "changed");
    EXPECT_FALSE(caches.CheckCache("file_repository.inc", "tables", true));

    // Models: one table, one file.
    auto models = makeTable("t_modelli");
    put(shared + "models.inc", "models script");
    caches.saveRepositoryCache("models.inc", "models", {{models.get(), "models.cache"}}, false);
    EXPECT_TRUE(caches.CheckCache("models.inc", "models", false));
    // The name given here is the kind of cache, "models", and not the script's file name.
    caches.discardRepositoryCache("models", false);
    EXPECT_FALSE(caches.CheckCache("models.inc", "models", false));
}

TEST_F(ScriptCacheTest, NamesNeverLeaveTheirFolder)
{
    fill();
    put(dir.path() + "/outside.prg", "x");
    // Asking about such a name gives a plain no, while the calls that write throw a FileError.
    EXPECT_FALSE(caches.CheckCache("../../outside", "", false));
    EXPECT_THROW(caches.saveProgramCache("../evil", programTables(), false), FileError);
    // A separator inside the name is refused as well, even though the path would stay below the
    // shared folder.
    EXPECT_THROW(caches.prgsavcds("a/b", programTables()), FileError);
    EXPECT_THROW(caches.WriteFileMD5("..", "", false), FileError);
    EXPECT_FALSE(QFileInfo::exists(shared + "evil"));
    EXPECT_FALSE(QFileInfo::exists(shared + "__source__/a"));

    put(dir.path() + "/secret.inc", "s");
    // The cache folder has to exist here. WriteFileMD5 also throws a FileError when it is missing,
    // and the calls below would then pass for the wrong reason.
    ASSERT_TRUE(QDir().mkpath(shared + "__source__"));
    EXPECT_THROW(caches.WriteFileMD5("../../secret.inc", "tables", false), FileError);
    EXPECT_THROW(caches.WriteFileMD5("/etc/passwd", "tables", false), FileError);
    // The script name is fine this time; it is the second argument, used for the record's file
    // name, that is refused.
    EXPECT_THROW(caches.WriteFileMD5("x.inc", "../tables", false), FileError);
    EXPECT_FALSE(caches.CheckCache("../../secret.inc", "tables", false));
    // The file names in the list of tables are held to the same rule, and the check below shows
    // that nothing was written beside __source__.
    EXPECT_THROW(caches.saveRepositoryCache("models.inc", "models", {{tables[0].get(), "../x.cache"}}, false),
                 FileError);
    EXPECT_FALSE(QFileInfo::exists(shared + "x.cache"));
}
