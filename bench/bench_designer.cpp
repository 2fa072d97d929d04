// The form designer on a large program: two forms of 1,000 (2,000, 4,000)
// controls of every kind (the form benchmark's generator) opened on the design surface (the
// model built from the tables and the widgets made) and saved back into the
// tables. Each time is reported as a multiple of parseProgramScripts of the
// same program's scripts in the same run ("x_read"): the open is meant to
// stay under 4 times the read, and both to grow linearly (twice the
// controls, at most 2.2 times the time).
#include "form_generator.h"

#include "designer/design_surface.h"
#include "designer_model/design_model.h"
#include "platform/table.h"
#include "repository/program/program_script.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/repository_setup.h"

#include <QApplication>

#include "gui_bench_main.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

using namespace kv;
using namespace kvbench;

namespace {

constexpr int kForms = 2;

struct Fixture {
    QByteArray prg, prf;
    std::unique_ptr<Tdm_form> dm = makeRepository();
    double readSeconds = 0;
    int controls = 0;
};

double secondsOf(const std::function<void()> &f, int runs = 3)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// A program of kForms forms of perForm controls, written as scripts, read
// back (timed) and held in a repository with every form ticked for design.
Fixture &fixture(int perForm)
{
    static std::map<int, std::unique_ptr<Fixture>> cache;
    auto &slot = cache[perForm];
    if (slot)
        return *slot;
    slot = std::make_unique<Fixture>();
    Fixture &fx = *slot;
    const Program gen = makeProgram(kForms, perForm);
    ProgramRows rows;
    RowBuilder prog(ProgramTable::Programmi);
    prog.text(programColumn(ProgramTable::Programmi, "nome"), P);
    prog.text(programColumn(ProgramTable::Programmi, "tipo"), QStringLiteral("Batch"));
    rows[ProgramTable::Programmi].push_back(prog.take());
    for (QVariantList f : gen.forms) {
        f[formCols().index(QStringLiteral("tmpselez"))] = true;
        rows[ProgramTable::Form].push_back(f);
    }
    rows[ProgramTable::Controlliform] = gen.controls;
    const ProgramScripts scripts = writeProgramScripts(rows);
    fx.prg = scripts.prgBytes();
    fx.prf = scripts.prfBytes();
    const QString prgText = toCrLf(decodeAnsi(fx.prg)), prfText = toCrLf(decodeAnsi(fx.prf));
    ProgramReadOptions options;
    options.program = P;
    ProgramRows parsed;
    fx.readSeconds = secondsOf([&] { parsed = parseProgramScripts(prgText, prfText, options); });
    fx.dm->createTables();
    fillProgramTables(*fx.dm, parsed);
    Table &t = *fx.dm->t_form;
    std::vector<QVariantList> formRows;
    for (int r : t.allRowsInOrder()) {
        QVariantList v = t.storedValues(r);
        v[t.col(QStringLiteral("tmpselez"))] = true;
        formRows.push_back(v);
    }
    t.replaceRows(t.prepareRows(formRows));
    fx.controls = fx.dm->t_controlliform->totalRowCount();
    return fx;
}

void report(benchmark::State &state, const Fixture &fx, double seconds)
{
    state.counters["controls"] = fx.controls;
    state.counters["x_read"] = seconds / std::max(1e-12, fx.readSeconds);
    state.counters["read_ms"] = fx.readSeconds * 1000.0;
}

// Opening: the model from the tables and the widgets of every control.
void BM_OpenSurface(benchmark::State &state)
{
    Fixture &fx = fixture(int(state.range(0)));
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        design::DesignDocument doc;
        doc.load(*fx.dm, {1024 + 230, 768, 230});
        design::DesignSurface surface;
        surface.build(&doc);
        benchmark::DoNotOptimize(doc.forms.size());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        surface.clear();
    }
    report(state, fx, total / double(state.iterations()));
}

// Saving: every form's rows made and both tables replaced.
void BM_SaveSurface(benchmark::State &state)
{
    Fixture &fx = fixture(int(state.range(0)));
    design::DesignDocument doc;
    doc.load(*fx.dm, {1024 + 230, 768, 230});
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const design::DesignSaveResult r = doc.save(*fx.dm);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!r.saved)
            state.SkipWithError(r.error.toStdString().c_str());
    }
    report(state, fx, total / double(state.iterations()));
}

} // namespace

// The argument is the number of controls per form.
BENCHMARK(BM_OpenSurface)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSurface)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return kvbench::runGuiBenchmarks(argc, argv); }
