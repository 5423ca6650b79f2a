// Whole printer streams of small reports, byte for byte. Lines are real label lines; the driver is
// "PREVIEW" unless a test says otherwise, so the streams hold only the text the run loop placed.
#include <gtest/gtest.h>

#include "linhagrafo/printer/channel.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/report/totals.h"
#include "report_fixture.h"

namespace linhagrafo {
namespace {

using testing::Bytes;

class RunLoop : public testing::ReportFixture {};

TEST_F(RunLoop, ReportWithoutBandsPrintsOneEmptyPage) {
    std::vector<std::string> events;
    report->OnStartPage = [&](TPersistent*) { events.push_back("start"); };
    report->OnEndPage = [&](TPersistent*) { events.push_back("end"); };
    report->AfterPrint = [&](TPersistent*) { events.push_back("after"); };
    report->Print();
    EXPECT_EQ(Printed(), "\f");
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end", "after"}));
    EXPECT_EQ(report->State(), stNone);
}

TEST_F(RunLoop, EmptyDataSetPrintsOnlyTheSummary) {
    auto* data = Rows(0);
    report->SetDataSet(data);
    AddTextBand(btPageHeader, {"HEADER"});
    AddDetail(data, {"ROW"});
    AddTextBand(btSumary, {"TOTAL"});
    report->Print();
    // No page is started (MoreData is false from the start), so no header prints; the summary
    // still does, and the open page ends with its form feed.
    EXPECT_EQ(Printed(), "TOTAL\r\n\f");
}

// Rows made on demand that say how often they were counted: a SQL dataset counts by running its
// statement once more, which a run without a progress window must not cost.
class TCountedRows : public TGeneratedDataSet {
public:
    explicit TCountedRows(TComponent* AOwner) : TGeneratedDataSet(AOwner) {}
    mutable int Counts = 0;

protected:
    int InternalRecordCount() const override {
        ++Counts;
        return RowCount();
    }
    bool InternalHasRecord(int Index) const override { return Index >= 0 && Index < RowCount(); }
};

TEST_F(RunLoop, TheRunWalksToTheDataSetsEndAndCountsOnlyWhenAsked) {
    for (const int rows : {0, 1, 3}) {
        SCOPED_TRACE(rows);
        Reset();
        auto* data = new TCountedRows(form.get());
        data->AddFieldDef("n", ftInteger);
        data->SetRowCount(rows);
        data->SetGenerator([](int Index, std::vector<TFieldValue>& Values) { Values[0] = static_cast<int64_t>(Index); });
        data->Open();
        report->SetDataSet(data);
        AddTextBand(btPageHeader, {"H"});
        AddDetail(data, {"R"});
        AddTextBand(btSumary, {"T"});
        report->Print();
        std::string expected = rows == 0 ? "T\r\n\f" : "H\r\n";
        for (int i = 0; i < rows; ++i) expected += "R\r\n";
        if (rows > 0) expected += "T\r\n\f";
        EXPECT_EQ(Printed(), expected);
        EXPECT_EQ(data->Counts, 0) << "a run without a progress window counted the records";
        // Asked for during the run (a handler, the progress window), the count is made once.
        int seen = -2;
        report->OnEndPage = [&](TPersistent*) { seen = report->RecordCount() + report->RecordCount(); };
        report->Print();
        EXPECT_EQ(Printed(), expected);
        EXPECT_EQ(seen, 2 * rows);
        EXPECT_EQ(data->Counts, 1);
        EXPECT_EQ(report->RecordCount(), -1);  // outside a run
    }
}

TEST_F(RunLoop, NeedDataStreamEndsWhenTheHandlerSaysSo) {
    struct Case {
        int Records;
        const char* Expected;
        const char* Why;
    } cases[] = {
        {0, "TOTAL\r\n\f", "false at once behaves as an empty dataset"},
        {2, "H\r\nR\r\nR\r\nTOTAL\r\n\f", "two records, then the summary and the page end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        Reset();
        int given = 0;
        report->OnNeedData = [&, n = c.Records](TPersistent*, bool& More) { More = given++ < n; };
        AddTextBand(btPageHeader, {"H"});
        // A detail band with a dataset of its own follows the report's record stream.
        AddDetail(Rows(1), {"R"});
        AddTextBand(btSumary, {"TOTAL"});
        report->Print();
        EXPECT_EQ(Printed(), c.Expected);
    }
}

TEST_F(RunLoop, SixtySixLinesWithAThreeLineFooterBreakAfterSixtyThreeBodyLines) {
    report->SetPageLines(66);
    auto* data = Rows(70);
    report->SetDataSet(data);
    AddTextBand(btPageFooter, {"F1", "F2", "F3"});
    AddDetail(data, {"R"});
    report->Print();
    std::string page1;
    for (int i = 0; i < 63; ++i) page1 += "R\r\n";
    // A full page's last line has no line feed: the form feed takes the paper from line 66.
    page1 += "F1\r\nF2\r\nF3\r\f";
    std::string page2;
    for (int i = 0; i < 7; ++i) page2 += "R\r\n";
    for (int i = 0; i < 56; ++i) page2 += " \r\n";  // filler down to the footer line 64
    page2 += "F1\r\nF2\r\nF3\r\f";
    EXPECT_EQ(Bytes(Printed()), Bytes(page1 + page2));
}

TEST_F(RunLoop, ContinuousPaperNeverBreaksInPrintAndBreaksEverySixtyLinesInPreview) {
    report->SetPageLines(0);
    auto* data = Rows(130);
    report->SetDataSet(data);
    AddDetail(data, {"R"});
    report->Print();
    std::string all;
    for (int i = 0; i < 130; ++i) all += "R\r\n";
    // Continuous paper: no page ends, so no form feed at all.
    EXPECT_EQ(Bytes(Printed()), Bytes(all));

    report->OnShowPreview = [](TPersistent*) {};
    report->Preview();
    const auto pages = PreviewPages();
    ASSERT_EQ(pages.size(), 3u) << "60 + 60 + 10 lines";
    EXPECT_EQ(pages[0].substr(0, 32), "#!LinhagrafoFile!##!Page(60,80)!");
}

TEST_F(RunLoop, PageRangeWritesOnlyItsPagesAndStopsAfterIt) {
    report->SetPageLines(5);
    auto* data = Rows(40);
    report->SetDataSet(data);
    AddTextBand(btPageHeader, {"P"}, /*PageNumber=*/true);
    AddDetail(data, {"R"});
    report->SetPageRange(3, 5);
    report->Print();
    // Five-line pages: the header and four records each. Pages 1 and 2 are laid out, not
    // written; page 6 starts (unwritten) and the data stops at the next record; its end sends no
    // form feed, which would feed a blank sheet. Each written page is full: its last line ends
    // CR, the form feed in place of its line feed.
    std::string expected;
    for (int p = 3; p <= 5; ++p) expected += "P" + std::to_string(p) + "\r\nR\r\nR\r\nR\r\nR\r\f";
    EXPECT_EQ(Bytes(Printed()), Bytes(expected));

    report->SetPageRange(4, 0);  // becomes 0 to 4
    report->Print();
    expected.clear();
    for (int p = 1; p <= 4; ++p) expected += "P" + std::to_string(p) + "\r\nR\r\nR\r\nR\r\nR\r\f";
    EXPECT_EQ(Bytes(Printed()), Bytes(expected));
    EXPECT_EQ(report->FromPage(), 0);
    EXPECT_EQ(report->ToPage(), 4);
}

TEST_F(RunLoop, APageListWritesOnlyItsPagesAndCountsThem) {
    report->SetPageLines(5);
    auto* data = Rows(40);
    report->SetDataSet(data);
    AddTextBand(btPageHeader, {"P"}, /*PageNumber=*/true);
    AddDetail(data, {"R"});
    std::vector<TPageSpan> pages;
    ASSERT_TRUE(ParsePageList("6, 2-3", pages));
    report->SetPageList(pages);
    report->Print();
    // Pages 1, 4 and 5 are laid out and not written, nor their form feeds.
    std::string expected;
    for (int p : {2, 3, 6}) expected += "P" + std::to_string(p) + "\r\nR\r\nR\r\nR\r\nR\r\f";
    EXPECT_EQ(Bytes(Printed()), Bytes(expected));
    EXPECT_EQ(report->PagesPrinted(), 3);
    EXPECT_EQ(report->FromPage(), 2);
    EXPECT_EQ(report->ToPage(), 6);
    // A range set afterwards replaces the list.
    report->SetPageRange(2, 3);
    EXPECT_TRUE(report->PageList().empty());
    report->Print();
    EXPECT_EQ(report->PagesPrinted(), 2);
}

TEST(PageList, ReadsPagesAndRangesAsAPersonWritesThem) {
    struct TCase {
        const char* Text;
        bool Reads;
        std::vector<TPageSpan> Spans;
    };
    const TCase cases[] = {
        {"4", true, {{4, 4}}},
        {"1-3,5", true, {{1, 3}, {5, 5}}},
        {" 7-9 , 4 ", true, {{4, 4}, {7, 9}}},
        {"1-3,2-4,5", true, {{1, 5}}},  // overlapping and adjoining spans are joined
        {"5,5", true, {{5, 5}}},
        {"", false, {}},
        {"0", false, {}},
        {"3-1", false, {}},
        {"1,,2", false, {}},
        {"1-", false, {}},
        {"-2", false, {}},
        {"1;2", false, {}},
        {"1234567", false, {}},  // more digits than a page number has
        {"2,a", false, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        std::vector<TPageSpan> spans{{99, 99}};
        EXPECT_EQ(ParsePageList(c.Text, spans), c.Reads);
        if (c.Reads) {
            EXPECT_EQ(spans, c.Spans);
            std::vector<TPageSpan> again;
            ASSERT_TRUE(ParsePageList(PageListText(spans), again));
            EXPECT_EQ(again, spans) << PageListText(spans);
        } else {
            EXPECT_EQ(spans, (std::vector<TPageSpan>{{99, 99}})) << "changed on a refusal";
        }
    }
}

TEST_F(RunLoop, StartAndEndCommandsAndEjectAfter) {
    report->SetStartCmd("27;120;48");
    report->SetEndCmd("27;64");
    report->SetEjectAfter(true);
    AddTextBand(btTitle, {"T"});
    report->Print();
    EXPECT_EQ(Bytes(Printed()), Bytes("\x1bx0T\r\n\f\x1b@\f"));
}

TEST_F(RunLoop, CancelInTheMiddleOfAPageFeedsAndDiscards) {
    report->SetPageLines(10);
    auto* data = Rows(20);
    report->SetDataSet(data);
    int n = 0;
    auto* detail = AddDetail(data, {"R"});
    detail->AfterPrint = [&](TPersistent*) {
        if (++n == 3) report->Cancel();
    };
    bool after = false;
    report->AfterPrint = [&](TPersistent*) { after = true; };
    report->SetEndCmd("65");
    report->Print();
    EXPECT_EQ(Bytes(Printed()), Bytes("R\r\nR\r\nR\r\n\fA"));
    EXPECT_TRUE(after) << "AfterPrint still fires for a cancelled run";
    EXPECT_EQ(report->State(), stNone);
}

TEST_F(RunLoop, ForcedPageBreaksInBothModes) {
    struct Case {
        TLNForcePageMode Mode;
        const char* Expected;
    } cases[] = {
        // Every record starts a page, the first included: page 1 is ended before any line.
        {fpAways, "H\r\n\fH\r\nR\r\n\fH\r\nR\r\n\f"},
        {fpAfterFirstPrint, "H\r\nR\r\n\fH\r\nR\r\n\f"},
    };
    for (const auto& c : cases) {
        Reset();
        auto* data = Rows(2);
        report->SetDataSet(data);
        AddTextBand(btPageHeader, {"H"});
        auto* d = AddDetail(data, {"R"});
        d->SetForceNewPage(true);
        d->SetForcePageMode(c.Mode);
        report->Print();
        EXPECT_EQ(Bytes(Printed()), Bytes(c.Expected)) << LNForcePageModeInfo().NameOf(c.Mode);
    }
}

TEST_F(RunLoop, GroupsWithAndWithoutFooters) {
    // Groups by the first letter of the row text; the handler compares with the previous record.
    for (bool withFooter : {true, false}) {
        SCOPED_TRACE(withFooter ? "with footer" : "without footer");
        Reset();
        auto* data = Strings({"a1", "a2", "b1"});
        report->SetDataSet(data);
        auto* detail = AddDetailField(data, "V", 2);
        auto* group = AddGroup(detail, {"G"});
        std::string last;
        group->OnEvaluateExpression = [&, withFooter](TPersistent*, bool& Accept) {
            // After the data a footer closes the last group; without a footer nothing follows.
            if (!report->MoreData()) {
                Accept = withFooter;
                return;
            }
            const std::string first = data->FieldByName("V")->AsString().substr(0, 1);
            Accept = first != last;
            last = first;
        };
        if (withFooter) AddGroupFooter(group, {"F"});
        report->Print();
        EXPECT_EQ(Bytes(Printed()),
                  Bytes(withFooter ? "G\r\na1\r\na2\r\nF\r\nG\r\nb1\r\nF\r\n\f" : "G\r\na1\r\na2\r\nG\r\nb1\r\n\f"));
    }
}

TEST_F(RunLoop, NestedGroupsBreakOuterFirstAndAnOuterChangeStartsTheInnerGroupAgain) {
    // Region and seller of three records; the seller "y" of record 3 is the one record 2 ended
    // with, but in another region: a group of its own. The handlers are an application's, which
    // know nothing of closing: they only compare each record with the one before.
    auto* data = new TMemDataSet(form.get());
    data->AddFieldDef("R", ftString);
    data->AddFieldDef("S", ftString);
    data->AddFieldDef("N", ftInteger);
    data->AppendRecord({std::string("a"), std::string("x"), int64_t{1}});
    data->AppendRecord({std::string("a"), std::string("y"), int64_t{2}});
    data->AppendRecord({std::string("b"), std::string("y"), int64_t{3}});
    data->Open();
    report->SetDataSet(data);
    auto* detail = AddDetailField(data, "N", 1);
    auto* seller = AddGroup(detail, {"S"});
    auto* region = AddGroup(seller, {"R"});
    ASSERT_EQ(region->DataBand(), seller) << "a group band takes another group band as its DataBand";
    AddGroupFooter(seller, {"FS"});
    AddGroupFooter(region, {"FR"});
    auto changes = [&](const char* Field) {
        return [&, Field, last = std::string()](TPersistent*, bool& Accept) mutable {
            const std::string v = data->FieldByName(Field)->AsString();
            Accept = v != last;
            last = v;
        };
    };
    seller->OnEvaluateExpression = changes("S");
    region->OnEvaluateExpression = changes("R");
    report->Print();
    EXPECT_EQ(Bytes(Printed()), Bytes("R\r\nS\r\n1\r\nFS\r\nS\r\n2\r\nFS\r\nFR\r\nR\r\nS\r\n3\r\nFS\r\nFR\r\n\f"));
    // A group band cannot be its own data band through others.
    seller->SetDataBand(region);
    EXPECT_EQ(seller->DataBand(), detail);
}

TEST_F(RunLoop, AReportThatShowsItsPageCountIsLaidOutOnceWithoutOutputFirst) {
    // Seven records, three body lines a page under a one-line header: 3 pages.
    RegisterPageCountHandler();
    const std::any* handler = TEventRegistry::Instance().Find("PageCount");
    ASSERT_NE(handler, nullptr);
    for (bool counts : {true, false}) {
        SCOPED_TRACE(counts ? "with PageCount" : "without");
        Reset();
        report->SetPageLines(4);
        auto* data = Rows(7);
        report->SetDataSet(data);
        auto* header = AddTextBand(btPageHeader, {"P {page} de {pages}"});
        TTextCell* cell = static_cast<TLNTextLine*>(header->CompoList()[0])->TextCells()->GetItem(0);
        if (counts)
            cell->OnPrint.Bind(std::any_cast<std::function<void(TPersistent*, std::string&)>>(*handler), "PageCount");
        AddDetailField(data, "N", 1);
        std::vector<bool> firstRuns;
        report->BeforePrint = [&](TPersistent*) { firstRuns.push_back(report->FirstRun()); };
        report->Print();
        if (counts) {
            EXPECT_EQ(firstRuns, (std::vector<bool>{true, false})) << "a first run, then the real one";
            // The cell keeps the width of its Text, "P {page} de {pages}": 19 columns.
            auto head = [](int Page) { return "P " + std::to_string(Page) + " de 3" + std::string(11, ' ') + "\r\n"; };
            EXPECT_EQ(Bytes(Printed()), Bytes(head(1) + "1\r\n2\r\n3\r\f" + head(2) + "4\r\n5\r\n6\r\f" + head(3) + "7\r\n\f"));
            EXPECT_EQ(report->PageCount(), 3);
        } else {
            EXPECT_EQ(firstRuns, (std::vector<bool>{false})) << "one run only";
            EXPECT_EQ(report->PageCount(), -1);
        }
    }
}

TEST_F(RunLoop, TwoPageFootersReserveBothButOnlyTheFirstPrints) {
    report->SetPageLines(8);
    auto* data = Rows(3);
    report->SetDataSet(data);
    AddTextBand(btPageFooter, {"F1"});
    AddTextBand(btPageFooter, {"X1", "X2"});
    AddDetail(data, {"R"});
    report->Print();
    // Reserve 3: five body lines a page; the footer line is 8 (the first footer's one line).
    EXPECT_EQ(Bytes(Printed()), Bytes("R\r\nR\r\nR\r\n \r\n \r\n \r\n \r\nF1\r\f"));
}

TEST_F(RunLoop, HandlerErrorLeavesTheReportReadyAndNothingHeld) {
    auto* data = Rows(5);
    report->SetDataSet(data);
    auto* d = AddDetail(data, {"R"});
    data->First();
    data->Next();
    const int before = data->RecNo();
    int n = 0;
    d->AfterPrint = [&](TPersistent*) {
        if (++n == 2) throw std::runtime_error("handler failed");
    };
    bool after = false;
    report->AfterPrint = [&](TPersistent*) { after = true; };
    EXPECT_THROW(report->Print(), std::runtime_error);
    EXPECT_EQ(report->State(), stNone);
    EXPECT_FALSE(report->GetComDevice()->Active()) << "the device is closed";
    EXPECT_FALSE(data->ControlsDisabled());
    EXPECT_EQ(data->RecNo(), before) << "back at its bookmark";
    EXPECT_FALSE(after) << "the run did not end: AfterPrint does not fire";
    EXPECT_FALSE(MemoReformat);

    d->AfterPrint = nullptr;
    report->Print();
    EXPECT_EQ(Printed(), "R\r\nR\r\nR\r\nR\r\nR\r\n\f");
}

}  // namespace
}  // namespace linhagrafo

namespace linhagrafo {
namespace {

class RunGuards : public testing::ReportFixture {};

TEST_F(RunGuards, ASecondRunWhileRunningAndAnExportWithoutExporterAreRefused) {
    auto* band = AddTextBand(btTitle, {"T"});
    std::string inner;
    band->AfterPrint = [&](TPersistent*) {
        try {
            report->Preview();
        } catch (const Exception& e) {
            inner = e.what();
        }
    };
    report->Print();
    EXPECT_EQ(inner, "Linhagrafo Erro: o relatório já está em execução !");
    EXPECT_EQ(Printed(), "T\r\n\f") << "the refused run changed nothing";
    EXPECT_THROW(report->ExportToHTM(nullptr), Exception);
    EXPECT_EQ(report->State(), stNone);
}

// Bands at the top of every page that leave no line for the records would start a page while
// starting one, for ever (the stack overflowed); the run fails naming the band and its lines.
TEST_F(RunLoop, TopBandsThatFillThePageFailTheRunNamingTheBand) {
    struct Case {
        const char* Why;
        int PageLines;
        std::vector<std::vector<std::string>> Headers;  // page header bands, each its lines
        std::vector<std::string> Titles;                // every-page title bands of one line
        bool Footer;                                    // a one-line page footer
        bool Preview;
        const char* Message;
    } cases[] = {
        {"a two-line page header on a two-line page", 2, {{"H1", "H2"}}, {}, false, false,
         "Band 'Top0' (btPageHeader) needs 2 lines at the top of every page, but a page of 2 lines keeps 0 "
         "for the page footer and 0 for the bands above it: no line is left for the records"},
        {"three every-page titles on a three-line page", 3, {}, {"T1", "T2", "T3"}, false, false,
         "Band 'Title2' (btTitle) needs 1 line at the top of every page, but a page of 3 lines keeps 0 for the "
         "page footer and 2 for the bands above it: no line is left for the records"},
        {"the footer's line counts", 2, {{"H"}}, {}, true, false,
         "Band 'Top0' (btPageHeader) needs 1 line at the top of every page, but a page of 2 lines keeps 1 for "
         "the page footer and 0 for the bands above it: no line is left for the records"},
        {"a preview run too", 2, {{"H1", "H2"}}, {}, false, true,
         "Band 'Top0' (btPageHeader) needs 2 lines at the top of every page, but a page of 2 lines keeps 0 "
         "for the page footer and 0 for the bands above it: no line is left for the records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        Reset();
        report->SetPageLines(c.PageLines);
        auto* data = Rows(3);
        report->SetDataSet(data);
        for (size_t h = 0; h < c.Headers.size(); ++h) AddTextBand(btPageHeader, c.Headers[h])->SetName("Top" + std::to_string(h));
        for (size_t t = 0; t < c.Titles.size(); ++t) {
            TLNTextBand* title = AddTextBand(btTitle, {c.Titles[t]});
            title->SetEachPage(true);
            title->SetName("Title" + std::to_string(t));
        }
        if (c.Footer) AddTextBand(btPageFooter, {"F"});
        AddDetail(data, {"R"});
        std::string error = "(no error)";
        try {
            if (c.Preview)
                report->Preview();
            else
                report->Print();
        } catch (const Exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.Message);
        EXPECT_EQ(report->State(), stNone) << "the failed run gave everything back";
    }
}

TEST_F(RunLoop, ATitleTallerThanThePageGoesOnOverTheNextPages) {
    // Printed once, on the first page: the pages after it begin with the page header alone, which
    // fits, so this is no endless run.
    report->SetPageLines(3);
    auto* data = Rows(1);
    report->SetDataSet(data);
    AddTextBand(btPageHeader, {"H"});
    AddTextBand(btTitle, {"T1", "T2", "T3"})->SetEachPage(false);
    AddDetail(data, {"R"});
    report->Print();
    // The title's third line goes to page 2 under the page header; the record fills page 2, and
    // as nothing is left to print no third page begins.
    EXPECT_EQ(Bytes(Printed()), Bytes("H\r\nT1\r\nT2\r\fH\r\nT3\r\nR\r\f"));
}

}  // namespace
}  // namespace linhagrafo
