// Label cells print their own text when no handler is bound, and what the handler leaves when one
// is: the shortcut for plain labels must not hide either a handler or a text changed mid-run.
#include <gtest/gtest.h>

#include <string>

#include "report_fixture.h"

namespace linhagrafo::testing {
namespace {

using LabelPrint = ReportFixture;

TEST_F(LabelPrint, AHandlerStillRewritesTheLabel) {
    auto* data = Rows(2);
    report->SetDataSet(data);
    auto* band = AddDetail(data, {});
    TLNTextLine* line = AddLine(band, {"ROW"});
    TTextCell* cell = line->TextCells()->GetItem(0);
    cell->SetWidth(5);
    int calls = 0;
    cell->OnPrint = [&](TPersistent*, std::string& Text) { Text = "r" + std::to_string(++calls); };
    report->SetPageLines(0);
    report->Print();
    // The handler runs twice per cell (once for the value, once before it is fitted), so the
    // texts printed are those of its second, fourth, ... call.
    EXPECT_EQ(Printed(), "r2   \r\nr4   \r\n\f");
}

TEST_F(LabelPrint, ATextChangedDuringTheRunIsPrinted) {
    auto* data = Rows(3);
    report->SetDataSet(data);
    auto* band = AddDetail(data, {});
    TLNTextLine* line = AddLine(band, {"ab"});
    TTextCell* cell = line->TextCells()->GetItem(0);
    cell->SetWidth(4);
    cell->SetAlignment(taRightJustify);
    // The second label of the line renames the first once it has printed.
    TTextCell* renamer = line->TextCells()->Add();
    renamer->SetText("|");
    renamer->SetWidth(1);
    std::string next = "cde";
    renamer->OnPrint = [&](TPersistent*, std::string&) { cell->SetText(next); };
    report->SetPageLines(0);
    report->Print();
    EXPECT_EQ(Printed(), "  ab|\r\n cde|\r\n cde|\r\n\f");
}

}  // namespace
}  // namespace linhagrafo::testing
