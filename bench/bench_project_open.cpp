// Opening a project of many programs: the local storage, the application
// scripts and the program-list scan of kv::Project::open, beside a plain
// read of the same files in the same run. The counter "ratio" is the open's
// time over the plain read's; the sizes 250/500/1000 show the growth.
#include "platform/file_util.h"
#include "platform/prompter.h"
#include "repository/dm_form.h"
#include "repository/project.h"
#include "repository/repository_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

using namespace kv;

namespace {

const QString kFixture = QStringLiteral(__FILE__).section(QLatin1Char('/'), 0, -3)
                         + QStringLiteral("/tests/fixtures/project_nav");

// A copy of the navigator fixture with `programs` more programs in its
// shared folder, each a copy of its plain program under its own name.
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
            const QString name = home + QStringLiteral("prgs/gen%1").arg(i, 4, 10, QLatin1Char('0'));
            const QByteArray id = QByteArray("gen") + QByteArray::number(i).rightJustified(4, '0');
            QByteArray p = prg;
            p.replace(QByteArray("plain"), id);
            QByteArray f = prf;
            f.replace(QByteArray("plain"), id);
            writeFileAtomic(name + QStringLiteral(".prg"), p);
            writeFileAtomic(name + QStringLiteral(".prf"), f);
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

// Every file of the project read once, as bytes.
qint64 plainRead(const QString &home)
{
    qint64 bytes = 0;
    QDirIterator it(home, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        bytes += readFileBytes(it.next()).size();
    return bytes;
}

void BM_ProjectOpen(benchmark::State &state)
{
    const int programs = int(state.range(0));
    GeneratedProject &g = project(programs);
    const QString home = QFileInfo(g.main).absolutePath() + QStringLiteral("/../");
    ScriptedPrompter quiet;
    PrompterScope scope(quiet);
    QTemporaryDir storage;
    auto dm = makeRepository();
    Project prj(*dm);
    prj.tempDir = storage.path();
    double openSeconds = 0, plainSeconds = 0;
    qint64 listed = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        prj.open(g.main, QStringLiteral("dev"));
        listed = prj.programNames().size();
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(plainRead(home));
        const auto t2 = std::chrono::steady_clock::now();
        state.PauseTiming();
        prj.close();
        state.ResumeTiming();
        openSeconds += std::chrono::duration<double>(t1 - t0).count();
        plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    if (listed < programs)
        state.SkipWithError("the program list misses generated programs");
    state.counters["programs"] = double(listed);
    state.counters["open_ms"] = 1000 * openSeconds / double(state.iterations());
    state.counters["plain_read_ms"] = 1000 * plainSeconds / double(state.iterations());
    state.counters["ratio"] = plainSeconds > 0 ? openSeconds / plainSeconds : 0;
    state.SetComplexityN(programs);
}
BENCHMARK(BM_ProjectOpen)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
