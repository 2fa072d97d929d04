// INI writes against one parse of the same file in the same run: 1,000
// writes (half to existing keys, half new keys spread over the sections) to
// a 32,000-line file, and the erase of 16,000 repeats of one section. Each
// iteration parses the file, then does the work; the counters give both
// times and their ratio (work / parse).
#include <benchmark/benchmark.h>

#include "platform/ini_file.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// 2,000 sections of 14 keys and a blank line: 32,000 lines.
QByteArray settingsFile()
{
    QByteArray out;
    for (int s = 0; s < 2000; ++s) {
        out += "[section" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < 14; ++k)
            out += "key" + QByteArray::number(k) + "= \"value " + QByteArray::number(s * 14 + k) + "\"\r\n";
        out += "\r\n";
    }
    return out;
}

// One section repeated 16,000 times with one key each: 32,000 lines.
QByteArray repeatedSections()
{
    QByteArray out;
    for (int s = 0; s < 16000; ++s)
        out += "[dup]\r\nkey=" + QByteArray::number(s) + "\r\n";
    return out;
}

void thousandWrites(kv::IniFile &ini)
{
    for (int i = 0; i < 1000; ++i) {
        const QString section = QStringLiteral("section%1").arg((i * 7919) % 2000);
        const QString key = i % 2 ? QStringLiteral("key%1").arg(i % 14) : QStringLiteral("new%1").arg(i);
        ini.writeString(section, key, QStringLiteral(" \"written %1\"").arg(i));
    }
}

void report(benchmark::State &state, double parse, double work, qsizetype bytes)
{
    const double n = double(state.iterations());
    state.counters["parse_ms"] = parse / n * 1e3;
    state.counters["work_ms"] = work / n * 1e3;
    state.counters["work_per_parse"] = work / parse;
    state.SetBytesProcessed(state.iterations() * bytes);
}

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Parses bytes in memory, then does the work on the parsed file.
template <class Work>
void besideParse(benchmark::State &state, const QByteArray &bytes, Work work)
{
    double parse = 0, done = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        kv::IniFile ini = kv::IniFile::fromBytes(bytes);
        const auto t1 = Clock::now();
        work(ini);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(ini.isModified());
        parse += seconds(t0, t1);
        done += seconds(t1, t2);
    }
    report(state, parse, done, bytes.size());
}

// In memory: the index work alone.
void BM_Ini1000WritesBesideParse(benchmark::State &state)
{
    besideParse(state, settingsFile(), thousandWrites);
}

// On disk, in one Batch: the writes and the one save of the file at its end,
// against reading the file.
void BM_Ini1000WritesInABatchBesideRead(benchmark::State &state)
{
    const QByteArray bytes = settingsFile();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    double parse = 0, work = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            QFile f(path);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(bytes);
        }
        state.ResumeTiming();
        const auto t0 = Clock::now();
        kv::IniFile ini(path);
        const auto t1 = Clock::now();
        {
            kv::IniFile::Batch batch(ini);
            thousandWrites(ini);
            batch.commit();
        }
        const auto t2 = Clock::now();
        parse += seconds(t0, t1);
        work += seconds(t1, t2);
    }
    report(state, parse, work, bytes.size());
}

void BM_IniErase16000RepeatedSectionsBesideParse(benchmark::State &state)
{
    besideParse(state, repeatedSections(), [](kv::IniFile &ini) { ini.eraseSection(QStringLiteral("DUP")); });
}

} // namespace

BENCHMARK(BM_Ini1000WritesBesideParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ini1000WritesInABatchBesideRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniErase16000RepeatedSectionsBesideParse)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
