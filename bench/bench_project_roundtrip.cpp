// The round trip of a project of many small programs through ProgramLoader:
// every program loaded from its scripts (a parse, which writes its cache)
// and saved back (backup of the pair, both scripts, fresh cache), beside a
// plain read of the same script files in the same run. Counters: "rt_ms"
// the round trip ("load_ms" its loads, "save_ms" its saves),
// "plain_read_ms" the plain read, "ratio" the one over the
// other, "cpu_per_wall" the process's CPU time over the wall time of the
// round trip; the sizes 250/500/1000 show the growth.
//
// BM_ProjectSaveFilesAlone does, for the same programs, only what a save
// must do on disk whatever it costs to parse and build: read the pair, make
// the backup pair (further names of the old scripts), put the marker and the
// two scripts in place (each file flushed to the disk as a user file is) and
// remove the marker, with no
// parse, no build and no cache. Its "ratio" against the plain read is the
// least the round trip's ratio can be on this disk.
#include "platform/file_exclusive.h"
#include "platform/file_util.h"
#include "platform/prompter.h"
#include "repository/load_save/program_io.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/repository_setup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>

#include <sys/resource.h>

using namespace kv;

namespace {

const QString kFixture = QStringLiteral(__FILE__).section(QLatin1Char('/'), 0, -3)
                         + QStringLiteral("/tests/fixtures/program_full/");

// `programs` copies of the fixture program (about 7.6 KB of scripts, every
// section), each under its own name, in the shared folder and in the
// developer's private folder, as a checked-out project holds them.
struct SmallProgramsProject {
    QTemporaryDir dir;
    QString shared, priv;
    QStringList names, files;
    qint64 bytes = 0;
    explicit SmallProgramsProject(int programs)
    {
        shared = dir.path() + QStringLiteral("/prgs/");
        priv = shared + QStringLiteral("dev/");
        makePath(priv);
        const QByteArray prg = readFileBytes(kFixture + QStringLiteral("orders.prg"));
        const QByteArray prf = readFileBytes(kFixture + QStringLiteral("orders.prf"));
        for (int i = 0; i < programs; ++i) {
            const QString name = QStringLiteral("gen%1").arg(i, 4, 10, QLatin1Char('0'));
            QByteArray p = prg, f = prf;
            p.replace(QByteArray("orders"), name.toLatin1());
            f.replace(QByteArray("orders"), name.toLatin1());
            for (const QString &folder : {shared, priv}) {
                writeFileAtomic(folder + name + QStringLiteral(".prg"), p);
                writeFileAtomic(folder + name + QStringLiteral(".prf"), f);
            }
            names << name;
            files << priv + name + QStringLiteral(".prg") << priv + name + QStringLiteral(".prf");
            bytes += p.size() + f.size();
        }
    }
    // The caches' records stop matching the scripts, as when the scripts
    // changed since the caches were made (the record stays, a digit of the
    // declaration's digest changed in place), so that each round trip
    // parses as the first did. The backups stay, as they do until a
    // check-in.
    void reset() const
    {
        for (const QString &name : names) {
            QFile record(priv + QStringLiteral("__source__/") + name + QStringLiteral("/program.md5"));
            if (!record.exists())
                continue; // no cache yet
            if (!record.open(QIODevice::ReadWrite))
                throw std::runtime_error("a digest record cannot be opened");
            char first = 0;
            if (!record.getChar(&first) || !record.seek(0) || !record.putChar(first == '0' ? '1' : '0'))
                throw std::runtime_error("a digest record cannot be changed");
        }
    }
};

SmallProgramsProject &project(int programs)
{
    static std::map<int, std::unique_ptr<SmallProgramsProject>> made;
    auto &p = made[programs];
    if (!p)
        p = std::make_unique<SmallProgramsProject>(programs);
    return *p;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

qint64 plainRead(const QStringList &files)
{
    qint64 bytes = 0;
    for (const QString &f : files)
        bytes += readFileBytes(f).size();
    return bytes;
}

void BM_ProjectRoundTrip(benchmark::State &state)
{
    SmallProgramsProject &g = project(int(state.range(0)));
    ScriptedPrompter quiet;
    PrompterScope scope(quiet);
    auto dm = makeRepository();
    ProgramLoader loader(*dm, g.shared, g.priv);
    using clock = std::chrono::steady_clock;
    double rt = 0, plain = 0, cpu = 0, loads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
        const double c0 = cpuSeconds();
        const auto t0 = clock::now();
        for (const QString &name : g.names) {
            const auto l0 = clock::now();
            if (loader.prg_importExecute(name).source != ProgramSource::UserScript)
                throw std::runtime_error("the program was not parsed from its scripts");
            loads += std::chrono::duration<double>(clock::now() - l0).count();
            if (!loader.prg_exportExecute().cacheWritten)
                throw std::runtime_error("the save wrote no cache");
        }
        const auto t1 = clock::now();
        const double c1 = cpuSeconds();
        benchmark::DoNotOptimize(plainRead(g.files));
        const auto t2 = clock::now();
        rt += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
        cpu += c1 - c0;
    }
    const double n = double(state.iterations());
    state.counters["programs"] = double(g.names.size());
    state.counters["MB"] = double(g.bytes) / 1e6;
    state.counters["rt_ms"] = 1000 * rt / n;
    state.counters["load_ms"] = 1000 * loads / n;
    state.counters["save_ms"] = 1000 * (rt - loads) / n;
    state.counters["plain_read_ms"] = 1000 * plain / n;
    state.counters["ratio"] = plain > 0 ? rt / plain : 0;
    state.counters["cpu_per_wall"] = rt > 0 ? cpu / rt : 0;
    state.SetComplexityN(state.range(0));
}

void BM_ProjectSaveFilesAlone(benchmark::State &state)
{
    SmallProgramsProject &g = project(int(state.range(0)));
    const QString bak = g.priv + QStringLiteral("bak_alone/"), marks = g.priv + QStringLiteral("marks_alone/");
    makePath(bak);
    makePath(marks);
    using clock = std::chrono::steady_clock;
    double files = 0, plain = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        const auto t0 = clock::now();
        for (const QString &name : g.names) {
            const QString prgPath = g.priv + name + QStringLiteral(".prg"), prfPath = g.priv + name + QStringLiteral(".prf");
            const QByteArray prg = readFileBytes(prgPath), prf = readFileBytes(prfPath);
            const QString stamp = bak + name + QLatin1Char('_') + QString::number(round);
            if (linkExclusive(prgPath, stamp + QStringLiteral(".prg")) != LinkResult::Linked
                || linkExclusive(prfPath, stamp + QStringLiteral(".prf")) != LinkResult::Linked)
                throw std::runtime_error("a backup could not be made");
            const QString marker = marks + name;
            StagedWrite mark(marker, interruptedSaveMarkerBytes(name, {stamp}));
            StagedWrite newPrg(prgPath, prg), newPrf(prfPath, prf);
            mark.flush();
            newPrg.flush();
            newPrf.flush();
            mark.publish();
            newPrg.publish();
            newPrf.publish();
            QFile::remove(marker);
        }
        const auto t1 = clock::now();
        benchmark::DoNotOptimize(plainRead(g.files));
        const auto t2 = clock::now();
        files += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["programs"] = double(g.names.size());
    state.counters["files_ms"] = 1000 * files / n;
    state.counters["plain_read_ms"] = 1000 * plain / n;
    state.counters["ratio"] = plain > 0 ? files / plain : 0;
}

BENCHMARK(BM_ProjectRoundTrip)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(3)->Complexity(benchmark::oN);
BENCHMARK(BM_ProjectSaveFilesAlone)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
