// The Selector's function index over a documentation folder of 1,000
// generated pages (a few KiB each, like the runtime's), against a plain read
// of the same files in the same run as the reference.
#include <benchmark/benchmark.h>

#include "platform/file_util.h"
#include "repository/choosers/doc_index.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Both benchmarks read this one folder; the temporary directory deletes the pages when the struct
// is destroyed, so it has to outlive every run.
struct DocFolder {
    QTemporaryDir dir;
    QString folder;
    qint64 bytes = 0;
    DocFolder()
    {
        folder = dir.path() + QStringLiteral("/doc/");
        QDir().mkpath(folder);
        QByteArray filler;
        // Whole 71-byte lines are added until 3000 is reached, so the filler ends at 43 lines,
        // 3053 bytes.
        while (filler.size() < 3000)
            filler += "<p>Returns the value of the argument, formatted as the mask says.</p>\r\n";
        for (int i = 0; i < 1000; ++i) {
            const QByteArray name = "q7fn_" + QByteArray::number(i);
            // Spreads the pages over 17 groups: page 20 falls in group3.
            const QByteArray group = "group" + QByteArray::number(i % 17);
            const QByteArray page = "<html><head><title>" + name + "</title></head><body><center>"
                                    "<a href=\"index.html\">Index</a></center><p>(" + group
                                  + ")</p><h3>" + name + "</h3>" + filler + "</body></html>\r\n";
            // The q7 prefix and .html ending must fit the pattern the plain read lists by. The
            // index.html each page links to is never written, so the folder holds exactly 1000
            // files.
            QFile f(folder + QString::fromLatin1(name) + QStringLiteral(".html"));
            f.open(QIODevice::WriteOnly);
            f.write(page);
            bytes += page.size();
        }
    }
};

DocFolder &docs()
{
    // Built on the first call, which both benchmarks make before their timed loop, so generating
    // the pages is not measured.
    static DocFolder d;
    return d;
}

void BM_DocIndex(benchmark::State &state)
{
    DocFolder &d = docs();
    for (auto _ : state) {
        const kv::DocIndex index = kv::buildDocIndex(d.folder);
        // Must equal the number of pages the DocFolder constructor writes.
        if (index.names.size() != 1000)
            state.SkipWithError("pages missed");
        benchmark::DoNotOptimize(index.names.data());
    }
    state.SetBytesProcessed(state.iterations() * d.bytes);
}

// The reference: the same files listed and read, nothing else.
void BM_PlainReadReference(benchmark::State &state)
{
    DocFolder &d = docs();
    for (auto _ : state) {
        qint64 total = 0;
        for (const QString &file : kv::findFiles(d.folder, QStringLiteral("q7*.html"))) {
            QFile f(d.folder + file);
            if (f.open(QIODevice::ReadOnly))
                total += f.readAll().size();
        }
        benchmark::DoNotOptimize(total);
    }
    // The same byte count as in BM_DocIndex, so the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * d.bytes);
}

} // namespace

BENCHMARK(BM_DocIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadReference)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // BENCHMARK_MAIN would create no application object, hence the hand-written main.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
