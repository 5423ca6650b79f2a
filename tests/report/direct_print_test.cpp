#include "linhagrafo/report/direct_print.h"

#include <gtest/gtest.h>

#include "linhagrafo/printer/channel.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/report/report_error.h"
#include "report_fixture.h"

namespace linhagrafo {
namespace {

using testing::Bytes;
using testing::ReadFile;

class DirectPrint : public testing::ReportFixture {
protected:
    // The form owns the object. A test that needs a certain driver has to choose it before calling
    // this.
    TLNDirectPrint* Make() {
        auto* p = new TLNDirectPrint(form.get());
        p->SetFileName(outFile);
        p->SetPrintToFile(true);
        return p;
    }
};

// 10 - 2 - 1 = 7 lines fit before the feed, so 15 lines make pages of 7, 7 and 1. Close sends no
// form feed for the unfinished third page and raises no "end 3".
TEST_F(DirectPrint, FeedsAutomaticallyAfterPageLinesLessFooterLinesLessOne) {
    TLNDirectPrint* p = Make();
    p->SetPageLines(10);
    p->SetRequestLines(2);
    p->SetAutoFeed(true);
    std::vector<std::string> events;
    p->OnStartPage = [&](TPersistent*) { events.push_back("start " + std::to_string(p->CurrentPage())); };
    p->OnEndPage = [&](TPersistent*) {
        events.push_back("end " + std::to_string(p->CurrentPage()));
        p->PrintLine("foot");  // printed during the eject: no second feed
    };
    ASSERT_TRUE(p->Open());
    for (int i = 1; i <= 15; ++i) p->PrintLine(std::to_string(i));
    p->Close(true);
    std::string expected;
    for (int i = 1; i <= 7; ++i) expected += std::to_string(i) + "\r\n";
    expected += "foot\r\n\f";
    for (int i = 8; i <= 14; ++i) expected += std::to_string(i) + "\r\n";
    expected += "foot\r\n\f15\r\n";
    EXPECT_EQ(Bytes(ReadFile(outFile)), Bytes(expected));
    EXPECT_EQ(events, (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2", "start 3"}));
    EXPECT_EQ(p->CurrentLine(), 0);
    EXPECT_EQ(p->CurrentPage(), 0);
}

// Through a receipt printer's driver (Language ESC/POS) the pages end without a form feed, the
// document with the driver's end (the cut) and, when asked, the drawer kick after it.
TEST_F(DirectPrint, AReceiptPrinterGetsNoFormFeedAndItsDrawerKickLast) {
    TDrvItem item = *manager->Manager().FindDriver("PADRAO");
    item.Values.Set("Language", "ESC/POS");
    item.Values.Set("EndText", "29;86;66;3");
    item.Values.Set("DrawerText", "27;112;0;25;250");
    manager->Manager().PutDriver(item);
    UseDriver("PADRAO");
    TLNDirectPrint* p = Make();
    p->SetOpenDrawer(true);
    ASSERT_TRUE(p->Open());
    p->PrintLine("one");
    p->Eject();
    p->PrintLine("two");
    p->Close(true);
    EXPECT_EQ(Bytes(ReadFile(outFile)), Bytes(std::string("one\r\ntwo\r\n\x1dVB\x03\x1bp\x00\x19\xfa", 19)));
    // A drawer that the driver cannot open is refused before anything is sent.
    item.Values.Set("DrawerText", "");
    manager->Manager().PutDriver(item);
    TLNDirectPrint* q = Make();
    q->SetOpenDrawer(true);
    EXPECT_THROW(q->Open(), EReportError);
}

TEST_F(DirectPrint, WithoutAutoFeedCountsOnAndDropsLinesWhileClosed) {
    TLNDirectPrint* p = Make();
    p->SetPageLines(3);
    p->PrintLine("dropped");
    ASSERT_TRUE(p->Open());
    p->SetPageLines(50);
    EXPECT_EQ(p->PageLines(), 3) << "PageLines cannot change while open";
    for (int i = 0; i < 5; ++i) p->PrintLine("x");
    // The counter starts at 1 and names the next line: five lines printed give 6, past the page
    // length of 3.
    EXPECT_EQ(p->CurrentLine(), 6);
    p->Eject();
    EXPECT_EQ(p->CurrentPage(), 2);
    std::string text = "B";
    TPrinterFont bold;
    bold.SetFontStyle(pfsBold);
    p->SetFont(&bold);
    p->InsertFont(text);
    p->PrintLine(text);
    p->Close(true);
    // The driver taken at creation is the manager's ("PREVIEW" here): no commands around the text.
    EXPECT_EQ(Bytes(ReadFile(outFile)), Bytes("x\r\nx\r\nx\r\nx\r\nx\r\n\fB\r\n"));
}

TEST_F(DirectPrint, InsertFontUsesTheDriverTakenAtCreation) {
    UseDriver("PADRAO");
    TLNDirectPrint* p = Make();
    UseDriver("PREVIEW");  // a later choice does not change the page taken
    std::string text = "x";
    p->InsertFont(text);
    EXPECT_EQ(Bytes(text), Bytes("\x1bx0\x1bPx\x1bP"));
}

}  // namespace
}  // namespace linhagrafo
