#pragma once
// A report on a form with an HTML exporter beside it, exporting into a private folder.
#include <filesystem>
#include <string>

#include "linhagrafo/html/htm_export.h"
#include "report/report_fixture.h"

namespace linhagrafo::testing {

class HtmlFixture : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        htmlDir = dir + "/html";
        std::filesystem::create_directories(htmlDir);
        NewExporter();
    }
    // A fresh form, report and exporter (the exporter exports the report to vendas.htm).
    void NewExporter() {
        Reset();
        report->SetTitle("Vendas");
        exporter = new TLNHtmExport(form.get());
        exporter->SetName("HtmExport1");
        exporter->SetReport(report);
        exporter->SetHtmFileName(htmlDir + "/vendas.htm");
    }
    // Eight records of width-8 cells (10 % of an 80-column line) on pages of 3 lines: three pages
    // of 3, 3 and 2 lines.
    void EightRowsOnThreeLinePages() {
        report->SetPageLines(3);
        Numbers(8);
    }
    // The report iterates N records, printing each number in a cell of width 8.
    void Numbers(int N) {
        TMemDataSet* data = Rows(N);
        report->SetDataSet(data);
        AddDetailField(data, "N", 8);
    }
    std::string Page(const std::string& Name) const { return ReadFile(htmlDir + "/" + Name); }
    bool Exists(const std::string& Name) const { return std::filesystem::exists(htmlDir + "/" + Name); }

    // The head of a page file as the exporter writes it, up to the body tag.
    static std::string Head(const std::string& Title, const std::string& Body = "<body bgcolor=\"#FFFFFF\">") {
        return "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\r\n"
               "<meta name=\"GENERATOR\" content=\"KRV Linhagrafo Vers\xE3o 3.0\">\r\n<title>" +
               Title + "</title>\r\n</head>\r\n" + Body + "\r\n";
    }
    // One printed line of a single left-aligned cell in the default markup of an empty font map.
    static std::string Row(const std::string& Text, int WidthPercent) {
        return "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"100%\" bgcolor=\"#FFFFFF\">\r\n"
               "<tr>\r\n<td valign=\"Top\" width=\"" +
               std::to_string(WidthPercent) + "%\">\r\n<font size=\"3\" face=\"verdana\">" + Text +
               "</font>\r\n</td>\r\n</tr>\r\n</table>\r\n";
    }
    // The lines every page ends with after the navigation step.
    static constexpr const char* Closing = "<p>&nbsp;</p>\r\n</body>\r\n</html>\r\n";

    std::string htmlDir;
    TLNHtmExport* exporter = nullptr;
};

}  // namespace linhagrafo::testing
