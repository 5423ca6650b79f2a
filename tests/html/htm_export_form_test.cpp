// The exporter stored in a form with its font map and link options, and read back.
#include <gtest/gtest.h>

#include <memory>

#include "linhagrafo/html/htm_export.h"
#include "linhagrafo/html/registration.h"
#include "linhagrafo/platform/form_file.h"
#include "report/report_fixture.h"

namespace linhagrafo::testing {
namespace {

using ExportForm = ReportFixture;

// The form is written to text, read into a second form, checked there and written once more, so a
// property that is lost or altered in either direction shows as a wrong value or as differing
// text.
TEST_F(ExportForm, ExporterWithFontMapAndLinkOptionsRoundTrips) {
    RegisterHtmlClasses();
    auto* exporter = new TLNHtmExport(form.get());
    exporter->SetName("HtmExport1");
    exporter->SetReport(report);
    exporter->SetHtmFileName("saida/vendas.htm");
    // Multiple pages are on and the top margin is -1 in a new exporter, so false and 0 must be in
    // the text to survive the reading.
    exporter->SetMultiplePages(false);
    exporter->SetTopMargin(0);
    exporter->SetTextColor(clNavy);
    exporter->SetHtmCharSet("windows-1252");
    TFontListItem* entry = exporter->FontList()->Add();
    entry->PrnFont()->SetFontSize(fszCondensed);
    entry->PrnFont()->SetFontType(pftRoman);
    entry->SetHtmFontName("Arial Narrow");
    entry->SetHtmFontSizeAuto(true);
    exporter->FontList()->Add()->SetHtmFontSize(5);
    exporter->LinkOptions()->SetNextPageText("");  // the arrow form, "Próxima Página >"
    exporter->LinkOptions()->LinkFont()->SetFontStyle(pfsItalic);

    const std::string text = WriteForm(*form);
    EXPECT_NE(text.find("object HtmExport1: TLNHtmExport"), std::string::npos) << text;
    EXPECT_EQ(text.find("FirstPageText"), std::string::npos) << "default link texts are not stored";
    EXPECT_EQ(text.find("LeftMargin"), std::string::npos) << "default margins are not stored";

    // The form read back is a separate object tree owned by this pointer, so its components are
    // looked up by name; the pointers used above still lead into the first form.
    std::unique_ptr<TComponent> back(ReadForm(text, "export.lfm"));
    auto* e = dynamic_cast<TLNHtmExport*>(back->FindComponent("HtmExport1"));
    ASSERT_NE(e, nullptr);
    // The stored reference must lead to the report of the form just read, not to the one the
    // exporter was first given.
    EXPECT_EQ(e->Report(), back->FindComponent("Report1"));
    EXPECT_EQ(e->HtmFileName(), "saida/vendas.htm");
    EXPECT_EQ(e->GetHtmSeqFileName(2), "saida/vendas2.htm");
    EXPECT_FALSE(e->MultiplePages());
    EXPECT_TRUE(e->LinkPages());
    EXPECT_EQ(e->TopMargin(), 0);
    EXPECT_EQ(e->LeftMargin(), -1);
    EXPECT_EQ(e->TextColor(), clNavy);
    EXPECT_EQ(e->CharSet(), "windows-1252");
    ASSERT_EQ(e->FontList()->Count(), 2);
    // The display name is put together from the entry's printer font, type first and then size.
    EXPECT_EQ(e->FontList()->GetItem(0)->GetDisplayName(), "Roman, Condensado");
    EXPECT_EQ(e->FontList()->GetItem(0)->HTMFontName(), "Arial Narrow");
    EXPECT_TRUE(e->FontList()->GetItem(0)->HTMFontSizeAuto());
    EXPECT_EQ(e->FontList()->GetItem(1)->HTMFontSize(), 5);
    EXPECT_EQ(e->LinkOptions()->NextPageText(), "Pr\xF3xima P\xE1gina >");
    EXPECT_EQ(e->LinkOptions()->FirstPageText(), "P\xE1gina Inicial");
    EXPECT_EQ(e->LinkOptions()->LinkFont()->FontStyle(), pfsItalic);
    EXPECT_EQ(WriteForm(*back), text) << "writing again gives the same text";
}

}  // namespace
}  // namespace linhagrafo::testing
