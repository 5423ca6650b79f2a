// A printed line travels to the channel in the cells' own storage: what is printed must still be
// what GetLineData says, for lines that override it too, and a caller's buffer comes back intact.
#include <gtest/gtest.h>

#include <string>

#include "report_fixture.h"

namespace linhagrafo::testing {
namespace {

// A text line whose text is its cells' text with a mark of changing length after it.
class TMarkedLine : public TLNTextLine {
public:
    using TLNTextLine::TLNTextLine;
    std::string GetLineData() override {
        ++FCalls;
        return TLNTextLine::GetLineData() + std::string(static_cast<size_t>(FCalls % 3), '*');
    }

private:
    int FCalls = 0;
};

using LineStorage = ReportFixture;

TEST_F(LineStorage, AnOverriddenLineTextIsWhatPrints) {
    auto* data = Rows(4);
    report->SetDataSet(data);
    auto* band = AddDetail(data, {});
    auto* line = new TMarkedLine(form.get());
    line->SetParent(band);
    TTextCell* c = line->TextCells()->Add();
    c->SetText("row");
    c->SetWidth(3);
    report->SetPageLines(0);
    report->Print();
    // The mark grows and shrinks (1, 2, 0, 1 stars): a shorter line after a longer one shows
    // that nothing of the earlier line is left in the reused storage.
    EXPECT_EQ(Printed(), "row*\r\nrow**\r\nrow\r\nrow*\r\n\f") << Bytes(Printed());
}

TEST_F(LineStorage, ALinePrintedInPlaceComesBackAsItWas) {
    report->SetPageLines(0);
    std::string seen = "(not called)";
    report->OnStartPage = [&](TPersistent*) {
        std::string line = "in place";
        report->PrintLineInPlace(line);
        seen = line;
    };
    report->Print();
    EXPECT_EQ(seen, "in place");
    EXPECT_EQ(Printed(), "in place\r\n\f");
}

}  // namespace
}  // namespace linhagrafo::testing
