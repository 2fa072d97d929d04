// Table engine throughput: keyed inserts into an ordered table through the
// row API (hooks, signals, key checks) and through the bulk paths (appendRows,
// prepareRows + replaceRows), whole-row reads, navigation,
// and reloads from the XML packet and the binary form. The binary reload also
// reports how many times faster it is than the XML reload of the same rows,
// measured in the same process.
#include <benchmark/benchmark.h>

#include "platform/table.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>

using namespace kv;

namespace {

// The key lists are made exactly this long, and each item count is iterations times this number;
// rates stay right only while both use the constant.
constexpr int kRows = 1000000;

// Shaped like the per-program tables: program name, number, name, a flag.
std::unique_ptr<Table> makeTable()
{
    // The column order is a contract with rows(), which fills its cells by position: prg, id,
    // nome, flag. Change both together.
    auto t = std::make_unique<Table>(QStringLiteral("t_bench"), QVector<ColumnDef>{
        textCol(QStringLiteral("prg"), 100), intCol(QStringLiteral("id")), textCol(QStringLiteral("nome"), 40),
        boolCol(QStringLiteral("flag"))});
    // Order and unique key use the same pair. As rows() gives one prg to all rows, id alone
    // decides both the position and the uniqueness.
    t->setOrder({QStringLiteral("prg"), QStringLiteral("id")});
    t->addUniqueKey({QStringLiteral("prg"), QStringLiteral("id")});
    t->open();
    return t;
}

// Returns the numbers 1 to kRows once each, so no insert can break the unique key. The generator
// has a fixed seed, which makes the shuffled order the same on each run of one build and keeps
// timings comparable.
std::vector<int> keys(bool shuffled)
{
    std::vector<int> k(kRows);
    std::iota(k.begin(), k.end(), 1);
    if (shuffled)
        std::shuffle(k.begin(), k.end(), std::mt19937(42));
    return k;
}

// Builds the cells for the given ids in the order given. Name and flag follow from the low bits of
// the id: id 5 gives 5 & 3 = 1, "beta", and true; id 4 gives "alpha" and false. The strings are
// implicitly shared, so a million rows do not mean a million copies of the program name.
std::vector<QVariantList> rows(const std::vector<int> &k)
{
    const QString prg = QStringLiteral("PROGRAM");
    const QString names[4] = {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma"),
                              QStringLiteral("delta")};
    std::vector<QVariantList> r;
    r.reserve(k.size());
    for (int id : k)
        r.push_back({prg, id, names[id & 3], (id & 1) == 1});
    return r;
}

// Shared body of the two row-API benchmarks, which differ only in the order of the ids. The data
// is built once before the loop, so generating it costs no measured time.
void insertRecords(benchmark::State &state, bool shuffled)
{
    const std::vector<QVariantList> data = rows(keys(shuffled));
    for (auto _ : state) {
        state.PauseTiming();
        auto t = makeTable();
        state.ResumeTiming();
        for (const QVariantList &r : data)
            t->appendRecord(r);
        benchmark::DoNotOptimize(t->recordCount());
        // Freeing a million rows takes time of its own; the table is destroyed explicitly under a
        // paused timer, as otherwise its destructor would run with the clock on.
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertRecordInKeyOrder(benchmark::State &state) { insertRecords(state, false); }
void BM_InsertRecordShuffled(benchmark::State &state) { insertRecords(state, true); }

// Uses the same shuffled rows as BM_InsertRecordShuffled, so the two results differ by the path
// taken and not by the data.
void BM_AppendRowsShuffled(benchmark::State &state)
{
    const std::vector<QVariantList> data = rows(keys(true));
    for (auto _ : state) {
        state.PauseTiming();
        auto t = makeTable();
        state.ResumeTiming();
        t->appendRows(data);
        benchmark::DoNotOptimize(t->recordCount());
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The loader's two steps: content prepared apart, then swapped in.
void BM_PrepareAndReplaceShuffled(benchmark::State &state)
{
    const std::vector<QVariantList> data = rows(keys(true));
    for (auto _ : state) {
        state.PauseTiming();
        auto t = makeTable();
        state.ResumeTiming();
        // Both steps lie inside the timed part, so the result is their sum. The content is moved
        // into the table and must not be used afterwards.
        TableContent content = t->prepareRows(data);
        t->replaceRows(std::move(content));
        benchmark::DoNotOptimize(t->recordCount());
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Whole rows read back in order, as the writers read them.
void BM_ReadRowValues(benchmark::State &state)
{
    auto t = makeTable();
    t->appendRows(rows(keys(false)));
    // The row order is fetched once, outside the loop, so that only rowValues() is measured.
    const std::vector<int> order = t->allRowsInOrder();
    for (auto _ : state) {
        qsizetype cells = 0;
        for (int r : order)
            cells += t->rowValues(r).size();
        benchmark::DoNotOptimize(cells);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Walks the table by its cursor and reads one column by name, so the cost of finding "id" is part
// of each step.
void BM_ScanFirstToLast(benchmark::State &state)
{
    auto t = makeTable();
    t->appendRows(rows(keys(false)));
    for (auto _ : state) {
        // The ids add up to 500000500000, which does not fit in 32 bits.
        qint64 sum = 0;
        for (t->first(); !t->eof(); t->next())
            sum += t->asInt(QStringLiteral("id"));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ReloadXml(benchmark::State &state)
{
    auto src = makeTable();
    src->appendRows(rows(keys(false)));
    const QByteArray bytes = src->saveToXml();
    // One target table serves all passes: the first load meets an empty table, the next one the
    // rows left by the load before.
    auto t = makeTable();
    for (auto _ : state)
        t->loadFromXml(bytes);
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_ReloadBinary(benchmark::State &state)
{
    auto src = makeTable();
    src->appendRows(rows(keys(false)));
    const QByteArray bytes = src->saveToBinary();
    auto t = makeTable();
    // Reference: one XML reload of the same rows in this process.
    const QByteArray xml = src->saveToXml();
    QElapsedTimer timer;
    timer.start();
    // Runs once, before the loop, and also leaves the target filled ahead of the first binary
    // load.
    t->loadFromXml(xml);
    const double xmlNs = double(timer.nsecsElapsed());
    double binNs = 0;
    for (auto _ : state) {
        // A timer apart from the library's is needed because the ratio is worked out here, from
        // the summed time of the loads alone.
        timer.restart();
        t->loadFromBinary(bytes);
        binNs += double(timer.nsecsElapsed());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetBytesProcessed(state.iterations() * bytes.size());
    // XML time over the mean binary time: 3000 ms against three loads totalling 600 ms gives 3000
    // / 200 = 15.
    state.counters["x_faster_than_xml"] = xmlNs / (binNs / double(state.iterations()));
}

void BM_SaveBinary(benchmark::State &state)
{
    auto src = makeTable();
    src->appendRows(rows(keys(false)));
    // Each pass serialises the whole table anew; handing the size to DoNotOptimize keeps the
    // result in use.
    for (auto _ : state)
        benchmark::DoNotOptimize(src->saveToBinary().size());
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

// Fixed iteration counts stop the library from repeating million-row passes until its minimum time
// is reached.
BENCHMARK(BM_InsertRecordInKeyOrder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertRecordShuffled)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AppendRowsShuffled)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrepareAndReplaceShuffled)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadRowValues)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanFirstToLast)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReloadXml)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReloadBinary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveBinary)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
