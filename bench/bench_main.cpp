// The benchmark program. "--lg-peak-child N" runs one print run of N records and exits (the
// peak-memory benchmark starts itself that way); anything else runs the benchmarks, and the
// program exits non-zero when one of them stopped with an error.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "bench_report.h"

namespace lgbench {
int RunPeakChild(int N);
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--lg-peak-child") == 0) return lgbench::RunPeakChild(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return lgbench::Failed() ? 1 : 0;
}
