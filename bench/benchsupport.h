// What the benchmarks that run Qt share: the folder their generated data is kept in between runs,
// and a main that runs Google Benchmark inside an offscreen application.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>

namespace benchsupport {

// Generated maps and regions are kept here, beside the benchmark programs, for later runs.
inline QString dataFolder() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data");
}

template <class Application = QApplication> int run(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchsupport
