#include "form_check.h"

#include <iostream>
#include <set>

#include "cli.h"
#include "form_runner.h"
#include "linhagrafo/data/dataset.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/printer_font.h"
#include "linhagrafo/printer/printer_page.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/direct_print.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo::cli {
namespace {

// Names are identifiers, but a form may hold Windows-1252 in them; the person reads UTF-8.
std::string NameOf(const TComponent* C) { return C ? Cp1252ToUtf8(C->Name()) : std::string("?"); }

class TChecker {
public:
    TChecker(std::vector<TFormFinding>& Findings, const TPrinterPage* Driver) : FOut(Findings), FDriver(Driver) {}

    void Report(const TLinhagrafo& R) {
        FReport = NameOf(&R);
        CheckBands(R);
        for (const TLNCustomBand* band : R.Bands())
            for (const TLNCustomPrintable* line : band->CompoList()) CheckLine(R, *band, *line);
    }

    void Direct(const TLNCustomDirectPrint& D) {
        if (const auto* direct = dynamic_cast<const TLNDirectPrint*>(&D)) CheckFont(*direct->Font(), NameOf(&D));
    }

private:
    void Add(bool Error, std::string Text) { FOut.push_back({Error, std::move(Text)}); }

    // The links through which each kind of band prints; one that nothing reaches never prints.
    void CheckBands(const TLinhagrafo& R) {
        std::set<const TLNCustomBand*> linked;
        for (const TLNCustomBand* b : R.Bands()) {
            for (const TLNCustomBand* l : {b->HeaderBand(), b->FooterBand(), b->ChildBand(), b->GroupBand()})
                if (l) linked.insert(l);
            if (const auto* g = dynamic_cast<const TLNGroupBand*>(b); g && g->DataBand()) linked.insert(g);
        }
        bool detail = false, summary = false, pageFooter = false;
        for (const TLNCustomBand* b : R.Bands()) {
            const std::string where = FReport + "." + NameOf(b);
            const bool isLinked = linked.count(b) != 0;
            switch (b->BandType()) {
                case btGroup:
                    if (const auto* g = dynamic_cast<const TLNGroupBand*>(b); !g || !g->DataBand())
                        Add(false, where + ": the group band has no DataBand, so it never prints");
                    else if (!b->OnEvaluateExpression)
                        Add(false, where +
                                       ": the group band has no OnEvaluateExpression handler, so neither it nor "
                                       "its group footer ever prints");
                    break;
                case btGroupFooter:
                    if (!isLinked)
                        Add(false,
                            where + ": no group band has this group footer as its FooterBand, so it never prints");
                    break;
                case btColumnHeader:
                case btColumnFooter:
                    if (!isLinked)
                        Add(false, where + ": no detail band has this column " +
                                       (b->BandType() == btColumnHeader ? "header as its HeaderBand"
                                                                        : "footer as its FooterBand") +
                                       ", so it never prints");
                    break;
                case btChildBand:
                    if (!isLinked)
                        Add(false, where + ": no band has this child band as its ChildBand, so it never prints");
                    break;
                case btSubDetail:
                    if (!b->MasterBand())
                        Add(false, where + ": the sub-detail band has no MasterBand, so it never prints");
                    break;
                case btDetail:
                    // Only the first detail band runs the records; the others print as child bands.
                    if (detail && !isLinked)
                        Add(false, where +
                                       ": only the report's first detail band runs its records, and no band has "
                                       "this one as its ChildBand, so it never prints");
                    detail = true;
                    break;
                case btSumary:
                    if (summary) Add(false, where + ": only the report's first summary band prints");
                    summary = true;
                    break;
                case btPageFooter:
                    if (pageFooter) Add(false, where + ": only the report's first page footer band prints");
                    pageFooter = true;
                    break;
                default:
                    break;
            }
        }
    }

    void CheckLine(const TLinhagrafo& R, const TLNCustomBand& Band, const TLNCustomPrintable& Line) {
        const TTextCells* cells = Line.Cells();
        if (!cells) return;
        const std::string where = FReport + "." + NameOf(&Band) + "." + NameOf(&Line);
        int width = 0;
        for (int i = 0; i < cells->Count(); ++i) {
            const TTextCell* cell = cells->GetItem(i);
            if (!cell) continue;
            width += cell->Width();
            const std::string at = where + " cell " + std::to_string(i + 1);
            if (cell->Font()) CheckFont(*cell->Font(), at);
            if (cell->DataType() != ctData) continue;
            const std::string field = Cp1252ToUtf8(cell->FieldName());
            if (cell->FieldName().empty()) {
                Add(true, at + ": a data cell without a FieldName");
            } else if (!cell->DataSet()) {
                Add(true, at + ": the data cell of field '" + field + "' has no DataSet, so it prints the name '" +
                              field + "' on every line");
            } else if (cell->DataSet()->Active() && !cell->DataSet()->FindField(cell->FieldName())) {
                const TDataSet& d = *cell->DataSet();
                std::string fields;
                for (int f = 0; f < d.FieldCount(); ++f)
                    fields += (f ? ", " : "") + Cp1252ToUtf8(d.Fields(f)->FieldName());
                Add(true, at + ": dataset " + NameOf(&d) + " has no field '" + field + "', so the cell prints '" +
                              field + "' on every line (its fields: " + (fields.empty() ? "none" : fields) + ")");
            }
        }
        if (width > R.PageWidth())
            Add(false, where + ": the line is " + std::to_string(width) + " columns wide, " +
                           std::to_string(width - R.PageWidth()) + " more than the report's PageWidth of " +
                           std::to_string(R.PageWidth()));
    }

    // Each part of a font is sent by one command of the driver; a part without one prints in
    // whatever font the printer was left in.
    void CheckFont(const TPrinterFont& Font, const std::string& Where) {
        if (!FDriver) return;
        const TPrinterPage& p = *FDriver;
        struct TNeed {
            bool Used;
            const TPrinterPage::TCommand& Cmd;
            const char* What;
        };
        const TPrinterFontStyle style = Font.FontStyle();
        const TNeed needs[] = {
            {Font.FontType() == pftDraft, p.DraftCmd, "draft"},
            {Font.FontType() == pftRoman, p.RomanCmd, "roman"},
            {Font.FontType() == pftSansSerif, p.SansSerifCmd, "sans serif"},
            {Font.FontType() == pftLetter, p.LetterCmd, "letter quality"},
            {Font.FontSize() == fsz5Cpp, p.Cpp5Cmd, "5 cpp"},
            {Font.FontSize() == fsz8Cpp, p.Cpp8Cmd, "8 cpp"},
            {Font.FontSize() == fsz10Cpp, p.Cpp10Cmd, "10 cpp"},
            {Font.FontSize() == fsz12Cpp, p.Cpp12Cmd, "12 cpp"},
            {Font.FontSize() == fszCondensed, p.CondensedOnCmd, "condensed"},
            {style == pfsBold || style == pfsBoldItalic, p.BoldOnCmd, "bold"},
            {style == pfsItalic || style == pfsBoldItalic, p.ItalicOnCmd, "italic"},
        };
        for (const TNeed& n : needs) {
            if (!n.Used || !n.Cmd.Empty()) continue;
            const std::string text = Where + ": driver " + Cp1252ToUtf8(p.Name.Get()) + " has no command for " +
                                     n.What + ", so it prints in the printer's current font";
            // One finding per place and missing command, however many cells share it.
            if (FSeen.insert(text).second) Add(false, text);
        }
    }

    std::vector<TFormFinding>& FOut;
    const TPrinterPage* FDriver;
    std::string FReport;
    std::set<std::string> FSeen;
};

}  // namespace

std::vector<TFormFinding> CheckForm(const TComponent& Form, const TPrinterPage* Driver) {
    std::vector<TFormFinding> findings;
    TChecker check(findings, Driver);
    std::vector<const TComponent*> all{&Form};
    for (const TComponent* c : Form.ComponentList()) all.push_back(c);
    for (const TComponent* c : all) {
        if (const auto* r = dynamic_cast<const TLinhagrafo*>(c)) check.Report(*r);
        if (const auto* d = dynamic_cast<const TLNCustomDirectPrint*>(c)) check.Direct(*d);
    }
    return findings;
}

std::unique_ptr<TComponent> LoadFormForCheck(const std::string& FileName, std::vector<TFormFinding>& Findings) {
    std::string text = ReadRunFormText(FileName);
    std::unique_ptr<TComponent> form;
    // Every handler is looked up before any is bound, and the first that is missing stops the
    // read: each one found is reported and its line left out, and the form read again.
    for (;;) {
        try {
            form = ReadRunForm(text, FileName);
            break;
        } catch (const EFormError& e) {
            const std::string lead = "unknown event handler '";
            if (e.Text().rfind(lead, 0) != 0 || e.Line() < 1) throw;
            size_t start = 0;
            for (int line = 1; line < e.Line() && start != std::string::npos; ++line) {
                start = text.find('\n', start);
                if (start != std::string::npos) ++start;
            }
            const size_t end = start == std::string::npos ? start : text.find_first_of("\r\n", start);
            if (start == std::string::npos || start == end) throw;
            Findings.push_back({true, "line " + std::to_string(e.Line()) + ": nothing registers the handler " +
                                          TerminalText(e.Text().substr(lead.size() - 1)) +
                                          " (a program that loads this form must; the tool itself knows " +
                                          "NewGroupOn_<FIELD> and PrintWhenFilled_<FIELD>)"});
            text.replace(start, end - start, "");
        }
    }
    // Each dataset on its own, so that one that fails does not hide the others.
    for (TComponent* c : form->ComponentList()) {
        auto* d = dynamic_cast<TDataSet*>(c);
        if (!d || d->Active()) continue;
        try {
            OpenWithMasters(*d);
        } catch (const std::exception& e) {
            Findings.push_back({true, "dataset " + NameOf(d) + " does not open: " + TerminalText(e.what())});
        }
    }
    return form;
}

const TPrinterPage* RunDriverPage() {
    const TPrinterDriverManager& m = PrnManager();
    if (SameText(m.DriverName(), PreviewDriverName)) return nullptr;
    const TDrvItem* item = m.FindDriver(m.DriverName());
    return item ? &item->Page : nullptr;
}

void PrintFindings(const std::string& FileName, const std::vector<TFormFinding>& Findings, std::ostream& Out) {
    for (const TFormFinding& f : Findings)
        Out << TerminalText(FileName) << (f.Error ? ": error: " : ": warning: ") << f.Text << '\n';
}

}  // namespace linhagrafo::cli
