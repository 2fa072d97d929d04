// Program scripts: reading (file read, index, rows, bulk fill of the sixteen
// tables) and writing (tables to rows to lines to bytes to file) of a large
// generated program, in bytes per second, against a plain read and a plain
// write of the same files and against `php -l` on the same definition script,
// all in the same run. The program grows with the argument (about 5 MB per
// step: 60 views of 40 fields, 400 actions of 25 operations, 5000
// expressions); the complexity fit over the steps shows whether the cost
// stays linear in the size.
#include "platform/file_util.h"
#include "platform/table.h"
#include "platform/text.h"
#include "repository/tables/dm_form.h"
#include "repository/program/operations.h"
#include "repository/program/program_script.h"
#include "repository/program/program_script_actions.h"
#include "repository/program/program_script_prg.h"
#include "repository/program/program_script_views.h"
#include "repository/text/script_text.h"

#include "program_generator.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

using namespace kv;
using T = ProgramTable;

namespace {

using kvbench::generate;

struct Files {
    QTemporaryDir dir;
    QString prg, prf;
    qint64 bytes = 0;
    ProgramRows rows;
};

Files &files(int scale)
{
    static std::map<int, std::unique_ptr<Files>> cache;
    auto &f = cache[scale];
    if (!f) {
        f = std::make_unique<Files>();
        f->rows = generate(scale);
        const ProgramScripts s = writeProgramScripts(f->rows);
        f->prg = f->dir.filePath("big.prg");
        f->prf = f->dir.filePath("big.prf");
        writeFileAtomic(f->prg, s.prgBytes());
        writeFileAtomic(f->prf, s.prfBytes());
        f->bytes = s.prgBytes().size() + s.prfBytes().size();
    }
    return *f;
}

ProgramReadOptions options(const Files &f)
{
    ProgramReadOptions o;
    o.program = "big";
    o.prgFile = f.prg;
    o.prfFile = f.prf;
    return o;
}

void finish(benchmark::State &state, const Files &f)
{
    state.SetBytesProcessed(state.iterations() * f.bytes);
    state.SetComplexityN(f.bytes);
    state.counters["MB"] = double(f.bytes) / 1e6;
}

// Reference: the two files read and decoded, nothing more.
void BM_PlainRead(benchmark::State &state)
{
    Files &f = files(int(state.range(0)));
    for (auto _ : state) {
        QString a = readScriptText(f.prg), b = readScriptText(f.prf);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
    }
    finish(state, f);
}

// Rows only: the two texts into rows, no table touched (on several threads:
// timed by the clock, as are the full read and write).
void BM_ParseProgram(benchmark::State &state)
{
    Files &f = files(int(state.range(0)));
    const ProgramReadOptions o = options(f);
    for (auto _ : state) {
        ProgramRows rows = parseProgramScripts(readScriptText(f.prg), readScriptText(f.prf), o);
        benchmark::DoNotOptimize(rows);
    }
    finish(state, f);
}

// Seconds `php -l` takes to check the definition script of a scale (the
// best of three runs, taken once), for the counters that compare with it.
double phpLintSeconds(int scale)
{
    static std::map<int, double> cache;
    auto it = cache.find(scale);
    if (it != cache.end())
        return it->second;
    double best = 0;
    for (int i = 0; i < 3; ++i) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral("php"), {QStringLiteral("-n"), QStringLiteral("-l"), files(scale).prf});
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return cache[scale] = 0;
        const double s = double(t.nsecsElapsed()) / 1e9;
        best = i == 0 ? s : std::min(best, s);
    }
    return cache[scale] = best;
}

// The full read: files into the sixteen tables of a data module. The read
// runs on several threads, so it is timed by the clock. The counter
// x_php_lint says how many times faster it is than `php -l` checking the
// same definition script (measured in the same run).
void BM_ReadProgram(benchmark::State &state)
{
    Files &f = files(int(state.range(0)));
    const double php = phpLintSeconds(int(state.range(0)));
    Tdm_form dm;
    QElapsedTimer t;
    t.start();
    for (auto _ : state)
        loadProgramFiles(dm, QStringLiteral("big"), f.prg, f.prf);
    const double each = double(t.nsecsElapsed()) / 1e9 / double(state.iterations());
    finish(state, f);
    state.counters["views"] = double(dm.t_task->totalRowCount());
    state.counters["x_php_lint"] = php > 0 ? php / each : 0;
}

// Reference: the same bytes written to the two files.
void BM_PlainWrite(benchmark::State &state)
{
    Files &f = files(int(state.range(0)));
    const ProgramScripts s = writeProgramScripts(f.rows);
    const QByteArray a = s.prgBytes(), b = s.prfBytes();
    for (auto _ : state) {
        writeFileAtomic(f.prg, a);
        writeFileAtomic(f.prf, b);
    }
    finish(state, f);
}

// The full write: the sixteen tables of a data module into the two files.
void BM_WriteProgram(benchmark::State &state)
{
    Files &f = files(int(state.range(0)));
    QTemporaryDir out;
    const QString prg = out.filePath("big.prg"), prf = out.filePath("big.prf");
    Tdm_form dm;
    loadProgramFiles(dm, QStringLiteral("big"), f.prg, f.prf);
    for (auto _ : state)
        saveProgramFiles(dm, prg, prf);
    finish(state, f);
    if (QFile(prf).size() + QFile(prg).size() != f.bytes)
        state.SkipWithError("the written program differs in size from the one read");
}

// Reference: the PHP interpreter's syntax check of the definition script
// (the larger of the two files), run as its own process. Its bytes per
// second are those of the .prf alone; also reported as the counter php_MBps.
void BM_PhpLint(benchmark::State &state)
{
    Files &f = files(int(state.range(0)));
    const qint64 bytes = QFile(f.prf).size();
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("php"), {QStringLiteral("-n"), QStringLiteral("-l"), f.prf});
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            state.SkipWithError("php -l failed on the generated definition script");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetComplexityN(bytes);
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["php_MBps"] = benchmark::Counter(double(bytes) / 1e6 * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

// --- the pieces, one thread each ------------------------------------------------
// The steps of a read and a write measured alone, on the calling thread, so
// the cost of each stays visible whatever runs them side by side. Bytes per
// second are those of the whole program, as above.

struct Texts {
    QString prg, prf;
    ProgramRows declared;
    std::unique_ptr<PrfIndex> prf_index;
};

Texts &texts(int scale)
{
    static std::map<int, std::unique_ptr<Texts>> cache;
    auto &t = cache[scale];
    if (!t) {
        Files &f = files(scale);
        t = std::make_unique<Texts>();
        t->prg = readScriptText(f.prg);
        t->prf = readScriptText(f.prf);
        progscript::readDeclarationScript(t->prg, QStringLiteral("big"), f.prg, t->declared);
        t->prf_index = std::make_unique<PrfIndex>(t->prf, QStringLiteral("big"), f.prf);
    }
    return *t;
}

void BM_Piece_DecodeText(benchmark::State &state)
{
    Files &f = files(1);
    QFile in(f.prf);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    for (auto _ : state) {
        QString t = scriptTextFromBytes(bytes);
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_Piece_ScriptIndex(benchmark::State &state)
{
    Texts &t = texts(1);
    for (auto _ : state) {
        ScriptIndex ix(t.prf);
        benchmark::DoNotOptimize(ix);
    }
    finish(state, files(1));
}

void BM_Piece_PrfIndex(benchmark::State &state)
{
    Texts &t = texts(1);
    for (auto _ : state) {
        PrfIndex ix(t.prf, QStringLiteral("big"), QStringLiteral("big.prf"));
        benchmark::DoNotOptimize(ix);
    }
    finish(state, files(1));
}

void BM_Piece_ReadDeclaration(benchmark::State &state)
{
    Texts &t = texts(1);
    for (auto _ : state) {
        ProgramRows rows;
        progscript::readDeclarationScript(t.prg, QStringLiteral("big"), QStringLiteral("big.prg"), rows);
        benchmark::DoNotOptimize(rows);
    }
    finish(state, files(1));
}

template <void (*Read)(const PrfIndex &, ProgramRows &)>
void BM_Piece_Read(benchmark::State &state)
{
    Texts &t = texts(1);
    for (auto _ : state) {
        ProgramRows rows = t.declared;
        Read(*t.prf_index, rows);
        benchmark::DoNotOptimize(rows);
    }
    finish(state, files(1));
}

void BM_Piece_WriteDeclaration(benchmark::State &state)
{
    Files &f = files(1);
    progscript::WriteNames names;
    names.program = names.stored = QStringLiteral("big");
    for (auto _ : state) {
        QStringList lines = progscript::writeDeclarationScript(f.rows, names);
        benchmark::DoNotOptimize(lines);
    }
    finish(state, f);
}

template <void (*Write)(QStringList &, const ProgramRows &, const progscript::WriteNames &)>
void BM_Piece_Write(benchmark::State &state)
{
    Files &f = files(1);
    progscript::WriteNames names;
    names.program = names.stored = QStringLiteral("big");
    for (auto _ : state) {
        QStringList lines;
        Write(lines, f.rows, names);
        benchmark::DoNotOptimize(lines);
    }
    finish(state, f);
}

void BM_Piece_EncodeText(benchmark::State &state)
{
    Files &f = files(1);
    const ProgramScripts s = writeProgramScripts(f.rows);
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray b = scriptBytes(s.prf);
        bytes = b.size();
        benchmark::DoNotOptimize(b);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

} // namespace

BENCHMARK(BM_PlainRead)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhpLint)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseProgram)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadProgram)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity(benchmark::oN)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainWrite)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteProgram)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity(benchmark::oN)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK(BM_Piece_DecodeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Piece_ScriptIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Piece_PrfIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Piece_ReadDeclaration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Piece_Read<progscript::readViewFunctions>)->Name("BM_Piece_ReadViews")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Piece_Read<progscript::readProtocolFunctions>)->Name("BM_Piece_ReadProtocols")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Piece_Read<progscript::readActionFunctions>)->Name("BM_Piece_ReadActions")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Piece_Read<progscript::readExpressionFunctions>)->Name("BM_Piece_ReadExpressions")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Piece_WriteDeclaration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Piece_Write<progscript::appendViewFunctions>)->Name("BM_Piece_WriteViews")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Piece_Write<progscript::appendActionFunctions>)->Name("BM_Piece_WriteActions")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Piece_Write<progscript::appendExpressionFunctions>)->Name("BM_Piece_WriteExpressions")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Piece_EncodeText)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
