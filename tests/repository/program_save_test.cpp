// The program save transaction in this process: a small program written on
// the calling thread alone, file after file, with its cache rewritten in
// place (no file of the cache made again).
#include "program_save_support.h"

#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/program/program_script.h"
#include "repository/load_save/program_io.h"
#include "repository/tables/repository_setup.h"

#include <QDir>

#include <sys/stat.h>

#include <map>
#include <thread>

using namespace kv;
using namespace kvtest;

namespace {

struct SaveFolders : ShopFolders {
    std::unique_ptr<Tdm_form> dm = makeRepository();
    std::unique_ptr<ProgramLoader> loader;
    SaveFolders()
    {
        for (const QString &folder : {shared, priv})
            putOrdersProgram(folder);
        loader = std::make_unique<ProgramLoader>(*dm, shared, priv);
    }
    QString cacheFile(const char *name) const { return priv + L1("__source__/orders/") + L1(name); }
};

ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

TEST(ProgramSaveThreads, ASmallProgramIsWrittenOnTheCallingThreadInOrder)
{
    SaveFolders f;
    ASSERT_EQ(f.loader->prg_importExecute(L1("orders")).source, ProgramSource::UserScript);
    ASSERT_LT(f.loader->heldRowCount(), f.loader->threadedProgramRows);
    const ino_t viewCache = inodeOf(f.cacheFile("view.cds")), record = inodeOf(f.cacheFile("program.md5"));
    ASSERT_NE(viewCache, 0u);

    std::vector<std::pair<QString, std::thread::id>> replaced;
    f.loader->onFileReplaced = [&](const QString &path) { replaced.push_back({QFileInfo(path).fileName(), std::this_thread::get_id()}); };
    const ProgramSaveResult r = f.loader->prg_exportExecute();
    EXPECT_TRUE(r.cacheWritten) << r.cacheError.toStdString();
    ASSERT_EQ(replaced.size(), 2u);
    EXPECT_EQ(replaced[0].first, L1("orders.prg"));
    EXPECT_EQ(replaced[1].first, L1("orders.prf"));
    for (const auto &w : replaced)
        EXPECT_EQ(w.second, std::this_thread::get_id());
    // The cache's files and record are the same files, written over.
    EXPECT_EQ(inodeOf(f.cacheFile("view.cds")), viewCache);
    EXPECT_EQ(inodeOf(f.cacheFile("program.md5")), record);
    EXPECT_EQ(f.loader->prg_importExecute(L1("orders")).source, ProgramSource::UserCache);
}

// The same program through the threaded path (as a large one takes it): the
// files written side by side, the cache staged beside the old one while the
// scripts are written and renamed into place after them; a cache file that
// cannot be written leaves the saved scripts without a cache; no marker
// stays. Both paths give the same scripts and cache.
TEST(ProgramSaveThreads, BothPathsSaveTheSameScriptsAndCache)
{
    std::map<bool, std::vector<QByteArray>> written;
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "threaded" : "one thread");
        SaveFolders f;
        if (threaded)
            f.loader->threadedProgramBytes = f.loader->threadedProgramRows = 0;
        ASSERT_EQ(f.loader->prg_importExecute(L1("orders")).source, ProgramSource::UserScript);
        Table &prg = *f.dm->t_programmi;
        prg.first();
        prg.edit();
        prg.setValue(L1("note"), L1("saved"));
        prg.post();
        const ProgramRows edited = programRowsFromRepository(*f.dm);
        const ProgramSaveResult r = f.loader->prg_exportExecute();
        EXPECT_TRUE(r.cacheWritten) << r.cacheError.toStdString();
        EXPECT_FALSE(QFileInfo::exists(f.loader->interruptedSaveMarker(L1("orders"))));
        EXPECT_EQ(QDir(f.priv + L1("__source__/orders/")).entryList({L1("*.new")}, QDir::Files), QStringList());
        for (const char *name : {"orders.prg", "orders.prf"})
            written[threaded].push_back(fileBytes(f.priv + L1(name)));
        for (const QString &file : programCacheFolderFiles())
            written[threaded].push_back(fileBytes(f.cacheFile(file.toLatin1().constData())));
        EXPECT_EQ(f.loader->prg_importExecute(L1("orders")).source, ProgramSource::UserCache);
        EXPECT_EQ(programRowsFromRepository(*f.dm), edited);

        // A folder in the name of the view table's cache file.
        ASSERT_TRUE(QFile::remove(f.cacheFile("view.cds")));
        ASSERT_TRUE(QDir().mkpath(f.cacheFile("view.cds")));
        const ProgramSaveResult broken = f.loader->prg_exportExecute();
        EXPECT_FALSE(broken.cacheWritten);
        EXPECT_TRUE(broken.cacheError.contains(L1("view.cds"))) << broken.cacheError.toStdString();
        EXPECT_EQ(f.loader->prg_importExecute(L1("orders")).source, ProgramSource::UserScript);
        EXPECT_EQ(programRowsFromRepository(*f.dm), edited);
    }
    EXPECT_EQ(written[false], written[true]);
}
