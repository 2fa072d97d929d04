// The inspect answer read into the tree, side by side with QJsonDocument's
// parse of the same text in the same run: 20,000 and 40,000 members (a
// program with views, fields and expressions three levels deep). Counters:
// members, our time per QJsonDocument's (target within 3x) and "growth":
// our fastest read of this answer over our fastest read of one of half its
// members, both timed in every iteration so that a busy machine weighs on
// both alike (linear: at most 2.2 for twice the members).
#include <benchmark/benchmark.h>

#include "repository/app/crossref_answer.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

QString answer(int members)
{
    QString out = QStringLiteral("{\"r\":[\"0\",\"Uses of clienti\",\"img/folder.png\",\"table\"]");
    int made = 1;
    for (int p = 0; made < members; ++p) {
        const QString prg = QStringLiteral("p%1").arg(p);
        out += QStringLiteral(",\"%1\":[\"[root]\",\"program_%2\",\"img/prg.png\",\"prg\"]").arg(prg).arg(p);
        ++made;
        for (int v = 0; v < 10 && made < members; ++v) {
            const QString view = prg + QStringLiteral("v%1").arg(v);
            out += QStringLiteral(",\"%1\":[\"%2\",\"view_%3\",\"img/view.png\",\"view\"]").arg(view, prg).arg(v);
            ++made;
            for (int f = 0; f < 8 && made < members; ++f, ++made)
                out += QStringLiteral(",\"%1f%2\":[\"%1\",\"field_%2 (sum)\",\"img/field.png\",\"field\"]")
                           .arg(view)
                           .arg(f);
        }
    }
    out += QLatin1Char('}');
    return out;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_CrossRefAnswer(benchmark::State &state)
{
    const int members = int(state.range(0));
    const QString text = answer(members);
    const QString half = answer(members / 2);
    const QByteArray utf8 = text.toUtf8();
    double ours = 0, qt = 0, fastest = 1e9, fastestHalf = 1e9;
    for (auto _ : state) {
        auto t0 = Clock::now();
        const kv::CrossRefTree tree = kv::readCrossRefAnswer(text);
        benchmark::DoNotOptimize(tree.nodes.size());
        auto t1 = Clock::now();
        const QJsonDocument doc = QJsonDocument::fromJson(utf8);
        benchmark::DoNotOptimize(doc.isObject());
        auto t2 = Clock::now();
        state.PauseTiming();
        const auto h0 = Clock::now();
        const kv::CrossRefTree small = kv::readCrossRefAnswer(half);
        benchmark::DoNotOptimize(small.nodes.size());
        fastestHalf = std::min(fastestHalf, seconds(Clock::now() - h0));
        state.ResumeTiming();
        ours += seconds(t1 - t0);
        qt += seconds(t2 - t1);
        fastest = std::min(fastest, seconds(t1 - t0));
        if (tree.nodes.size() != members)
            state.SkipWithError("the tree lost members");
    }
    const double n = double(state.iterations());
    state.counters["members"] = members;
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["qjson_ms"] = qt / n * 1e3;
    state.counters["ours_per_qjson"] = ours / qt;
    state.counters["ours_us_per_member"] = ours / n * 1e6 / members;
    state.counters["growth"] = fastest / fastestHalf;
    state.SetBytesProcessed(state.iterations() * utf8.size());
}

} // namespace

BENCHMARK(BM_CrossRefAnswer)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
