// Throughput of the single-byte code page codec, against Qt's Latin-1
// conversion of the same bytes as the reference.
#include <benchmark/benchmark.h>

#include "platform/text.h"

#include <QByteArray>
#include <QString>

namespace {

// Repeats whole lines until the size is reached, so the result can exceed kb * 1024 by less than
// one line. Callers therefore count the actual size.
QByteArray sampleScript(int kb)
{
    // Mixes plain ASCII with bytes from 0x7F up. A hex escape swallows any hex digits that follow
    // it, so a letter from a to f must not be put directly after one.
    QByteArray line = "    q7def::field(\"nome\", \"nome\", \"_q7alpha\"); // \xA7 \x81\x7F\x8F\x90 caf\xE9\r\n";
    QByteArray out;
    while (out.size() < kb * 1024)
        out += line;
    return out;
}

void BM_DecodeAnsi(benchmark::State &state)
{
    const QByteArray bytes = sampleScript(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(kv::decodeAnsi(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_DecodeLatin1Reference(benchmark::State &state)
{
    const QByteArray bytes = sampleScript(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QString::fromLatin1(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_EncodeAnsi(benchmark::State &state)
{
    // Decoded before the loop, so only encoding is timed.
    const QString text = kv::decodeAnsi(sampleScript(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(kv::encodeAnsi(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_EncodeLatin1Reference(benchmark::State &state)
{
    // Starts from the same text as BM_EncodeAnsi. Characters outside Latin-1 are replaced, which
    // does no harm as only the time is used.
    const QString text = kv::decodeAnsi(sampleScript(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(text.toLatin1());
    state.SetBytesProcessed(state.iterations() * text.size());
}

} // namespace

// Sizes are in KB: 64 KB and 4 MB.
BENCHMARK(BM_DecodeAnsi)->Arg(64)->Arg(4096);
BENCHMARK(BM_DecodeLatin1Reference)->Arg(64)->Arg(4096);
BENCHMARK(BM_EncodeAnsi)->Arg(64)->Arg(4096);
BENCHMARK(BM_EncodeLatin1Reference)->Arg(64)->Arg(4096);

BENCHMARK_MAIN();
