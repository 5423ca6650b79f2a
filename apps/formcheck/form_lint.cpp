#include "form_lint.h"

#include <iostream>
#include <set>

#include "terminal_text.h"
#include "driver_check.h"
#include "linhagrafo/core/char_tables.h"
#include "linhagrafo/core/text_utils.h"
#include "linhagrafo/escp/interpreter.h"
#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/data/sql_dataset.h"
#include "linhagrafo/data/file_dataset.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/printer_font.h"
#include "linhagrafo/printer/printer_page.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/direct_print.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/generic_handlers.h"
#include "linhagrafo/report/report.h"
#include "linhagrafo/report/totals.h"

namespace linhagrafo::cli {
namespace {

// Names are identifiers, but a form may hold Windows-1252 in them; the person reads UTF-8.
std::string NameOf(const TComponent* C) { return C ? Cp1252ToUtf8(C->Name()) : std::string("?"); }

class TChecker {
public:
    TChecker(std::vector<TFormFinding>& Findings, const TDrvItem* Driver)
        : FOut(Findings), FDriver(Driver ? &Driver->Page : nullptr), FItem(Driver) {
        if (Driver) {
            FGlyphs = std::make_unique<TPrintedGlyphs>(Driver->CharTable);
            // A driver that names its printer language is read in it.
            const TPrinterLanguage language = Driver->Values.Language();
            FDialect = language != plNone ? DialectOf(language) : DriverDialect(Driver->Page, Driver->CharTable);
            // What every document sends before its first cell: the state a font must leave.
            FPrologue = Driver->Values.Commands(TDriverValueWhen::BeforeStart, 0) + Driver->CharTable.SelectCmd() +
                        Driver->Values.Commands(TDriverValueWhen::AfterStart, 0);
        }
    }

    void Report(const TLinhagrafo& R) {
        FReport = NameOf(&R);
        FCharPage = R.CharPage();
        At(&R);
        CheckCharPage(R);
        CheckBands(R);
        for (const TLNCustomBand* band : R.Bands()) CheckBandHandlers(*band);
        for (const TLNCustomBand* band : R.Bands())
            for (const TLNCustomPrintable* line : band->CompoList()) CheckLine(R, *band, *line);
    }

    void Direct(const TLNCustomDirectPrint& D) {
        At(&D);
        if (const auto* direct = dynamic_cast<const TLNDirectPrint*>(&D)) CheckFont(*direct->Font(), NameOf(&D));
    }

private:
    // A finding about the object and cell At names (set as each one is checked).
    void Add(bool Error, std::string Text, bool Note = false) {
        FOut.push_back({Error, std::move(Text), Note, FAt ? FAt->Name() : std::string(), FAtCell});
    }
    void At(const TComponent* C, int Cell = -1) {
        FAt = C;
        FAtCell = Cell;
    }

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
            At(b);
            const bool isLinked = linked.count(b) != 0;
            switch (b->BandType()) {
                case btGroup:
                    if (const auto* g = dynamic_cast<const TLNGroupBand*>(b); !g || !g->DataBand())
                        Add(false, TrFormat("%1: the group band has no DataBand, so it never prints", {where}));
                    else if (g->DataBand()->GroupBand() != g)
                        // A band has one group band: another one took the place of this one.
                        Add(false, TrFormat("%1: group bands %2 and %3 both group the records of %4 without being "
                                            "nested, so %2 never prints (to nest them, give the outer one the inner "
                                            "one as its DataBand)",
                                            {where, NameOf(g), NameOf(g->DataBand()->GroupBand()), NameOf(g->DataBand())}));
                    else if (!b->OnEvaluateExpression)
                        Add(false, TrFormat("%1: the group band has no OnEvaluateExpression handler, so neither it nor "
                                            "its group footer ever prints",
                                            {where}));
                    break;
                case btGroupFooter:
                    if (!isLinked)
                        Add(false,
                            TrFormat("%1: no group band has this group footer as its FooterBand, so it never prints",
                                     {where}));
                    break;
                case btColumnHeader:
                case btColumnFooter:
                    if (!isLinked)
                        Add(false,
                            TrFormat(b->BandType() == btColumnHeader
                                         ? TrMark("%1: no detail band has this column header as its HeaderBand, so it "
                                                  "never prints")
                                         : TrMark("%1: no detail band has this column footer as its FooterBand, so it "
                                                  "never prints"),
                                     {where}));
                    break;
                case btChildBand:
                    if (!isLinked)
                        Add(false,
                            TrFormat("%1: no band has this child band as its ChildBand, so it never prints", {where}));
                    break;
                case btSubDetail:
                    if (!b->MasterBand())
                        Add(false, TrFormat("%1: the sub-detail band has no MasterBand, so it never prints", {where}));
                    break;
                case btDetail:
                    // Only the first detail band runs the records; the others print as child bands.
                    if (detail && !isLinked)
                        Add(false, TrFormat("%1: only the report's first detail band runs its records, and no band has "
                                            "this one as its ChildBand, so it never prints",
                                            {where}));
                    detail = true;
                    break;
                case btSumary:
                    if (summary) Add(false, TrFormat("%1: only the report's first summary band prints", {where}));
                    summary = true;
                    break;
                case btPageFooter:
                    if (pageFooter)
                        Add(false, TrFormat("%1: only the report's first page footer band prints", {where}));
                    pageFooter = true;
                    break;
                default:
                    break;
            }
        }
    }

    // The fields its dataset must have for Data; "" when it has them all. Numbers names a total
    // that adds the values up (it fails on a value that is no number).
    static std::string FieldFault(const TDataSet* Data, const std::string& Field, bool Numbers) {
        if (!Data) return Tr("it has no dataset to read the field from");
        if (!Data->Active()) return {};  // a dataset that does not open is an error of its own
        const TField* f = Data->FindField(Field);
        if (!f) {
            std::string fields;
            for (int i = 0; i < Data->FieldCount(); ++i)
                fields += (i ? ", " : "") + Cp1252ToUtf8(Data->Fields(i)->FieldName());
            return TrFormat("dataset %1 has no field '%2' (its fields: %3)",
                            {NameOf(Data), Cp1252ToUtf8(Field), fields.empty() ? std::string(Tr("none")) : fields});
        }
        if (!Numbers) return {};
        const TFieldType kind = f->DataType();
        if (IsDateFieldType(kind) || IsBinaryFieldType(kind))
            return TrFormat("field '%1' of %2 holds %3, which cannot be added up",
                            {Cp1252ToUtf8(Field), NameOf(Data),
                             IsDateFieldType(kind) ? std::string(Tr("dates")) : std::string(Tr("binary data"))});
        // Text may hold numbers ("1324.40"); the record the dataset stands on tells whether it does.
        if (IsTextFieldType(kind) && !Data->Eof()) {
            const TFieldValue& v = f->Value();
            TDecimal d;
            if (!std::holds_alternative<std::monostate>(v) && !DecimalOfValue(v, d))
                return TrFormat("field '%1' of %2 holds text that is no number ('%3'), which cannot be added up",
                                {Cp1252ToUtf8(Field), NameOf(Data), TerminalText(Cp1252ToUtf8(f->AsString()))});
        }
        return {};
    }

    // The generic handlers of a band that read a field: a group's NewGroupOn_ and PrintWhenFilled_.
    void CheckBandHandlers(const TLNCustomBand& Band) {
        const std::string where = FReport + "." + NameOf(&Band);
        At(&Band);
        const std::string& group = Band.OnEvaluateExpression.HandlerName();
        if (group.rfind(NewGroupOnPrefix, 0) == 0) {
            const TLNCustomBand* data = Band.GroupedDataBand();
            const TDataSet* d = data && data != &Band && data->GetDataSet() ? data->GetDataSet() : Band.GetDataSet();
            if (std::string fault = FieldFault(d, group.substr(NewGroupOnPrefix.size()), false); !fault.empty())
                Add(true, TrFormat("%1: handler %2: %3", {where, group, fault}));
        }
        const std::string& when = Band.BeforePrint.HandlerName();
        if (when.rfind(PrintWhenFilledPrefix, 0) == 0)
            if (std::string fault = FieldFault(Band.GetDataSet(), when.substr(PrintWhenFilledPrefix.size()), false);
                !fault.empty())
                Add(true, TrFormat("%1: handler %2: %3", {where, when, fault}));
    }

    void CheckLine(const TLinhagrafo& R, const TLNCustomBand& Band, const TLNCustomPrintable& Line) {
        const TTextCells* cells = Line.Cells();
        if (!cells) return;
        const std::string where = FReport + "." + NameOf(&Band) + "." + NameOf(&Line);
        int width = 0;
        for (int i = 0; i < cells->Count(); ++i) {
            const TTextCell* cell = cells->GetItem(i);
            if (!cell) continue;
            At(&Line, i);
            width += cell->Width();
            const std::string at = TrFormat("%1 cell %2", {where, std::to_string(i + 1)});
            if (cell->Font()) CheckFont(*cell->Font(), at);
            if (cell->Font()) CheckFontEnds(*cell->Font(), at);
            if (cell->DataType() == ctLabel) CheckCharacters(cell->Text(), at);
            if (cell->IsSymbol()) CheckSymbol(*cell, *cells, at);
            // A total reads its field in every record, as the cell's own dataset gives it (else
            // its line's, else its band's): a field it cannot read would fail the run half-way.
            const std::string& handler = cell->OnPrint.HandlerName();
            if (handler.rfind(ParamPrefix, 0) == 0) {
                const std::string name = handler.substr(ParamPrefix.size());
                const TComponent* root = &R;
                while (root->Owner()) root = root->Owner();
                bool known = false;
                for (const TFormParam& p : FormParams(*root)) known = known || SameText(p.Name, name);
                if (!known)
                    Add(true, TrFormat("%1: handler %2: no query of the form has a parameter :%3", {at, handler, name}));
            }
            if (const auto total = ParseTotalHandlerName(handler)) {
                const TDataSet* d = cell->DataSet() ? cell->DataSet() : Line.DataSet() ? Line.DataSet() : Band.GetDataSet();
                const bool numbers = total->Kind == tkSum || total->Kind == tkAvg || total->Kind == tkRunningSum;
                if (std::string fault = FieldFault(d, total->FieldName, numbers); !fault.empty())
                    Add(true, TrFormat("%1: handler %2: %3", {at, handler, fault}));
                if (total->WholeGroup && !TLNRunTotals::GroupOfBand(R, Band))
                    Add(false, TrFormat("%1: handler %2 totals a whole group, but the cell is in no group band or "
                                        "group footer, so it prints blank",
                                        {at, handler}));
            }
            if (cell->DataType() != ctData) continue;
            const std::string field = Cp1252ToUtf8(cell->FieldName());
            if (cell->FieldName().empty()) {
                Add(true, TrFormat("%1: a data cell without a FieldName", {at}));
            } else if (!cell->DataSet()) {
                Add(true,
                    TrFormat("%1: the data cell of field '%2' has no DataSet, so it prints the name '%3' on every line",
                             {at, field, field}));
            } else if (cell->DataSet()->Active() && !cell->DataSet()->FindField(cell->FieldName())) {
                const TDataSet& d = *cell->DataSet();
                std::string fields;
                for (int f = 0; f < d.FieldCount(); ++f)
                    fields += (f ? ", " : "") + Cp1252ToUtf8(d.Fields(f)->FieldName());
                Add(true,
                    TrFormat("%1: dataset %2 has no field '%3', so the cell prints '%4' on every line (its fields: %5)",
                             {at, NameOf(&d), field, field, (fields.empty() ? std::string(Tr("none")) : fields)}));
            }
        }
        At(&Line);
        if (width > R.PageWidth())
            Add(false, TrFormat("%1: the line is %2 columns wide, %3 more than the report's PageWidth of %4",
                                {where, std::to_string(width), std::to_string(width - R.PageWidth()),
                                 std::to_string(R.PageWidth())}));
    }

    // A symbol cell prints its symbol in the command of the driver's printer language: a
    // language without one would stop the run (never print the text in its place). A label's
    // text is known here, so a text that cannot be its symbol is found too; and a receipt
    // printer prints a symbol only at the start of a line.
    void CheckSymbol(const TTextCell& Cell, const TTextCells& Cells, const std::string& Where) {
        const TSymbolSettings symbol = Cell.SymbolSettings();
        const std::string what = SymbolName(symbol.Kind);
        if (Cell.DataType() == ctLabel)
            if (std::string p = SymbolDataProblem(symbol, Cell.Text()); !p.empty())
                Add(true, TrFormat("%1: the %2 cannot print its text: %3", {Where, what, p}));
        if (!FDriver) return;
        const std::string driver = FDriver->Name.Get();
        const TPrinterLanguage language = FItem ? FItem->Values.Language() : plNone;
        if (std::string p = SymbolLanguageProblem(language, symbol); !p.empty()) {
            Add(true, TrFormat("%1: driver %2 cannot print the %3: %4", {Where, Cp1252ToUtf8(driver), what, p}));
            return;
        }
        if (language == plEscPos && Cells.Count() > 1)
            Add(true, TrFormat("%1: a receipt printer prints the %2 only alone on its line (the line has %3 cells)",
                               {Where, what, std::to_string(Cells.Count())}));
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
            {Font.FontType() == pftDraft, p.DraftCmd, TrMark("draft")},
            {Font.FontType() == pftRoman, p.RomanCmd, TrMark("roman")},
            {Font.FontType() == pftSansSerif, p.SansSerifCmd, TrMark("sans serif")},
            {Font.FontType() == pftLetter, p.LetterCmd, TrMark("letter quality")},
            {Font.FontSize() == fsz5Cpp, p.Cpp5Cmd, TrMark("5 cpp")},
            {Font.FontSize() == fsz8Cpp, p.Cpp8Cmd, TrMark("8 cpp")},
            {Font.FontSize() == fsz10Cpp, p.Cpp10Cmd, TrMark("10 cpp")},
            {Font.FontSize() == fsz12Cpp, p.Cpp12Cmd, TrMark("12 cpp")},
            {Font.FontSize() == fszCondensed, p.CondensedOnCmd, TrMark("condensed")},
            {style == pfsBold || style == pfsBoldItalic, p.BoldOnCmd, TrMark("bold")},
            {style == pfsItalic || style == pfsBoldItalic, p.ItalicOnCmd, TrMark("italic")},
        };
        for (const TNeed& n : needs) {
            if (!n.Used || !n.Cmd.Empty()) continue;
            const std::string text =
                TrFormat("%1: driver %2 has no command for %3, so it prints in the printer's current font",
                         {Where, Cp1252ToUtf8(p.Name.Get()), Tr(n.What)});
            // One finding per place and missing command, however many cells share it.
            if (FSeen.insert(text).second) Add(false, text);
        }
    }

    // The accents a report's CharPage strips that the driver's table would print: said once
    // per report, as information (stored forms keep csASCII, their default).
    void CheckCharPage(const TLinhagrafo& R) {
        if (!FItem || FItem->CharTable.Empty() || R.CharPage() == csNormalChar) return;
        const TCharTableConverter table(FItem->CharTable.Name);
        std::string letters;
        for (int c = 128; c < 256; ++c) {
            const unsigned char b = static_cast<unsigned char>(c);
            if (ASCIIPageTable[b] != b && table.Has(b)) letters += static_cast<char>(b);
        }
        if (letters.empty()) return;
        Add(false,
                        TrFormat("%1: CharPage %2 prints accented letters plain, though driver %3 prints them "
                                 "through its table %4 (%5); CharPage = csNormalChar sends them as written",
                                 {FReport, R.CharPage() == csASCII ? "csASCII" : "csOverWrite",
                                  Cp1252ToUtf8(FItem->Page.Name.Get()), FItem->CharTable.Name,
                                  Cp1252ToUtf8(letters.substr(0, 12)) + (letters.size() > 12 ? "..." : "")}),
                        true);
    }

    // The characters of a label as the run sends them (after its report's CharPage) that the
    // printer does not print as written: each named with what prints instead.
    void CheckCharacters(const std::string& Text, const std::string& Where) {
        if (!FGlyphs) return;
        std::set<unsigned char> seen;
        for (const char byte : Text) {
            const unsigned char c = static_cast<unsigned char>(byte);
            // csASCII and csOverWrite print an accented letter as its base letter (with the accent
            // struck over it): what the form asked for.
            if (FCharPage != csNormalChar && ASCIIPageTable[c] != c) continue;
            if (c < 128 || FGlyphs->AsWritten(c) || !seen.insert(c).second) continue;
            const std::string table = FItem->CharTable.Empty()
                                          ? TrFormat("no character table: the printer's %1", {DefaultPrinterTable})
                                          : TrFormat("character table %1", {FItem->CharTable.Name});
            Add(false, TrFormat("%1: '%2' prints as '%3' through driver %4 (%5)",
                                {Where, Utf8Of(FGlyphs->Written(c)), Utf8Of(FGlyphs->Glyph(c)),
                                 Cp1252ToUtf8(FItem->Page.Name.Get()), table}));
        }
    }

    // A font's start command must be undone by its end command before the next cell: what one of
    // its commands leaves on prints the rest of the line (and page) in it.
    // What Commands leave changed on a printer of the driver's dialect after the document's
    // prologue; empty when nothing.
    std::string LeftOver(const std::string& Commands) const {
        escp::TOptions o;
        o.Dialect = FDialect;
        escp::TPrinter printer(o);
        printer.Feed(FPrologue);
        const escp::TState before = printer.State();
        printer.Feed(Commands);
        return escp::Difference(before, printer.Finish().Final);
    }

    void CheckFontEnds(const TPrinterFont& Font, const std::string& Where) {
        if (!FDriver) return;
        const TPrinterPage& p = *FDriver;
        const std::string end = Font.GetEndCmd(p);
        const std::string left = LeftOver(Font.GetStartCmd(p) + end);
        if (left.empty()) return;
        // The command of the start that leaves it so, by the field the user would mend.
        struct TPart {
            bool Used;
            const char* Field;
            const TPrinterPage::TCommand& Text;
            const TPrinterPage::TCommand& Cmd;
        };
        const TPrinterFontStyle style = Font.FontStyle();
        const TPrinterFontSize size = Font.FontSize();
        const TPart parts[] = {
            {Font.FontType() == pftDraft, "DraftText", p.DraftText, p.DraftCmd},
            {Font.FontType() == pftRoman, "RomanText", p.RomanText, p.RomanCmd},
            {Font.FontType() == pftSansSerif, "SansSerifText", p.SansSerifText, p.SansSerifCmd},
            {Font.FontType() == pftLetter, "LetterText", p.LetterText, p.LetterCmd},
            {size == fsz5Cpp, "Cpp5Text", p.Cpp5Text, p.Cpp5Cmd},
            {size == fsz8Cpp, "Cpp8Text", p.Cpp8Text, p.Cpp8Cmd},
            {size == fsz10Cpp, "Cpp10Text", p.Cpp10Text, p.Cpp10Cmd},
            {size == fsz12Cpp, "Cpp12Text", p.Cpp12Text, p.Cpp12Cmd},
            {size == fszCondensed, "CondensedOnText", p.CondensedOnText, p.CondensedOnCmd},
            {style == pfsItalic || style == pfsBoldItalic, "ItalicOnText", p.ItalicOnText, p.ItalicOnCmd},
            {style == pfsBold || style == pfsBoldItalic, "BoldOnText", p.BoldOnText, p.BoldOnCmd},
        };
        std::string culprit;
        for (const TPart& part : parts)
            if (part.Used && !part.Cmd.Empty() && !LeftOver(std::string(part.Cmd.View()) + end).empty())
                culprit += (culprit.empty() ? "" : ", ") + std::string(part.Field) + " " + std::string(part.Text.View());
        const std::string text =
            TrFormat("%1: driver %2 does not switch off what the cell's font turns on (%3) before the next cell, so "
                     "the printer stays %4 for the text after it",
                     {Where, Cp1252ToUtf8(p.Name.Get()), culprit.empty() ? std::string(Tr("its start command")) : culprit,
                      left});
        Add(false, text);
    }

    std::vector<TFormFinding>& FOut;
    const TPrinterPage* FDriver;
    const TDrvItem* FItem = nullptr;
    std::unique_ptr<TPrintedGlyphs> FGlyphs;
    escp::TDialect FDialect = escp::TDialect::EscP2;
    std::string FPrologue;
    TLNCharSet FCharPage = csASCII;
    std::string FReport;
    std::set<std::string> FSeen;
    const TComponent* FAt = nullptr;
    int FAtCell = -1;
};

}  // namespace

std::vector<TFormFinding> CheckForm(const TComponent& Form, const TDrvItem* Driver) {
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

void PrintFindings(const std::string& FileName, const std::vector<TFormFinding>& Findings, std::ostream& Out) {
    for (const TFormFinding& f : Findings)
        Out << TerminalText(FileName) << ": "
            << TrFormat(f.Error  ? TrMark("error: %1")
                        : f.Note ? TrMark("note: %1")
                                 : TrMark("warning: %1"),
                        {f.Text})
            << '\n';
}

}  // namespace linhagrafo::cli
