// The threading rule: a report and the components it uses belong to one thread at a time;
// different reports may run on different threads at once. Here two forms are read and run on
// two threads together (the test command runs this under ThreadSanitizer), and each run must
// give the pages the same report gives alone. Preview runs: each report keeps its pages in a
// store of its own, while the printer device is one choice of the whole process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "linhagrafo/data/memory_dataset.h"
#include "linhagrafo/html/registration.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/text_file.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo {
namespace {

// A detail band over a dataset of dates, times, numbers and names, under a page header with
// the page number: every cell kind that reads process-wide pictures or tables.
const char* const kForm =
    "object Rel: TLinhagrafo\n"
    "  DataSet = Dados\n"
    "  PageLines = 20\n"
    "  object Dados: TMemDataSet\n"
    "  end\n"
    "  object Cabecalho: TLNTextBand\n"
    "    BandType = btPageHeader\n"
    "    object LinhaCabecalho: TLNTextLine\n"
    "      TextCells = <\n"
    "        item\n"
    "          DataType = ctRptPageNum\n"
    "          Text = 'Folha '\n"
    "          Width = 10\n"
    "        end>\n"
    "    end\n"
    "  end\n"
    "  object Detalhe: TLNDetailBand\n"
    "    DataSet = Dados\n"
    "    object LinhaDados: TLNDataLine\n"
    "      DataCells = <\n"
    "        item\n"
    "          DataSet = Dados\n"
    "          DataType = ctData\n"
    "          FieldName = 'Dia'\n"
    "          Width = 12\n"
    "        end\n"
    "        item\n"
    "          DataSet = Dados\n"
    "          DataType = ctData\n"
    "          FieldName = 'Hora'\n"
    "          Width = 10\n"
    "        end\n"
    "        item\n"
    "          DataSet = Dados\n"
    "          DataType = ctData\n"
    "          FieldName = 'Quando'\n"
    "          Width = 20\n"
    "        end\n"
    "        item\n"
    "          DataSet = Dados\n"
    "          DataType = ctData\n"
    "          FieldName = 'Valor'\n"
    "          Width = 12\n"
    "        end\n"
    "        item\n"
    "          DataSet = Dados\n"
    "          DataType = ctData\n"
    "          FieldName = 'Nome'\n"
    "          Width = 16\n"
    "        end>\n"
    "    end\n"
    "  end\n"
    "end\n";

// Reads the form, fills its dataset with Records rows starting at First, previews it and gives
// the page files' contents.
std::vector<std::string> RunReport(int First, int Records) {
    std::unique_ptr<TComponent> form(ReadForm(kForm, "rel.lfm"));
    auto* report = dynamic_cast<TLinhagrafo*>(form.get());
    auto* data = dynamic_cast<TMemDataSet*>(form->FindComponent("Dados"));
    if (!report || !data) throw Exception("the form lacks its report or dataset");
    data->AddFieldDef("Dia", ftDate);
    data->AddFieldDef("Hora", ftTime);
    data->AddFieldDef("Quando", ftDateTime);
    data->AddFieldDef("Valor", ftFloat);
    data->AddFieldDef("Nome", ftString, 16);
    for (int i = First; i < First + Records; ++i)
        data->AppendRecord({static_cast<long double>(EncodeDate(2000 + i % 30, 1 + i % 12, 1 + i % 28)),
                            static_cast<long double>((i % 86400) / 86400.0),
                            static_cast<long double>(EncodeDate(1990 + i % 40, 1 + i % 12, 1 + i % 28) + 0.5),
                            static_cast<long double>(i * 1.25), "Nome " + std::to_string(i)});
    data->Open();
    report->Preview();
    std::vector<std::string> pages;
    TLNViewCtrl* store = report->PageStore();
    for (int n = store->StartPage(); n >= 1 && n <= store->PageCount(); ++n) pages.push_back(ReadFileBytes(store->GetPage(n)));
    return pages;
}

class Threads : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lg-threads-XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("LINHAGRAFO_SYSDIR", (dir + "/sys").c_str(), 1);
        manager = std::make_unique<TScopedPrnManager>(dir + "/config");
        RegisterHtmlClasses();
    }
    void TearDown() override {
        manager.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
    std::unique_ptr<TScopedPrnManager> manager;
    TFormatSettingsPin pin{BrazilianFormatSettings()};
};

TEST_F(Threads, TwoReportsRunOnTwoThreadsAsEachRunsAlone) {
    constexpr int kRecords = 400;
    const std::vector<std::string> aloneA = RunReport(1, kRecords);
    const std::vector<std::string> aloneB = RunReport(5000, kRecords);
    ASSERT_GT(aloneA.size(), 10u);
    ASSERT_TRUE(aloneA != aloneB) << "the two reports print different records";
    ASSERT_NE(aloneA[0].find("Nome 1 "), std::string::npos) << aloneA[0];

    std::vector<std::string> pagesA, pagesB;
    std::string errorA, errorB;
    auto run = [](int First, std::vector<std::string>& Pages, std::string& Error, const std::string& Handler) {
        try {
            // Handlers join the process-wide registry while the other thread reads its form.
            TEventRegistry::Instance().Register(Handler, std::function<void(TPersistent*)>([](TPersistent*) {}));
            for (int round = 0; round < 3; ++round) Pages = RunReport(First, kRecords);
            TEventRegistry::Instance().Unregister(Handler);
        } catch (const std::exception& e) {
            Error = e.what();
        }
    };
    std::thread a(run, 1, std::ref(pagesA), std::ref(errorA), "ThreadHandlerA");
    std::thread b(run, 5000, std::ref(pagesB), std::ref(errorB), "ThreadHandlerB");
    a.join();
    b.join();
    EXPECT_EQ(errorA, "");
    EXPECT_EQ(errorB, "");
    // Whole page sets compared at once: a mismatch would print thousands of lines.
    EXPECT_TRUE(pagesA == aloneA) << "report A ran alone into " << aloneA.size() << " pages, on a thread into "
                                  << pagesA.size();
    EXPECT_TRUE(pagesB == aloneB) << "report B ran alone into " << aloneB.size() << " pages, on a thread into "
                                  << pagesB.size();
}

TEST_F(Threads, DatePicturesFormatOnTwoThreadsAsOnOne) {
    // More pictures than the process keeps read, so that each thread reads pictures anew while
    // the other formats with the ones it read.
    const std::vector<std::string> pictures = {"dd/mm/yyyy", "hh:nn:ss", "d/m/yy", "yyyy-mm-dd hh:nn",
                                               "mmmm", "dddd", "c", "ddddd t"};
    const TDateTime when = EncodeDate(2026, 12, 24) + 0.75;
    std::vector<std::string> expected;
    for (const auto& p : pictures) expected.push_back(FormatDateTime(p, when));
    auto run = [&](size_t Offset, int& Wrong) {
        for (size_t round = 0; round < 2000; ++round) {
            const size_t i = (round + Offset) % pictures.size();
            if (FormatDateTime(pictures[i], when) != expected[i]) ++Wrong;
        }
    };
    int wrongA = 0, wrongB = 0;
    std::thread a(run, 0, std::ref(wrongA));
    std::thread b(run, 3, std::ref(wrongB));
    a.join();
    b.join();
    EXPECT_EQ(wrongA, 0);
    EXPECT_EQ(wrongB, 0);
}

}  // namespace
}  // namespace linhagrafo
