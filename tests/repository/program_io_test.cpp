// Program load and save in temporary project folders: which side and which
// source a load takes, when the cache is used and when it is not, the
// unknown-program message, backups and the folders a save writes into, the
// view-models program, and a failed load that leaves the repository as it was.
#include "app_scripts_support.h"

#include "platform/digest.h"
#include "platform/prompter.h"
#include "repository/load_save/program_io.h"
#include "repository/text/script_cache.h"
#include "repository/program/program_script.h"
#include "repository/tables/repository_setup.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace kv;
using namespace kvtest;

namespace {

const QString kOrders = QStringLiteral("orders");

// home/prgs/ (shared) and home/prgs/dev/ (private) with a fresh repository.
ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

struct ProgramProject {
    QTemporaryDir tmp;
    QString home, shared, priv;
    std::unique_ptr<Tdm_form> dm = makeRepository();
    std::unique_ptr<ProgramLoader> loader;

    ProgramProject()
    {
        home = tmp.path() + QStringLiteral("/shop/");
        shared = home + QStringLiteral("prgs/");
        priv = shared + QStringLiteral("dev/");
        QDir().mkpath(shared);
        loader = std::make_unique<ProgramLoader>(*dm, shared, priv);
    }
    // Copies a fixture program's pair into a folder.
    void addProgram(const QString &folder, const QString &fixtureDir = QStringLiteral("program_full"),
                    const QString &name = kOrders)
    {
        QDir().mkpath(folder);
        for (const char *ext : {".prg", ".prf"})
            putFile(folder + name + L1(ext), fileBytes(fixturePath(fixtureDir + "/" + name + L1(ext))));
    }
    ProgramSource load(const QString &p = kOrders) { return loader->prg_importExecute(p).source; }
    ProgramRows rows() const { return programRowsFromRepository(*dm); }
    QString cacheDir(bool isPrivate, const QString &p = kOrders) const
    {
        return (isPrivate ? priv : shared) + QStringLiteral("__source__/") + p + QLatin1Char('/');
    }
};

QByteArray fixtureBytes(const char *name) { return fileBytes(fixturePath(L1("program_full/") + L1(name))); }

void addView(Tdm_form &dm, int id, const QString &name);

} // namespace

TEST(ProgramLoad, SourceFollowsTheSideAndTheCache)
{
    ProgramProject p;
    p.addProgram(p.shared);
    QStringList captions;
    p.loader->onEditingCaption = [&](const QString &c) { captions << c; };

    const ProgramLoadResult first = p.loader->prg_importExecute(kOrders);
    EXPECT_EQ(first.source, ProgramSource::GlobalScript);
    EXPECT_EQ(first.caption, L1("Program orders from global script"));
    EXPECT_TRUE(first.cacheError.isEmpty()) << first.cacheError.toStdString();
    const ProgramRows parsed = p.rows();
    ASSERT_FALSE(parsed[ProgramTable::Task].empty());
    EXPECT_TRUE(QFileInfo(p.cacheDir(false) + L1("program.md5")).isFile());
    // The cache records the digests of the shared pair.
    // (the scripts' two lines first, then one line per cache file)
    EXPECT_TRUE(fileBytes(p.cacheDir(false) + L1("program.md5"))
                    .startsWith(digestRecordBytes({md5Hex(fixtureBytes("orders.prg")), md5Hex(fixtureBytes("orders.prf"))})));

    EXPECT_EQ(p.load(), ProgramSource::GlobalCache);
    EXPECT_EQ(p.rows(), parsed) << "the cache gives the tables the parse gave";
    EXPECT_EQ(p.dm->last_view_id, int(parsed[ProgramTable::Task].size()));

    // A check-out: the private copy wins, parsed first, then from its cache.
    p.addProgram(p.priv);
    EXPECT_EQ(p.load(), ProgramSource::UserScript);
    EXPECT_EQ(p.rows(), parsed);
    EXPECT_TRUE(QFileInfo(p.cacheDir(true) + L1("program.md5")).isFile());
    EXPECT_EQ(p.load(), ProgramSource::UserCache);
    EXPECT_EQ(p.rows(), parsed);

    EXPECT_EQ(captions, QStringList({L1("Program orders from global script"), L1("Program orders from global cache"),
                                     L1("Program orders from user script"), L1("Program orders from user cache")}));
    EXPECT_FALSE(p.dm->program_loading);
    EXPECT_FALSE(p.dm->program_modified);
}

TEST(ProgramLoad, HooksRunAroundLoadsAndSaves)
{
    ProgramProject p;
    p.addProgram(p.shared);
    QStringList calls;
    p.loader->disabilitaprgtab = [&] { calls << L1("off") + (p.dm->program_loading ? L1("+loading") : L1("")); };
    p.loader->abilitaprgtab = [&] { calls << L1("on"); };
    p.load();
    p.load(QStringLiteral("missing"));
    p.loader->prg_exportExecute();
    EXPECT_EQ(calls, QStringList({L1("off+loading"), L1("on"), L1("off+loading"), L1("on"), L1("off"), L1("on")}));
}

TEST(ProgramLoad, CacheThatDoesNotMatchOrDoesNotLoadLeadsToAParse)
{
    struct Case {
        const char *name;
        std::function<void(ProgramProject &)> spoil;
        bool errorReported;   // the broken cache is named in cacheError
    };
    const std::vector<Case> cases = {
        {"edited definition script",
         [](ProgramProject &p) {
             QFile f(p.shared + L1("orders.prf"));
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("// edited\r\n");
         },
         false},
        {"edited declaration script",
         [](ProgramProject &p) {
             QFile f(p.shared + L1("orders.prg"));
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("\r\n");
         },
         false},
        {"deleted program.cds",
         [](ProgramProject &p) { ASSERT_TRUE(QFile::remove(p.cacheDir(false) + L1("program.cds"))); }, false},
        {"deleted digest record",
         [](ProgramProject &p) { ASSERT_TRUE(QFile::remove(p.cacheDir(false) + L1("program.md5"))); }, false},
        {"digests in lower case",
         [](ProgramProject &p) {
             const QString rec = p.cacheDir(false) + L1("program.md5");
             const QByteArray lower = fileBytes(rec).toLower();
             putFile(rec, lower);
         },
         false},
        {"foreign bytes in a cache file",
         [](ProgramProject &p) { putFile(p.cacheDir(false) + L1("operation.cds"), "<?xml not a table ?>"); }, true},
        {"cache folder of another program",
         [](ProgramProject &p) {
             // The other program's cache with a record that matches our scripts.
             ProgramProject other;
             other.addProgram(other.shared, L1("program_forms"), L1("ordini"));
             ASSERT_EQ(other.load(L1("ordini")), ProgramSource::GlobalScript);
             for (const QString &f : programCacheFileNames())
                 putFile(p.cacheDir(false) + f, fileBytes(other.cacheDir(false, L1("ordini")) + f));
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramProject p;
        p.addProgram(p.shared);
        ASSERT_EQ(p.load(), ProgramSource::GlobalScript);
        const ProgramRows before = p.rows();
        c.spoil(p);
        const ProgramLoadResult r = p.loader->prg_importExecute(kOrders);
        EXPECT_EQ(r.source, ProgramSource::GlobalScript);
        EXPECT_EQ(!r.cacheError.isEmpty(), c.errorReported) << r.cacheError.toStdString();
        EXPECT_EQ(p.rows()[ProgramTable::Programmi], before[ProgramTable::Programmi]);
        EXPECT_EQ(p.rows()[ProgramTable::Task], before[ProgramTable::Task]);
        // The parse rewrote the cache, which now serves.
        EXPECT_EQ(p.load(), ProgramSource::GlobalCache);
    }
}

// A cache whose scripts changed since it was made: the parse reads the
// scripts as they are now, and the new cache records their digests, for a
// small program (its scripts read once for the check and the parse) and
// on the path of a large one (each read on its own), on both sides.
TEST(ProgramLoad, StaleCacheParsesTheScriptsAsTheyAreNow)
{
    struct Case {
        const char *name;
        bool isPrivate;
        qint64 threadedFrom;
    };
    const Case cases[] = {
        {"small, shared", false, 256 * 1024},
        {"small, private", true, 256 * 1024},
        {"large, shared", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramProject p;
        p.loader->threadedProgramBytes = c.threadedFrom;
        const QString folder = c.isPrivate ? p.priv : p.shared;
        p.addProgram(folder);
        const ProgramSource parsed = c.isPrivate ? ProgramSource::UserScript : ProgramSource::GlobalScript;
        const ProgramSource cached = c.isPrivate ? ProgramSource::UserCache : ProgramSource::GlobalCache;
        ASSERT_EQ(p.load(), parsed);
        ASSERT_EQ(p.load(), cached);
        const QByteArray prg = QByteArray(fixtureBytes("orders.prg"))
                                   .replace("q7def::prg(\"orders\", \"start\"", "q7def::prg(\"orders\", \"begin\"");
        ASSERT_NE(prg, fixtureBytes("orders.prg"));
        putFile(folder + L1("orders.prg"), prg);
        EXPECT_EQ(p.load(), parsed);
        const ProgramRows now = p.rows();
        const Rows &programs = now[ProgramTable::Programmi];
        ASSERT_EQ(programs.size(), 1u);
        EXPECT_EQ(rowText(programs.front(), programColumn(ProgramTable::Programmi, "ref")), L1("begin"));
        EXPECT_TRUE(fileBytes(p.cacheDir(c.isPrivate) + L1("program.md5"))
                        .startsWith(digestRecordBytes({md5Hex(prg), md5Hex(fixtureBytes("orders.prf"))})));
        EXPECT_EQ(p.load(), cached);
    }
}

TEST(ProgramLoad, UnwritableCacheFolderStillLoads)
{
    // A file where the cache folder should be: nothing can be written there.
    {
        ProgramProject p;
        p.addProgram(p.shared);
        putFile(p.shared + L1("__source__"), "not a folder");
        const ProgramLoadResult r = p.loader->prg_importExecute(kOrders);
        EXPECT_EQ(r.source, ProgramSource::GlobalScript);
        EXPECT_FALSE(r.cacheError.isEmpty());
        EXPECT_FALSE(p.rows()[ProgramTable::Task].empty());
        EXPECT_EQ(p.load(), ProgramSource::GlobalScript);
    }
    // A read-only cache folder holding a stale cache (permissions bind only
    // a user other than root).
    if (geteuid() != 0) {
        ProgramProject p;
        p.addProgram(p.shared);
        ASSERT_EQ(p.load(), ProgramSource::GlobalScript);
        QFile f(p.shared + L1("orders.prf"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("// edited\r\n");
        f.close();
        const QString src = p.shared + L1("__source__");
        const auto ro = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
        ASSERT_TRUE(QFile::setPermissions(src, ro));
        ASSERT_TRUE(QFile::setPermissions(p.cacheDir(false), ro));
        const ProgramLoadResult r = p.loader->prg_importExecute(kOrders);
        EXPECT_EQ(r.source, ProgramSource::GlobalScript);
        EXPECT_FALSE(r.cacheError.isEmpty());
        EXPECT_EQ(p.load(), ProgramSource::GlobalScript) << "the stale cache is never taken";
        const auto rw = ro | QFileDevice::WriteOwner;
        QFile::setPermissions(p.cacheDir(false), rw);
        QFile::setPermissions(src, rw);
    }
}

TEST(ProgramLoad, UnknownProgramIsReportedAndChangesNothing)
{
    ProgramProject p;
    p.addProgram(p.shared);
    ASSERT_EQ(p.load(), ProgramSource::GlobalScript);
    const ProgramRows before = p.rows();
    p.dm->program_modified = true;

    ScriptedPrompter prompter;
    PrompterScope scope(prompter);
    // Only half a pair on either side is no program either.
    putFile(p.shared + L1("half.prg"), fixtureBytes("orders.prg"));
    putFile(p.priv + L1("half.prf"), fixtureBytes("orders.prf"));
    for (const QString &name : {L1("nothere"), L1("half")}) {
        const ProgramLoadResult r = p.loader->prg_importExecute(name);
        EXPECT_EQ(r.source, ProgramSource::None);
        EXPECT_FALSE(r.loaded());
        EXPECT_TRUE(r.caption.isEmpty());
        EXPECT_EQ(prompter.lastText(), L1("Unknown program ") + name);
    }
    EXPECT_EQ(prompter.log.size(), 2u);
    EXPECT_EQ(prompter.log.front().kind, L1("inform"));
    EXPECT_EQ(p.rows(), before);
    EXPECT_FALSE(p.dm->program_loading);
    EXPECT_TRUE(p.dm->program_modified) << "the program held keeps its unsaved state";
}

TEST(ProgramLoad, NamesThatLeaveTheFolderAreRefused)
{
    ProgramProject p;
    p.addProgram(p.shared);
    putFile(p.home + L1("outside.prg"), fixtureBytes("orders.prg"));
    putFile(p.home + L1("outside.prf"), fixtureBytes("orders.prf"));
    for (const QString &bad : QStringList{L1("../outside"), L1("dev/../../outside"), L1(""), L1(".."), p.home + L1("outside")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(p.loader->prg_importExecute(bad), ScriptError);
    }
    ASSERT_EQ(p.load(), ProgramSource::GlobalScript);
    EXPECT_THROW(p.loader->prg_exportExecute(L1("../outside")), ScriptError);
    EXPECT_FALSE(QFileInfo::exists(p.shared + L1("outside.prg")));
}

TEST(ProgramLoad, PrivateDeclarationWithoutDefinitionTakesTheSharedPair)
{
    ProgramProject p;
    p.addProgram(p.shared);
    putFile(p.priv + L1("orders.prg"), fixtureBytes("orders.prg"));
    const ProgramLoadResult r = p.loader->prg_importExecute(kOrders);
    EXPECT_EQ(r.source, ProgramSource::GlobalScript);
    EXPECT_FALSE(r.isPrivate);
    EXPECT_EQ(QFileInfo(r.prfPath).absoluteFilePath(), QFileInfo(p.shared + L1("orders.prf")).absoluteFilePath());
    // Its cache belongs to the shared scripts, where the next load finds it.
    EXPECT_EQ(p.load(), ProgramSource::GlobalCache);
}

TEST(ProgramLoad, ScriptsFoundIgnoringCase)
{
    ProgramProject p;
    putFile(p.shared + L1("Orders.PRG"), fixtureBytes("orders.prg"));
    putFile(p.shared + L1("orders.Prf"), fixtureBytes("orders.prf"));
    EXPECT_EQ(p.load(), ProgramSource::GlobalScript);
    EXPECT_EQ(p.load(), ProgramSource::GlobalCache);
}

// --- a failed load ---------------------------------------------------------------

TEST(ProgramLoad, FailedParseLeavesTheRepositoryAsItWasAndUsable)
{
    ProgramProject p;
    p.addProgram(p.shared);
    ASSERT_EQ(p.load(), ProgramSource::GlobalScript);
    const ProgramRows before = p.rows();
    const int lastView = p.dm->last_view_id;

    // A definition script cut short inside a string of a definition function.
    const QByteArray prf = fixtureBytes("orders.prf");
    const qsizetype cut = prf.indexOf("$task_ord->");
    ASSERT_GT(cut, 0);
    const qsizetype quote = prf.indexOf('"', cut);
    putFile(p.shared + L1("broken.prg"), QByteArray(fixtureBytes("orders.prg")).replace("\"orders\"", "\"broken\""));
    putFile(p.shared + L1("broken.prf"), QByteArray(prf.left(quote + 3)).replace("orders", "broken"));
    EXPECT_THROW(p.loader->prg_importExecute(L1("broken")), ScriptError);

    EXPECT_EQ(p.rows(), before);
    EXPECT_EQ(p.dm->last_view_id, lastView);
    EXPECT_FALSE(p.dm->program_loading);
    EXPECT_FALSE(p.dm->bulk_loading);
    EXPECT_FALSE(QFileInfo::exists(p.cacheDir(false, L1("broken")) + L1("program.md5")));

    // Numbering is on again: a new view gets the next id.
    Table &task = *p.dm->t_task;
    ASSERT_TRUE(p.dm->t_programmi->locate({L1("nome")}, {kOrders}));
    task.append();
    task.setText(L1("nome"), L1("extra"));
    task.post();
    EXPECT_EQ(task.asInt(L1("id")), lastView + 1);
    EXPECT_TRUE(p.dm->program_modified);
}

TEST(ProgramLoad, ViewsFileCountsForTheCacheAndMayBeMissing)
{
    ProgramProject p;
    const QString vm = viewModelsProgramName();
    writeScriptFile(p.shared + vm + L1(".prg"), viewModelsPrgLines());
    writeScriptFile(p.shared + vm + L1(".prf"), viewModelsPrfLines());
    // No views file yet: no views, and the cache serves while it stays missing.
    EXPECT_EQ(p.load(vm), ProgramSource::GlobalScript);
    EXPECT_EQ(p.load(vm), ProgramSource::GlobalCache);
    EXPECT_TRUE(p.rows()[ProgramTable::Task].empty());

    addView(*p.dm, 1, L1("customers"));
    const ProgramScripts scripts = p.loader->buildScripts();
    putFile(p.shared + vm + L1(".prg"), scripts.prgBytes());
    putFile(p.shared + kDefaultViewsFile, scripts.prfBytes());
    EXPECT_EQ(p.load(vm), ProgramSource::GlobalScript);
    EXPECT_EQ(p.rows()[ProgramTable::Task].size(), 1u);
    EXPECT_EQ(p.load(vm), ProgramSource::GlobalCache);
    // Only the views file changes: the cache no longer serves.
    QFile f(p.shared + kDefaultViewsFile);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("\r\n");
    f.close();
    EXPECT_EQ(p.load(vm), ProgramSource::GlobalScript);
    EXPECT_EQ(p.rows()[ProgramTable::Task].size(), 1u);
    EXPECT_EQ(p.load(vm), ProgramSource::GlobalCache);
}

// --- save ---------------------------------------------------------------------------

TEST(ProgramSave, BackupThenPrivatePairThenFreshCache)
{
    ProgramProject p;
    p.addProgram(p.shared);
    ASSERT_EQ(p.load(), ProgramSource::GlobalScript);
    QDateTime now(QDate(2024, 3, 7), QTime(9, 5, 0));
    p.loader->clock = [&] { return now; };

    // First save: nothing private to back up; the shared pair is not touched.
    const ProgramSaveResult s1 = p.loader->prg_exportExecute();
    EXPECT_TRUE(s1.backups.isEmpty());
    EXPECT_EQ(s1.written, QStringList({p.priv + L1("orders.prg"), p.priv + L1("orders.prf")}));
    EXPECT_EQ(fileBytes(p.priv + L1("orders.prg")), fixtureBytes("orders.prg"));
    EXPECT_EQ(fileBytes(p.priv + L1("orders.prf")), fixtureBytes("orders.prf"));
    EXPECT_TRUE(s1.cacheWritten);
    // (the scripts' two lines first, then one line per cache file)
    EXPECT_TRUE(fileBytes(p.cacheDir(true) + L1("program.md5"))
                    .startsWith(digestRecordBytes({md5Hex(fixtureBytes("orders.prg")), md5Hex(fixtureBytes("orders.prf"))})));
    EXPECT_EQ(p.load(), ProgramSource::UserCache);
    const QByteArray v1prg = fileBytes(p.priv + L1("orders.prg"));
    const QByteArray v1prf = fileBytes(p.priv + L1("orders.prf"));

    auto changeNotes = [&](const QString &notes) {
        Table &prg = *p.dm->t_programmi;
        prg.first();
        prg.edit();
        prg.setValue(L1("note"), notes);
        prg.post();
    };
    // Second save: the first version goes to bak/ under the stamp.
    now = now.addSecs(60);
    changeNotes(L1("Second version."));
    const ProgramSaveResult s2 = p.loader->prg_exportExecute();
    const QString base = p.priv + L1("bak/orders_2024_03_07 09_06_00_000");
    EXPECT_EQ(s2.backups, QStringList({base + L1(".prg.q7bak"), base + L1(".prf.q7bak")}));
    EXPECT_EQ(fileBytes(base + L1(".prg.q7bak")), v1prg);
    EXPECT_EQ(fileBytes(base + L1(".prf.q7bak")), v1prf);
    EXPECT_NE(fileBytes(p.priv + L1("orders.prg")), v1prg);
    // The fresh cache holds the saved tables, and only the cache's files
    // are left in its folder.
    const ProgramRows saved = p.rows();
    EXPECT_EQ(p.load(), ProgramSource::UserCache);
    EXPECT_EQ(p.rows(), saved);
    QStringList cacheFiles = programCacheFileNames();
    cacheFiles << L1("program.md5");
    cacheFiles.sort();
    EXPECT_EQ(QDir(p.cacheDir(true)).entryList(QDir::Files, QDir::Name), cacheFiles);

    // A third save at the same instant keeps the first backup and makes
    // its own under a counted stamp.
    const QByteArray v2prg = fileBytes(p.priv + L1("orders.prg"));
    const QByteArray v2prf = fileBytes(p.priv + L1("orders.prf"));
    changeNotes(L1("Third version."));
    const ProgramSaveResult s3 = p.loader->prg_exportExecute();
    EXPECT_EQ(s3.backups, QStringList({base + L1("_2.prg.q7bak"), base + L1("_2.prf.q7bak")}));
    EXPECT_EQ(fileBytes(base + L1(".prg.q7bak")), v1prg);
    EXPECT_EQ(fileBytes(base + L1(".prf.q7bak")), v1prf);
    EXPECT_EQ(fileBytes(base + L1("_2.prg.q7bak")), v2prg);
    EXPECT_EQ(fileBytes(base + L1("_2.prf.q7bak")), v2prf);
    EXPECT_EQ(QDir(p.priv + L1("bak")).entryList(QDir::Files).size(), 4);
    EXPECT_TRUE(fileBytes(p.priv + L1("orders.prg")).contains("Third version."));
    // The shared pair stayed as it was throughout.
    EXPECT_EQ(fileBytes(p.shared + L1("orders.prg")), fixtureBytes("orders.prg"));
    EXPECT_EQ(fileBytes(p.shared + L1("orders.prf")), fixtureBytes("orders.prf"));
    // A parse of the saved scripts gives the saved tables.
    ASSERT_TRUE(QFile::remove(p.cacheDir(true) + L1("program.md5")));
    const ProgramRows third = p.rows();
    EXPECT_EQ(p.load(), ProgramSource::UserScript);
    EXPECT_EQ(p.rows(), third);
}

TEST(ProgramSave, BackupStampHasUnderscoreSeparators)
{
    EXPECT_EQ(backupStamp(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58, 7))), L1("2024_12_31 23_59_58_007"));
    EXPECT_EQ(backupStamp(QDateTime(QDate(2025, 1, 2), QTime(0, 0, 0))), L1("2025_01_02 00_00_00_000"));
}

// A script that is a plain file of one name is backed up as a further name
// of that file, which the save's rename then leaves with the old bytes
// alone; a script that has other names (or is a link) is copied, so that a
// write through those names never changes the backup. Either way the backup
// holds the old bytes and the script the new ones.
TEST(ProgramSave, BackupIsTheOldFileOrACopyOfIt)
{
    struct Case {
        const char *name;
        const char *otherName; // a further name the private .prf has
        const char *link;      // the private .prg is a link to this file
        bool sameFile;
    };
    const Case cases[] = {
        {"plain files", nullptr, nullptr, true},
        {"a script with another name", "orders_other.prf", nullptr, false},
        {"a script that is a link", nullptr, "elsewhere.prg", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramProject p;
        p.addProgram(p.shared);
        ASSERT_EQ(p.load(), ProgramSource::GlobalScript);
        p.loader->prg_exportExecute();
        const QString prg = p.priv + L1("orders.prg"), prf = p.priv + L1("orders.prf");
        if (c.otherName) {
            ASSERT_EQ(::link(QFile::encodeName(prf).constData(), QFile::encodeName(p.priv + L1(c.otherName)).constData()), 0);
        }
        if (c.link) {
            ASSERT_TRUE(QFile::rename(prg, p.priv + L1(c.link)));
            ASSERT_TRUE(QFile::link(p.priv + L1(c.link), prg));
        }
        const QByteArray oldPrg = fileBytes(prg), oldPrf = fileBytes(prf);
        const ino_t prgFile = inodeOf(prg), prfFile = inodeOf(prf);
        Table &t = *p.dm->t_programmi;
        t.first();
        t.edit();
        t.setValue(L1("note"), L1("Saved again."));
        t.post();
        const ProgramSaveResult r = p.loader->prg_exportExecute();
        ASSERT_EQ(r.backups.size(), 2);
        EXPECT_EQ(fileBytes(r.backups[0]), oldPrg);
        EXPECT_EQ(fileBytes(r.backups[1]), oldPrf);
        EXPECT_EQ(inodeOf(r.backups[0]) == prgFile, c.sameFile);
        EXPECT_EQ(inodeOf(r.backups[1]) == prfFile, c.sameFile);
        EXPECT_TRUE(fileBytes(prg).contains("Saved again."));
        EXPECT_NE(inodeOf(prf), prfFile);
        if (c.otherName) {
            // The other name still shows the old file; writing through it
            // leaves the backup as it was.
            EXPECT_EQ(fileBytes(p.priv + L1(c.otherName)), oldPrf);
            QFile other(p.priv + L1(c.otherName));
            ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
            other.write("changed in place");
            other.close();
            EXPECT_EQ(fileBytes(r.backups[1]), oldPrf);
        }
        if (c.link) {
            // The new script went through the link to the file it names.
            EXPECT_TRUE(QFileInfo(prg).isSymLink());
            EXPECT_TRUE(fileBytes(p.priv + L1(c.link)).contains("Saved again."));
        }
    }
}

TEST(ProgramSave, NewProgramIsPublishedIntoBothFolders)
{
    ProgramProject p;
    // A program that exists in neither folder.
    RowBuilder b(ProgramTable::Programmi);
    b.text(programColumn(ProgramTable::Programmi, "nome"), L1("fresh"));
    b.text(programColumn(ProgramTable::Programmi, "tipo"), L1("Batch"));
    p.dm->t_programmi->appendRows({b.take()});
    const ProgramSaveResult s = p.loader->prg_exportExecute();
    EXPECT_EQ(s.written, QStringList({p.priv + L1("fresh.prg"), p.priv + L1("fresh.prf"), p.shared + L1("fresh.prg"),
                                      p.shared + L1("fresh.prf")}));
    EXPECT_EQ(fileBytes(p.priv + L1("fresh.prg")), fileBytes(p.shared + L1("fresh.prg")));
    EXPECT_EQ(fileBytes(p.priv + L1("fresh.prf")), fileBytes(p.shared + L1("fresh.prf")));
    EXPECT_TRUE(QFileInfo(p.shared + L1("__source__")).isDir());
    EXPECT_EQ(p.load(L1("fresh")), ProgramSource::UserCache);
    // Saving again publishes nothing more.
    const QByteArray sharedPrg = fileBytes(p.shared + L1("fresh.prg"));
    Table &prg = *p.dm->t_programmi;
    prg.first();
    prg.edit();
    prg.setValue(L1("note"), L1("changed"));
    prg.post();
    const ProgramSaveResult again = p.loader->prg_exportExecute();
    EXPECT_EQ(again.written.size(), 2);
    EXPECT_EQ(fileBytes(p.shared + L1("fresh.prg")), sharedPrg);
}

// A file that cannot be written stops the save before any file is
// replaced; one that cannot take its name (a folder put there while the
// save runs) makes the save put back the files it had replaced. Either way
// the error names the file, the pair and the shared folder stay as they
// were, no temporary file stays and the cache of the pair on disk holds.
TEST(ProgramSave, AFileThatCannotBeWrittenPutsTheReplacedFilesBack)
{
    for (const bool whileSaving : {false, true}) {
        SCOPED_TRACE(whileSaving ? "folder made while saving" : "folder there before");
        ProgramProject p;
        RowBuilder b(ProgramTable::Programmi);
        b.text(programColumn(ProgramTable::Programmi, "nome"), L1("fresh"));
        b.text(programColumn(ProgramTable::Programmi, "tipo"), L1("Batch"));
        p.dm->t_programmi->appendRows({b.take()});
        p.loader->prg_exportExecute();
        const QByteArray oldPrg = fileBytes(p.priv + L1("fresh.prg"));
        const QByteArray oldPrf = fileBytes(p.priv + L1("fresh.prf"));
        // The program is new in the shared folder again, and its definition
        // script there cannot be written (a folder holds its name).
        ASSERT_TRUE(QFile::remove(p.shared + L1("fresh.prg")));
        ASSERT_TRUE(QFile::remove(p.shared + L1("fresh.prf")));
        const QString blocker = p.shared + L1("fresh.prf/inside");
        if (!whileSaving) {
            ASSERT_TRUE(QDir().mkpath(blocker));
        }
        QStringList replaced;
        p.loader->onFileReplaced = [&](const QString &path) {
            replaced << path;
            if (whileSaving && replaced.size() == 1)
                QDir().mkpath(blocker);
        };
        Table &prg = *p.dm->t_programmi;
        prg.first();
        prg.edit();
        prg.setValue(L1("note"), L1("changed"));
        prg.post();
        try {
            p.loader->prg_exportExecute();
            FAIL() << "the save went through";
        } catch (const FileError &e) {
            EXPECT_TRUE(e.message().contains(p.shared + L1("fresh.prf"))) << e.what();
        }
        if (whileSaving) {
            EXPECT_EQ(replaced.size(), 3) << replaced.join(L1(" ")).toStdString();
        } else {
            EXPECT_EQ(replaced, QStringList());
        }
        EXPECT_EQ(fileBytes(p.priv + L1("fresh.prg")), oldPrg);
        EXPECT_EQ(fileBytes(p.priv + L1("fresh.prf")), oldPrf);
        EXPECT_FALSE(QFileInfo::exists(p.shared + L1("fresh.prg")));
        for (const QString &folder : {p.priv, p.shared})
            EXPECT_EQ(QDir(folder).entryList({L1("*.~*")}, QDir::Files | QDir::Hidden), QStringList());
        EXPECT_FALSE(QFileInfo::exists(p.loader->interruptedSaveMarker(L1("fresh"))));
        // The pair is as it was, so the save keeps no backup of it.
        EXPECT_EQ(QDir(p.priv + L1("bak")).entryList(QDir::Files), QStringList());
        // The cache of the pair on disk still holds, and the cache files the
        // save had written beside it are gone.
        EXPECT_EQ(QDir(p.cacheDir(true, L1("fresh"))).entryList({L1("*.new")}, QDir::Files), QStringList());
        p.loader->onFileReplaced = nullptr;
        EXPECT_EQ(p.load(L1("fresh")), ProgramSource::UserCache);
    }
}

TEST(ProgramSave, ACacheFileThatCannotBeWrittenLeavesTheSavedScriptsWithoutACache)
{
    ProgramProject p;
    p.addProgram(p.priv);
    ASSERT_EQ(p.load(), ProgramSource::UserScript);
    ASSERT_EQ(p.load(), ProgramSource::UserCache);
    Table &prg = *p.dm->t_programmi;
    prg.first();
    prg.edit();
    prg.setValue(L1("note"), L1("changed"));
    prg.post();
    const ProgramRows edited = p.rows();
    // A folder holds the name of the view table's file.
    ASSERT_TRUE(QFile::remove(p.cacheDir(true) + L1("view.cds")));
    ASSERT_TRUE(QDir().mkpath(p.cacheDir(true) + L1("view.cds")));
    const ProgramSaveResult r = p.loader->prg_exportExecute();
    EXPECT_FALSE(r.cacheWritten);
    EXPECT_TRUE(r.cacheError.contains(L1("view.cds"))) << r.cacheError.toStdString();
    EXPECT_TRUE(r.written.contains(p.priv + L1("orders.prf")));
    EXPECT_EQ(QDir(p.cacheDir(true)).entryList({L1("*.new")}, QDir::Files), QStringList());
    // The old cache no longer counts: the saved scripts are parsed.
    EXPECT_EQ(p.load(), ProgramSource::UserScript);
    EXPECT_TRUE(sameRows(p.rows(), edited));
}

TEST(ProgramSave, CopyUnderAnotherNameGetsNoCache)
{
    ProgramProject p;
    p.addProgram(p.shared);
    ASSERT_EQ(p.load(), ProgramSource::GlobalScript);
    const ProgramSaveResult s = p.loader->prg_exportExecute(L1("orders2"));
    EXPECT_FALSE(s.cacheWritten);
    EXPECT_EQ(s.written.size(), 4);
    EXPECT_TRUE(QFileInfo(p.priv + L1("orders2.prf")).isFile());
    EXPECT_TRUE(QFileInfo(p.shared + L1("orders2.prg")).isFile());
    EXPECT_FALSE(QFileInfo::exists(p.cacheDir(true, L1("orders2"))));
    EXPECT_FALSE(QFileInfo::exists(p.cacheDir(true, kOrders))) << "the original got no private cache either";
    EXPECT_EQ(p.loader->loadedProgram(), kOrders);
    // The copy is parsed at its first load and is a program of its own name.
    const ProgramRows original = p.rows();
    const ProgramLoadResult r = p.loader->prg_importExecute(L1("orders2"));
    EXPECT_EQ(r.source, ProgramSource::UserScript);
    EXPECT_EQ(p.loader->loadedProgram(), L1("orders2"));
    EXPECT_EQ(p.rows()[ProgramTable::Task].size(), original[ProgramTable::Task].size());
    EXPECT_EQ(p.rows()[ProgramTable::Espressioni].size(), original[ProgramTable::Espressioni].size());
}

TEST(ProgramSave, NothingToSaveIsAnError)
{
    ProgramProject p;
    EXPECT_THROW(p.loader->prg_exportExecute(), ScriptError);
}

// --- the view-models program -----------------------------------------------------------

namespace {

void addView(Tdm_form &dm, int id, const QString &name)
{
    RowBuilder b(ProgramTable::Task);
    b.text(programColumn(ProgramTable::Task, "prg"), viewModelsProgramName());
    b.integer(programColumn(ProgramTable::Task, "id"), id);
    b.text(programColumn(ProgramTable::Task, "nome"), name);
    b.integer(programColumn(ProgramTable::Task, "righevis"), 10);
    b.integer(programColumn(ProgramTable::Task, "matchpos"), 0);
    b.integer(programColumn(ProgramTable::Task, "righevisexp"), 0);
    b.boolean(programColumn(ProgramTable::Task, "post_auto"), false);
    b.boolean(programColumn(ProgramTable::Task, "autoaggregate"), true);
    b.boolean(programColumn(ProgramTable::Task, "prepared_read"), false);
    b.boolean(programColumn(ProgramTable::Task, "prepared_write"), false);
    dm.t_task->appendRows({b.take()});
}

} // namespace

TEST(ProgramSave, ViewModelsGoIntoThePrivateFolderOnly)
{
    ProgramProject p;
    const QString vm = viewModelsProgramName();
    writeScriptFile(p.shared + vm + L1(".prg"), viewModelsPrgLines());
    writeScriptFile(p.shared + vm + L1(".prf"), viewModelsPrfLines());
    const QByteArray sharedPrg = fileBytes(p.shared + vm + L1(".prg"));

    // No views file yet: a program without views.
    const ProgramLoadResult r = p.loader->prg_importExecute(vm);
    ASSERT_EQ(r.source, ProgramSource::GlobalScript);
    EXPECT_EQ(r.prfPath, p.shared + kDefaultViewsFile);
    EXPECT_TRUE(p.rows()[ProgramTable::Task].empty());
    ASSERT_EQ(p.rows()[ProgramTable::Programmi].size(), 1u);

    addView(*p.dm, 1, L1("customers"));
    addView(*p.dm, 2, L1("products"));
    const ProgramRows withViews = p.rows();
    const ProgramSaveResult s = p.loader->prg_exportExecute();
    EXPECT_EQ(s.written, QStringList({p.priv + vm + L1(".prg"), p.priv + kDefaultViewsFile, p.priv + vm + L1(".prf")}));
    EXPECT_TRUE(s.cacheWritten);
    EXPECT_TRUE(fileBytes(p.priv + kDefaultViewsFile).contains("customers"));
    // Nothing new in the shared folder.
    EXPECT_EQ(fileBytes(p.shared + vm + L1(".prg")), sharedPrg);
    EXPECT_FALSE(QFileInfo::exists(p.shared + kDefaultViewsFile));
    EXPECT_EQ(fileBytes(p.shared + vm + L1(".prf")), scriptBytes(viewModelsPrfLines()));
    EXPECT_TRUE(QDir(p.shared).entryList({L1("*.prg")}, QDir::Files) == QStringList({vm + L1(".prg")}));

    // The private copy is what loads now, from its cache, then from its scripts.
    EXPECT_EQ(p.load(vm), ProgramSource::UserCache);
    EXPECT_EQ(p.rows(), withViews);
    ASSERT_TRUE(QFile::remove(p.cacheDir(true, vm) + L1("program.md5")));
    EXPECT_EQ(p.load(vm), ProgramSource::UserScript);
    EXPECT_EQ(p.rows()[ProgramTable::Task].size(), 2u);
    EXPECT_EQ(p.load(vm), ProgramSource::UserCache);

    // The cache depends on the views file read: changing it alone invalidates it.
    QFile f(p.priv + kDefaultViewsFile);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("\r\n");
    f.close();
    EXPECT_EQ(p.load(vm), ProgramSource::UserScript);

    // A second save backs up the declaration script only and overwrites the views file.
    p.loader->clock = [] { return QDateTime(QDate(2024, 1, 1), QTime(12, 0, 0)); };
    // Its definition script is the views file: that one is kept too.
    const QByteArray oldViews = fileBytes(p.priv + kDefaultViewsFile);
    const ProgramSaveResult s2 = p.loader->prg_exportExecute();
    const QString vmBase = p.priv + L1("bak/") + vm + L1("_2024_01_01 12_00_00_000");
    EXPECT_EQ(s2.backups, QStringList({vmBase + L1(".prg.q7bak"), vmBase + L1(".prf.q7bak")}));
    EXPECT_EQ(fileBytes(vmBase + L1(".prf.q7bak")), oldViews);
}

TEST(ProgramLoad, ViewModelsReadTheViewsFileOfThePrivateFolderFirst)
{
    ProgramProject p;
    const QString vm = viewModelsProgramName();
    writeScriptFile(p.shared + vm + L1(".prg"), viewModelsPrgLines());
    writeScriptFile(p.shared + vm + L1(".prf"), viewModelsPrfLines());
    ASSERT_EQ(p.load(vm), ProgramSource::GlobalScript);
    addView(*p.dm, 1, L1("customers"));
    // The views file written for this program goes to the private folder...
    const ProgramScripts scripts = p.loader->buildScripts();
    putFile(p.priv + kDefaultViewsFile, scripts.prfBytes());
    putFile(p.shared + kDefaultViewsFile, scriptBytes(viewModelsPrfLines()));
    // ... and is read there although the declaration comes from the shared side.
    const ProgramLoadResult r = p.loader->prg_importExecute(vm);
    EXPECT_EQ(r.source, ProgramSource::GlobalScript);
    EXPECT_EQ(r.prfPath, p.priv + kDefaultViewsFile);
    EXPECT_EQ(p.load(vm), ProgramSource::GlobalCache);
    // The views file has its alias prefixes; the reader drops them.
    EXPECT_TRUE(scripts.prfBytes().contains("customers"));
}

TEST(ProgramLoad, WhoeverHoldsTheTablesIsAskedBeforeALoadOrAnEmptying)
{
    ProgramProject p;
    p.addProgram(p.shared);
    ASSERT_EQ(p.load(), ProgramSource::GlobalScript);
    const ProgramRows held = p.rows();
    int asked = 0;
    bool letGo = false;
    p.loader->beforeTablesReplaced = [&] {
        ++asked;
        // Asked while the tables still hold the program.
        EXPECT_EQ(p.rows(), held);
        return letGo;
    };
    // Refused: the step stops silently, the tables keep the program.
    EXPECT_THROW(p.loader->prg_importExecute(kOrders), SilentAbort);
    EXPECT_THROW(p.loader->svuota_tab_prg(), SilentAbort);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(p.rows(), held);
    EXPECT_FALSE(p.dm->program_loading);
    // Let go: each step asks once and runs.
    letGo = true;
    EXPECT_EQ(p.load(), ProgramSource::GlobalCache);
    p.loader->svuota_tab_prg();
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(p.dm->t_programmi->totalRowCount(), 0);
}

TEST(ProgramLoad, SvuotaTabPrgEmptiesTheProgramTables)
{
    ProgramProject p;
    p.addProgram(p.shared);
    ASSERT_EQ(p.load(), ProgramSource::GlobalScript);
    p.dm->t_value_list->appendRows({QVariantList()});
    p.loader->svuota_tab_prg();
    for (const CacheTable &ct : p.loader->cacheTables()) {
        EXPECT_EQ(ct.table->totalRowCount(), 0) << ct.table->name().toStdString();
        EXPECT_TRUE(ct.table->isActive());
    }
    EXPECT_EQ(p.dm->t_value_list->totalRowCount(), 0);
    EXPECT_FALSE(p.dm->program_loading);
}
