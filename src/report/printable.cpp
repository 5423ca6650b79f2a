#include "linhagrafo/report/printable.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "linhagrafo/core/text_utils.h"
#include "linhagrafo/data/field_kinds.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/exporter.h"
#include "linhagrafo/preview/symbol_image.h"
#include "linhagrafo/printer/printer_error.h"
#include "linhagrafo/report/report.h"
#include "linhagrafo/report/report_error.h"

namespace linhagrafo {

LG_DEFINE_ABSTRACT_CLASS(TLNCustomPrintable, TLNCustomSheet, [](auto& c) {
    c.Color("HTMRowColor", &TLNCustomPrintable::HTMRowColor, &TLNCustomPrintable::SetHTMRowColor).Default(clWhite);
})

TLNCustomPrintable::TLNCustomPrintable(TComponent* AOwner)
    : TLNCustomSheet(AOwner), FPrinterFont(std::make_unique<TPrinterFont>()) {
    SetColor(clYellow);
    SetCaption(" ");
}

TLNCustomPrintable::~TLNCustomPrintable() {
    Destroying();  // no handler runs from here on
    if (FBand) FBand->RemovePrintable(this);
}

void TLNCustomPrintable::PrintData() {
    if (!FCells || !FReport || !FReport->Running()) return;
    // A page a break left pending starts before the line is made: its page number is the new one.
    if (FReport->PagePending()) {
        FReport->StartPendingPage();
        if (!FReport->Running()) return;
    }
    TLNCustomExporter* exporter = FReport->State() == stHtmExporting ? FReport->HtmExport() : nullptr;
    if (exporter) {
        exporter->WriteTableHeader(FHTMRowColor);
        exporter->WriteLineHeader();
    }
    // GetLineData stays the one source of the text (a line class may override it); the cells'
    // line storage travels in the returned string and is handed back once the line is written.
    std::string line = GetLineData();
    FReport->PrintLineInPlace(line);
    if (FCells) FCells->KeepLineStorage(std::move(line));
    if (exporter) {
        exporter->WriteLineFooter();
        exporter->WriteTableFooter();
    }
}

bool TLNCustomPrintable::HaveDataToPrint() { return FCells && FCells->HaveDataToPrint(); }

std::string TLNCustomPrintable::GetLineData() { return FCells ? FCells->GetLineData() : std::string(); }

void TLNCustomPrintable::Prepare() {
    PropertyChanged();
    if (FCells) FCells->Prepare();
}

void TLNCustomPrintable::PropertyChanged() {
    if (FCells) FCells->RefreshProperties();
}

void TLNCustomPrintable::SetReport(TLinhagrafo* R) {
    FReport = R;
    if (R) R->FreeNotification(this);
    PropertyChanged();
}

void TLNCustomPrintable::SetDataSet(TDataSet* D) {
    FDataSet = D;
    if (D) D->FreeNotification(this);
    PropertyChanged();
}

void TLNCustomPrintable::SetPrintOrder(int N) {
    if (FBand) FBand->ChangePrintablePos(this, FPrintOrder, N);
}

void TLNCustomPrintable::SetParent(TControl* AParent) {
    if (auto* line = dynamic_cast<TLNCustomPrintable*>(AParent)) AParent = line->Band();
    TLNCustomSheet::SetParent(AParent);
    if (auto* band = dynamic_cast<TLNCustomBand*>(AParent)) {
        FBand = band;
        band->FreeNotification(this);
        FDataSet = band->DataSet();
        FReport = band->Report();
        int height = 20;
        if (FReport) {
            FReport->FreeNotification(this);
            FPrinterFont->Assign(FReport->Printer()->Font());
            height = DimFont(*FReport->Printer()->Font(), 80).cy + 3;
        }
        Place(0, Top(), band->Width(), height);
        band->AddPrintable(this);
    } else if (HasState(csLoading)) {
        // Outside a band the size is the line's own: a form read back keeps what was written
        // (a line made in code and never placed is 0 x 0, and stays so).
        Place(Left(), Top(), Width(), Height());
    } else {
        Place(Left(), Top(), AParent ? AParent->Width() : 300, 20);
    }
    PropertyChanged();
}

void TLNCustomPrintable::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // By hand a line is sized by its band only; a form being read gives it the size it was
    // written with, which a band then replaces.
    if (FPositioning || HasState(csLoading)) TLNCustomSheet::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TLNCustomPrintable::Place(int ALeft, int ATop, int AWidth, int AHeight) {
    FPositioning = true;
    UpdateBounds(ALeft, ATop, AWidth, AHeight);
    FPositioning = false;
}

void TLNCustomPrintable::Notification(TComponent* AComponent, TOperation Operation) {
    TLNCustomSheet::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FReport) FReport = nullptr;
    if (AComponent == FDataSet) FDataSet = nullptr;
    if (AComponent == FBand) FBand = nullptr;
    if (FCells) FCells->Notification(AComponent, Operation);
}

void TLNCustomPrintable::UpdateCells() {
    ControlUpdated();
    Invalidate();
}

void TLNCustomPrintable::ControlUpdated() {
    int h = 0;
    if (FCells)
        for (int i = 0; i < FCells->Count(); ++i) h = std::max(h, FCells->GetItem(i)->GetHSize(Canvas()));
    Place(Left(), Top(), Width(), h > 0 ? h + 4 : 21);
}

void TLNCustomPrintable::Paint(TCanvas& C) {
    if (FCells && FCells->Count() > 0) {
        DrawCells(C);
        return;
    }
    FPrinterFont->AssignFont(&C.Font());
    C.Font().SetColor(clBlack);
    C.TextOut(1, 1, Name());
}

void TLNCustomPrintable::DrawCells(TCanvas& C) {
    C.Font().SetColor(clBlack);
    int x = 1;
    int total = 0;
    for (int i = 0; i < FCells->Count(); ++i) {
        TTextCell* cell = FCells->GetItem(i);
        if (i > 0) {
            // The divider between two cells: light, dark and shadow strokes.
            C.Pen().Color = clWhite;
            C.MoveTo(x, 1);
            C.LineTo(x, Height() - 3);
            C.Pen().Color = clBlack;
            C.MoveTo(x + 1, 0);
            C.LineTo(x + 1, Height() - 1);
            C.Pen().Color = clBtnShadow;
            C.MoveTo(x + 2, 1);
            C.LineTo(x + 2, Height() - 3);
            x += 3;
        }
        cell->Font()->AssignFont(&C.Font());
        C.Font().SetColor(clBlack);
        const std::string text = cell->DisplayText().substr(0, static_cast<size_t>(std::max(0, cell->Width())));
        const int top = Height() - C.TextHeight("A") - 2;
        int cx = x;
        for (char ch : text) {
            const std::string one(1, ch);
            C.TextOut(cx, top, one);
            cx += C.TextWidth(one);
        }
        x += cell->GetWSize(C);
        total += cell->Width();
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, " [%dC]", total);
    FPrinterFont->AssignFont(&C.Font());
    C.Font().SetColor(clRed);
    C.TextOut(x, Height() - C.TextHeight("A") - 2, buf);
}

// ---------------------------------------------------------------- cells

LG_DEFINE_ABSTRACT_CLASS(TTextCells, TCollection, LG_NO_PROPS)

LG_DEFINE_ABSTRACT_CLASS(TTextCell, TCollectionItem, [](auto& c) {
    using T = TTextCell;
    c.template Enumeration<TAlignment>("Alignment", AlignmentInfo(), &T::Alignment, &T::SetAlignment)
        .Default(taLeftJustify);
    // Always stored: its default depends on the line the cell belongs to.
    c.template Enumeration<TLNCellType>("DataType", LNCellTypeInfo(), &T::DataType, &T::SetDataType);
    c.template Reference<TDataSet>("DataSet", &T::DataSet, &T::SetDataSet);
    c.String("FieldName", &T::FieldName, &T::SetFieldName);
    c.Object("Font", TPrinterFont::StaticClassInfo(), &T::Font);
    c.Color("HTMFontColor", &T::HTMFontColor, &T::SetHTMFontColor).Default(0);
    c.Boolean("MultLine", &T::MultLine, &T::SetMultLine).Default(0);
    c.Char("ReplicateChar", &T::ReplicateChar, &T::SetReplicateChar).Default(0);
    c.String("Text", &T::Text, &T::SetText);
    c.Integer("Width", &T::Width, &T::SetWidth).Default(10);
    // Symbol cells; a cell that prints text stores none of these, so stored forms stay as they were.
    c.template Enumeration<TLNSymbol>("Symbol", LNSymbolInfo(), &T::Symbol, &T::SetSymbol).Default(syNone);
    c.template Enumeration<TLNQRLevel>("QRLevel", LNQRLevelInfo(), &T::QRLevel, &T::SetQRLevel).Default(qrLevelM);
    c.Integer("ModuleSize", &T::ModuleSize, &T::SetModuleSize).Default(4);
    c.Integer("BarHeight", &T::BarHeight, &T::SetBarHeight).Default(80);
    c.Boolean("HumanReadable", &T::HumanReadable, &T::SetHumanReadable).Default(1);
    c.Event("OnPrint", &T::OnPrint);
})

LG_DEFINE_CLASS(TLNTextLine, TLNCustomPrintable, [](auto& c) {
    using T = TLNTextLine;
    c.Collection("TextCells", TTextCell::StaticClassInfo(), &T::TextCells);
    c.Integer("PrintOrder", &TLNCustomPrintable::PrintOrder, &TLNCustomPrintable::SetPrintOrder);
})

LG_DEFINE_CLASS(TLNDataLine, TLNCustomPrintable, [](auto& c) {
    using T = TLNDataLine;
    c.Collection("DataCells", TTextCell::StaticClassInfo(), &T::DataCells);
    c.Integer("PrintOrder", &TLNCustomPrintable::PrintOrder, &TLNCustomPrintable::SetPrintOrder);
})

TTextCells::TTextCells(TLNCustomPrintable* Owner, TLNCellType DefaultType)
    : TCollection(TTextCell::StaticClassInfo(), [](TCollection* c) { return new TTextCell(c); }),
      FOwner(Owner),
      FDefaultType(DefaultType),
      FDefaultFont(std::make_unique<TPrinterFont>()) {
    if (Owner && Owner->Report()) FDefaultFont->Assign(Owner->Report()->Printer()->Font());
    FReport = Owner ? Owner->Report() : nullptr;
}

TTextCells::~TTextCells() = default;

TTextCell* TTextCells::Add() { return static_cast<TTextCell*>(TCollection::Add()); }

TTextCell* TTextCells::GetItem(int I) const { return static_cast<TTextCell*>(Items(I)); }

void TTextCells::SetItem(int I, const TTextCell* Cell) {
    if (TTextCell* c = GetItem(I)) c->Assign(Cell);
}

TPersistent* TTextCells::GetOwner() const { return FOwner; }

void TTextCells::Update(TCollectionItem* Item) {
    // A cell changed (its own properties, or the collection as a whole): the plan is made again,
    // and a cell changed during a run is a general step from now on.
    FPlanValid = false;
    if (Item) static_cast<TTextCell*>(Item)->FChangedInRun = true;
    if (Item && FOwner) FOwner->UpdateCells();
}

void TTextCells::Prepare() {
    FPlanValid = false;
    FPlanUsed = false;
    for (int i = 0; i < Count(); ++i) GetItem(i)->Prepare();
}

std::string TTextCells::GetLineData() {
    // The line is moved out with its storage; KeepLineStorage gives the storage back.
    BuildLine();
    return std::move(FLine);
}

const std::string& TTextCells::BuildLine() {
    if (PlanReady()) {
        FPlanUsed = true;
        // The plan sizes the line itself: the storage keeps the last line's length, so making room
        // for this one blanks nothing.
        RunPlan();
        return FLine;
    }
    FLine.clear();
    for (int i = 0; i < Count(); ++i) GetItem(i)->AppendPrintValue(FLine);
    return FLine;
}

namespace {
// A switch of the whole program (a test or a program comparing both paths), read once per line.
std::atomic<bool> GLinePlans{true};
}  // namespace

void SetLinePlans(bool On) { GLinePlans.store(On, std::memory_order_relaxed); }
bool LinePlans() { return GLinePlans.load(std::memory_order_relaxed); }

// What the plan's fixed bytes were made under still holds (a plan is made for print and preview
// runs only), and the line is a first pass (a memo's continuation prints every cell its own way).
inline bool TTextCells::PlanHolds() const {
    const TLinhagrafo* r = FReport;
    if (!FPlanValid || r != FPlanReport || r->State() != FPlanState || r->CharPage() != FPlanCharPage ||
        r->CharTableConverter() != FPlanConverter || r->LineState() == lsMultLine || UpdateCount() != 0)
        return false;
    for (const TTextCell* c : FPlanNoHandler)
        if (c->OnPrint) return false;
    return true;
}

inline bool TTextCells::PlanReady() {
    // A handler of one of the line's cells that prints the line again gets it the general way:
    // the plan being run is not made again under it.
    if (!FReport || FPlanRunning || !LinePlans()) return false;
    // Read once per line: a run sets it as it starts. The plan keeps where this thread holds it
    // (a plan is made by the run that uses it, on the run's thread: a run makes its plans anew).
    if (FPlanValid && FReport == FPlanReport && FReport->RunSerial() == FPlanRun &&
        *FPlanReformatFlag == FPlanMemoReformat && PlanHolds())
        return true;
    const bool reformat = MemoReformat;
    // Print and preview runs; an export writes its own markup for every cell.
    const TLNState state = FReport->State();
    if (state != stPrinting && state != stPreviewing) return false;
    if (FReport->LineState() == lsMultLine || UpdateCount() != 0) return false;
    FPlanMemoReformat = reformat;
    FPlanReformatFlag = &MemoReformat;
    FPlanRun = FReport->RunSerial();
    MakePlan();
    return true;
}

void TTextCells::MakePlan() {
    TLinhagrafo* r = FReport;
    FPlan.clear();
    FPlanText.clear();
    FPlanNoHandler.clear();
    FPlanReport = r;
    FPlanState = r->State();
    FPlanCharPage = r->CharPage();
    FPlanConverter = r->CharTableConverter();
    FPlanInPlace = !FPlanConverter && (FPlanCharPage == csASCII || FPlanCharPage == csNormalChar);
    const bool previewing = FPlanState == stPreviewing;
    // The most the quick steps write: their widths when written in place (nothing else grows).
    std::vector<size_t> widths;
    for (int i = 0; i < Count(); ++i) {
        TTextCell* c = GetItem(i);
        TPlanKind kind = pkGeneral;
        bool fixed = false;
        if (c->FReport == r && !c->OnPrint && !c->FChangedInRun) {
            switch (c->FDataType) {
                case ctLabel:
                case ctSeparator: fixed = true; break;
                // A symbol of a field makes its own bytes, not a fitted text.
                case ctData: kind = c->FMultLine || c->IsSymbol() ? pkGeneral : pkData; break;
                case ctRptPageNum: kind = pkPageNumber; break;
                default: break;
            }
        }
        if (fixed) {
            // Its bytes are the same on every line: made here by the general path itself.
            c->AppendPrintValue(FPlanText);
            FPlanNoHandler.push_back(c);
            continue;
        }
        if (kind == pkGeneral) {
            FPlan.emplace_back(FPlanText.size(), c, i, pkGeneral);
            widths.push_back(0);
            continue;
        }
        // The cell's commands are fixed too: the step writes only its text between them.
        FPlanText += previewing ? c->FMarker : c->FStartCmd;
        FPlan.emplace_back(FPlanText.size(), c, i, kind);
        widths.push_back(FPlanInPlace ? static_cast<size_t>(std::max(c->FWidth, 0)) : 0);
        FPlanNoHandler.push_back(c);
        if (previewing)
            FPlanText += c->FFont->GetEndStrFormat();
        else
            FPlanText += c->FEndCmd;
    }
    FPlan.emplace_back(FPlanText.size(), nullptr, Count(), pkGeneral);
    // Backwards: what the steps after k write is their fixed text and their widths.
    size_t after = 0;
    for (size_t k = FPlan.size(); k-- > 0;) {
        FPlan[k].Rest = after;
        const size_t textBefore = FPlan[k].TextEnd - (k > 0 ? FPlan[k - 1].TextEnd : 0);
        after += textBefore + (k < widths.size() ? widths[k] : 0);
    }
    FPlanBound = after;
    FPlanValid = true;
}

void TTextCells::RunPlan() {
    struct TRunning {
        bool& Flag;
        explicit TRunning(bool& F) : Flag(F) { Flag = true; }
        ~TRunning() { Flag = false; }
    } running(FPlanRunning);
    std::string& out = FLine;
    // In place the line has room for the whole plan; otherwise each quick step appends.
    out.resize(FPlanBound);
    char* base = out.data();
    size_t at = 0;
    size_t from = 0;
    const char* text = FPlanText.data();
    const bool ascii = FPlanCharPage == csASCII;
    // Back to an exact length for a step that appends, and room again after it.
    const auto append = [&](TPlanStep& Step, const auto& Write) {
        out.resize(at);
        Write();
        at = out.size();
        out.resize(at + Step.Rest);
        base = out.data();
    };
    for (TPlanStep& step : FPlan) {
        const size_t n = step.TextEnd - from;
        text_detail::CopyShort(base + at, text + from, n);
        at += n;
        from = step.TextEnd;
        TTextCell* cell = step.Cell;
        if (!cell) break;
        switch (step.Kind) {
            case pkData:
                if (FPlanInPlace)
                    at += cell->WritePlannedText(base + at, ascii, FPlanMemoReformat);
                else
                    append(step, [&] { cell->AppendPlannedText(out, FPlanCharPage, FPlanConverter, FPlanMemoReformat); });
                break;
            case pkPageNumber:
                // The text changes with the page only.
                if (const int page = FReport->PageNumber(); page != step.Page) {
                    step.Cached.clear();
                    cell->AppendPlannedText(step.Cached, FPlanCharPage, FPlanConverter, FPlanMemoReformat);
                    step.Page = page;
                }
                if (FPlanInPlace) {
                    text_detail::CopyShort(base + at, step.Cached.data(), step.Cached.size());
                    at += step.Cached.size();
                } else {
                    append(step, [&] { out += step.Cached; });
                }
                break;
            case pkGeneral: {
                bool holds = true;
                append(step, [&] {
                    cell->AppendPrintValue(out);
                    // A handler may have changed what the rest was planned with: then the rest
                    // of the line is made as without a plan.
                    holds = PlanHolds();
                    if (!holds)
                        for (int i = step.Index + 1; i < Count(); ++i) GetItem(i)->AppendPrintValue(out);
                });
                if (!holds) {
                    out.resize(at);
                    return;
                }
                break;
            }
        }
    }
    out.resize(at);
}

bool TTextCells::HaveDataToPrint() const {
    if (!FOwner || !FReport || !FOwner->Band()) return false;
    const TLNBandType t = FOwner->Band()->BandType();
    if (t != btDetail && t != btSubDetail && t != btGroup && t != btChildBand) return true;
    if (FReport->LineState() == lsNormal) return true;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->MultLineState()) return true;
    return false;
}

void TTextCells::RefreshProperties() {
    FPlanValid = false;
    if (!FOwner) return;
    FReport = FOwner->Report();
    // New cells of a data line stay data cells; those of a text line are labels.
    const bool dataLine = dynamic_cast<TLNDataLine*>(FOwner) != nullptr;
    FDefaultType = dataLine ? ctData : ctLabel;
    if (dataLine) FDataSet = FOwner->DataSet();
    for (int i = 0; i < Count(); ++i) GetItem(i)->RefreshProperties();
}

void TTextCells::SetReport(TLinhagrafo* R) {
    FPlanValid = false;
    FReport = R;
    RefreshProperties();
}

void TTextCells::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation != opRemove) return;
    FPlanValid = false;
    if (AComponent == FDataSet) FDataSet = nullptr;
    if (AComponent == FReport) FReport = nullptr;
    for (int i = 0; i < Count(); ++i) GetItem(i)->Notification(AComponent, Operation);
}

// ---- TTextCell

TTextCell::TTextCell(TCollection* Collection) : TCollectionItem(nullptr), FFont(std::make_unique<TPrinterFont>()) {
    auto* cells = dynamic_cast<TTextCells*>(Collection);
    if (cells) {
        FDataType = cells->DefaultType();
        FFont->Assign(&cells->DefaultFont());
        FReport = cells->Report();
        if (cells->DefaultType() == ctLabel) FDataSet = cells->DataSet();
    }
    FCreatedType = FDataType;
    FFont->OnChange = [this](TPersistent*) { Notify(); };
    SetCollection(Collection);
}

TTextCell::~TTextCell() { FFont->OnChange = nullptr; }

TTextCells* TTextCell::Cells() const { return static_cast<TTextCells*>(Collection()); }

void TTextCell::SetAlignment(TAlignment V) {
    FAlignment = V;
    Notify();
}

void TTextCell::SetDataType(TLNCellType V) {
    FDataType = V;
    if (V != ctLabel) FReplicateChar = 0;
    Notify();
}

void TTextCell::SetDataSet(TDataSet* V) {
    FDataSet = V;
    // The line is told when the dataset goes and clears this cell's reference (Notification),
    // whoever owns the dataset.
    WatchFromOwner(this, V);
    ForgetField();
    Notify();
}

void TTextCell::SetFieldName(const std::string& V) {
    if (V == FFieldName) return;
    FFieldName = V;
    ForgetField();
    Notify();
}

void TTextCell::SetFont(const TPrinterFont* V) {
    if (!V) return;
    FFont->SetFontSize(V->FontSize());
    FFont->SetFontType(V->FontType());
    FFont->SetFontStyle(V->FontStyle());
}

void TTextCell::SetHTMFontColor(TColor V) {
    if (V == FHTMFontColor) return;
    FHTMFontColor = V;
    Notify();
}

void TTextCell::SetMultLine(bool V) {
    if (V == FMultLine) return;
    FMultLine = V;
    Notify();
}

void TTextCell::SetReplicateChar(char V) {
    if (FDataType == ctLabel && V != FReplicateChar) {
        FReplicateChar = V;
        FText.clear();
    }
    Notify();
}

void TTextCell::SetText(const std::string& V) {
    if (V == FText) return;
    FText = V;
    Notify();
}

void TTextCell::SetWidth(int V) {
    if (V == FWidth) return;
    // A cell narrower than one column would vanish from every line it is in, and the columns
    // after it would move: an error of the form, not a value to keep.
    if (V < 1)
        throw EReportError(TrFormat("the width of a cell is a number of columns, 1 or more; %1 is not",
                                    {IntToStr(V)}));
    if (V > MostCellWidth)
        throw EReportError(TrFormat("the width of a cell is at most %1 columns; %2 is more",
                                    {IntToStr(MostCellWidth), IntToStr(V)}));
    FWidth = V;
    Notify();
}

void TTextCell::SetSymbol(TLNSymbol V) {
    if (V == FSymbol || V < syNone || V > syITF) return;
    FSymbol = V;
    Notify();
}

void TTextCell::SetQRLevel(TLNQRLevel V) {
    if (V == FSymbolSettings.Level || V < qrLevelL || V > qrLevelH) return;
    FSymbolSettings.Level = V;
    Notify();
}

void TTextCell::SetModuleSize(int V) {
    if (V == FSymbolSettings.ModuleSize || V < MinQRModule || V > MaxQRModule) return;
    FSymbolSettings.ModuleSize = V;
    Notify();
}

void TTextCell::SetBarHeight(int V) {
    if (V == FSymbolSettings.BarHeight || V < MinBarHeight || V > MaxBarHeight) return;
    FSymbolSettings.BarHeight = V;
    Notify();
}

void TTextCell::SetHumanReadable(bool V) {
    if (V == FSymbolSettings.HumanReadable) return;
    FSymbolSettings.HumanReadable = V;
    Notify();
}

TSymbolSettings TTextCell::SymbolSettings() const {
    TSymbolSettings s = FSymbolSettings;
    s.Kind = IsSymbol() ? FSymbol : syNone;
    return s;
}

void TTextCell::AppendSymbol(std::string& Out) {
    TLinhagrafo* report = FReport;
    std::string& v = FValue;
    // The text the cell would print, handlers included (they are called as for a text cell).
    TextToPrintInto(v);
    OnPrint(this, v);
    OnPrint(this, v);
    const TSymbolSettings symbol = SymbolSettings();
    const auto fail = [&](const std::string& Why) {
        throw EReportError("Linhagrafo Erro: " + GetDisplayName() + ": " + Why + " !");
    };
    switch (report->State()) {
        case stPrinting:
            try {
                Out += SymbolCommand(report->Printer()->Language(), symbol, v, FAlignment);
            } catch (const EPrinterError& e) {
                fail(e.Message());
            }
            return;
        case stHtmExporting: {
            TSymbolModules modules;
            std::string error;
            if (!EncodeSymbol(symbol, v, modules, error)) fail(error);
            if (TLNCustomExporter* e = report->HtmExport()) {
                Out += e->GetCelHeader(FHtmWidth, FAlignment);
                Out += SymbolSvg(symbol, modules);
                Out += "\r\n";
                Out += e->GetCelFooter();
            } else {
                Out += SymbolSvg(symbol, modules);
            }
            return;
        }
        default: {
            // The preview draws the symbol from its marker; the cell's width stays blank beside it,
            // so that the cells after it keep their columns.
            if (std::string p = SymbolDataProblem(symbol, v); !p.empty()) fail(p);
            Out += FMarker;
            Out += SymbolMarker(symbol, FAlignment, FWidth, v);
            Out.append(static_cast<size_t>(std::max(0, FWidth)), ' ');
            Out += FFont->GetEndStrFormat();
            return;
        }
    }
}

std::string TTextCell::PrintValue() {
    std::string r;
    AppendPrintValue(r);
    return r;
}

void TTextCell::AppendPrintValue(std::string& Out) {
    TLinhagrafo* report = FReport;
    if (!report) return;
    // FValue keeps its storage from cell to cell and record to record: a value that fits in it
    // costs no allocation.
    std::string& v = FValue;
    const std::string* label = nullptr;
    if (IsSymbol() && report->LineState() != lsMultLine) {
        AppendSymbol(Out);
        return;
    }
    if (report->LineState() == lsMultLine) {
        if (FMemoActive) {
            ++FMemoIndex;
            v = FMemoLines[FMemoIndex];
            OnPrint(this, v);
            if (FMemoIndex >= FMemoLines.Count() - 1) {
                FMemoActive = false;
                FMemoIndex = -1;
                FMemoLines.Clear();
                report->DisableMultLine();
            }
        } else {
            v.assign(static_cast<size_t>(std::max(0, FWidth)), ' ');
            OnPrint(this, v);
        }
    } else if (report->State() == stHtmExporting) {
        TLNCustomExporter* e = report->HtmExport();
        TextToPrintInto(v);
        if (v.empty()) v = "&nbsp;";
        OnPrint(this, v);
        if (!e) {
            Out += v;
            return;
        }
        v = e->HTMFont(v, *FFont, FHTMFontColor);
        Out += e->GetCelHeader(FHtmWidth, FAlignment);
        Out += v;
        Out += "\r\n";
        Out += e->GetCelFooter();
        return;
    } else if (FDataType == ctLabel && FReplicateChar == 0 && !OnPrint) {
        // A label no handler rewrites prints its own text: fitted from FText, not from a copy.
        label = &FText;
    } else {
        TextToPrintInto(v);
        OnPrint(this, v);
        if (FDataType == ctData && FMultLine && static_cast<int>(v.size()) > FWidth) {
            // Memo lines break a word wider than the cell at its edge, so no character is cut
            // off by the fitting below.
            StringToMemoLines(v, FWidth, FMemoLines);
            FMemoIndex = 0;
            v = FMemoLines[0];
            // A value that still makes one line (a cell without width, a blank after the edge)
            // has nothing to continue.
            if (FMemoLines.Count() > 1) {
                FMemoActive = true;
                report->EnableMultLine();
            } else {
                FMemoLines.Clear();
                FMemoIndex = -1;
            }
        }
    }
    OnPrint(this, v);
    const std::string_view shown = label ? std::string_view(*label) : std::string_view(v);
    if (FDataType == ctData && report->CountsUnprintable()) report->NoteValue(shown);
    const bool previewing = report->State() == stPreviewing;
    Out += previewing ? FMarker : FStartCmd;
    AppendFitted(Out, shown, report->CharPage(), report->CharTableConverter());
    // Not one conditional expression: with the font's text (a new string) on one side it would
    // copy FEndCmd into a temporary for every cell.
    if (previewing)
        Out += FFont->GetEndStrFormat();
    else
        Out += FEndCmd;
}

void TTextCell::AppendFitted(std::string& Out, std::string_view Shown, TLNCharSet Page,
                             const TCharTableConverter* Table) {
    const int kind = AlignKind();
    const size_t from = Out.size();
    switch (Page) {
        case csASCII:
            // The accents are replaced letter for letter, so the fitted text is converted where
            // it lies in the line.
            AppendJustified(Out, Shown, FWidth, kind);
            ToASCIIPageInPlace(Out, from);
            break;
        case csOverWrite:
            FFitted.clear();
            AppendJustified(FFitted, Shown, FWidth, kind);
            AppendASCIIOverWrite(Out, FFitted);
            break;
        case csNormalChar: AppendJustified(Out, Shown, FWidth, kind); break;
    }
    // The printer's own table gets what is left above 127 (every letter with csNormalChar; signs
    // such as "º" with the other two) in its own codes.
    if (Table) Table->ConvertInPlace(Out, from);
}

inline std::string_view TTextCell::PlannedValue(bool Reformat) {
    if (FDataType == ctData)
        if (TField* field = CurrentField(); field && FDataSet->Active()) {
            const std::string_view v = FieldText(*field, Reformat, FValue);
            if (FReport->CountsUnprintable()) FReport->NoteValue(v);
            return v;
        }
    // Whatever else the cell shows (a field or dataset that is missing, a page number), as the
    // general path makes it.
    TextToPrintInto(FValue);
    return FValue;
}

void TTextCell::AppendPlannedText(std::string& Out, TLNCharSet Page, const TCharTableConverter* Table,
                                  bool Reformat) {
    const std::string_view shown = PlannedValue(Reformat);
    AppendFitted(Out, shown, Page, Table);
}

size_t TTextCell::WritePlannedText(char* At, bool ASCII, bool Reformat) {
    const std::string_view value = PlannedValue(Reformat);
    // A number or a date just written into the short buffer is copied a byte at a time.
    const bool fresh = value.data() == FShort;
    return ASCII ? JustifyIntoASCII(At, value, FWidth, AlignKind(), fresh)
                 : JustifyInto(At, value, FWidth, AlignKind(), fresh);
}

std::string TTextCell::GetTextToPrint() {
    std::string v;
    TextToPrintInto(v);
    return v;
}

void TTextCell::TextToPrintInto(std::string& V) {
    TLinhagrafo* report = FReport;
    const bool exporting = report && report->State() == stHtmExporting;
    switch (FDataType) {
        case ctLabel:
            if (FReplicateChar != 0) {
                TLNCustomExporter* e = exporting ? report->HtmExport() : nullptr;
                if (e && e->DisableReplicateChars())
                    V = "&nbsp;";
                else
                    V.assign(static_cast<size_t>(std::max(0, FWidth)), FReplicateChar);
            } else {
                V = FText;
            }
            break;
        case ctData: {
            TField* field = CurrentField();
            if (!field)
                V = GetDisplayName();
            else if (FDataSet->Active())
                FieldValueInto(*field, V, MemoReformat);
            else
                V = FFieldName;
            break;
        }
        case ctRptPageNum: {
            V = FText;
            char digits[16];
            const auto r = std::to_chars(digits, digits + sizeof digits, report ? report->PageNumber() : 0);
            V.append(digits, r.ptr);
            break;
        }
        case ctSysDate: V = FText + DateToStr(Date()); break;
        case ctSysTime: V = FText + TimeToStr(Time()); break;
        case ctSysDateTime: V = FText + DateTimeToStr(Now()); break;
        case ctSeparator:
            if (exporting)
                V = "&nbsp;";
            else
                V.clear();
            break;
    }
}

TField* TTextCell::FindCurrentField() {
    if (FFieldName.empty() || !FDataSet) return nullptr;
    TField* field = FDataSet->FindField(FFieldName);
    FCachedField = field;
    FCachedFieldSet = field ? FDataSet : nullptr;
    FCachedFieldsVersion = field ? FDataSet->FieldsVersion() : 0;
    return field;
}

void TTextCell::ForgetField() {
    FCachedField = nullptr;
    FCachedFieldSet = nullptr;
    FCachedFieldsVersion = 0;
}

std::string TTextCell::FieldValue(TField& Field) {
    std::string v;
    FieldValueInto(Field, v, MemoReformat);
    return v;
}

void TTextCell::FieldValueInto(TField& Field, std::string& V, bool Reformat) {
    const std::string_view text = FieldText(Field, Reformat, V);
    if (text.data() != V.data()) V.assign(text);
}

inline std::string_view TTextCell::FieldText(TField& Field, bool Reformat, std::string& Storage) {
    std::string& v = Storage;
    if (!Field.DisplayFormat().empty()) {
        // A field given a display format (a persistent field of the form) prints its display
        // text: "1.324,40", "05/01/2026".
        v.clear();
        Field.AppendDisplayText(v);
    } else if (IsTextFieldType(Field.DataType()) || Field.DataType() == ftBlob) {
        // Text held as text is its own AsString: read where the field holds it, or copied into
        // the cell's storage to be reformatted.
        if (const auto* text = std::get_if<std::string>(&Field.Value())) {
            if (!Reformat) return *text;
            v.assign(*text);
        } else {
            v = Field.AsString();
        }
    } else {
        // Numbers and dates: an integer or a date of a fixed picture is written into the cell's
        // short buffer with no string on the way, any other into storage the cell keeps from
        // record to record.
        if (const int n = Field.WriteShortText(FShort); n >= 0) {
            if (Reformat)
                for (int i = 0; i < n; ++i)
                    if (FShort[i] == '\t' || FShort[i] == '\n' || FShort[i] == '\r') FShort[i] = ' ';
            return {FShort, static_cast<size_t>(n)};
        }
        v.clear();
        Field.AppendText(v);
    }
    if (Reformat)
        for (auto& ch : v)
            if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
    return v;
}

std::string TTextCell::DisplayText() {
    std::string v = GetDisplayName();
    switch (FDataType) {
        case ctLabel:
            if (FReplicateChar != 0) v = RPChar(FReplicateChar, FWidth);
            break;
        case ctData:
            if (TField* field = (!FFieldName.empty() && FDataSet) ? FDataSet->FindField(FFieldName) : nullptr)
                v = FDataSet->Active() ? field->Text() : FFieldName;
            break;
        case ctRptPageNum: v = FText + "1"; break;
        case ctSysDate: v = FText + DateToStr(Date()); break;
        case ctSysTime: v = FText + TimeToStr(Time()); break;
        case ctSysDateTime: v = FText + DateTimeToStr(Now()); break;
        case ctSeparator: v = " "; break;
    }
    return AjustText(v);
}


std::string TTextCell::AjustText(const std::string& S) const { return JustifyText(S, FWidth, AlignKind()); }

std::string TTextCell::GetDisplayName() const {
    const std::string index = std::to_string(Index());
    switch (FDataType) {
        case ctLabel: return FText.empty() ? "TextCell[" + index + "]" : FText;
        case ctData: return FFieldName.empty() ? "DataCell[" + index + "]" : FFieldName;
        case ctRptPageNum: return "RprPageNumCell[" + index + "]";
        case ctSysDate: return "SysDateCell[" + index + "]";
        case ctSysTime: return "SysTimeCell[" + index + "]";
        case ctSysDateTime: return "SysDateTimeCell[" + index + "]";
        case ctSeparator: return "CellSep[" + index + "]";
    }
    return "NonDefCell[" + index + "]";
}

void TTextCell::Prepare() {
    double x = FWidth * 100.0 / 80.0;
    switch (FFont->FontSize()) {
        case fsz5Cpp: x = x * 2; break;
        case fsz8Cpp: x = x + x * 20 / 100; break;
        case fsz10Cpp: break;
        case fsz12Cpp: x = x - x * 20 / 100; break;
        case fszCondensed: x = x / 2; break;
    }
    FHtmWidth = static_cast<int>(x);
    FMemoActive = false;
    FChangedInRun = false;
    // The commands taken below are in the line's plan.
    if (auto* cells = dynamic_cast<TTextCells*>(Collection())) cells->FPlanValid = false;
    ForgetField();
    // The commands around this cell do not change during a run: take them once.
    FStartCmd.clear();
    FEndCmd.clear();
    FMarker = FFont->GetStartStrFormat();
    if (FReport && FReport->State() == stPrinting) {
        const TPrinterPage& page = FReport->Printer()->Page();
        FStartCmd = FFont->GetStartCmd(page);
        FEndCmd = FFont->GetEndCmd(page);
    }
}

void TTextCell::RefreshProperties() {
    TTextCells* cells = Cells();
    if (!cells) return;
    if (FCreatedType == ctData && !FDataSet) FDataSet = cells->DataSet();
    FReport = cells->Report();
}

void TTextCell::Assign(const TPersistent* Source) {
    if (const auto* c = dynamic_cast<const TTextCell*>(Source)) {
        SetText(c->FText);
        SetWidth(c->FWidth);
        SetAlignment(c->FAlignment);
        SetFieldName(c->FFieldName);
        SetDataSet(c->FDataSet);
        SetDataType(c->FDataType);
        SetFont(c->FFont.get());
        return;
    }
    TCollectionItem::Assign(Source);
}

int TTextCell::GetHSize(TCanvas& Canvas) {
    FFont->AssignFont(&Canvas.Font());
    return Canvas.TextHeight("Q");
}

int TTextCell::GetWSize(TCanvas& Canvas) {
    FFont->AssignFont(&Canvas.Font());
    return Canvas.TextWidth("W") * FWidth;
}

void TTextCell::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation != opRemove) return;
    if (AComponent == FCachedFieldSet) ForgetField();
    if (AComponent == FDataSet) FDataSet = nullptr;
    if (AComponent == FReport) FReport = nullptr;
}

// ---- lines

TLNTextLine::TLNTextLine(TComponent* AOwner)
    : TLNCustomPrintable(AOwner), FTextCells(std::make_unique<TTextCells>(this, ctLabel)) {
    CellsDefine(FTextCells.get());
}

TLNTextLine::~TLNTextLine() {
    Destroying();
    CellsDefine(nullptr);
}

void TLNTextLine::SetTextCells(const TTextCells* C) {
    FTextCells->Assign(C);
    CellsDefine(FTextCells.get());
}

TLNDataLine::TLNDataLine(TComponent* AOwner)
    : TLNCustomPrintable(AOwner), FDataCells(std::make_unique<TTextCells>(this, ctData)) {
    CellsDefine(FDataCells.get());
}

TLNDataLine::~TLNDataLine() {
    Destroying();
    CellsDefine(nullptr);
}

void TLNDataLine::SetDataCells(const TTextCells* C) {
    FDataCells->Assign(C);
    CellsDefine(FDataCells.get());
}

}  // namespace linhagrafo
