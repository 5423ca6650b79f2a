#pragma once
// Printable lines: rows of fixed-width cells inside a band.
#include "linhagrafo/config.h"
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "linhagrafo/core/types.h"
#include "linhagrafo/data/dataset.h"
#include "linhagrafo/printer/printer_font.h"
#include "linhagrafo/printer/symbol_commands.h"
#include "linhagrafo/report/sheet.h"

namespace linhagrafo {

class TLinhagrafo;
class TLNCustomBand;
class TTextCells;
class TCharTableConverter;

// Whether lines are built from their plans (on by default). Off, every cell of every line takes the
// general path: a program (or a test comparing both) can tell the plan from the general path.
LINHAGRAFO_EXPORT void SetLinePlans(bool On);
LINHAGRAFO_EXPORT bool LinePlans();

class LINHAGRAFO_EXPORT TLNCustomPrintable : public TLNCustomSheet {
    LG_DECLARE_CLASS(TLNCustomPrintable)
public:
    explicit TLNCustomPrintable(TComponent* AOwner);
    ~TLNCustomPrintable() override;

    // Prints the line through the report (only while the report runs).
    virtual void PrintData();
    // Whether the line prints in the current pass (memo continuations skip lines without memo).
    virtual bool HaveDataToPrint();
    // The line's text: its cells' texts joined.
    virtual std::string GetLineData();
    virtual void Prepare();
    virtual void PropertyChanged();
    // Text lines take their band's dataset; data lines keep their own.
    virtual bool TakesBandDataSet() const { return false; }

    TTextCells* Cells() const { return FCells; }
    // Links C as the line's cells.
    void CellsDefine(TTextCells* C) { FCells = C; }
    // Recomputes the design height from the cells and repaints.
    void UpdateCells();
    void ControlUpdated();
    void DrawCells(TCanvas& Canvas);
    void Paint(TCanvas& Canvas) override;
    TPrinterFont* PrinterFont() const { return FPrinterFont.get(); }

    TLinhagrafo* Report() const { return FReport; }
    void SetReport(TLinhagrafo* R);
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* D);
    TLNCustomBand* Band() const { return FBand; }
    int PrintOrder() const { return FPrintOrder; }
    void SetPrintOrder(int N);
    void SetListOrder(int N) { FPrintOrder = N; }
    TColor HTMRowColor() const { return FHTMRowColor; }
    void SetHTMRowColor(TColor C) { FHTMRowColor = C; }

    void SetParent(TControl* AParent) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    // Places the line (the band's layout); ordinary moves and resizes are ignored.
    void Place(int ALeft, int ATop, int AWidth, int AHeight);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TLinhagrafo* FReport = nullptr;
    TDataSet* FDataSet = nullptr;
    TLNCustomBand* FBand = nullptr;
    TTextCells* FCells = nullptr;
    int FPrintOrder = -1;
    bool FPositioning = false;
    std::unique_ptr<TPrinterFont> FPrinterFont;
    TColor FHTMRowColor = clWhite;
};

class TTextCell;

// The cells of one printable line, owned by it.
class LINHAGRAFO_EXPORT TTextCells : public TCollection {
    LG_DECLARE_CLASS(TTextCells)
public:
    TTextCells(TLNCustomPrintable* Owner, TLNCellType DefaultType);
    ~TTextCells() override;

    TTextCell* Add();
    // The cell at I, or null when I is out of range.
    TTextCell* GetItem(int I) const;
    void SetItem(int I, const TTextCell* Cell);
    TPersistent* GetOwner() const override;
    TLNCustomPrintable* OwnerLine() const { return FOwner; }

    void Prepare();
    // Every cell's PrintValue joined, in collection order.
    std::string GetLineData();
    // The same line built in a buffer the cells keep (valid until the next call): every cell
    // appends to it, so a line costs no string per cell.
    const std::string& BuildLine();
    // Hands back a string GetLineData returned, as storage for the next line: GetLineData gives
    // the buffer's storage away with the text, and a printed line returns it, so lines are built
    // without an allocation each.
    void KeepLineStorage(std::string&& Storage) { FLine = std::move(Storage); }
    bool HaveDataToPrint() const;
    // Whether a line built since the run started took the line's plan (see below) rather than
    // the general path.
    bool PlanUsed() const { return FPlanUsed; }
    void RefreshProperties();
    TLinhagrafo* Report() const { return FReport; }
    void SetReport(TLinhagrafo* R);
    TLNCellType DefaultType() const { return FDefaultType; }
    void SetDataType(TLNCellType T) { FDefaultType = T; }
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* D) { FDataSet = D; }
    TPrinterFont& DefaultFont() { return *FDefaultFont; }
    // A component went away: forget it here and in every cell.
    void Notification(TComponent* AComponent, TOperation Operation);

protected:
    void Update(TCollectionItem* Item) override;

private:
    friend class TTextCell;  // a cell prepared for a run makes the plan be made again
    // The line's plan, worked out when a run first prints the line: the bytes of the cells that
    // print the same on every line (labels, rules, separators without a handler, with their
    // commands) are made once, and the cells whose text changes are steps between them. A cell
    // that has a handler, or whose properties change during the run, stays a general step (the
    // cell prints as it would without a plan). A change of the cells, of the report's character
    // page or of the run makes the plan again.
    enum TPlanKind : unsigned char { pkGeneral, pkData, pkPageNumber };
    struct TPlanStep {
        TPlanStep(size_t End, TTextCell* C, int I, TPlanKind K) : TextEnd(End), Cell(C), Index(I), Kind(K) {}
        size_t TextEnd;     // FPlanText up to here (from the end of the step before) comes first
        TTextCell* Cell;    // null: the end of the line
        int Index;          // the cell's place in the collection
        TPlanKind Kind;
        size_t Rest = 0;    // the most the steps after this one write (see FPlanBound)
        int Page = -1;      // a page-number cell: the page whose text Cached holds
        std::string Cached;
    };
    bool PlanReady();
    bool PlanHolds() const;
    void MakePlan();
    void RunPlan();

    TLNCustomPrintable* FOwner;
    TLNCellType FDefaultType;
    TDataSet* FDataSet = nullptr;
    std::unique_ptr<TPrinterFont> FDefaultFont;
    TLinhagrafo* FReport = nullptr;
    std::string FLine;  // reused for every line built
    std::vector<TPlanStep> FPlan;
    std::string FPlanText;
    // The cells the plan takes as having no handler (fixed and quick steps): checked every line,
    // since a handler is set without the cell being told.
    std::vector<TTextCell*> FPlanNoHandler;
    bool FPlanValid = false;
    bool FPlanUsed = false;
    bool FPlanRunning = false;
    TLinhagrafo* FPlanReport = nullptr;
    TLNState FPlanState = stNone;
    TLNCharSet FPlanCharPage = csASCII;
    const TCharTableConverter* FPlanConverter = nullptr;
    bool FPlanMemoReformat = false;
    const bool* FPlanReformatFlag = nullptr;  // MemoReformat of the thread that made the plan
    uint64_t FPlanRun = 0;                    // the run it was made in (TLinhagrafo::RunSerial)
    // Accents to base letters or kept, without a printer table: a cell's text is as long as it is
    // fitted, so the line is given room for the whole plan (FPlanBound: the fixed bytes and every
    // quick cell's width) and the quick steps write into it directly.
    bool FPlanInPlace = false;
    size_t FPlanBound = 0;
};

class LINHAGRAFO_EXPORT TTextCell : public TCollectionItem {
    LG_DECLARE_CLASS(TTextCell)
public:
    explicit TTextCell(TCollection* Collection);
    ~TTextCell() override;

    // ---- published ----
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment V);
    TLNCellType DataType() const { return FDataType; }
    void SetDataType(TLNCellType V);
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* V);
    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& V);
    TPrinterFont* Font() const { return FFont.get(); }
    void SetFont(const TPrinterFont* V);
    TColor HTMFontColor() const { return FHTMFontColor; }
    void SetHTMFontColor(TColor V);
    bool MultLine() const { return FMultLine; }
    void SetMultLine(bool V);
    char ReplicateChar() const { return FReplicateChar; }
    void SetReplicateChar(char V);
    const std::string& Text() const { return FText; }
    void SetText(const std::string& V);
    // Columns the cell fills, 1 to MostCellWidth. Raises EReportError naming another value (a form
    // file that holds one fails to load naming its line; the designer refuses it).
    int Width() const { return FWidth; }
    void SetWidth(int V);
    // The widest cell: wider than any line a character printer prints (a form from someone else
    // could otherwise make every line of a run take gigabytes).
    static constexpr int MostCellWidth = 999;
    // A label or data cell may print its text as a QR code or a barcode instead (syNone: as
    // text). The symbol carries the text as the cell would print it before fitting: neither cut
    // to Width nor converted, Windows-1252 bytes. In a print run the driver's printer language
    // makes the bytes (a language without the command is an error, never the text in its place);
    // a preview draws the symbol, an HTML export writes it as SVG. On the paper the symbol takes
    // its own height below the line's top: keep it alone on its line.
    TLNSymbol Symbol() const { return FSymbol; }
    void SetSymbol(TLNSymbol V);
    TLNQRLevel QRLevel() const { return FSymbolSettings.Level; }
    void SetQRLevel(TLNQRLevel V);
    // Printer dots: the side of a QR module (1 to 16), the narrowest bar of a barcode (2 to 6).
    int ModuleSize() const { return FSymbolSettings.ModuleSize; }
    void SetModuleSize(int V);
    // Barcodes: the height of the bars in printer dots (1 to 255), and the text under them.
    int BarHeight() const { return FSymbolSettings.BarHeight; }
    void SetBarHeight(int V);
    bool HumanReadable() const { return FSymbolSettings.HumanReadable; }
    void SetHumanReadable(bool V);
    // The symbol the cell prints, syNone for a cell of another type than label and data.
    TSymbolSettings SymbolSettings() const;
    bool IsSymbol() const { return FSymbol != syNone && (FDataType == ctLabel || FDataType == ctData); }
    TLNPrintEvent OnPrint;

    // ---- run ----
    // The cell's finished text for the current run: fitted, converted and wrapped in its font's
    // commands (print), preceded by its font marker (preview), or as table-cell markup (export).
    std::string PrintValue();
    // Appends PrintValue() to Out (what a line is built with).
    void AppendPrintValue(std::string& Out);
    std::string GetTextToPrint();
    std::string FieldValue(TField& Field);
    std::string DisplayText();
    std::string AjustText(const std::string& S) const;
    std::string GetDisplayName() const override;
    void Prepare();
    void RefreshProperties();
    bool MultLineState() const { return FMemoActive; }
    void Assign(const TPersistent* Source) override;
    int GetHSize(TCanvas& Canvas);
    int GetWSize(TCanvas& Canvas);
    void Notification(TComponent* AComponent, TOperation Operation);

    TLinhagrafo* Report() const { return FReport; }
    int HtmWidth() const { return FHtmWidth; }
    TLNCellType CreatedType() const { return FCreatedType; }
    const TStringList& MemoLines() const { return FMemoLines; }

private:
    friend class TTextCells;
    TTextCells* Cells() const;
    void Notify() { Changed(false); }
    // The fitted and converted text of a data or page-number cell without its commands, for a
    // line's plan (no handler, no memo; see TTextCells::MakePlan).
    void AppendPlannedText(std::string& Out, TLNCharSet Page, const TCharTableConverter* Table, bool Reformat);
    // The same written at At, which has room for the cell's width, for csASCII (ASCII) or
    // csNormalChar without a printer table; returns the bytes written.
    size_t WritePlannedText(char* At, bool ASCII, bool Reformat);
    // What a data cell shows, as the general path makes it, from the field's storage when it can.
    std::string_view PlannedValue(bool Reformat);
    // Shown fitted into the cell and converted for Page and Table, after what Out holds.
    void AppendFitted(std::string& Out, std::string_view Shown, TLNCharSet Page, const TCharTableConverter* Table);
    void TextToPrintInto(std::string& V);
    // A symbol cell's part of the line in the run under way (see Symbol).
    void AppendSymbol(std::string& Out);
    // The field's text as the cell prints it; Reformat: tabs and line ends become blanks.
    void FieldValueInto(TField& Field, std::string& V, bool Reformat);
    // The field named FieldName in DataSet, null when none; found once and kept while valid.
    // The field found last time is trusted only while the dataset still has the fields it was
    // found among: a dataset that re-created its fields (closed and opened, a query run again) has
    // a new FieldsVersion and is searched afresh, and a field that went away is never touched.
    TField* CurrentField() {
        if (FCachedField && FCachedFieldSet == FDataSet && FCachedFieldsVersion == FDataSet->FieldsVersion())
            return FCachedField;
        return FindCurrentField();
    }
    TField* FindCurrentField();
    // The field's text as the cell prints it, where the field holds it or in Storage; Reformat:
    // tabs and line ends become blanks.
    std::string_view FieldText(TField& Field, bool Reformat, std::string& Storage);
    void ForgetField();
    // 0 left, 1 centre, 2 right: the fitting's kinds.
    int AlignKind() const { return FAlignment == taLeftJustify ? 0 : FAlignment == taCenter ? 1 : 2; }

    TAlignment FAlignment = taLeftJustify;
    TLNCellType FDataType = ctLabel;
    TDataSet* FDataSet = nullptr;
    std::string FFieldName;
    std::unique_ptr<TPrinterFont> FFont;
    TColor FHTMFontColor = 0;
    bool FMultLine = false;
    char FReplicateChar = 0;
    std::string FText;
    int FWidth = 10;
    TLNSymbol FSymbol = syNone;
    TSymbolSettings FSymbolSettings;  // its Kind follows FSymbol only where SymbolSettings is made

    TLNCellType FCreatedType = ctLabel;
    int FHtmWidth = 13;
    bool FMemoActive = false;
    // Set by a change of the cell's properties; cleared as a run starts. A cell changed during a
    // run is not taken into its line's fixed bytes again.
    bool FChangedInRun = false;
    int FMemoIndex = -1;
    TStringList FMemoLines;
    TLinhagrafo* FReport = nullptr;
    // The font's printer commands for the report's driver, taken once per run.
    std::string FStartCmd, FEndCmd, FMarker;
    // Reused storage of the value being printed and of a fitted text (no string per cell).
    std::string FValue, FFitted;
    char FShort[TField::kShortText];  // a number or a date of the cell (TField::WriteShortText)
    // The field of the last look-up, trusted while FCachedFieldSet's fields are those it was found
    // among (FCachedFieldsVersion, see CurrentField).
    TField* FCachedField = nullptr;
    TDataSet* FCachedFieldSet = nullptr;
    uint64_t FCachedFieldsVersion = 0;
};

// A line of label cells (new cells are labels); takes its band's dataset.
class LINHAGRAFO_EXPORT TLNTextLine : public TLNCustomPrintable {
    LG_DECLARE_CLASS(TLNTextLine)
public:
    explicit TLNTextLine(TComponent* AOwner);
    ~TLNTextLine() override;
    TTextCells* TextCells() const { return FTextCells.get(); }
    void SetTextCells(const TTextCells* C);
    bool TakesBandDataSet() const override { return true; }

private:
    std::unique_ptr<TTextCells> FTextCells;
};

// A line of data cells over the line's dataset.
class LINHAGRAFO_EXPORT TLNDataLine : public TLNCustomPrintable {
    LG_DECLARE_CLASS(TLNDataLine)
public:
    explicit TLNDataLine(TComponent* AOwner);
    ~TLNDataLine() override;
    TTextCells* DataCells() const { return FDataCells.get(); }
    void SetDataCells(const TTextCells* C);

private:
    std::unique_ptr<TTextCells> FDataCells;
};

}  // namespace linhagrafo
