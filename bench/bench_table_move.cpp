// "&Move" of the tables grid: 500 of 1,500 tables of 60 fields each moved
// after the first table (every table renumbered, each carrying its fields
// and indexes along), side by side with tables_import of the same tables
// script in the same run.
#include <benchmark/benchmark.h>

#include "workbench/table_move.h"

#include "platform/table.h"
#include "repository/app/repo_scripts.h"
#include "repository/tables/dm_form.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// With 60 fields each these make 90000 field rows, plus one index head and one index segment per
// table.
constexpr int kTables = 1500;
constexpr int kFields = 60;

// Members are destroyed in reverse order: repo, which is built on dm, goes first, and the
// temporary folder last.
struct TablesProject {
    QTemporaryDir tmp;
    kv::Tdm_form dm;
    std::unique_ptr<kv::RepositoryScripts> repo;

    TablesProject()
    {
        const QString shared = tmp.path() + QStringLiteral("/prgs/");
        QDir().mkpath(shared);
        dm.createTables();
        // The tables are created and activated before any rows are appended to them.
        dm.attiva_disattiva_tables(true);
        repo = std::make_unique<kv::RepositoryScripts>(dm, kv::ScriptCaches(shared, shared + QStringLiteral("dev/")));
        std::vector<QVariantList> tables, fields, heads, segments;
        for (int t = 1; t <= kTables; ++t) {
            tables.push_back({t, QStringLiteral("tab%1").arg(t), QStringLiteral("TAB%1").arg(t), QStringLiteral("db")});
            for (int f = 1; f <= kFields; ++f)
                fields.push_back({t, f, QStringLiteral("f%1").arg(f), QStringLiteral("F%1").arg(f), QStringLiteral("A"),
                                  QStringLiteral("10")});
            heads.push_back({t, 1, QStringLiteral("pk%1").arg(t)});
            segments.push_back({t, 1, 1, QStringLiteral("f1"), QStringLiteral("A")});
        }
        dm.t_tabelle->appendRows(tables);
        dm.t_campi->appendRows(fields);
        dm.t_indicitesta->appendRows(heads);
        dm.t_indici->appendRows(segments);
        // Writes the script that tables_import() reads back in both benchmarks, so it has to run
        // after the four fills.
        repo->tables_export();
    }
};

// Built on the first call and shared by both benchmarks. Each calls it before its loop, so the
// construction is not timed.
TablesProject &project()
{
    static TablesProject p;
    return p;
}

void BM_TablesImport(benchmark::State &state)
{
    TablesProject &p = project();
    for (auto _ : state)
        p.repo->tables_import();
}

void BM_MoveTables(benchmark::State &state)
{
    TablesProject &p = project();
    for (auto _ : state) {
        state.PauseTiming();
        // A move changes the order of the tables, so the exported state is loaded again before
        // each pass; otherwise the second move would start from the first one's result.
        p.repo->tables_import();
        p.dm.attiva_disattiva_tables(true);
        // The cursor marks where the moved tables go, here after table 1.
        p.dm.t_tabelle->locate({QStringLiteral("Id")}, {1});
        state.ResumeTiming();
        // The range is inclusive, 500 tables: 1001 becomes 2 and the old 2 becomes 502.
        const bool moved = kv::moveTables(p.dm, QStringLiteral("1001"), QStringLiteral("1500"));
        benchmark::DoNotOptimize(moved);
    }
}

} // namespace

BENCHMARK(BM_TablesImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveTables)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
