// (e): reading and freeing a report form of 200 and 2000 bands, each with a line of three cells.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench_report.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/report/registration.h"
#include "linhagrafo/report/report.h"

namespace lgbench {
namespace {

using namespace linhagrafo;

std::string FormText(int Bands) {
    std::string t = "object Report1: TLinhagrafo\n  PageLines = 66\n  ReportTitle = 'Relat\xF3rio'\n";
    for (int b = 1; b <= Bands; ++b) {
        const std::string n = std::to_string(b);
        t += "  object Band" + n + ": TLNTextBand\n    BandType = btTitle\n";
        t += "    object Line" + n + ": TLNTextLine\n      TextCells = <\n";
        for (int c = 1; c <= 3; ++c) {
            t += "        item\n          Text = 'C\xE9lula " + std::to_string(c) + " da banda " + n + "'\n";
            t += "          Width = 20\n          DataType = ctLabel\n        end";
            t += c == 3 ? ">\n" : "\n";
        }
        t += "    end\n  end\n";
    }
    t += "end\n";
    return t;
}

// Reading a form of N bands and freeing it, each timed on its own: freeing a form tells every
// reference holder of each component's removal, which must stay linear in the components.
void BM_ReadAndFreeForm(benchmark::State& State) {
    RegisterReportClasses();
    TBenchFolder folder;
    TBenchReport settings(folder.Path());  // a driver manager over a private folder
    const int n = static_cast<int>(State.range(0));
    const std::string text = FormText(n);
    size_t bands = 0;
    double read = 0, freed = 0;
    for (auto _ : State) {
        auto t0 = std::chrono::steady_clock::now();
        std::unique_ptr<TComponent> root(ReadForm(text, "bench.lfm"));
        auto t1 = std::chrono::steady_clock::now();
        bands = static_cast<TLinhagrafo*>(root.get())->Bands().size();
        benchmark::DoNotOptimize(root.get());
        auto t2 = std::chrono::steady_clock::now();
        root.reset();
        auto t3 = std::chrono::steady_clock::now();
        read += std::chrono::duration<double>(t1 - t0).count();
        freed += std::chrono::duration<double>(t3 - t2).count();
        State.SetIterationTime(std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count());
    }
    if (bands != static_cast<size_t>(n)) {
        MarkFailed();
        State.SkipWithError(("the form gave " + std::to_string(bands) + " bands, not " + std::to_string(n)).c_str());
        return;
    }
    const double it = static_cast<double>(State.iterations());
    State.counters["bands"] = static_cast<double>(bands);
    State.counters["form_bytes"] = static_cast<double>(text.size());
    State.counters["read_ms"] = read * 1000 / it;
    State.counters["free_ms"] = freed * 1000 / it;
}
BENCHMARK(BM_ReadAndFreeForm)->Arg(200)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lgbench
