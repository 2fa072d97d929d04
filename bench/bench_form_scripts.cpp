// Form functions of a large program: a definition script with filler
// functions (views, actions, expressions) gains N forms of 60 controls of
// every type. Reading (one-pass index, then the form rows) and writing are
// measured in bytes per second for growing N, so a cost that is not linear in
// the script's size shows as a falling rate. Each benchmark also times a plain
// read of the same bytes (decode and line ends) in the same process and
// reports its own time as a multiple of it ("x_plain_read").
#include "form_generator.h"

#include "platform/text.h"
#include "repository/program/form_defs.h"
#include "repository/program/form_script_codec.h"
#include "repository/program/form_script_reader.h"
#include "repository/program/form_script_writer.h"
#include "repository/tables/schema.h"
#include "repository/text/script_text.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

using namespace kv;
using namespace kv::forms;

using namespace kvbench;

namespace {

const Program &program(int formCount)
{
    static std::map<int, Program> cache;
    auto it = cache.find(formCount);
    if (it == cache.end())
        it = cache.emplace(formCount, makeProgram(formCount)).first;
    return it->second;
}

// Seconds of one plain read of the bytes (decode and line ends), best of a few.
double plainReadSeconds(const QByteArray &bytes)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const QString t = toCrLf(decodeAnsi(bytes));
        benchmark::DoNotOptimize(t.size());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

std::vector<QVariantList> declared(const Program &p)
{
    std::vector<QVariantList> out;
    const ColumnMap &f = formCols();
    for (const QVariantList &r : p.forms) {
        QVariantList row = f.blankRow();
        for (const char *c : {"prg", "nomeform", "posizione"})
            row[f.index(QLatin1String(c))] = r[f.index(QLatin1String(c))];
        out.push_back(row);
    }
    return out;
}

// bytes: what one iteration reads or writes (the whole script, or its forms).
void report(benchmark::State &state, const Program &p, qint64 bytes, double seconds)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["kb"] = double(bytes) / 1024.0;
    state.counters["controls"] = double(p.controls.size());
    // The plain read of as many bytes: the script's rate times the bytes.
    const double plain = plainReadSeconds(p.bytes) * double(bytes) / double(p.bytes.size());
    state.counters["x_plain_read"] = seconds / std::max(1e-12, plain);
}

void BM_PlainRead(benchmark::State &state)
{
    const Program &p = program(int(state.range(0)));
    for (auto _ : state) {
        const QString t = toCrLf(decodeAnsi(p.bytes));
        benchmark::DoNotOptimize(t.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * p.bytes.size());
}

// The whole read: decode, one-pass index of the script, form and control rows.
void BM_ReadForms(benchmark::State &state)
{
    const Program &p = program(int(state.range(0)));
    const std::vector<QVariantList> decl = declared(p);
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const ScriptIndex ix(toCrLf(decodeAnsi(p.bytes)));
        std::vector<QVariantList> forms = decl, controls;
        readFormFunctions(ix, {P, QStringLiteral("big.prf")}, formCols(), forms, controlCols(), controls);
        benchmark::DoNotOptimize(controls.size());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (controls.size() != p.controls.size())
            state.SkipWithError("control count differs");
    }
    report(state, p, p.bytes.size(), total / double(state.iterations()));
}

// The form reader alone, on a script already indexed.
void BM_ReadFormsIndexed(benchmark::State &state)
{
    const Program &p = program(int(state.range(0)));
    const std::vector<QVariantList> decl = declared(p);
    const ScriptIndex ix(p.text);
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<QVariantList> forms = decl, controls;
        readFormFunctions(ix, {P, QStringLiteral("big.prf")}, formCols(), forms, controlCols(), controls);
        benchmark::DoNotOptimize(controls.size());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    report(state, p, p.formBytes, total / double(state.iterations()));
}

// Writing the form functions and encoding them as script bytes.
void BM_WriteForms(benchmark::State &state)
{
    const Program &p = program(int(state.range(0)));
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QStringList lines;
        appendFormFunctions(lines, formCols(), p.forms, controlCols(), p.controls, {P, QString()});
        const QByteArray out = scriptBytes(lines);
        benchmark::DoNotOptimize(out.size());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    report(state, p, p.formBytes, total / double(state.iterations()));
}

} // namespace

BENCHMARK(BM_PlainRead)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadForms)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFormsIndexed)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteForms)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
