// Program saves run in processes of their own (this test program started
// again on its disabled child case): saves of one program at the same moment
// with a fixed clock, and a save stopped as a kill would stop it.
#include "program_save_support.h"

#include "platform/file_util.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/load_save/program_io.h"
#include "repository/tables/repository_setup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <unistd.h>

using namespace kv;
using namespace kvtest;

namespace {

QString env(const char *name) { return qEnvironmentVariable(name); }

QString selfPath() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(); }

const QDateTime kFixedClock(QDate(2024, 3, 7), QTime(9, 5, 0, 250));

// Starts the child case on the project's folders; extra names the
// variables of the child's task.
QProcess *startChild(const QString &shared, const QString &priv, const QProcessEnvironment &extra)
{
    auto *p = new QProcess;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("KV_SAVE_CHILD_SHARED"), shared);
    e.insert(QStringLiteral("KV_SAVE_CHILD_PRIVATE"), priv);
    for (const QString &k : extra.keys())
        e.insert(k, extra.value(k));
    p->setProcessEnvironment(e);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(selfPath(), {QStringLiteral("--gtest_filter=ProgramSaveChild.DISABLED_Run"),
                          QStringLiteral("--gtest_also_run_disabled_tests")});
    return p;
}

struct ProcessProject : ShopFolders {
    ProcessProject()
    {
        for (const QString &folder : {shared, priv})
            putOrdersProgram(folder);
    }
    QStringList backups() const { return QDir(priv + L1("bak")).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

} // namespace

// The child: loads program KV_SAVE_CHILD_PROGRAM (default "orders"), waits
// for the file KV_SAVE_CHILD_GO when given (after making KV_SAVE_CHILD_READY),
// then saves it with the clock fixed when KV_SAVE_CHILD_FIXED_CLOCK is set.
// With KV_SAVE_CHILD_STOP_AFTER the process ends (as a kill would end it)
// right after the file of that name is put in place. Exits 0 after a save.
TEST(ProgramSaveChild, DISABLED_Run)
{
    if (env("KV_SAVE_CHILD_PRIVATE").isEmpty())
        GTEST_SKIP() << "runs only as the child of the process tests";
    ScriptedPrompter quiet;
    PrompterScope scope(quiet);
    auto dm = makeRepository();
    ProgramLoader loader(*dm, env("KV_SAVE_CHILD_SHARED"), env("KV_SAVE_CHILD_PRIVATE"));
    const QString program = env("KV_SAVE_CHILD_PROGRAM").isEmpty() ? L1("orders") : env("KV_SAVE_CHILD_PROGRAM");
    ASSERT_TRUE(loader.prg_importExecute(program).loaded());
    if (!env("KV_SAVE_CHILD_NOTE").isEmpty()) {
        Table &prg = *dm->t_programmi;
        prg.first();
        prg.edit();
        prg.setValue(L1("note"), env("KV_SAVE_CHILD_NOTE"));
        prg.post();
    }
    if (!env("KV_SAVE_CHILD_FIXED_CLOCK").isEmpty())
        loader.clock = [] { return kFixedClock; };
    const QString stopAfter = env("KV_SAVE_CHILD_STOP_AFTER");
    if (!stopAfter.isEmpty())
        loader.onFileReplaced = [stopAfter](const QString &path) {
            if (QFileInfo(path).fileName() == stopAfter)
                ::_exit(3);
        };
    if (!env("KV_SAVE_CHILD_GO").isEmpty()) {
        putFile(env("KV_SAVE_CHILD_READY"), "ready");
        while (!QFileInfo::exists(env("KV_SAVE_CHILD_GO")))
            QThread::usleep(200);
    }
    loader.prg_exportExecute();
}

// Eight processes save one program in the same millisecond (a fixed clock):
// each backup name is taken exclusively, so eight whole pairs stay.
TEST(ProgramSaveProcesses, ConcurrentSavesKeepEveryBackupPair)
{
    ProcessProject p;
    {
        // One load first, so the children find the cache valid.
        auto dm = makeRepository();
        ProgramLoader loader(*dm, p.shared, p.priv);
        ASSERT_TRUE(loader.prg_importExecute(L1("orders")).loaded());
    }
    const int n = 8;
    const QString go = p.tmp.path() + L1("/go");
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < n; ++i) {
        QProcessEnvironment e;
        e.insert(L1("KV_SAVE_CHILD_FIXED_CLOCK"), L1("1"));
        e.insert(L1("KV_SAVE_CHILD_GO"), go);
        e.insert(L1("KV_SAVE_CHILD_READY"), p.tmp.path() + L1("/ready") + QString::number(i));
        children.emplace_back(startChild(p.shared, p.priv, e));
    }
    // All of them loaded and waiting, then all of them at once.
    for (int waited = 0; waited < 60000; waited += 5) {
        int ready = 0;
        for (int i = 0; i < n; ++i)
            ready += QFileInfo::exists(p.tmp.path() + L1("/ready") + QString::number(i));
        if (ready == n)
            break;
        QThread::msleep(5);
    }
    putFile(go, "go");
    for (auto &c : children) {
        ASSERT_TRUE(c->waitForFinished(60000));
        EXPECT_EQ(c->exitCode(), 0) << c->readAll().toStdString();
    }
    const QStringList files = p.backups();
    ASSERT_EQ(files.size(), 2 * n) << files.join(L1(", ")).toStdString();
    const QString stamp = L1("orders_") + backupStamp(kFixedClock);
    const QByteArray prg = fileBytes(fixturePath(L1("program_full/orders.prg")));
    const QByteArray prf = fileBytes(fixturePath(L1("program_full/orders.prf")));
    for (int i = 1; i <= n; ++i) {
        const QString base = p.priv + L1("bak/") + stamp + (i == 1 ? QString() : L1("_") + QString::number(i));
        // Every save backed up a whole pair: the fixture's (each save writes
        // the same program back).
        EXPECT_EQ(fileBytes(base + L1(".prg.q7bak")), prg) << i;
        EXPECT_EQ(fileBytes(base + L1(".prf.q7bak")), prf) << i;
    }
}

// A save stopped (as a kill stops it) after the new .prg is in place and
// before the .prf: the marker stays and names the backup pair; the next load
// asks before it loads anything, and each answer does what it says.
TEST(ProgramSaveProcesses, AnInterruptedSaveIsSeenByTheNextLoad)
{
    const struct {
        const char *what;
        Answer answer;
        bool loads, restored;
    } cases[] = {
        {"Cancel loads nothing", Answer::Cancel, false, false},
        {"No loads the scripts as they are", Answer::No, true, false},
        {"Yes restores the backup pair and loads it", Answer::Yes, true, true},
    };
    const QByteArray prg = fileBytes(fixturePath(L1("program_full/orders.prg")));
    const QByteArray prf = fileBytes(fixturePath(L1("program_full/orders.prf")));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ProcessProject p;
        QProcessEnvironment e;
        e.insert(L1("KV_SAVE_CHILD_STOP_AFTER"), L1("orders.prg"));
        e.insert(L1("KV_SAVE_CHILD_NOTE"), L1("Written by the save that was stopped."));
        std::unique_ptr<QProcess> child(startChild(p.shared, p.priv, e));
        ASSERT_TRUE(child->waitForFinished(60000));
        ASSERT_EQ(child->exitCode(), 3) << child->readAll().toStdString();
        // A pair from two saves, and the marker.
        const QByteArray halfPrg = fileBytes(p.priv + L1("orders.prg"));
        ASSERT_NE(halfPrg, prg);
        ASSERT_EQ(fileBytes(p.priv + L1("orders.prf")), prf);
        const QString marker = p.priv + L1("__source__/orders/") + kInterruptedSaveMarker;
        ASSERT_TRUE(QFileInfo(marker).isFile());
        const QStringList backups = p.backups();   // by name: the .prf's first
        ASSERT_EQ(backups.size(), 2);
        ASSERT_TRUE(backups.at(1).endsWith(L1(".prg.q7bak")));

        ScriptedPrompter prompts;
        prompts.answers.push_back(c.answer);
        PrompterScope scope(prompts);
        auto dm = makeRepository();
        ProgramLoader loader(*dm, p.shared, p.priv);
        const ProgramLoadResult r = loader.prg_importExecute(L1("orders"));
        ASSERT_EQ(prompts.log.size(), 1u);
        EXPECT_EQ(prompts.log[0].kind, L1("yesnocancel"));
        const QString question = prompts.log[0].text;
        EXPECT_EQ(question.toStdString(),
                  interruptedSaveQuestion(L1("orders"), {L1("bak/") + backups.at(1), L1("bak/") + backups.at(0)}).toStdString());
        EXPECT_TRUE(question.startsWith(L1("The last save of program orders was interrupted")));
        for (const QString &b : backups)
            EXPECT_TRUE(question.contains(L1("bak/") + b)) << b.toStdString();
        EXPECT_TRUE(r.interruptedSave);
        EXPECT_EQ(r.loaded(), c.loads);
        EXPECT_EQ(r.backupRestored, c.restored);
        EXPECT_EQ(loader.loadedProgram(), c.loads ? L1("orders") : QString());
        // Only a choice carried out removes the marker.
        EXPECT_EQ(QFileInfo::exists(marker), !c.loads);
        // Restoring gives back the previous pair, byte for byte.
        EXPECT_EQ(fileBytes(p.priv + L1("orders.prg")), c.restored ? prg : halfPrg);
        EXPECT_EQ(fileBytes(p.priv + L1("orders.prf")), prf);
        // The backups stay as they were.
        EXPECT_EQ(p.backups(), backups);
    }
}
