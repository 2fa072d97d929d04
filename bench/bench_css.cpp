// The class list of a generated style sheet (read, decoded and scanned, as
// the CSS class selection does on every show) beside a plain read and decode
// of the same file: the scan should stay within a small factor of the read
// and grow linearly with the sheet (256 KB to 2 MB).
#include <benchmark/benchmark.h>

#include "platform/file_util.h"
#include "repository/choosers/css_classes.h"
#include "repository/choosers/css_sheet.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace {

QString sheetFile(QTemporaryDir &dir, int kb)
{
    QByteArray out;
    for (int i = 0; out.size() < kb * 1024; ++i) {
        out += ".panel" + QByteArray::number(i) + ", div.caf\xE9" + QByteArray::number(i) + " > p {\r\n";
        out += "  border: 1px solid #ccc; /* q7 rule */\r\n  margin: 0 auto;\r\n}\r\n";
        out += "#main" + QByteArray::number(i) + "{ width: 10px; } .q7grid" + QByteArray::number(i) + " { }\r\n";
    }
    const QString path = dir.path() + QStringLiteral("/site.css");
    kv::writeFileReplacing(path, out);
    return path;
}

// With scan false only the read and decode run.
template <bool scan>
void readSheet(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = sheetFile(dir, int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray raw = kv::readFileBytes(path);
        bytes = raw.size();
        const kv::CssSheetText sheet = kv::decodeCssSheet(raw);
        if constexpr (scan)
            benchmark::DoNotOptimize(kv::cssClassList(sheet.text));
        else
            benchmark::DoNotOptimize(sheet);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_CssPlainReadDecode(benchmark::State &state) { readSheet<false>(state); }
void BM_CssClassList(benchmark::State &state) { readSheet<true>(state); }

} // namespace

BENCHMARK(BM_CssPlainReadDecode)->RangeMultiplier(2)->Range(256, 2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CssClassList)->RangeMultiplier(2)->Range(256, 2048)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
