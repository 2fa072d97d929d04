// The print dialog's tree of output resources over many programs beside a
// plain read of the same declaration scripts, and the script editor's
// completion rebuild on a keystroke in a large script beside one plain
// match of the variables over it.
#include "platform/file_util.h"
#include "platform/text.h"
#include "tools/call_print_rules.h"
#include "tools/script_editor_rules.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

using namespace kv;

// n programs in one folder, each with parameters, inputs and outputs.
struct Programs {
    QTemporaryDir dir;
    explicit Programs(int n)
    {
        for (int i = 0; i < n; ++i) {
            const QString p = QString("prg%1").arg(i, 5, 10, QChar('0'));
            QString text = "<?php\r\n//3.0\r\n/*\r\nq7def::prgnotes(\"Generated.\");\r\n*/\r\nq7def::prg(\"" + p
                + "\", \"start\", \"\", __FILE__);\r\n";
            for (int v = 0; v < 8; ++v)
                text += QString("q7def::view(\"v%1\", false, \"\", \"\", 0, 0);\r\n").arg(v);
            for (int a = 0; a < 8; ++a)
                text += QString("q7def::act(\"a%1\");\r\n").arg(a);
            for (int k = 0; k < 3; ++k)
                text += QString("q7def::io(\"in%1\", \"F\", null, \"I\");\r\nq7def::io(\"out%1\", \"F\", null, \"O\");\r\n").arg(k);
            for (int k = 1; k <= 4; ++k)
                text += QString("q7def::par(%1, \"p%1\", \"model%1\");\r\n").arg(k);
            text += "?>\r\n";
            writeFileAtomic(dir.path() + "/" + p + ".prg", encodeAnsi(text));
        }
    }
    QString folder() const { return dir.path() + "/"; }
};

Programs &programs(int n)
{
    static std::map<int, std::unique_ptr<Programs>> cache;
    auto &p = cache[n];
    if (!p)
        p = std::make_unique<Programs>(n);
    return *p;
}

void BM_PrintTree(benchmark::State &state)
{
    Programs &p = programs(int(state.range(0)));
    for (auto _ : state) {
        QStringList unreadable;
        auto tree = outputResourceTree(p.folder(), QString(), &unreadable);
        benchmark::DoNotOptimize(tree);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PrintTree)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity(benchmark::oN);

// Baseline: the same files found and read into text, nothing parsed.
void BM_ReadPrgFiles(benchmark::State &state)
{
    Programs &p = programs(int(state.range(0)));
    for (auto _ : state) {
        qsizetype total = 0;
        for (const QString &name : QDir(p.folder()).entryList({"*.prg"}, QDir::Files, QDir::Name))
            total += decodeAnsi(readFileBytes(p.folder() + name)).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadPrgFiles)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity(benchmark::oN);

// About 100 KB of script using many variables, a few hundred distinct.
QString bigScript()
{
    QString s;
    int i = 0;
    while (s.size() < 100 * 1024) {
        s += QString("$total%1 = $price%2 * $qty%3 + q7val('ord','amount');\r\n").arg(i % 300).arg(i % 97).arg(i % 41);
        ++i;
    }
    return s;
}

void BM_CompletionRebuild(benchmark::State &state)
{
    const QString text = bigScript();
    QStringList items, inserts;
    for (int i = 0; i < 400; ++i) {
        items << QString("\\style{+B}q7func%1\\style{-B}(a, b)").arg(i);
        inserts << QString("q7func%1()").arg(i);
    }
    const int caret = int(text.size()) - 10;
    for (auto _ : state) {
        CompletionList list = buildCompletionList(items, inserts, "O", variablesBeforeCaret(text, caret));
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_CompletionRebuild)->Unit(benchmark::kMicrosecond);

// Baseline: one global match of the variable pattern over the same text.
void BM_VariableMatchBaseline(benchmark::State &state)
{
    const QString text = bigScript();
    const QRegularExpression variable("\\$(\\w*)");
    for (auto _ : state) {
        int n = 0;
        auto it = variable.globalMatch(text);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_VariableMatchBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
