// Cost of the repository rules on growing data: statements inserted at the
// top of a long action (each shifts every follower), view fields appended,
// and the first of many table definitions deleted (every follower renumbered
// with its fields).
#include "platform/table.h"
#include "repository/tables/dm_form.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace kv;

namespace {

// Goes through append(), one setValue() per pair and post(), so the row is added as a single edit
// and not through the bulk path. Columns left out of the list are not set here.
void addRow(Table &t, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    t.append();
    for (const auto &[c, v] : values)
        t.setValue(QString::fromLatin1(c), v);
    t.post();
}

void BM_StatementInsertAtTop(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Tdm_form dm;
        // Program and action are posted while the timer is paused, so only the statement inserts
        // are measured.
        addRow(*dm.t_programmi, {{"nome", QStringLiteral("P")}});
        addRow(*dm.t_azioni, {{"azione", QStringLiteral("A")}});
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            // Back to the top before each insert, so the new statement goes in ahead of all
            // earlier ones. With n = 50 the inserts shift 0 + 1 + ... + 49 = 1225 rows; with n =
            // 800 they shift 319600.
            dm.t_operazioni->first();
            // Set again on each pass, so the loop does not depend on the flag outlasting an
            // insert.
            dm.insert_requested = true;
            dm.t_operazioni->insert();
            dm.t_operazioni->setValue(QStringLiteral("operazione"), QStringLiteral("Remark"));
            dm.t_operazioni->post();
        }
        benchmark::DoNotOptimize(dm.t_operazioni->recordCount());
    }
    state.SetComplexityN(n);
}
// Complexity() without an argument lets the library pick the growth curve that fits the three
// sizes best.
BENCHMARK(BM_StatementInsertAtTop)->Arg(50)->Arg(200)->Arg(800)->Complexity();

void BM_ViewFieldsAppended(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Tdm_form dm;
        addRow(*dm.t_programmi, {{"nome", QStringLiteral("P")}});
        addRow(*dm.t_task, {{"nome", QStringLiteral("V")}});
        state.ResumeTiming();
        // Each field is a separate post, so the cost per row at 800 fields can be compared with
        // that at 50.
        for (int i = 0; i < n; ++i)
            addRow(*dm.t_select, {{"campo", QStringLiteral("f%1").arg(i)}});
        benchmark::DoNotOptimize(dm.t_select->recordCount());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ViewFieldsAppended)->Arg(50)->Arg(200)->Arg(800)->Complexity();

void BM_DeleteFirstTableDefinition(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Tdm_form dm;
        {
            // The guard's block ends before the delete: bulk mode covers the fill alone, and the
            // timed deleteRecord() runs outside it.
            LoadingGuard bulk(dm, LoadFlag::Bulk);
            std::vector<QVariantList> tables, fields;
            for (int i = 1; i <= n; ++i) {
                tables.push_back({i, QStringLiteral("T%1").arg(i)});
                // Five fields per table: n = 800 gives 4000 field rows, of which 3995 belong to
                // tables that follow the deleted one.
                for (int f = 1; f <= 5; ++f)
                    fields.push_back({i, f, QStringLiteral("f%1").arg(f)});
            }
            dm.t_tabelle->appendRows(tables);
            dm.t_campi->appendRows(fields);
        }
        dm.t_tabelle->first();
        state.ResumeTiming();
        dm.t_tabelle->deleteRecord();
        benchmark::DoNotOptimize(dm.t_tabelle->recordCount());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_DeleteFirstTableDefinition)->Arg(50)->Arg(200)->Arg(800)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    // Built before the benchmarks and destroyed when main returns, so it outlasts all the Qt
    // objects they create.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
