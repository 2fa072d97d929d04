// The check-out state of the object shown: the scan of the developer
// folders, the holder and the header state refresh_bottoni_check derives,
// side by side with one plain listing of the same folders (the floor any
// scan pays). Folders of 500 scripts each, 10 to 30 of them.
#include <benchmark/benchmark.h>

#include "workbench/team_rules.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

constexpr int kScriptsPerFolder = 500;

// A shared folder with `folders` developer folders, made once per size.
const QString &sharedFolder(int folders)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> made;
    static std::map<int, QString> paths;
    if (!made.count(folders)) {
        auto dir = std::make_unique<QTemporaryDir>();
        const QString shared = dir->path() + QStringLiteral("/prgs/");
        for (int d = 0; d < folders; ++d) {
            const QString dev = shared + QStringLiteral("dev%1/").arg(d, 2, 10, QLatin1Char('0'));
            QDir().mkpath(dev);
            for (int i = 0; i < kScriptsPerFolder; ++i) {
                const QString base = dev + QStringLiteral("prog%1").arg(i, 3, 10, QLatin1Char('0'));
                QFile(base + (i % 10 == 0 ? QStringLiteral(".inc") : QStringLiteral(".prg"))).open(QIODevice::WriteOnly);
                if (i % 10 != 0)
                    QFile(base + QStringLiteral(".prf")).open(QIODevice::WriteOnly);
            }
        }
        paths[folders] = shared;
        made[folders] = std::move(dir);
    }
    return paths[folders];
}

void BM_RefreshCheckState(benchmark::State &state)
{
    const QString &shared = sharedFolder(int(state.range(0)));
    // A file nobody holds: the whole list is looked through.
    for (auto _ : state) {
        const std::vector<kv::CheckedObject> rows = kv::scanCheckedObjects(shared);
        const kv::CheckState s = kv::checkStateFor(kv::holderOf(rows, QStringLiteral("nobody.prg")),
                                                   QStringLiteral("dev"));
        benchmark::DoNotOptimize(s.image);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * kScriptsPerFolder);
}

void BM_PlainListing(benchmark::State &state)
{
    const QString &shared = sharedFolder(int(state.range(0)));
    for (auto _ : state) {
        qsizetype n = 0;
        for (const QString &d : QDir(shared).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            n += QDir(shared + d).entryList(QDir::Files, QDir::Name).size();
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * kScriptsPerFolder);
}

BENCHMARK(BM_RefreshCheckState)->Arg(10)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainListing)->Arg(10)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
