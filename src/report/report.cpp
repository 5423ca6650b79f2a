#include "linhagrafo/report/report.h"

#include <unistd.h>

#include <algorithm>

#include "linhagrafo/core/char_tables.h"
#include "linhagrafo/core/text_utils.h"
#include "linhagrafo/core/types.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/platform/ui.h"
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/printer/bar_options.h"
#include "linhagrafo/printer/channel.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/printer_font.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/exporter.h"
#include "linhagrafo/report/printer_setup.h"
#include "linhagrafo/report/totals.h"
#include "ordering_p.h"

namespace linhagrafo {

// Holds the reformat choice for the current run on this thread: Prepare sets it, and both
// EndReport and AbortRun clear it, so it does not leak into the next run.
thread_local bool MemoReformat = false;

namespace {
// The dataset that DataSet follows through its master data source, if any.
TDataSet* MasterOf(TDataSet* DataSet) {
    TDataSource* source = DataSet ? DataSet->MasterDataSource() : nullptr;
    return source ? source->DataSet() : nullptr;
}
}  // namespace

// The bands of a page's frame (its headers at the start, its footer at the end) print as on any
// other page when a page breaks inside a memo's continuation: their cells show their own texts and
// totals, not the blanks of a continuation line, and the memo goes on after them.
struct TLinhagrafo::TFrameScope {
    TLinhagrafo& R;
    TLinhagrafoLineState Saved;
    explicit TFrameScope(TLinhagrafo& Report) : R(Report), Saved(Report.FLineState) {
        ++R.FFrameDepth;
        R.FLineState = lsNormal;
    }
    ~TFrameScope() {
        --R.FFrameDepth;
        R.FLineState = Saved;
    }
    TFrameScope(const TFrameScope&) = delete;
    TFrameScope& operator=(const TFrameScope&) = delete;
};

// The exporter of a first run: the run asks what the real one would answer (page mode, cell
// markup) so that it lays the pages out the same, and nothing reaches the real one's files.
class TSilentExporter : public TLNCustomExporter {
public:
    explicit TSilentExporter(TLNCustomExporter& Real) : TLNCustomExporter(nullptr), FReal(Real) {}
    void NewPage() override {}
    void EndPage() override {}
    void EndExport() override {}
    void WriteData(const std::string&) override {}
    bool MultiplePages() const override { return FReal.MultiplePages(); }
    void WriteTableHeader(TColor) override {}
    void WriteLineHeader() override {}
    void WriteLineFooter() override {}
    void WriteTableFooter() override {}
    std::string GetCelHeader(int WidthPercent, TAlignment Alignment) override {
        return FReal.GetCelHeader(WidthPercent, Alignment);
    }
    std::string GetCelFooter() override { return FReal.GetCelFooter(); }
    bool DisableReplicateChars() const override { return FReal.DisableReplicateChars(); }
    std::string HTMFont(const std::string& Text, const TPrinterFont& Font, TColor Color) override {
        return FReal.HTMFont(Text, Font, Color);
    }

private:
    TLNCustomExporter& FReal;
};

LG_DEFINE_CLASS(TLinhagrafo, TLNCustomSheet, [](auto& c) {
    using T = TLinhagrafo;
    c.template Enumeration<TLNCharSet>("CharPage", LNCharSetInfo(), &T::CharPage, &T::SetCharPage).Default(csASCII);
    c.template Reference<TDataSet>("DataSet", &T::DataSet, &T::SetDataSet);
    c.Boolean("EjectBefore", &T::EjectBefore, &T::SetEjectBefore).Default(0);
    c.Boolean("EjectAfter", &T::EjectAfter, &T::SetEjectAfter).Default(0);
    c.Boolean("OpenDrawer", &T::OpenDrawer, &T::SetOpenDrawer).Default(0);
    c.Boolean("ReformatMemo", &T::ReformatMemo, &T::SetReformatMemo).Default(0);
    // 0 lines is continuous paper; a page is at least one column wide.
    c.Integer("PageLines", &T::PageLines, &T::SetPageLines).Default(57).AtLeast(0);
    c.Integer("PageWidth", &T::PageWidth, &T::SetPageWidth).Default(80).AtLeast(1);
    c.Object("Printer", TPrinterControl::StaticClassInfo(), &T::Printer);
    c.String("ReportTitle", &T::ReportTitle, &T::SetTitle);
    c.Boolean("ShowProgres", &T::ShowProgres, &T::SetShowProgres).Default(0);
    c.String("StartPrnCommand", &T::StartPrnCommand, &T::SetStartCmd);
    c.String("EndPrnCommand", &T::EndPrnCommand, &T::SetEndCmd);
    c.Event("AfterPrint", &T::AfterPrint);
    c.Event("BeforePrint", &T::BeforePrint);
    c.Event("OnEndPage", &T::OnEndPage);
    c.Event("OnNeedData", &T::OnNeedData);
    c.Event("OnStartPage", &T::OnStartPage);
    c.Event("OnShowPreview", &T::OnShowPreview);
})

TLinhagrafo::TLinhagrafo(TComponent* AOwner)
    : TLNCustomSheet(AOwner),
      FPrinter(std::make_unique<TPrinterControl>()),
      FChannel(std::make_unique<TLNCom>()),
      FPageStore(std::make_unique<TLNViewCtrl>()),
      FProgressOptions(std::make_unique<TLNBarOptions>()) {
    SetColor(clWhite);
    // A report dropped on a control shows inside it.
    if (auto* owner = dynamic_cast<TControl*>(AOwner)) SetParent(owner);
}

TLinhagrafo::~TLinhagrafo() {
    Destroying();
    Cancel();
    // Bands unregister themselves while this object is still whole.
    while (!ControlList().empty()) delete ControlList().back();
    try {
        FPageStore->ClearPreview();
    } catch (...) {
        // A page file that cannot be removed must not stop the destruction.
    }
}

// The dataset is not owned. FreeNotification makes Notification run when it is destroyed, which
// sets the pointer back to null.
void TLinhagrafo::SetDataSet(TDataSet* V) {
    FDataSet = V;
    if (V) V->FreeNotification(this);
}

// Zero is accepted and means a page without a fixed length; negative values are ignored. An
// unchanged value returns early and so skips the new layout.
void TLinhagrafo::SetPageLines(int V) {
    if (V < 0 || V == FPageLines) return;
    FPageLines = V;
    DefSizeControl();
}

void TLinhagrafo::SetPageWidth(int V) {
    if (V < 1 || V == FPageWidth) return;
    FPageWidth = V;
    DefSizeControl();
}

// Copies the settings into the report's own object instead of taking the pointer, so the caller
// keeps ownership of V. Null changes nothing.
void TLinhagrafo::SetPrinter(const TPrinterControl* V) {
    if (V) FPrinter->Assign(V);
}

bool TLinhagrafo::ShowProgres() const { return FProgressOptions->ShowProgress(); }

void TLinhagrafo::SetShowProgres(bool V) { FProgressOptions->SetShowProgress(V); }

// ---------------------------------------------------------------- runs

void TLinhagrafo::Print() {
    if (FState != stNone) throw EReportError("Linhagrafo Erro: o relatório já está em execução !");
    if (!RunFirstIfNeeded(stPrinting)) return;
    PrnManager().ClearDevice();
    FChannel->Refresh();
    FPagesPrinted = 0;
    FState = stPrinting;
    try {
        Prepare();
        if (!FChannel->Active()) {
            const std::string device = FChannel->Device();
            AbortRun();
            throw EReportError("Dispositivo de saida não encontrado [" + device + "] !");
        }
        // A drawer that cannot be opened is told before the receipt prints, not after.
        if (FOpenDrawer && FPrinter->Values().DrawerKick().empty()) {
            const std::string driver = FPrinter->PrnDriverName();
            AbortRun();
            throw EReportError("Linhagrafo Erro: o driver " + driver + " não tem o comando da gaveta (DrawerText) !");
        }
        // A run counts afresh; its copies add up.
        FUnprintable.fill(0);
        // Each copy is the whole document, one after the other in the one job (collated).
        for (int copy = 1;; ++copy) {
            StartCounting();
            // The driver's initialise comes first, so that the form's own start command still holds.
            const TDriverValues& values = FPrinter->Values();
            PrintCommand(values.Commands(TDriverValueWhen::BeforeStart, FPageLines));
            if (!FStartPrnCommand.empty()) PrintCommand(StrToPrnCommand(FStartPrnCommand));
            // After the start command, which may reset the printer (ESC @) and so its table, its
            // line spacing and its page length.
            if (const std::string select = FPrinter->CharTable().SelectCmd(); !select.empty()) PrintCommand(select);
            PrintCommand(values.Commands(TDriverValueWhen::AfterStart, FPageLines));
            RunBody();
            if (!FPagePending && FooterLine() >= FLineNumber) EndPage();
            PrintCommand(values.Commands(TDriverValueWhen::EndOfDocument, FPageLines));
            if (!FEndPrnCommand.empty()) PrintCommand(StrToPrnCommand(FEndPrnCommand));
            if (FEjectAfter) ForceEject();
            if (copy >= FCopies || FState == stCanceled) break;
            EndCopy();
            Prepare();
        }
        // After the whole document, and only when it printed to its end.
        if (FOpenDrawer && FState != stCanceled) PrintCommand(FPrinter->Values().DrawerKick());
        EndReport(FState != stCanceled);
    } catch (...) {
        AbortRun();
        throw;
    }
}

void TLinhagrafo::Preview() {
    if (FState != stNone) throw EReportError("Linhagrafo Erro: o relatório já está em execução !");
    if (!RunFirstIfNeeded(stPreviewing)) return;
    FState = stPreviewing;
    try {
        Prepare();
        if (!FPrintingFromPreview) FPageStore->ClearPreview();
        FPageStore->SetStartPage(FAllPages ? 1 : FFromPage);
        FPageStore->StartPreview();
        StartCounting();
        RunBody();
        if (FPagePending) {
            // The last page ended full; nothing was printed after it.
        } else if (FPageLines != 0) {
            if (FooterLine() >= FLineNumber) EndPage();
        } else {
            EndPage();
        }
        EndReport(FState != stCanceled);
    } catch (...) {
        AbortRun();
        throw;
    }
}

void TLinhagrafo::ExportToHTM(TLNCustomExporter* Exporter) {
    if (FState != stNone) throw EReportError("Linhagrafo Erro: o relatório já está em execução !");
    if (!Exporter) throw EReportError("Linhagrafo Erro: nenhum exportador informado !");
    SetHtmExport(Exporter);
    if (!RunFirstIfNeeded(stHtmExporting)) {
        SetHtmExport(nullptr);
        return;
    }
    FState = stHtmExporting;
    try {
        Prepare();
        StartCounting();
        RunBody();
        if (!FPagePending && (FooterLine() >= FLineNumber || FPageLines == 0)) EndPage();
        EndReport(FState != stCanceled);
        FState = stNone;
        SetHtmExport(nullptr);
    } catch (...) {
        AbortRun();
        throw;
    }
}

bool TLinhagrafo::RunFirstIfNeeded(TLNState State) {
    FForecastPages = -1;
    FForecastTotals.reset();
    if (!TLNRunTotals::NeedsFirstRun(*this)) return true;
    // Every page is laid out, whatever range the real run prints: the count is the report's.
    const int from = FFromPage, to = FToPage;
    const bool all = FAllPages, fromPreview = FPrintingFromPreview;
    TLNCustomExporter* exporter = FHtmExport;
    std::unique_ptr<TSilentExporter> silent;
    if (State == stHtmExporting && exporter) {
        silent = std::make_unique<TSilentExporter>(*exporter);
        FHtmExport = silent.get();
    }
    FFromPage = FToPage = 0;
    FFirstRun = true;
    FState = State;
    auto restore = [&] {
        FFromPage = from;
        FToPage = to;
        FAllPages = all;
        FHtmExport = exporter;
        FPrintingFromPreview = fromPreview;
        FFirstRun = false;
    };
    try {
        Prepare();
        StartCounting();
        RunBody();
    } catch (...) {
        AbortRun();
        restore();
        throw;
    }
    const bool cancelled = FState == stCanceled;
    FForecastPages = FPageNumber;
    FForecastTotals = std::move(FRunTotals);
    // What the run took (the dataset's place and controls, the run lists) is given back as after
    // an error; it sent nothing, so there is nothing to close or commit.
    AbortRun();
    restore();
    if (cancelled) {
        FForecastPages = -1;
        FForecastTotals.reset();
        AfterPrint(this);
    }
    return !cancelled;
}

// Every run counts pages and lines from here, with the dataset's controls off until it ends.
void TLinhagrafo::StartCounting() {
    FPageNumber = 0;
    FLineNumber = 1;
    if (FDataSet) {
        FDataSet->DisableControls();
        // Remembers that DisableControls was called, so that EndReport or AbortRun calls
        // EnableControls once to match it, and not at all when the run failed earlier.
        FControlsDisabled = true;
    }
}

// The part every run shares: the first page, the main iteration and the summary.
void TLinhagrafo::RunBody() {
    NewPage();
    if (!FDetailBands.empty()) FDetailBands.front()->PrintData();
    PrintSummary();
}

void TLinhagrafo::PrintSummary() {
    // The summary belongs after the last record, so it is left out when the run was cancelled or
    // stopped with records remaining. Only the first summary band is printed.
    if (FState == stCanceled || FMoreData) return;
    for (auto* b : FFooterBands)
        if (b->BandType() == btSumary) {
            b->PrintData();
            return;
        }
}

void TLinhagrafo::Prepare() {
    ++FRunSerial;
    // 1. A print run opens its device and takes the driver chosen in the printer dialog (not the
    // first run, which sends nothing).
    if (FState == stPrinting && !FFirstRun && !FChannel->Active()) {
        auto& manager = PrnManager();
        if (manager.HasSelectedPrinter() && manager.ValidPort()) {
            FChannel->Open(FReportTitle);
            FPrinter->SetPrnDriver(manager.DriverName());
        }
    }
    // The offsets of the printer (the counting first run lays its pages out with them too). On
    // continuous paper there is no page top to move from: only the columns move.
    FOffsets = {};
    if (FState == stPrinting && PrnManager().HasSelectedPrinter()) {
        const TPrinterOffsets o = PrnManager().SelectedPrinterOffsets();
        FOffsets = {o.Line, o.Column};
        if (FPageLines == 0 || FOffsets.Line >= FPageLines) FOffsets.Line = 0;
    }
    FCountingUnprintable = FState == stPrinting && !FFirstRun && FUnprintableGlyphs;
    FCharTableConverter.reset();
    if (FState == stPrinting && !FPrinter->CharTable().Empty())
        FCharTableConverter = std::make_unique<TCharTableConverter>(FPrinter->CharTable().Name);
    AjustRange();
    FHeaderBands.clear();
    FDetailBands.clear();
    FFooterBands.clear();
    BeforePrint(this);
    for (auto* b : FBands) b->Prepare();
    FRunTotals = TLNRunTotals::ForReport(*this);
    if (FRunTotals) FRunTotals->SetForecast(FFirstRun ? nullptr : FForecastTotals.get());
    for (auto* b : FBands) {
        const TLNBandType t = b->BandType();
        if (t == btTitle || t == btPageHeader) FHeaderBands.push_back(b);
        if (t == btDetail) FDetailBands.push_back(b);
        if (t == btPageFooter) FFooterBands.push_back(b);
    }
    for (auto* b : FBands)
        if (b->BandType() == btSumary) FFooterBands.push_back(b);
    FFooterReserve = 0;
    for (auto* b : FFooterBands) FFooterReserve += b->NeedLines();
    // Without footer bands the footer line is the last line of the page, so the run ends the last
    // page exactly when it is still open (a page with body lines on it).
    if (!FFooterBands.empty())
        FFooterLineNo = LaidOutLines() - FFooterBands.front()->NeedLines() + 1;
    else
        FFooterLineNo = FPageLines != 0 ? LaidOutLines() : 60;
    FLineNumber = 0;
    FPageNumber = 0;
    FLineState = lsNormal;
    FMultLineCount = 0;
    FSubMoreData = false;
    FPagePending = false;
    FLineFeedPending = false;
    FRecordCountPending = false;
    if (FDataSet) {
        // The run walks until the dataset's end; the count waits until something asks for it.
        FRecordCount = -1;
        FRecordCountPending = true;
        FRecordNo = 1;
        FBookmark = FDataSet->GetBookmark();
        FMoreData = !FDataSet->IsEmpty();
        FDataSet->First();
    } else {
        SetShowProgres(false);
        if (OnNeedData) {
            FMoreData = false;
            OnNeedData(this, FMoreData);
            FRecordCount = -1;
            FRecordCountPending = false;
            FRecordNo = -1;
        } else {
            FRecordCount = 1;
            FRecordNo = 1;
            FMoreData = true;
        }
    }
    if (ShowProgres() && !FFirstRun) {
        FProgressWindow = CreateProgressWindow(FProgressOptions->ProgressType());
        if (FProgressWindow) {
            FProgressWindow->OnCancel = [this] { CanceledByUser(this); };
            FProgressWindow->Initialize();
            FProgressWindow->SetTitle(FReportTitle);
            FProgressWindow->Show();
        }
    }
    MemoReformat = FState != stHtmExporting && FReformatMemo;
}

// Turns a range from the user into one that ValidPage can compare. Negative ends become 0, 0 and 0
// mean all pages, and a reversed range is swapped: 5 to 2 becomes 2 to 5.
void TLinhagrafo::AjustRange() {
    if (FFromPage < 0) FFromPage = 0;
    if (FToPage < 0) FToPage = 0;
    if (FFromPage + FToPage != 0) {
        if (FToPage < FFromPage) std::swap(FFromPage, FToPage);
        FAllPages = false;
    } else {
        FAllPages = true;
    }
}

bool TLinhagrafo::ValidPage() const {
    if (!Running()) return false;
    if (FAllPages) return true;
    if (FPageNumber < FFromPage || FPageNumber > FToPage) return false;
    if (FPageList.empty()) return true;
    return std::any_of(FPageList.begin(), FPageList.end(),
                       [this](const TPageSpan& s) { return s.From <= FPageNumber && FPageNumber <= s.To; });
}

void TLinhagrafo::SetPageRange(int From, int To) {
    FFromPage = From;
    FToPage = To;
    FAllPages = From == 0 && To == 0;
    FPageList.clear();
}

void TLinhagrafo::SetPageList(const std::vector<TPageSpan>& Spans) {
    if (Spans.empty()) {
        SetPageRange(0, 0);
        return;
    }
    SetPageRange(Spans.front().From, Spans.back().To);
    // One span is a plain range.
    if (Spans.size() > 1) FPageList = Spans;
}

bool ParsePageList(std::string_view Text, std::vector<TPageSpan>& Spans) {
    std::vector<TPageSpan> spans;
    size_t i = 0;
    const auto skipSpaces = [&] {
        while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t')) ++i;
    };
    // A page number of 1 to 6 digits, not 0.
    const auto number = [&](int& N) {
        skipSpaces();
        const size_t start = i;
        while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9') ++i;
        if (i == start || i - start > 6) return false;
        N = 0;
        for (size_t k = start; k < i; ++k) N = N * 10 + (Text[k] - '0');
        skipSpaces();
        return N > 0;
    };
    for (;;) {
        TPageSpan s;
        if (!number(s.From)) return false;
        s.To = s.From;
        if (i < Text.size() && Text[i] == '-') {
            ++i;
            if (!number(s.To) || s.To < s.From) return false;
        }
        spans.push_back(s);
        if (i == Text.size()) break;
        if (Text[i] != ',') return false;
        ++i;
    }
    std::sort(spans.begin(), spans.end(), [](const TPageSpan& a, const TPageSpan& b) { return a.From < b.From; });
    std::vector<TPageSpan> joined;
    for (const TPageSpan& s : spans) {
        if (!joined.empty() && s.From <= joined.back().To + 1)
            joined.back().To = std::max(joined.back().To, s.To);
        else
            joined.push_back(s);
    }
    Spans = std::move(joined);
    return true;
}

std::string PageListText(const std::vector<TPageSpan>& Spans) {
    std::string out;
    for (const TPageSpan& s : Spans) {
        if (!out.empty()) out += ',';
        out += std::to_string(s.From);
        if (s.To != s.From) out += '-' + std::to_string(s.To);
    }
    return out;
}

void TLinhagrafo::NewPage() {
    if (!FMoreData) return;
    FPagePending = false;
    StartPage();
}

void TLinhagrafo::StartPendingPage() {
    if (!FPagePending || !Running()) return;
    FPagePending = false;
    // Whatever follows the break is printed on the page it asked for, the summary included.
    StartPage();
}

void TLinhagrafo::StartPage() {
    OnStartPage(this);
    ++FPageNumber;
    FLineNumber = 1;
    // Counted as it starts: a report on a roll (no page length) with a summary never ends its one
    // page, and yet it printed it.
    if (FState == stPrinting && ValidPage() && !FFirstRun) ++FPagesPrinted;
    // The printer's line offset: blank lines the page keeps before its first line.
    if (FState == stPrinting && FOffsets.Line > 0 && ValidPage() && !FFirstRun) {
        SendPendingLineFeed();
        for (int i = 0; i < FOffsets.Line; ++i) FChannel->Write("\r\n");
    }
    if (FState == stHtmExporting && ValidPage()) FHtmExport->NewPage();
    if (FState == stPreviewing && ValidPage() && !FFirstRun) {
        // The page file is made afresh (never a leftover or a planted link), then written
        // through the channel like every other output. A page that cannot be made cancels.
        bool opened = false;
        try {
            // The channel writes the file just made through its descriptor, not by its name again.
            const int page = FPageStore->CreateNewPage();
            opened = FChannel->OpenFile(page, FPageStore->GetNewPage(), FReportTitle);
        } catch (const EPageFileError&) {
        }
        if (opened)
            FChannel->Write(FPageStore->HeaderLine(FPageLines, FPageWidth));
        else
            Cancel();
    }
    // Copy: a band may add a column header while the list is walked.
    const std::vector<TLNCustomBand*> headers = FHeaderBands;
    struct TTopScope {
        TLinhagrafo& R;
        TLNCustomBand* Band;
        int Line;
        ~TTopScope() {
            --R.FTopDepth;
            R.FTopBand = Band;
            R.FTopBandLine = Line;
        }
    } scope{*this, FTopBand, FTopBandLine};
    ++FTopDepth;
    TFrameScope frame(*this);
    for (auto* b : headers)
        if (b->EachPage() || FPageNumber == 1) {
            FTopBand = b;
            FTopBandLine = FLineNumber;
            b->PrintData();
        }
}

void TLinhagrafo::TopBandsDoNotFit() const {
    // The band's lines, or more when a line of it printed several (a memo cut into lines).
    const int needs = std::max(FLineNumber - FTopBandLine, static_cast<int>(FTopBand->ControlList().size()));
    // A preview without PageLines breaks its pages after 60 lines.
    const int page = FPageLines != 0 ? FPageLines : 60;
    throw EReportError(TrFormatPlural(
        "Band '%1' (%2) needs %3 line at the top of every page, but a page of %4 lines keeps %5 for the page "
        "footer and %6 for the bands above it: no line is left for the records",
        "Band '%1' (%2) needs %3 lines at the top of every page, but a page of %4 lines keeps %5 for the page "
        "footer and %6 for the bands above it: no line is left for the records",
        static_cast<unsigned long>(needs),
        {FTopBand->Name(), BandTypeString(FTopBand->BandType()), IntToStr(needs), IntToStr(page),
         IntToStr(FFooterReserve), IntToStr(FTopBandLine - 1)}));
}

bool TLinhagrafo::PageBreakDue() const {
    if (FPageLines > 0) return FLineNumber >= LaidOutLines() - FFooterReserve + 1;
    return FState == stPreviewing && FLineNumber >= 61 - FFooterReserve;
}

void TLinhagrafo::PrintLine(const std::string& Text) {
    if (!Running()) return;
    if (!FInEndPage) StartPendingPage();
    if (!Running()) return;
    if (FState == stHtmExporting) {
        FHtmExport->WriteData(Text);
    } else if (ValidPage() && !FFirstRun) {
        FLineBuffer.assign(Text);
        WriteLine(FLineBuffer);
    }
    LinePrinted();
}

void TLinhagrafo::SendPendingLineFeed() {
    if (!FLineFeedPending) return;
    FLineFeedPending = false;
    FChannel->Write("\n");
}

void TLinhagrafo::WriteLine(std::string& Line) {
    SendPendingLineFeed();
    if (FOffsets.Column > 0) {
        Line.insert(0, static_cast<size_t>(FOffsets.Column), ' ');
    } else if (FOffsets.Column < 0) {
        // Leftwards: the leading blanks go, as many as the offset asks (never a character).
        const size_t blanks = std::min(Line.find_first_not_of(' '), static_cast<size_t>(-FOffsets.Column));
        Line.erase(0, std::min(blanks, Line.size()));
    }
    if (FState == stPrinting && FPageLines > 0 && FLineNumber == LaidOutLines()) {
        // The page's last line: its line feed waits for what comes next (FLineFeedPending).
        Line.push_back('\r');
        FChannel->Write(Line);
        FLineFeedPending = true;
        return;
    }
    Line.append("\r\n", 2);
    FChannel->Write(Line);
}

void TLinhagrafo::PrintLineInPlace(std::string& Line) {
    if (!Running()) return;
    if (!FInEndPage && FPagePending) {
        StartPendingPage();
        if (!Running()) return;
    }
    if (FState == stHtmExporting) {
        FHtmExport->WriteData(Line);
    } else if (FState == stPrinting && ValidPage() && !FFirstRun &&
               (FLineFeedPending || !FOffsets.Empty() || (FPageLines > 0 && FLineNumber == LaidOutLines()))) {
        // Rare lines (a page's last, or any through offsets) go through a copy; the others
        // below are written in place.
        FLineBuffer.assign(Line);
        WriteLine(FLineBuffer);
    } else if (ValidPage() && !FFirstRun && !FChannel->AppendLine(Line)) {
        // A buffered output with room takes the line and its end as they are (above); else the
        // line end goes on the caller's text for the one write and comes off again, so the
        // line reaches the channel without a copy of its own.
        Line.append("\r\n", 2);
        try {
            FChannel->Write(Line);
        } catch (...) {
            Line.resize(Line.size() - 2);
            throw;
        }
        Line.resize(Line.size() - 2);
    }
    LinePrinted();
}

void TLinhagrafo::LinePrinted() {
    ++FLineNumber;
    if (FFrameDepth == 0) FLineState = FMultLineCount > 0 ? lsMultLine : lsNormal;
    if (!FInEndPage && PageBreakDue()) {
        // A break inside the top bands of a page begun by such a break: every page would do it.
        // (A title taller than the first page goes on over the next, whose top bands fit.)
        if (FTopDepth >= 2 && FTopBand) TopBandsDoNotFit();
        EndPage();
        if (FMoreData) {
            // The top bands of the next page print now when the break came inside them (a title
            // taller than its page goes on over the next), else with the next thing printed.
            if (FTopDepth > 0)
                NewPage();
            else
                FPagePending = true;
        }
    }
}

void TLinhagrafo::EndPage() {
    FInEndPage = true;
    try {
        if (FState == stCanceled) {
            ForceEject();
        } else {
            OnEndPage(this);
            if (!FFooterBands.empty() && FFooterBands.front()->BandType() != btSumary) {
                TFrameScope frame(*this);
                FFooterBands.front()->PrintData();
            }
            if (FState == stPreviewing) {
                if (!FFirstRun) {
                    FChannel->Close(true);
                    FPageStore->PostPage();
                }
            } else if (FMoreData) {
                Eject();
            } else if (FState == stPrinting && !ValidPage()) {
                // The last page lies past the requested range: none of it was written, and a
                // form feed for it would feed a blank sheet.
            } else {
                ForceEject();
            }
        }
    } catch (...) {
        FInEndPage = false;
        throw;
    }
    FInEndPage = false;
}

// A receipt printer's roll has no pages: a form feed is no command of its standard mode (some
// ignore it, some feed to a mark), so a driver of that language gets none; its end of document
// feeds and cuts instead.
bool TLinhagrafo::FeedsForms() const { return FPrinter->Language() != plEscPos; }

void TLinhagrafo::Eject() {
    if (FFirstRun && FState != stHtmExporting) return;
    if (FState == stPrinting && ValidPage()) {
        if (FeedsForms()) {
            // In place of a full page's last line feed (WriteLine).
            FLineFeedPending = false;
            FChannel->Write("\f");
        } else {
            SendPendingLineFeed();
        }
    } else if (FState == stHtmExporting) {
        FHtmExport->EndPage();
    }
}

void TLinhagrafo::ForceEject() {
    if (FFirstRun && FState != stHtmExporting) return;
    if (FState == stHtmExporting) {
        FHtmExport->EndPage();
    } else if (FState == stPrinting && !FeedsForms()) {
        SendPendingLineFeed();
    } else {
        FLineFeedPending = false;
        FChannel->Write("\f");
    }
}

void TLinhagrafo::ForceNewPage() {
    if (FState == stHtmExporting && FHtmExport && !FHtmExport->MultiplePages()) return;
    // Right after a break the new page has not started: the band starts it with its lines.
    if (FPagePending) return;
    EndPage();
    if (FMoreData) NewPage();
}

void TLinhagrafo::PrintCommand(const std::string& Text) {
    if (Text.empty() || FFirstRun) return;
    SendPendingLineFeed();
    FChannel->Write(Text);
}

// Counts on the first request and keeps the result, because counting a dataset can be costly. A
// run in which nobody asks never counts; -1 stands for an unknown count.
int TLinhagrafo::RecordCount() const {
    if (FRecordCountPending) {
        FRecordCountPending = false;
        FRecordCount = FDataSet ? FDataSet->RecordCount() : -1;
    }
    return FRecordCount;
}

// Moves to the next record by whichever source feeds the report and sets FMoreData, which the page
// logic reads.
void TLinhagrafo::NextRecord() {
    if (FDataSet) {
        FDataSet->Next();
        ++FRecordNo;
        FMoreData = !FDataSet->Eof();
    } else if (OnNeedData) {
        OnNeedData(this, FMoreData);
    } else {
        ++FRecordNo;
        FMoreData = FRecordNo <= FRecordCount;
    }
    if (ShowProgres() && FProgressWindow) {
        const int count = RecordCount();
        // Record 50 of 200 gives 25. The test for a positive count keeps an empty or unknown count
        // out of the division.
        if (count > 0) FProgressWindow->Percent(FRecordNo * 100 / count);
    }
    // The comparison is strict so that the last wanted page is completed: with a range of 2 to 3
    // the run stops once page 4 has begun, and ValidPage keeps that page from being written.
    if (!FAllPages && FPageNumber > FToPage) FMoreData = false;
    // Handles pending events, such as a click on the progress window's cancel button, so FState
    // may be stCanceled after this call.
    UI().ProcessMessages();
}

void TLinhagrafo::RecordPrinted(const TDataSet& Data) {
    if (FRunTotals) FRunTotals->RecordPrinted(Data);
}

// Takes only bands that repeat on each page. NewPage walks a copy of the list, so a band added
// while the top bands print first appears on the next page.
void TLinhagrafo::AddHeader(TLNCustomBand* Band) {
    if (Band && Band->EachPage()) FHeaderBands.push_back(Band);
}

void TLinhagrafo::RemoveHeader(TLNCustomBand* Band) {
    FHeaderBands.erase(std::remove(FHeaderBands.begin(), FHeaderBands.end(), Band), FHeaderBands.end());
}

void TLinhagrafo::AddFooter(TLNCustomBand* Band) {
    if (Band && Band->EachPage()) {
        FFooterBands.push_back(Band);
        // Raises the reserve at once, so the current page already breaks early enough for the new
        // footer.
        FFooterReserve += Band->NeedLines();
    }
}

void TLinhagrafo::RemoveFooter(TLNCustomBand* Band) {
    for (auto it = FFooterBands.begin(); it != FFooterBands.end();) {
        if (*it == Band) {
            // Gives back what was reserved for each entry removed. NeedLines has to return the
            // same number as when the band was added, or the reserve drifts.
            FFooterReserve -= Band->NeedLines();
            it = FFooterBands.erase(it);
        } else {
            ++it;
        }
    }
}

// Calls can nest: the counter rises with each one, and the state changes only when no block was
// under way. Each call needs a matching DisableMultLine.
void TLinhagrafo::EnableMultLine() {
    ++FMultLineCount;
    if (FLineState == lsNormal) FLineState = lsStartingMultLine;
}

void TLinhagrafo::DisableMultLine() { --FMultLineCount; }

// Enables the master dataset's controls and handles pending events so that they can redraw;
// ClearRelation disables them again. The two must be called in balance, as the dataset counts its
// disable calls.
void TLinhagrafo::UpDateRetaliton(TDataSet* DataSet) {
    if (TDataSet* master = MasterOf(DataSet)) {
        master->EnableControls();
        UI().ProcessMessages();
    }
}

void TLinhagrafo::ClearRelation(TDataSet* DataSet) {
    if (TDataSet* master = MasterOf(DataSet)) {
        master->DisableControls();
        UI().ProcessMessages();
    }
}

void TLinhagrafo::EndCopy() {
    // As EndReport, but the channel stays open for the next copy and the run goes on.
    SendPendingLineFeed();
    if (FDataSet) {
        FDataSet->GotoBookmark(FBookmark);
        FDataSet->FreeBookmark(FBookmark);
        FBookmark = TBookmark();
        if (FControlsDisabled) FDataSet->EnableControls();
        FControlsDisabled = false;
    }
    FHeaderBands.clear();
    FDetailBands.clear();
    FFooterBands.clear();
    FPagePending = false;
    if (FProgressWindow) {
        if (!FProgressWindow->Canceled()) FProgressWindow->Close();
        FProgressWindow.reset();
    }
    FRunTotals.reset();
}

void TLinhagrafo::CountUnprintable(std::shared_ptr<const TPrintedGlyphs> Glyphs) {
    FUnprintableGlyphs = std::move(Glyphs);
    FUnprintable.fill(0);
}

void TLinhagrafo::NoteValue(std::string_view Text) {
    const TPrintedGlyphs& g = *FUnprintableGlyphs;
    for (const char byte : Text) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (c < 128) continue;
        // csASCII and csOverWrite print accented letters plain on purpose.
        if (FCharPage != csNormalChar && ASCIIPageTable[c] != c) continue;
        if (!g.AsWritten(c)) ++FUnprintable[c];
    }
}

void TLinhagrafo::SetCopies(int N) { FCopies = std::clamp(N, 1, 999); }

void TLinhagrafo::EndReport(bool Commit) {
    const TLNState ending = FState;
    if (FDataSet) {
        FDataSet->GotoBookmark(FBookmark);
        FDataSet->FreeBookmark(FBookmark);
        if (FControlsDisabled) FDataSet->EnableControls();
        FControlsDisabled = false;
        FRecordCount = -1;
        FRecordCountPending = false;
        FRecordNo = -1;
    }
    FLineNumber = 0;
    FPageNumber = 0;
    FLineState = lsNormal;
    FMultLineCount = -1;
    FHeaderBands.clear();
    FDetailBands.clear();
    FFooterBands.clear();
    FPagePending = false;
    if (ending == stHtmExporting) {
        if (FHtmExport) FHtmExport->EndExport();
    } else {
        if (Commit && FChannel->Active()) SendPendingLineFeed();
        FLineFeedPending = false;
        FChannel->Close(Commit);
    }
    FPrintingFromPreview = false;
    FState = stNone;
    MemoReformat = false;
    if (FProgressWindow) {
        if (!FProgressWindow->Canceled()) FProgressWindow->Close();
        FProgressWindow.reset();
    }
    FRunTotals.reset();
    AfterPrint(this);
    if (ending == stPreviewing) {
        if (OnShowPreview)
            OnShowPreview(this);
        else
            ShowDefaultPreviewForm();
    }
}

// A run that ends by an error gives back everything it took: the device is closed without
// commit (a spool entry is discarded), the dataset returns to where it was with its controls
// enabled, the progress window closes, and the report is ready for the next run. AfterPrint does
// not fire: the run did not end.
void TLinhagrafo::AbortRun() noexcept {
    if (FState == stNone && !FControlsDisabled && !FProgressWindow && !FChannel->Active()) return;
    const bool exporting = FState == stHtmExporting || FHtmExport != nullptr;
    if (FDataSet) {
        try {
            if (!FBookmark.IsEmpty()) {
                FDataSet->GotoBookmark(FBookmark);
                FDataSet->FreeBookmark(FBookmark);
            }
        } catch (...) {
        }
        if (FControlsDisabled) {
            try {
                FDataSet->EnableControls();
            } catch (...) {
            }
        }
    }
    FControlsDisabled = false;
    FBookmark = TBookmark();
    FRecordCount = -1;
    FRecordCountPending = false;
    FRecordNo = -1;
    try {
        if (exporting && FHtmExport) FHtmExport->EndExport();
    } catch (...) {
    }
    // A failed run's document never takes the place of an earlier output file.
    FChannel->Discard();
    if (FProgressWindow) {
        try {
            if (!FProgressWindow->Canceled()) FProgressWindow->Close();
        } catch (...) {
        }
        FProgressWindow.reset();
    }
    FRunTotals.reset();
    FHeaderBands.clear();
    FDetailBands.clear();
    FFooterBands.clear();
    FLineNumber = 0;
    FPageNumber = 0;
    FLineState = lsNormal;
    FMultLineCount = 0;
    FInEndPage = false;
    FPagePending = false;
    FLineFeedPending = false;
    FPrintingFromPreview = false;
    FHtmExport = nullptr;
    FState = stNone;
    MemoReformat = false;
}

// Only marks the run. The printing code has to notice the state and unwind by itself, and
// EndReport then closes without commit. An idle report and an export are left as they are.
void TLinhagrafo::Cancel() {
    if (FState == stPrinting || FState == stPreviewing) FState = stCanceled;
}

void TLinhagrafo::CanceledByUser(TPersistent*) { Cancel(); }

void TLinhagrafo::PrinterSetup() {
    if (FState != stNone) return;
    TPrinterDialogData data(nullptr);
    data.AllPages = FAllPages;
    data.FromPage = FFromPage;
    data.ToPage = FToPage;
    if (!ExecutePrinterDialog(data)) return;
    FChannel->Refresh();
    FPageList.clear();
    if (data.AllPages) {
        FAllPages = true;
        FFromPage = FToPage = 0;
    } else {
        FAllPages = false;
        FToPage = data.ToPage;
        FFromPage = data.FromPage;
    }
}

void TLinhagrafo::ShowDefaultPreviewForm() { UI().ShowForm("TLNPreviewForm", this); }

void TLinhagrafo::SetProgress(const TLNBarOptions* Options) {
    if (FState == stNone && Options) FProgressOptions->Assign(Options);
}

// The exporter is not owned; FreeNotification lets Notification clear the pointer if it is
// destroyed first.
void TLinhagrafo::SetHtmExport(TLNCustomExporter* Exporter) {
    FHtmExport = Exporter;
    if (Exporter) Exporter->FreeNotification(this);
}

// ---------------------------------------------------------------- design surface

void TLinhagrafo::DefSizeControl() {
    if (HasState(csDestroying)) return;
    const int w = DimFont(*FPrinter->Font(), FPageWidth).cx;
    const int h = GetHeightLimit();
    FBandTop = 15;
    FBandLeft = 10;
    FBandBottom = h - 26;
    FBandWidth = w + 79;
    UpdateBounds(Left(), Top(), w + 100, h);
}

// Lowest band edge plus a margin, with a minimum of 385. An edge at 400 gives 410 and returns 470;
// an edge at 300 gives 310 and returns 385.
int TLinhagrafo::GetHeightLimit() const {
    int value = 15;
    for (auto* c : ControlList())
        if (auto* b = dynamic_cast<TLNCustomBand*>(c))
            if (b->Top() + b->Height() > value) value = b->Top() + b->Height() + 10;
    return value < 385 ? 385 : value + 60;
}

int TLinhagrafo::GetNextItemTop() const {
    int value = 16;
    const auto& controls = ControlList();
    // Stops before the last control, which AddBand counts on being the band now placed; otherwise
    // that band's own position would push it down.
    for (size_t i = 0; i + 1 < controls.size(); ++i)
        if (auto* b = dynamic_cast<TLNCustomBand*>(controls[i]))
            if (b->Top() + b->Height() > value) value = b->Top() + b->Height() + 1;
    return value;
}

void TLinhagrafo::AddBand(TLNCustomBand* Band) {
    if (!Band || std::find(FBands.rbegin(), FBands.rend(), Band) != FBands.rend()) return;
    // While loading, the band takes its left and width now (its lines are made as wide as it) and
    // its top from the layout at the end (GetNextItemTop walks every band before it).
    if (HasState(csLoading))
        Band->SetAligningBounds(FBandLeft, Band->Top(), FBandWidth, Band->Height());
    else
        Band->SetBounds(FBandLeft, GetNextItemTop(), FBandWidth, Band->Height());
    Band->SetListOrder(static_cast<int>(FBands.size()));
    FBands.push_back(Band);
    Band->FreeNotification(this);
    AlignBands();
}

void TLinhagrafo::RemoveBand(TLNCustomBand* Band) {
    auto it = std::find(FBands.rbegin(), FBands.rend(), Band);
    if (it == FBands.rend()) return;
    // A reverse iterator's base lies one element further on, so it is advanced once before
    // conversion. In A, B, C with a match on B, next(it).base() points to B.
    FBands.erase(std::next(it).base());
    if (!FBands.empty()) AlignBands();
}

// Stacks the bands in list order with a gap of 1: from top 15, heights 20 and 30 give tops 15 and
// 36. During loading it only leaves a note for Loaded, which lays out once at the end.
void TLinhagrafo::AlignBands() {
    if (HasState(csDestroying)) return;
    if (HasState(csLoading)) {
        FAlignPending = true;
        return;
    }
    FAlignPending = false;
    int top = FBandTop;
    for (size_t i = 0; i < FBands.size(); ++i) {
        TLNCustomBand* b = FBands[i];
        b->SetListOrder(static_cast<int>(i));
        b->SetAligningBounds(FBandLeft, top, FBandWidth, b->Height());
        top += b->Height() + 1;
    }
    DefSizeControl();
}

void TLinhagrafo::ChangePos(TLNCustomBand* Band, int From, int To) {
    if (!MoveInList(FBands, Band, From, To)) return;
    // AlignBands renumbers too, but returns early while loading; the order has to match the list
    // even then.
    for (size_t i = 0; i < FBands.size(); ++i) FBands[i]->SetListOrder(static_cast<int>(i));
    AlignBands();
}

void TLinhagrafo::Paint(TCanvas& Canvas) {
    // An outline only: the sheet stays white inside.
    Canvas.Brush().Color = clGray;
    Canvas.Brush().Style = bsClear;
    Canvas.Rectangle(10, 15, Width() - 11, Height() - 11);
    Canvas.Brush().Style = bsClear;
    Canvas.Font().SetSize(8);
    Canvas.Font().SetColor(clSilver);
    Canvas.TextOut(1, 1, Name());
    // TextHeight depends on the font, so the size is set before this line is placed.
    Canvas.TextOut(1, Height() - Canvas.TextHeight("Q"), Name());
}

void TLinhagrafo::Loaded() {
    // The inherited call comes first: while csLoading is set, AlignBands would only postpone the
    // layout again.
    TLNCustomSheet::Loaded();
    if (FAlignPending) AlignBands();
}

void TLinhagrafo::Notification(TComponent* AComponent, TOperation Operation) {
    TLNCustomSheet::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Only addresses are compared: the component may be half destroyed already.
    if (AComponent == FDataSet) FDataSet = nullptr;
    if (AComponent == FHtmExport) FHtmExport = nullptr;
    for (auto it = FBands.rbegin(); it != FBands.rend(); ++it)
        if (static_cast<TComponent*>(*it) == AComponent) {
            FBands.erase(std::next(it).base());
            if (!FBands.empty()) AlignBands();
            // One match is enough, because AddBand refuses a band already in the list; going on
            // with the erased iterator would also be invalid.
            break;
        }
}

}  // namespace linhagrafo
