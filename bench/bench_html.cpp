// (c), HTML: the benchmark report exported as linked HTML pages. An export has no byte-for-byte
// limit of its own (its markup is the exporter's), so the run is checked instead: one file per
// page, each a whole document, and the run's speed is given beside the print run's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench_report.h"
#include "linhagrafo/html/htm_export.h"
#include "linhagrafo/report/report.h"

namespace lgbench {
namespace {

using namespace linhagrafo;

// Whether File ends as a finished page (after its navigation bar).
bool EndsAsPage(const std::string& File) {
    std::ifstream in(File, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string end = "</html>\r\n";
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void BM_HtmlExport(benchmark::State& State) {
    const int n = static_cast<int>(State.range(0));
    TBenchFolder folder;
    TBenchReport bench(folder.Path());
    bench.SetRecords(n);
    const std::string dir = folder.Path() + "/html";
    std::filesystem::create_directories(dir);
    auto* exporter = new TLNHtmExport(bench.Report().Owner());
    exporter->SetReport(&bench.Report());
    exporter->SetHtmFileName(dir + "/vendas.htm");
    double engine = 0;
    for (auto _ : State) {
        const auto t0 = std::chrono::steady_clock::now();
        exporter->Execute();
        const double e = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        engine += e;
        State.SetIterationTime(e);
    }
    const int pages = exporter->PageCount();
    // 66-line pages of one header line, 64 records and one footer line; the page that the last
    // full page breaks into is started before the data is known to be over, so it always comes.
    const int expected = n / 64 + 1;
    if (pages != expected) {
        MarkFailed();
        State.SkipWithError(("the export wrote " + std::to_string(pages) + " pages, not " + std::to_string(expected)).c_str());
        return;
    }
    for (int p = 1; p <= pages; ++p)
        if (!EndsAsPage(exporter->GetHtmSeqFileName(p))) {
            MarkFailed();
            State.SkipWithError(("page " + std::to_string(p) + " does not end as a whole page").c_str());
            return;
        }
    State.counters["pages"] = pages;
    State.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(n) * static_cast<double>(State.iterations()) / engine);
}
BENCHMARK(BM_HtmlExport)->RangeMultiplier(10)->Range(1000, 1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lgbench
