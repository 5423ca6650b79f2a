// A line's plan (fixed cells made once per run, the rest written between them) must print what the
// general path prints, cell by cell, for every kind of form: the same forms are printed and
// previewed with plans and without, and the bytes compared.
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/report/totals.h"
#include "report_fixture.h"

namespace linhagrafo::testing {
namespace {

// Plans on or off for one scope, back on after it.
struct TPlansScope {
    explicit TPlansScope(bool On) { SetLinePlans(On); }
    // Turns plans on whatever the setting was before, so scopes do not nest: an inner one ending
    // inside a TPlansScope(false) would switch plans back on for the rest of the outer one.
    ~TPlansScope() { SetLinePlans(true); }
};

// A text line whose text is its cells' text with the call count after it.
class TCountedLine : public TLNDataLine {
public:
    using TLNDataLine::TLNDataLine;
    // The call count becomes part of the text, so a path that asked for the line's text one time
    // more or less than the other would shift every number after it and fail the comparison.
    std::string GetLineData() override { return TLNDataLine::GetLineData() + "#" + std::to_string(++FCalls); }

private:
    int FCalls = 0;
};

// The helpers below build pieces of a form and Run turns a form into bytes. Each output gets a
// form built anew, since handlers leave counters, texts and widths changed behind them.
class LinePlan : public ReportFixture {
protected:
    // Records with a number, an accented name, a date, an amount and a memo; every seventh has
    // null values, some names carry tabs and line ends, some memos are long.
    TMemDataSet* Sales(int N) {
        auto* d = new TMemDataSet(form.get());
        d->SetName("Vendas");
        d->AddFieldDef("N", ftInteger);
        d->AddFieldDef("NOME", ftString, 40);
        d->AddFieldDef("DATA", ftDate);
        d->AddFieldDef("VALOR", ftFloat);
        d->AddFieldDef("OBS", ftMemo);
        d->AddFieldDef("GRUPO", ftInteger);
        // The accented letters are single bytes written as hex escapes. An escape takes in every
        // hex digit after it, which is why the "e" after \xE3 is itself written as \x65.
        const std::vector<std::string> names = {"Jo\xE3o da Concei\xE7\xE3o", "Ant\xF4nio\tAra\xFAjo",
                                                "S\xE3o Paulo Com\xE9rcio e Ind\xFAstria Ltda", "Z\xE9",
                                                "In\xEAs\r\nGuimar\xE3\x65s", ""};
        for (int i = 0; i < N; ++i) {
            // Records 6, 13, 20 and so on. N and GRUPO keep a value, so grouping and the handlers
            // that read them still work; a form of six records or fewer has no null record at all.
            if (i % 7 == 6) {
                d->AppendRecord({static_cast<int64_t>(i), TFieldValue{}, TFieldValue{}, TFieldValue{}, TFieldValue{},
                                 static_cast<int64_t>(i / 5)});
                continue;
            }
            // The null rule above goes first: record 20 divides by 4 but is null, so it gets no
            // long memo.
            const std::string memo = i % 4 == 0 ? "uma observa\xE7\xE3o longa que ocupa v\xE1rias linhas da c\xE9lula"
                                                : "curta";
            // N and VALOR change sign early, which exercises both signs: N runs -100, -63, -26,
            // 11, and VALOR is -50 at record 0, -0.62 at record 4 and 11.725 at record 5. GRUPO
            // gives runs of five records, 0 for records 0 to 4, 1 for 5 to 9.
            d->AppendRecord({static_cast<int64_t>(i * 37 - 100), names[static_cast<size_t>(i) % names.size()],
                             static_cast<long double>(44927 + i * 3), static_cast<long double>(i * 12.345L - 50),
                             memo, static_cast<int64_t>(i / 5)});
        }
        d->Open();
        return d;
    }
    // TextOrField is a field name for ctData and plain text for any other type, the page number's
    // prefix included. The cell is returned so that a form can set more on it, such as
    // SetMultLine.
    TTextCell* Cell(TTextCells* Cells, TLNCellType Type, const std::string& TextOrField, int Width,
                    TAlignment Align = taLeftJustify) {
        TTextCell* c = Cells->Add();
        c->SetDataType(Type);
        if (Type == ctData)
            c->SetFieldName(TextOrField);
        else
            c->SetText(TextOrField);
        c->SetWidth(Width);
        c->SetAlignment(Align);
        return c;
    }
    // A page header with a title and the page number, and a footer with a rule.
    void HeaderAndFooter() {
        auto* header = AddTextBand(btPageHeader, {});
        auto* line = new TLNTextLine(form.get());
        line->SetParent(header);
        Cell(line->TextCells(), ctLabel, "RELAT\xD3RIO", 20, taCenter);
        Cell(line->TextCells(), ctRptPageNum, "P\xE1g. ", 10, taRightJustify);
        auto* footer = AddTextBand(btPageFooter, {});
        auto* rule = new TLNTextLine(form.get());
        rule->SetParent(footer);
        TTextCell* r = rule->TextCells()->Add();
        r->SetWidth(30);
        r->SetReplicateChar('=');
    }
    // A detail band over Data with one data line.
    TLNDataLine* DetailLine(TDataSet* Data, TLNDetailBand** Band = nullptr) {
        auto* band = new TLNDetailBand(form.get());
        band->SetParent(report);
        band->SetDataSet(Data);
        auto* line = new TLNDataLine(form.get());
        line->SetParent(band);
        // Band is handed back only when asked for, for forms that hang a handler or a group on it.
        if (Band) *Band = band;
        return line;
    }
    // The six cells of a common detail line.
    void CommonCells(TTextCells* C) {
        // Forms pick these cells by index, so their order matters: 0 is the "Item " label, 1 N, 2
        // the dash label, 3 NOME, 4 DATA, 5 VALOR and 6 the page number.
        Cell(C, ctLabel, "Item ", 5);
        Cell(C, ctData, "N", 6, taRightJustify);
        Cell(C, ctLabel, " - ", 3);
        Cell(C, ctData, "NOME", 18);
        Cell(C, ctData, "DATA", 12, taCenter);
        Cell(C, ctData, "VALOR", 10, taRightJustify);
        Cell(C, ctRptPageNum, "p.", 5, taRightJustify);
    }

    struct TOutputs {
        std::string Printed;
        std::vector<std::string> Pages;
    };
    // Builds the form afresh with Make and prints it, then previews it.
    TOutputs Run(const std::function<void()>& Make, bool Plans) {
        // Set before the form is built and held until the preview is taken, so both outputs are
        // made under the same setting.
        TPlansScope scope(Plans);
        Reset();
        Make();
        report->OnShowPreview = [](TPersistent*) {};
        TOutputs o;
        report->Print();
        o.Printed = Printed();
        // The preview starts from a fresh form too; otherwise it would begin with the counters and
        // changed labels that printing left.
        Reset();
        Make();
        report->OnShowPreview = [](TPersistent*) {};
        report->Preview();
        o.Pages = PreviewPages();
        return o;
    }
    // Whether the lines of the last run were built from plans: the form's lines are asked.
    bool AnyLinePlanned() const {
        // Looks at the form that the last Run left behind, which is the one previewed, so it must
        // be asked before the next Run resets it. Printables without cells are passed over, and
        // one planned line is enough.
        for (const TLNCustomBand* b : report->Bands())
            for (const TLNCustomPrintable* p : b->CompoList())
                if (p->Cells() && p->Cells()->PlanUsed()) return true;
        return false;
    }

    TFormatSettingsPin pin;
};

struct TPlanForm {
    const char* Name;
    bool Planned;  // whether some line of the form is expected to take its plan
    // Called twice by each Run, so four times per driver. Anything a handler counts or remembers
    // has to be created inside it, or the runs would not start alike.
    std::function<void()> Make;
};

TEST_F(LinePlan, EveryFormPrintsTheSameWithAndWithoutPlans) {
    SetFormatSettings(BrazilianFormatSettings());
    const TPlanForm forms[] = {
        {"labels, fields, dates, amounts, nulls and page numbers over page breaks", true,
         [this] {
             // Sixty records on twelve-line pages make the page number change during the run, so
             // its cell cannot be treated as fixed text.
             auto* d = Sales(60);
             report->SetDataSet(d);
             report->SetPageLines(12);
             HeaderAndFooter();
             CommonCells(DetailLine(d)->DataCells());
         }},
        {"cut texts in every alignment, separators and rules", true,
         [this] {
             auto* d = Sales(15);
             report->SetDataSet(d);
             TTextCells* c = DetailLine(d)->DataCells();
             Cell(c, ctLabel, "cortado no meio", 5, taCenter);
             Cell(c, ctData, "NOME", 1);
             Cell(c, ctData, "NOME", 4, taRightJustify);
             Cell(c, ctData, "NOME", 5, taCenter);
             Cell(c, ctSeparator, "", 3);
             TTextCell* rule = Cell(c, ctLabel, "", 4);
             rule->SetReplicateChar('*');
             // Two columns are too few for most values of N, such as -100, so a centred number has
             // to be cut as well.
             Cell(c, ctData, "N", 2, taCenter);
             Cell(c, ctData, "NADA", 6);  // no such field: the cell prints its name
             Cell(c, ctLabel, "\xC1gua", 2);
         }},
        {"display formats on fields", true,
         [this] {
             auto* d = Sales(20);
             d->FieldByName("VALOR")->SetDisplayFormat("#,##0.00");
             d->FieldByName("DATA")->SetDisplayFormat("dd/mm/yyyy");
             report->SetDataSet(d);
             CommonCells(DetailLine(d)->DataCells());
         }},
        {"a handler on a label and on a field, and a band handler changing a label every record", true,
         [this] {
             auto* d = Sales(30);
             report->SetDataSet(d);
             report->SetPageLines(10);
             TLNDetailBand* band = nullptr;
             TTextCells* c = DetailLine(d, &band)->DataCells();
             CommonCells(c);
             // Shared ownership keeps the counter alive after this builder returns, when the
             // handler is called. "Item " already fills the five columns, so the number added lies
             // past the cell's width.
             auto calls = std::make_shared<int>(0);
             c->GetItem(0)->OnPrint = [calls](TPersistent*, std::string& Text) { Text += std::to_string(++*calls); };
             c->GetItem(3)->OnPrint = [](TPersistent*, std::string& Text) { Text = "<" + Text + ">"; };
             TTextCell* label = c->GetItem(2);
             // The label's text follows the parity of GRUPO. Its width goes to 5 at group 3
             // (record 15) and is never set back, so text kept from an earlier record would be
             // wrong in both content and length.
             band->BeforePrint = [label, d](TPersistent*, bool&) {
                 const int64_t n = d->FieldByName("GRUPO")->AsInteger();
                 label->SetText(n % 2 ? " | " : " - ");
                 if (n == 3) label->SetWidth(5);
             };
         }},
        {"a handler that changes the cells after it and gives a later cell a handler", true,
         [this] {
             auto* d = Sales(12);
             report->SetDataSet(d);
             TTextCells* c = DetailLine(d)->DataCells();
             CommonCells(c);
             TTextCell* later = c->GetItem(2);
             TTextCell* last = c->GetItem(6);
             // Runs while its own line is being made. Group 1 (records 5 to 9) changes the label
             // just after it and group 2 (records 10 and 11) gives the last cell a handler, so
             // looking for changes only before the line begins would miss them.
             c->GetItem(1)->OnPrint = [later, last, d](TPersistent*, std::string&) {
                 const int64_t n = d->FieldByName("GRUPO")->AsInteger();
                 if (n == 1) later->SetText("[mudou]");
                 if (n == 2) last->OnPrint = [](TPersistent*, std::string& Text) { Text = "fim"; };
             };
         }},
        {"a handler that prints its own line again while the line is made", true,
         [this] {
             auto* d = Sales(6);
             report->SetDataSet(d);
             TLNDataLine* line = DetailLine(d);
             TTextCells* c = line->DataCells();
             CommonCells(c);
             auto inside = std::make_shared<bool>(false);
             c->GetItem(3)->OnPrint = [line, inside, c](TPersistent*, std::string& Text) {
                 // PrintData below makes this same line again and so calls this handler again; the
                 // flag ends that inner call at once, and without it the calls would never stop.
                 if (*inside) return;
                 *inside = true;
                 // This label stands before the cell being printed, so it changes a part of the
                 // line already passed, and the nested line then uses the same cells while the
                 // outer one is half made.
                 c->GetItem(2)->SetText(" = ");
                 line->PrintData();
                 *inside = false;
                 Text += "!";
             };
         }},
        {"memo cells between labels, over page breaks", true,
         [this] {
             auto* d = Sales(25);
             report->SetDataSet(d);
             report->SetPageLines(9);
             HeaderAndFooter();
             TTextCells* c = DetailLine(d)->DataCells();
             Cell(c, ctLabel, "> ", 2);
             Cell(c, ctData, "N", 4, taRightJustify);
             // The long memo has 54 characters, so it needs at least five lines in eleven columns
             // and can meet the end of a nine-line page midway.
             Cell(c, ctData, "OBS", 11)->SetMultLine(true);
             Cell(c, ctLabel, " | ", 3);
             Cell(c, ctData, "NOME", 8)->SetMultLine(true);
             Cell(c, ctRptPageNum, "", 3);
         }},
        {"memo lines reformatted (tabs and line ends become blanks)", true,
         [this] {
             auto* d = Sales(14);
             report->SetDataSet(d);
             // CommonCells has no OBS cell; the characters to be replaced come from NOME, with a
             // tab in records 1 and 7 and a line end in records 4 and 10.
             report->SetReformatMemo(true);
             CommonCells(DetailLine(d)->DataCells());
         }},
        {"a line class of its own text", true,
         [this] {
             auto* d = Sales(10);
             report->SetDataSet(d);
             // Built by hand because DetailLine always creates a plain TLNDataLine.
             auto* band = new TLNDetailBand(form.get());
             band->SetParent(report);
             band->SetDataSet(d);
             auto* line = new TCountedLine(form.get());
             line->SetParent(band);
             CommonCells(line->DataCells());
         }},
        {"fonts per cell", true,
         [this] {
             auto* d = Sales(10);
             report->SetDataSet(d);
             TTextCells* c = DetailLine(d)->DataCells();
             CommonCells(c);
             TPrinterFont bold;
             bold.SetFontStyle(pfsBold);
             bold.SetFontSize(fszCondensed);
             c->GetItem(0)->SetFont(&bold);
             c->GetItem(3)->SetFont(&bold);
             TPrinterFont roman;
             roman.SetFontType(pftRoman);
             roman.SetFontSize(fsz12Cpp);
             c->GetItem(6)->SetFont(&roman);
         }},
        {"accents struck over (csOverWrite) and kept (csNormalChar)", true,
         [this] {
             auto* d = Sales(16);
             report->SetDataSet(d);
             report->SetCharPage(csOverWrite);
             HeaderAndFooter();
             CommonCells(DetailLine(d)->DataCells());
             TLNDetailBand* second = nullptr;
             auto* line = DetailLine(d, &second);
             Cell(line->DataCells(), ctLabel, "\xC9 ", 2);
             Cell(line->DataCells(), ctData, "NOME", 12);
         }},
        {"accents kept", true,
         [this] {
             auto* d = Sales(16);
             report->SetDataSet(d);
             report->SetCharPage(csNormalChar);
             CommonCells(DetailLine(d)->DataCells());
         }},
        {"display texts with accents, names and words, on each character page", true,
         [this] {
             auto* d = Sales(21);
             d->FieldByName("DATA")->SetDisplayFormat("dddd, d 'de' mmmm");
             // The literal is split after \xE9 because the "b" that follows would be read as one
             // more hex digit. Negative amounts take the part after the semicolon, so records 0 to
             // 4 show the accented word.
             d->FieldByName("VALOR")->SetDisplayFormat("'R$ '#,##0.00;'d\xE9" "bito '#,##0.00");
             d->FieldByName("GRUPO")->SetDisplayFormat("0' n\xBA'");
             d->FieldByName("NOME")->SetDisplayFormat("#,##0");  // a text field ignores it
             report->SetDataSet(d);
             TLNDetailBand* band = nullptr;
             TTextCells* c = DetailLine(d, &band)->DataCells();
             CommonCells(c);
             Cell(c, ctData, "GRUPO", 7, taCenter);
             band->BeforePrint = [this, d](TPersistent*, bool&) {
                 const int64_t n = d->FieldByName("N")->AsInteger();
                 // The remainder of a negative N is negative or zero, so -100 (remainder -1) and
                 // -26 (-2) fall through to csNormalChar. -63 gives csASCII and 85 gives
                 // csOverWrite, so the page changes between neighbouring records.
                 report->SetCharPage(n % 3 == 0 ? csASCII : n % 3 == 1 ? csOverWrite : csNormalChar);
             };
         }},
        {"the character page changed by a handler during the run", true,
         [this] {
             auto* d = Sales(16);
             report->SetDataSet(d);
             TLNDetailBand* band = nullptr;
             CommonCells(DetailLine(d, &band)->DataCells());
             band->BeforePrint = [this, d](TPersistent*, bool&) {
                 report->SetCharPage(d->FieldByName("GRUPO")->AsInteger() % 2 ? csNormalChar : csASCII);
             };
         }},
        {"groups with a footer, and totals", true,
         [this] {
             auto* d = Sales(33);
             report->SetDataSet(d);
             report->SetPageLines(15);
             HeaderAndFooter();
             TLNDetailBand* detail = nullptr;
             CommonCells(DetailLine(d, &detail)->DataCells());
             auto* group = AddGroup(detail, {});
             auto* groupLine = new TLNDataLine(form.get());
             groupLine->SetParent(group);
             Cell(groupLine->DataCells(), ctLabel, "Grupo ", 6);
             Cell(groupLine->DataCells(), ctData, "GRUPO", 3);
             // No GRUPO is -1, so the first record opens a group. The handler stores the value it
             // has just seen, so asking twice about one record would answer false the second time.
             auto last = std::make_shared<int64_t>(-1);
             group->OnEvaluateExpression = [d, last](TPersistent*, bool& Accept) {
                 const int64_t g = d->FieldByName("GRUPO")->AsInteger();
                 Accept = g != *last;
                 *last = g;
             };
             auto* footer = AddGroupFooter(group, {});
             auto* sumLine = new TLNDataLine(form.get());
             sumLine->SetParent(footer);
             Cell(sumLine->DataCells(), ctLabel, "Total ", 6);
             TTextCell* sum = Cell(sumLine->DataCells(), ctLabel, "", 12, taRightJustify);
             // Registering comes first, since Find looks the handler up by this name. A failed
             // ASSERT here leaves only this builder, not the test, which is why the test checks
             // HasFatalFailure after the run.
             ASSERT_TRUE(RegisterTotalHandler("Sum_VALOR"));
             const std::any* h = TEventRegistry::Instance().Find("Sum_VALOR");
             ASSERT_NE(h, nullptr);
             // The any_cast must name exactly the stored function type; any other type throws.
             sum->OnPrint.Bind(std::any_cast<std::function<void(TPersistent*, std::string&)>>(*h), "Sum_VALOR");
         }},
        {"a page range", true,
         [this] {
             auto* d = Sales(40);
             report->SetDataSet(d);
             report->SetPageLines(8);
             // Forty records at eight lines a page need at least five pages, so there are pages
             // both before and after the range.
             report->SetPageRange(2, 3);
             HeaderAndFooter();
             CommonCells(DetailLine(d)->DataCells());
         }},
    };
    std::map<std::string, std::string> printed;  // by driver and form
    // The preview driver, the default one, and the default one over a printer table of its own
    // (what is left above 127 goes through the table).
    for (const char* driver : {"PREVIEW", "PADRAO", "PADRAO PC850"}) {
        const std::string name(driver);
        // A name without a blank is used whole, since find then gives npos. "PADRAO PC850" splits
        // into the driver PADRAO and the table PC850.
        UseDriver(name.substr(0, name.find(' ')));
        if (name.find(' ') != std::string::npos) {
            // The table is put on the same PADRAO entry and not taken off here, so the plain
            // PADRAO pass has to come before this one.
            ASSERT_TRUE(manager->Manager().SetCharTable("PADRAO", {name.substr(name.find(' ') + 1), ""}));
        }
        for (const TPlanForm& f : forms) {
            SCOPED_TRACE(std::string(f.Name) + " (" + driver + ")");
            const auto& make = f.Make;
            // The general path is the reference, so it runs first and its result is checked before
            // anything is compared with it.
            const TOutputs general = Run(make, false);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_FALSE(AnyLinePlanned()) << "plans off";
            const TOutputs planned = Run(make, true);
            // Without this a form whose plan was never taken would pass by comparing the general
            // path with itself.
            EXPECT_EQ(AnyLinePlanned(), f.Planned);
            // Two empty outputs would compare equal and prove nothing.
            ASSERT_FALSE(general.Printed.empty());
            EXPECT_EQ(Bytes(planned.Printed), Bytes(general.Printed));
            // Fatal on a mismatch because the loop indexes both lists by the general run's count.
            ASSERT_EQ(planned.Pages.size(), general.Pages.size());
            for (size_t i = 0; i < general.Pages.size(); ++i)
                EXPECT_EQ(Bytes(planned.Pages[i]), Bytes(general.Pages[i])) << "page " << i + 1;
            printed[name + "|" + f.Name] = planned.Printed;
        }
    }
    // The printer table is in effect in its pass: the accents kept come out in its codes.
    const std::string kept = "accents kept";
    // The key repeats a form's Name from the table above. If that form were renamed, both lookups
    // would give empty strings and this check would fail.
    EXPECT_NE(printed["PADRAO|" + kept], printed["PADRAO PC850|" + kept]);
}

}  // namespace
}  // namespace linhagrafo::testing
