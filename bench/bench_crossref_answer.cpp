// The inspect answer read into the tree, side by side with QJsonDocument's
// parse of the same text in the same run: 20,000 and 40,000 members (a
// program with views, fields and expressions three levels deep). Counters:
// members, our time per QJsonDocument's (target within 3x) and, on the
// larger run, the time per member against the smaller run's (linear).
#include <benchmark/benchmark.h>

#include "repository/app/crossref_answer.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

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
    const QByteArray utf8 = text.toUtf8();
    double ours = 0, qt = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        const kv::CrossRefTree tree = kv::readCrossRefAnswer(text);
        benchmark::DoNotOptimize(tree.nodes.size());
        auto t1 = Clock::now();
        const QJsonDocument doc = QJsonDocument::fromJson(utf8);
        benchmark::DoNotOptimize(doc.isObject());
        auto t2 = Clock::now();
        ours += seconds(t1 - t0);
        qt += seconds(t2 - t1);
        if (tree.nodes.size() != members)
            state.SkipWithError("the tree lost members");
    }
    const double n = double(state.iterations());
    state.counters["members"] = members;
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["qjson_ms"] = qt / n * 1e3;
    state.counters["ours_per_qjson"] = ours / qt;
    state.counters["ours_us_per_member"] = ours / n * 1e6 / members;
    state.SetBytesProcessed(state.iterations() * utf8.size());
}

} // namespace

BENCHMARK(BM_CrossRefAnswer)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
