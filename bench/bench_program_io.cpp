// Program load and save through ProgramLoader on a large generated program:
// a load that parses the scripts (and writes the cache, as every parse
// does), a load from the cache, and a save (backup of the previous pair,
// both scripts written through temporary files, fresh cache), measured side
// by side in each iteration. Counters: MB/s of each (script bytes over the
// time), and how many times faster the cache load is than the parse.
#include "program_generator.h"

#include "platform/file_util.h"
#include "repository/tables/dm_form.h"
#include "repository/load_save/program_io.h"
#include "repository/tables/repository_setup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace kv;

namespace {

struct Project {
    QTemporaryDir tmp;
    QString shared, priv;
    qint64 bytes = 0;
    std::unique_ptr<Tdm_form> dm = makeRepository();
    std::unique_ptr<ProgramLoader> loader;

    explicit Project(int scale)
    {
        shared = tmp.path() + QStringLiteral("/prgs/");
        priv = shared + QStringLiteral("dev/");
        QDir().mkpath(priv);
        const ProgramScripts s = writeProgramScripts(kvbench::generate(scale));
        writeFileAtomic(priv + QStringLiteral("big.prg"), s.prgBytes());
        writeFileAtomic(priv + QStringLiteral("big.prf"), s.prfBytes());
        bytes = s.prgBytes().size() + s.prfBytes().size();
        loader = std::make_unique<ProgramLoader>(*dm, shared, priv);
    }
    QString cacheRecord() const { return priv + QStringLiteral("__source__/big/program.md5"); }
    void load(ProgramSource expected)
    {
        const ProgramLoadResult r = loader->prg_importExecute(QStringLiteral("big"));
        if (r.source != expected)
            throw std::runtime_error("unexpected load source: " + r.caption.toStdString());
    }
};

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_ProgramLoadAndSave(benchmark::State &state)
{
    Project p(int(state.range(0)));
    using clock = std::chrono::steady_clock;
    double parse = 0, cache = 0, save = 0;
    for (auto _ : state) {
        // From the scripts: the cache no longer matches.
        state.PauseTiming();
        QFile::remove(p.cacheRecord());
        state.ResumeTiming();
        auto t0 = clock::now();
        p.load(ProgramSource::UserScript);
        auto t1 = clock::now();
        p.load(ProgramSource::UserCache);
        auto t2 = clock::now();
        p.loader->prg_exportExecute();
        auto t3 = clock::now();
        parse += seconds(t1 - t0);
        cache += seconds(t2 - t1);
        save += seconds(t3 - t2);
        // Each save keeps a backup of ~the program's size: keep the disk small.
        state.PauseTiming();
        deleteFolder(p.priv + QStringLiteral("bak/"));
        state.ResumeTiming();
    }
    const double n = double(state.iterations()), mb = double(p.bytes) / 1e6;
    state.SetBytesProcessed(state.iterations() * p.bytes * 3);
    state.counters["MB"] = mb;
    state.counters["parse_MBps"] = mb * n / parse;
    state.counters["cache_MBps"] = mb * n / cache;
    state.counters["save_MBps"] = mb * n / save;
    state.counters["cache_vs_parse"] = parse / cache;
}
BENCHMARK(BM_ProgramLoadAndSave)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
