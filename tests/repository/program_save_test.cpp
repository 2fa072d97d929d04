// The program save transaction in this process: a small program written on
// the calling thread alone, file after file, with its cache rewritten in
// place (no file of the cache made again).
#include "program_save_support.h"

#include "platform/prompter.h"
#include "repository/load_save/program_io.h"
#include "repository/tables/repository_setup.h"

#include <QDir>

#include <sys/stat.h>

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
    ASSERT_LT(f.loader->heldRowCount(), ProgramLoader::kThreadedProgramRows);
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
