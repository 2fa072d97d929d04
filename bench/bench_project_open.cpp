// Opening a project of many programs: the local storage, the application
// scripts and the program-list scan of kv::Project::open, then the navigator
// tree built from the scanned list as the workbench does after the open,
// beside a plain read of the files that open reads, in the same run.
// "open_ms" is the whole open with its tree, "nav_ms" the tree alone; the
// counter "ratio" is the whole open's time over the plain read's; the sizes
// 250/500/1000 show the growth. The other counters "*_ms" split the
// repository open into its steps.
#include "platform/file_util.h"
#include "platform/prompter.h"
#include "repository/tables/dm_form.h"
#include "repository/app/project.h"
#include "repository/tables/repository_setup.h"
#include "repository/text/script_cache.h"
#include "workbench/navigator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "gui_bench_main.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

using namespace kv;

namespace {

const QString kFixture = QStringLiteral(__FILE__).section(QLatin1Char('/'), 0, -3)
                         + QStringLiteral("/tests/fixtures/project_nav");

const QString kDeveloper = QStringLiteral("dev");

// A copy of the navigator fixture with `programs` more programs in its
// shared folder, each a copy of its plain program under its own name. One in
// four is checked out too: a copy of it stands in the developer's private
// folder, so the tree gets a program node for it.
struct GeneratedProject {
    QTemporaryDir dir;
    QString main;
    explicit GeneratedProject(int programs)
    {
        const QString home = dir.path() + QStringLiteral("/big/");
        copyFolder(kFixture, home);
        QFile::remove(home + QStringLiteral("make_fixture.py"));
        const QString src = QDir(home + QStringLiteral("htdocs")).entryList({QStringLiteral("*.php")}).value(0);
        main = home + QStringLiteral("htdocs/big.php");
        QFile::rename(home + QStringLiteral("htdocs/") + src, main);
        const QString ini = QDir(home).entryList({QStringLiteral("*.ini")}).value(0);
        QFile::rename(home + ini, home + QStringLiteral("big.ini"));
        const QByteArray prg = readFileBytes(home + QStringLiteral("prgs/plain.prg"));
        const QByteArray prf = readFileBytes(home + QStringLiteral("prgs/plain.prf"));
        for (int i = 0; i < programs; ++i) {
            const QString file = QStringLiteral("gen%1").arg(i, 4, 10, QLatin1Char('0'));
            const QByteArray id = file.toLatin1();
            QByteArray p = prg;
            p.replace(QByteArray("plain"), id);
            QByteArray f = prf;
            f.replace(QByteArray("plain"), id);
            QStringList folders = {home + QStringLiteral("prgs/")};
            if (i % 4 == 0)
                folders << home + QStringLiteral("prgs/") + kDeveloper + QLatin1Char('/');
            for (const QString &folder : folders) {
                writeFileAtomic(folder + file + QStringLiteral(".prg"), p);
                writeFileAtomic(folder + file + QStringLiteral(".prf"), f);
            }
        }
    }
};

GeneratedProject &project(int programs)
{
    static std::map<int, std::unique_ptr<GeneratedProject>> made;
    auto &p = made[programs];
    if (!p)
        p = std::make_unique<GeneratedProject>(programs);
    return *p;
}

// The files an open reads: the main script, the application INI, the
// repository scripts, the repository caches with their digest records (the
// tables and data models are loaded from them while their scripts are
// unchanged) and the program scripts the scan reads (the .prg only): every
// one of the private folder, and those of the shared folder that the
// private folder does not hold.
QStringList filesOpenReads(const Project &prj)
{
    const ProjectPaths &p = prj.paths();
    QStringList files = {p.mainScript, p.homeDir + p.projectName + QStringLiteral(".ini")};
    for (RepoUnit u : {RepoUnit::Servers, RepoUnit::Tables, RepoUnit::Models, RepoUnit::Menus, RepoUnit::AppVars})
        files << p.sharedDir + defaultScriptName(u);
    for (const QString &cache : {QStringLiteral("tables"), QStringLiteral("models")}) {
        for (const QString &f : repositoryCacheFileNames(cache))
            files << p.sharedDir + QStringLiteral("__source__/") + f;
        files << p.sharedDir + QStringLiteral("__source__/") + cache + QStringLiteral(".md5");
    }
    QSet<QString> held;
    for (const QString &f : QDir(p.privateDir).entryList({QStringLiteral("*.prg")}, QDir::Files)) {
        files << p.privateDir + f;
        held.insert(f.toCaseFolded());
    }
    for (const QString &f : QDir(p.sharedDir).entryList({QStringLiteral("*.prg")}, QDir::Files))
        if (!held.contains(f.toCaseFolded()))
            files << p.sharedDir + f;
    return files;
}

// The tree the workbench builds after the open (Navigator::carica_supertree
// on the scanned list): the three top-level nodes and a node per private
// program, the "Programs" node expanded.
int buildNavigator(QTreeWidget &tree, const Project &prj)
{
    QTreeWidgetItem *programs = Navigator::addProjectNodes(&tree);
    Navigator::addProgramNodes(programs, prj.programList());
    programs->setExpanded(true);
    return programs->childCount();
}

int privatePrograms(const Project &prj)
{
    int n = 0;
    for (const ProgramListEntry &e : prj.programList())
        n += e.isPrivate;
    return n;
}

// The same files read once, as bytes.
qint64 plainRead(const QStringList &files)
{
    qint64 bytes = 0;
    for (const QString &f : files)
        bytes += readFileBytes(f).size();
    return bytes;
}

// The local storage folder is kept from one open to the next, as the user's
// temporary folder is; with freshStorage every open gets an empty one (the
// first open of a session).
void openProject(benchmark::State &state, bool freshStorage)
{
    const int programs = int(state.range(0));
    GeneratedProject &g = project(programs);
    ScriptedPrompter quiet;
    PrompterScope scope(quiet);
    auto storage = std::make_unique<QTemporaryDir>();
    auto dm = makeRepository();
    Project prj(*dm);
    prj.tempDir = storage->path();
    // The time of each step, from the progress calls of the open.
    std::map<QString, double> stepSeconds;
    QString running;
    auto mark = std::chrono::steady_clock::now();
    prj.onProgress = [&](const QString &step) {
        const auto now = std::chrono::steady_clock::now();
        if (!running.isEmpty())
            stepSeconds[running] += std::chrono::duration<double>(now - mark).count();
        running = step;
        mark = now;
    };
    // The first open writes the repository caches; the files are listed
    // once they exist.
    prj.open(g.main, kDeveloper);
    const QStringList files = filesOpenReads(prj);
    const int expectedNodes = privatePrograms(prj);
    prj.close();
    for (const QString &f : files)
        if (!QFileInfo(f).isFile())
            state.SkipWithError(qPrintable(QStringLiteral("no file ") + f));
    stepSeconds.clear();
    running.clear();

    QTreeWidget tree;
    double openSeconds = 0, navSeconds = 0, plainSeconds = 0;
    qint64 listed = 0;
    int nodes = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        prj.open(g.main, kDeveloper);
        const auto tScan = std::chrono::steady_clock::now();
        nodes = buildNavigator(tree, prj);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(plainRead(files));
        const auto t2 = std::chrono::steady_clock::now();
        stepSeconds[running] += std::chrono::duration<double>(tScan - mark).count();
        running.clear();
        state.PauseTiming();
        listed = prj.programNames().size();
        tree.clear();
        prj.close();
        if (freshStorage) {
            storage = std::make_unique<QTemporaryDir>();
            prj.tempDir = storage->path();
        }
        state.ResumeTiming();
        openSeconds += std::chrono::duration<double>(t1 - t0).count();
        navSeconds += std::chrono::duration<double>(t1 - tScan).count();
        plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    if (listed < programs)
        state.SkipWithError("the program list misses generated programs");
    else if (nodes != expectedNodes || nodes < programs / 4)
        state.SkipWithError("the navigator misses private programs");
    const double n = double(state.iterations());
    state.counters["programs"] = double(listed);
    state.counters["files"] = double(files.size());
    state.counters["nav_nodes"] = double(nodes);
    state.counters["open_ms"] = 1000 * openSeconds / n;
    state.counters["nav_ms"] = 1000 * navSeconds / n;
    state.counters["plain_read_ms"] = 1000 * plainSeconds / n;
    state.counters["ratio"] = plainSeconds > 0 ? openSeconds / plainSeconds : 0;
    const std::pair<const char *, QString> steps[] = {
        {"storage_ms", project_step::LocalStorage}, {"app_ms", project_step::Properties},
        {"vars_ms", project_step::Variables},       {"tables_ms", project_step::Tables},
        {"scan_ms", project_step::Programs},
    };
    for (const auto &[counter, step] : steps)
        state.counters[counter] = 1000 * stepSeconds[step] / n;
    state.SetComplexityN(programs);
}
void BM_ProjectOpen(benchmark::State &state) { openProject(state, false); }
void BM_ProjectOpenFreshStorage(benchmark::State &state) { openProject(state, true); }

BENCHMARK(BM_ProjectOpen)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ProjectOpenFreshStorage)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

// The tree's items carry icons: a GUI application.
int main(int argc, char **argv) { return kvbench::runGuiBenchmarks(argc, argv); }
