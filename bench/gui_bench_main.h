// The main of a benchmark that needs a GUI application (widgets, icons): on
// no screen unless the caller chose a platform.
#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

namespace kvbench {

inline int runGuiBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace kvbench
