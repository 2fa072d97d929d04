// Saves on a really full file system: the program pair and its backups
// through ProgramLoader, a unit script, the main script and the application
// INI, and the round-trip tool's output. Each fails naming the file and
// "No space left on device", every old file stays byte for byte, and nothing
// empty or short takes the name of a file; a backup left behind is whole.
#include "app_scripts_support.h"

#include "support/full_disk.h"

#include "platform/file_util.h"
#include "platform/ini_file.h"
#include "platform/prompter.h"
#include "repository/load_save/program_io.h"
#include "repository/tables/repository_setup.h"

#include <QDir>
#include <QProcess>

using namespace kv;
using namespace kvtest;

namespace {

const char kNoSpace[] = "No space left on device";

// The files present after a failed save against those before it: the same
// files with the same bytes, and besides them only backups in bak/ that are
// whole copies of one of the files they protect.
void expectOnlyWholeBackupsAdded(const std::map<std::string, std::string> &before,
                                 const std::map<std::string, std::string> &after,
                                 const std::vector<std::string> &protectedFiles)
{
    for (const auto &[path, summary] : before) {
        const auto it = after.find(path);
        EXPECT_TRUE(it != after.end() && it->second == summary) << path << " changed or went";
    }
    for (const auto &[path, summary] : after) {
        if (before.count(path))
            continue;
        bool whole = false;
        for (const std::string &p : protectedFiles)
            whole = whole || (before.count(p) && before.at(p) == summary);
        EXPECT_TRUE(path.find("/bak/") != std::string::npos && whole) << "new file " << path << ": " << summary;
    }
}

struct ProgramOnDisk {
    QString shared, priv;
    std::unique_ptr<Tdm_form> dm = makeRepository();
    std::unique_ptr<ProgramLoader> loader;

    explicit ProgramOnDisk(const QString &root)
    {
        shared = root + QStringLiteral("shop/prgs/");
        priv = shared + QStringLiteral("dev/");
        QDir().mkpath(priv);
        for (const char *ext : {".prg", ".prf"})
            putFile(priv + L1("orders") + L1(ext), fileBytes(fixturePath(L1("program_full/orders") + L1(ext))));
        loader = std::make_unique<ProgramLoader>(*dm, shared, priv);
    }
    // The notes a fresh load of the program gives (through its cache when
    // the cache is valid).
    QString notesLoaded() const
    {
        auto fresh = makeRepository();
        ProgramLoader other(*fresh, shared, priv);
        if (!other.prg_importExecute(L1("orders")).loaded())
            return L1("<not loaded>");
        Table &prg = *fresh->t_programmi;
        prg.first();
        return prg.value(L1("note")).toString();
    }
    void changeNotes(const QString &notes)
    {
        Table &prg = *dm->t_programmi;
        prg.first();
        prg.edit();
        prg.setValue(L1("note"), notes);
        prg.post();
    }
};

} // namespace

TEST(FullDiskSave, ProgramPairAndBackupsFailWholeAtEveryFill)
{
    // The disk fills at every page from none free upwards: first the
    // backups do not fit, then the pair (private and shared copies, written
    // side by side) stops part way, until the save fits.
    int failed = 0;
    for (long long pages = 0;; ++pages) {
        SCOPED_TRACE(std::to_string(pages) + " pages free");
        ASSERT_LT(pages, 64) << "the save never fitted";
        FullDisk disk;
        KV_REQUIRE_FULL_DISK(disk);
        ProgramOnDisk p(disk.path());
        ASSERT_EQ(p.loader->prg_importExecute(L1("orders")).source, ProgramSource::UserScript);
        p.changeNotes(L1("Saved."));
        const auto before = snapshot(disk.path());
        ASSERT_TRUE(disk.leaveFree(pages * FullDisk::kPage)) << disk.freeNow();

        QString error;
        try {
            p.loader->prg_exportExecute();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (error.isEmpty()) {
            EXPECT_TRUE(fileBytes(p.priv + L1("orders.prg")).contains("Saved."));
            EXPECT_TRUE(fileBytes(p.shared + L1("orders.prg")).contains("Saved."));
            // A cache the full disk did not let the save write is not left
            // valid for the new scripts.
            ASSERT_TRUE(disk.leaveFree(512 * 1024));
            EXPECT_EQ(p.notesLoaded(), L1("Saved."));
            break;
        }
        ++failed;
        EXPECT_TRUE(error.contains(QLatin1String(kNoSpace))) << error.toStdString();
        EXPECT_TRUE(error.contains(p.priv) || error.contains(p.shared)) << error.toStdString();
        expectOnlyWholeBackupsAdded(before, snapshot(disk.path()),
                                    {"shop/prgs/dev/orders.prg", "shop/prgs/dev/orders.prf"});
        // The old scripts and their cache load as before.
        ASSERT_TRUE(disk.leaveFree(512 * 1024));
        EXPECT_NE(p.notesLoaded(), L1("Saved."));
    }
    // The marker and the new scripts (both pairs) take several pages.
    EXPECT_GE(failed, 4);
}

TEST(FullDiskSave, ProgramSaveGoesThroughWithRoomToSpare)
{
    FullDisk disk;
    KV_REQUIRE_FULL_DISK(disk);
    ProgramOnDisk p(disk.path());
    ASSERT_TRUE(p.loader->prg_importExecute(L1("orders")).loaded());
    p.changeNotes(L1("Saved."));
    ASSERT_TRUE(disk.leaveFree(256 * 1024));
    const ProgramSaveResult r = p.loader->prg_exportExecute();
    EXPECT_EQ(r.backups.size(), 2);
    EXPECT_TRUE(fileBytes(p.priv + L1("orders.prg")).contains("Saved."));
}

TEST(FullDiskSave, UnitScriptMainScriptAndIni)
{
    struct Case {
        const char *name;
        long long freeBytes;
        std::function<void(TestProject &)> change;   // an edit of the unit
        std::function<void(TestProject &)> save;
        const char *failing;                          // the file named, under home
    };
    const auto setTitle = [](TestProject &p, const QString &title) {
        const TableSchema *s = findTableSchema(L1("t_applicazione"));
        QVariantList row(s->columns.size());
        row[s->columnIndex(L1("titolo"))] = title;
        const Rows rows = {row};
        replaceTableRows({{p.dm.t_applicazione, &rows}});
    };
    const Case cases[] = {
        {"servers script", 0, [](TestProject &) {}, [](TestProject &p) { p.repo->db_export(); },
         "prgs/dev/db_repository.inc"},
        {"main script", 0, [&](TestProject &p) { setTitle(p, L1("New")); },
         [](TestProject &p) { p.app->app_export(); }, "htdocs/small.php"},
        // The main script (one page, unchanged bytes) fits, the INI (three
        // pages with its other sections) does not.
        {"application INI", FullDisk::kPage, [&](TestProject &p) { setTitle(p, L1("New")); },
         [](TestProject &p) { p.app->app_export(); }, "small.ini"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FullDisk disk;
        KV_REQUIRE_FULL_DISK(disk);
        TestProject p;
        // The project lives on the small disk.
        p.home = disk.path() + L1("small/");
        copyFolder(fixturePath(L1("project_small")), p.home);
        IniFile(p.home + L1("small.ini")).writeString(L1("notes"), L1("text"), QString(9000, QLatin1Char('x')));
        p.shared = p.home + L1("prgs/");
        p.priv = p.shared + L1("dev/");
        makePath(p.priv);
        p.repo = std::make_unique<RepositoryScripts>(p.dm, ScriptCaches(p.shared, p.priv));
        p.app = std::make_unique<AppScripts>(p.dm, *p.repo);
        p.app->homeDir = p.home;
        p.app->sharedDir = p.shared;
        p.app->projectName = L1("small");
        // Written once as this build writes them, so an unchanged file is
        // written with the same bytes.
        setTitle(p, L1("Old"));
        p.app->app_export();
        p.repo->db_export();
        c.change(p);
        const auto before = snapshot(disk.path());
        ASSERT_TRUE(disk.leaveFree(c.freeBytes));
        QString error;
        try {
            c.save(p);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        EXPECT_TRUE(error.contains(p.home + L1(c.failing))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(kNoSpace))) << error.toStdString();
        EXPECT_EQ(snapshot(disk.path()), before);
    }
}

TEST(FullDiskSave, RoundTripOutputFailsAndKeepsTheOldOutput)
{
    const QString exe = QStringLiteral(KV_BUILD_DIR "/tests/roundtrip");
    ASSERT_TRUE(QFileInfo(exe).isExecutable()) << "build the roundtrip target";
    QTemporaryDir project;
    copyFolder(fixturePath(L1("project_small")), project.path() + L1("/small"));
    // An INI of three pages, copied into the output first.
    IniFile(project.path() + L1("/small/small.ini")).writeString(L1("notes"), L1("text"), QString(9000, QLatin1Char('x')));
    const QString mainScript = project.path() + L1("/small/htdocs/small.php");
    const auto run = [&](const QString &out, QString *err) {
        QProcess proc;
        proc.start(exe, {mainScript, L1("dev"), out});
        if (!proc.waitForFinished(60000))
            return -1;
        *err = QString::fromLocal8Bit(proc.readAllStandardError());
        return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    };
    for (long long pages : {0, 1, 2}) {
        SCOPED_TRACE(std::to_string(pages) + " pages free");
        FullDisk disk;
        KV_REQUIRE_FULL_DISK(disk);
        const QString out = disk.path() + L1("out");
        QString err;
        ASSERT_EQ(run(out, &err), 0) << err.toStdString();
        const auto complete = snapshot(disk.path());
        // Older output, so that every file is written anew.
        for (const QString &f : {L1("/small.ini"), L1("/htdocs/small.php"), L1("/prgs/db_repository.inc")})
            writeFileAtomic(out + f, "older\r\n");
        const auto before = snapshot(disk.path());
        ASSERT_TRUE(disk.leaveFree(pages * FullDisk::kPage));
        EXPECT_EQ(run(out, &err), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(out + L1("/"))) << err.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String(kNoSpace))) << err.toStdString();
        // The files written before the disk filled are whole new output, the
        // others keep their old bytes.
        const auto after = snapshot(disk.path());
        EXPECT_EQ(after.size(), before.size());
        for (const auto &[path, summary] : after)
            EXPECT_TRUE(summary == before.at(path) || summary == complete.at(path)) << path;
    }
}
