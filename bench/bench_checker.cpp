// The whole program check (check_globale with every step built, the real
// php) on generated programs of a few hundred and of thousands of
// expressions, clean and with a syntax error in the last expression. Each
// iteration also times one `php -l` of a file holding the same expressions
// (the floor the syntax check cannot go below) and the search for unused
// expressions. Counters: check_ms, php_ms, check_over_php, unused_ms.
#include "program_generator.h"

#include "checker/expression_checks.h"
#include "checker/php_runner.h"
#include "checker/program_check.h"
#include "platform/file_util.h"
#include "platform/prompter.h"
#include "repository/seams/project_context.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/repository_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace kv;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Setup {
    QTemporaryDir tmp;
    FixedProjectContext ctx;
    std::unique_ptr<Tdm_form> dm = makeRepository();
    QString lintCopy;

    Setup(int expressions, bool faulty)
    {
        const QString root = tmp.path() + QLatin1Char('/');
        ctx.shared = root + QStringLiteral("prgs/");
        ctx.priv = ctx.shared + QStringLiteral("dev/");
        ctx.temp = root + QStringLiteral("temp/");
        QDir().mkpath(ctx.priv);
        QDir().mkpath(ctx.temp);
        // Scale 1 holds 5000 expressions; a larger program doubles it.
        ProgramRows rows = kvbench::generate(expressions > 5000 ? expressions / 5000 : 1);
        Rows &exps = rows[ProgramTable::Espressioni];
        if (int(exps.size()) > expressions)
            exps.resize(size_t(expressions));
        if (faulty)
            exps.back()[programColumn(ProgramTable::Espressioni, "return")] = QStringLiteral("1 +");
        fillProgramTables(*dm, rows);
        // The same expressions in a file of their own for the php -l floor.
        lintCopy = root + QStringLiteral("lint_copy.tmp");
        writeFileReplacing(lintCopy, buildLintFile(*dm->t_espressioni).bytes);
    }
};

void BM_CheckGlobale(benchmark::State &state)
{
    const int expressions = int(state.range(0));
    const bool faulty = state.range(1) != 0;
    Setup s(expressions, faulty);
    ScriptedPrompter quiet;
    PrompterScope scope(quiet);
    ProgramCheck check(*s.dm, s.ctx);
    const PhpRunner php;
    if (php.interpreter().isEmpty()) {
        state.SkipWithError("no php");
        return;
    }
    double checkMs = 0, phpMs = 0, unusedMs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        check.check_globale();
        const double c = msSince(t0);
        t0 = Clock::now();
        const ProcessResult r = php.run({"-l", QFile::encodeName(s.lintCopy)});
        const double p = msSince(t0);
        t0 = Clock::now();
        check.CheckExpNotUsed();
        const double u = msSince(t0);
        state.SetIterationTime(c / 1000.0);
        checkMs += c;
        phpMs += p;
        unusedMs += u;
        // The generated program names models and tables this bench does not
        // define, so the rule steps report them even in the clean case: the
        // verdicts checked are php's and the faulty expression's.
        if ((faulty && !check.errors_found()) || r.ok() == faulty || !quiet.log.empty()) {
            state.SkipWithError("unexpected verdict");
            return;
        }
    }
    const double n = double(state.iterations());
    state.counters["check_ms"] = checkMs / n;
    state.counters["php_ms"] = phpMs / n;
    state.counters["check_over_php"] = checkMs / phpMs;
    state.counters["unused_ms"] = unusedMs / n;
    state.counters["expressions"] = expressions;
}

} // namespace

BENCHMARK(BM_CheckGlobale)
    ->ArgsProduct({{300, 5000, 10000}, {0, 1}})
    ->ArgNames({"expressions", "faulty"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
