#pragma once
// A report on a form, printing to a file through a driver manager over a private settings folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "linhagrafo/data/memory_dataset.h"
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo::testing {

// Bytes made visible, so a mismatch shows where the streams differ.
inline std::string Bytes(const std::string& S) {
    std::string r;
    for (const char ch : S) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r')
            r += "\\r";
        else if (c == '\n')
            r += "\\n\n";
        else if (c == '\f')
            r += "\\f\n";
        else if (c < 32 || c >= 127) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            r += b;
        } else
            r += static_cast<char>(c);
    }
    return r;
}

inline std::string ReadFile(const std::string& Name) {
    std::ifstream in(Name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lg-report-XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("LINHAGRAFO_SYSDIR", (dir + "/sys").c_str(), 1);
        outFile = dir + "/out.prn";
        manager = std::make_unique<TScopedPrnManager>(dir + "/config");
        auto& m = manager->Manager();
        m.SetUseSpool(false);
        m.SetOutFileName(outFile);
        m.RefresPrinters();  // the file entry takes the output file as its port
        m.SetPrinterIndex(m.PrinterCount() - 1);  // the file entry, last in the list
        UseDriver("PREVIEW");
        Reset();
    }
    void TearDown() override {
        form.reset();
        manager.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A fresh form with a new report on it.
    void Reset() {
        form.reset();
        form = std::make_unique<TComponent>(nullptr);
        report = new TLinhagrafo(form.get());
        report->SetName("Report1");
    }
    void UseDriver(const std::string& Name) { manager->Manager().SetDriverName(Name); }

    std::string Printed() const { return ReadFile(outFile); }

    // The page files of the last preview run, in page order.
    std::vector<std::string> PreviewPages() const {
        std::vector<std::string> pages;
        TLNViewCtrl* store = report->PageStore();
        for (int n = store->StartPage(); n >= 1 && n <= store->PageCount(); ++n)
            pages.push_back(ReadFile(store->GetPage(n)));
        return pages;
    }

    // A dataset of N records with an integer field "N" counting from 1.
    TMemDataSet* Rows(int N) {
        auto* d = new TMemDataSet(form.get());
        d->AddFieldDef("N", ftInteger);
        for (int i = 1; i <= N; ++i) d->AppendRecord({static_cast<int64_t>(i)});
        d->Open();
        return d;
    }
    // A dataset with one string field "V" holding Values.
    TMemDataSet* Strings(const std::vector<std::string>& Values) {
        auto* d = new TMemDataSet(form.get());
        d->AddFieldDef("V", ftMemo);
        for (const auto& v : Values) d->AppendRecord({v});
        d->Open();
        return d;
    }

    // A text line in Band with one label cell per text, each exactly as wide as its text. With
    // PageNumber the cells are page-number cells whose prefix is the text.
    TLNTextLine* AddLine(TLNCustomBand* Band, const std::vector<std::string>& Texts, bool PageNumber = false) {
        auto* line = new TLNTextLine(form.get());
        line->SetParent(Band);
        for (const auto& t : Texts) {
            TTextCell* c = line->TextCells()->Add();
            c->SetText(t);
            c->SetWidth(static_cast<int>(t.size()) + (PageNumber ? 1 : 0));
            if (PageNumber) c->SetDataType(ctRptPageNum);
        }
        return line;
    }
    // A text band of Type with one line per text.
    TLNTextBand* AddTextBand(TLNBandType Type, const std::vector<std::string>& Lines, bool PageNumber = false) {
        auto* band = new TLNTextBand(form.get());
        band->SetBandType(Type);
        band->SetParent(report);
        for (const auto& l : Lines) AddLine(band, {l}, PageNumber);
        return band;
    }
    // A detail band over Data with one label line per text.
    TLNDetailBand* AddDetail(TDataSet* Data, const std::vector<std::string>& Lines) {
        auto* band = new TLNDetailBand(form.get());
        band->SetParent(report);
        band->SetDataSet(Data);
        for (const auto& l : Lines) AddLine(band, {l});
        return band;
    }
    // A detail band over Data with one data line of one cell over Field.
    TLNDetailBand* AddDetailField(TDataSet* Data, const std::string& Field, int Width) {
        auto* band = AddDetail(Data, {});
        auto* line = new TLNDataLine(form.get());
        line->SetParent(band);
        TTextCell* c = line->DataCells()->Add();
        c->SetFieldName(Field);
        c->SetWidth(Width);
        return band;
    }
    TLNGroupBand* AddGroup(TLNCustomBand* DataBand, const std::vector<std::string>& Lines) {
        auto* band = new TLNGroupBand(form.get());
        band->SetParent(report);
        band->SetDataBand(DataBand);
        for (const auto& l : Lines) AddLine(band, {l});
        return band;
    }
    TLNTextBand* AddGroupFooter(TLNGroupBand* Group, const std::vector<std::string>& Lines) {
        auto* band = AddTextBand(btGroupFooter, Lines);
        Group->SetFooterBand(band);
        return band;
    }

    std::string dir;
    std::string outFile;
    std::unique_ptr<TScopedPrnManager> manager;
    std::unique_ptr<TComponent> form;
    TLinhagrafo* report = nullptr;
};

}  // namespace linhagrafo::testing
