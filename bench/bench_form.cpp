// (e): reading a report form of 200 bands, each with a line of three cells.
#include <benchmark/benchmark.h>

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

void BM_ReadForm200Bands(benchmark::State& State) {
    RegisterReportClasses();
    TBenchFolder folder;
    TBenchReport settings(folder.Path());  // a driver manager over a private folder
    const std::string text = FormText(200);
    size_t bands = 0;
    for (auto _ : State) {
        std::unique_ptr<TComponent> root(ReadForm(text, "bench.lfm"));
        bands = static_cast<TLinhagrafo*>(root.get())->Bands().size();
        benchmark::DoNotOptimize(root.get());
    }
    if (bands != 200) {
        MarkFailed();
        State.SkipWithError(("the form gave " + std::to_string(bands) + " bands, not 200").c_str());
        return;
    }
    State.counters["bands"] = static_cast<double>(bands);
    State.counters["form_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadForm200Bands)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lgbench
