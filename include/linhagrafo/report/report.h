#pragma once
// The report component: a stack of bands run by one loop for printing, previewing and exporting.
#include "linhagrafo/config.h"
#include <array>
#include <memory>
#include <string>
#include <vector>
#include <string_view>

#include "linhagrafo/core/types.h"
#include "linhagrafo/data/dataset.h"
#include "linhagrafo/report/progress.h"
#include "linhagrafo/report/report_error.h"
#include "linhagrafo/report/sheet.h"

namespace linhagrafo {

class TLNCom;
class TLNViewCtrl;
class TPrinterControl;
class TLNBarOptions;
class TLNCustomBand;
class TLNCustomExporter;
class TCharTableConverter;
class TPrintedGlyphs;
class TLNRunTotals;

// Pages From to To of a report, counted from 1.
struct LINHAGRAFO_EXPORT TPageSpan {
    int From = 0;
    int To = 0;
    bool operator==(const TPageSpan&) const = default;
};
// Reads a list of pages as a person writes it: page numbers and ranges apart by commas, spaces
// aside ("1-3,5", "2", "7-9, 4"). Spans gets them in order, overlapping and adjoining ones joined
// ("1-3,2-4,5" is 1-5). False (Spans left as it was) for an empty text, a page 0, a range that
// runs backwards or anything else.
LINHAGRAFO_EXPORT bool ParsePageList(std::string_view Text, std::vector<TPageSpan>& Spans);
// The list as ParsePageList reads it back ("1-3,5").
LINHAGRAFO_EXPORT std::string PageListText(const std::vector<TPageSpan>& Spans);

// True during a print or preview run of a report whose ReformatMemo is set: field values then
// print tabs and line breaks as blanks. One per thread: a run and its cells share a thread, and
// runs on other threads have their own.
extern LINHAGRAFO_EXPORT thread_local bool MemoReformat;

class LINHAGRAFO_EXPORT TLinhagrafo : public TLNCustomSheet {
    LG_DECLARE_CLASS(TLinhagrafo)
public:
    explicit TLinhagrafo(TComponent* AOwner);
    ~TLinhagrafo() override;

    // ---- published properties ----
    TLNCharSet CharPage() const { return FCharPage; }
    void SetCharPage(TLNCharSet V) { FCharPage = V; }
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* V);
    bool EjectBefore() const { return FEjectBefore; }
    void SetEjectBefore(bool V) { FEjectBefore = V; }
    bool EjectAfter() const { return FEjectAfter; }
    void SetEjectAfter(bool V) { FEjectAfter = V; }
    // A print run that ends well (not cancelled) sends the driver's cash drawer kick after the
    // document (DrawerText). A driver without one stops the run before anything is sent.
    bool OpenDrawer() const { return FOpenDrawer; }
    void SetOpenDrawer(bool V) { FOpenDrawer = V; }
    bool ReformatMemo() const { return FReformatMemo; }
    void SetReformatMemo(bool V) { FReformatMemo = V; }
    // Lines per page; 0 is continuous paper. Negative values are ignored.
    int PageLines() const { return FPageLines; }
    void SetPageLines(int V);
    // Columns of the page; values below 1 are ignored.
    int PageWidth() const { return FPageWidth; }
    void SetPageWidth(int V);
    TPrinterControl* Printer() const { return FPrinter.get(); }
    void SetPrinter(const TPrinterControl* V);
    const std::string& ReportTitle() const { return FReportTitle; }
    void SetTitle(const std::string& V) { FReportTitle = V; }
    bool ShowProgres() const;
    void SetShowProgres(bool V);
    // Printer command texts ("27;120;48") sent before the first and after the last page.
    const std::string& StartPrnCommand() const { return FStartPrnCommand; }
    void SetStartCmd(const std::string& V) { FStartPrnCommand = V; }
    const std::string& EndPrnCommand() const { return FEndPrnCommand; }
    void SetEndCmd(const std::string& V) { FEndPrnCommand = V; }

    TNotifyEvent AfterPrint;

    // During a print run through a driver that names a character table: the conversion of the
    // cells' Windows-1252 text to that table (of every byte above 127 that CharPage leaves in a
    // cell). Null otherwise, and in preview and export runs.
    const TCharTableConverter* CharTableConverter() const { return FCharTableConverter.get(); }
    // Counting the characters of data values that the printer will not print as written: with
    // Glyphs (what the driver's table prints, TPrintedGlyphs) every print run counts, per
    // Windows-1252 byte, the characters of its data cells that come out otherwise (after the
    // report's CharPage, whose plain letters are what the form asks for); null stops counting.
    void CountUnprintable(std::shared_ptr<const TPrintedGlyphs> Glyphs);
    // The counts of the last print run, by byte; all zero when nothing was found or counted.
    const std::array<int, 256>& UnprintableFound() const { return FUnprintable; }
    const TPrintedGlyphs* UnprintableGlyphs() const { return FUnprintableGlyphs.get(); }
    // Called by data cells with the text they print (a print run that counts only).
    bool CountsUnprintable() const { return FCountingUnprintable; }
    void NoteValue(std::string_view Text);
    TNotifyEvent BeforePrint;
    TNotifyEvent OnEndPage;
    TLNNeedDataEvent OnNeedData;
    TNotifyEvent OnStartPage;
    TNotifyEvent OnShowPreview;

    // ---- runs ----
    void Print();
    void Preview();
    void ExportToHTM(TLNCustomExporter* Exporter);
    void Cancel();
    void CanceledByUser(TPersistent* Sender);
    void PrinterSetup();
    void ShowDefaultPreviewForm();
    void SetProgress(const TLNBarOptions* Options);
    void SetHtmExport(TLNCustomExporter* Exporter);
    TLNCom* GetComDevice() const { return FChannel.get(); }
    TLNViewCtrl* PageStore() const { return FPageStore.get(); }

    // ---- called by bands and lines during a run ----
    // How many copies a print run prints: each the whole document, collated, all in the one job
    // (one spool entry). 1 to 999; not stored with the form.
    int Copies() const { return FCopies; }
    void SetCopies(int N);

    void NewPage();
    // A page break starts the next page only when something is printed on it: the first line of
    // a band or the record counted for it starts it (bands and lines call this before they
    // print), so records that fill their last page exactly leave no page of headers behind.
    void StartPendingPage();
    bool PagePending() const { return FPagePending; }
    void EndPage();
    void ForceNewPage();
    void Eject();
    void ForceEject();
    void PrintLine(const std::string& Text);
    // PrintLine for a line held in a buffer the caller keeps: Line is written with its CR LF
    // appended in place and comes back as it was (also when the write raises), which spares the
    // copy PrintLine makes.
    void PrintLineInPlace(std::string& Line);
    void PrintCommand(const std::string& Text);
    void NextRecord();
    // A detail or sub-detail band over Data printed Data's current record (its first pass, not the
    // lines that continue a memo): the run's totals (totals.h) take its values.
    void RecordPrinted(const TDataSet& Data);
    // The totals of the running report's cells, null when no cell shows one.
    TLNRunTotals* RunTotals() const { return FRunTotals.get(); }
    bool HaveMoreData() const { return FMoreData || FSubMoreData; }
    int FooterLine() const { return FFooterLineNo; }
    bool ValidPage() const;
    // Whether a print run's pages end with a form feed: not on a receipt printer (ESC/POS).
    bool FeedsForms() const;
    void AddHeader(TLNCustomBand* Band);
    void RemoveHeader(TLNCustomBand* Band);
    void AddFooter(TLNCustomBand* Band);
    void RemoveFooter(TLNCustomBand* Band);
    void EnableMultLine();
    void DisableMultLine();
    void UpDateRetaliton(TDataSet* DataSet);
    void ClearRelation(TDataSet* DataSet);

    // ---- run state, read by bands, lines and tests ----
    TLNState State() const { return FState; }
    // A report that needs to know what comes later (a cell shows the page count, or the total of a
    // whole group: report/totals.h) is run twice by Print, Preview and ExportToHTM: first a run
    // that lays every page out and sends nothing (no byte, no page file, no HTML), then the real
    // run, which shows what the first one found. FirstRun is true during the first; every event of
    // the report, its bands and cells fires in both, and the datasets are read twice. A first run
    // that is cancelled ends the call there (AfterPrint fires, nothing is sent).
    bool FirstRun() const { return FFirstRun; }
    // The number of pages of the report, as its first run counted them (every page, whatever the
    // range); -1 when the report had no first run, and during that run.
    int PageCount() const { return FForecastPages; }
    // A number each run takes anew as it starts (what is worked out for one run is known as such).
    uint64_t RunSerial() const { return FRunSerial; }
    bool Running() const { return FState == stPrinting || FState == stPreviewing || FState == stHtmExporting; }
    int PageNumber() const { return FPageNumber; }
    int LineNumber() const { return FLineNumber; }
    TLinhagrafoLineState LineState() const { return FLineState; }
    int FooterReserve() const { return FFooterReserve; }
    // The records of the report's dataset in this run, counted the first time it is asked for
    // (the progress window asks; a run without one never counts: a SQL dataset would run its
    // statement once more for it). -1 outside a run.
    int RecordCount() const;
    int RecordNo() const { return FRecordNo; }
    bool MoreData() const { return FMoreData; }
    void SetSubMoreData(bool V) { FSubMoreData = V; }
    TLNCustomExporter* HtmExport() const { return FHtmExport; }
    bool AllPages() const { return FAllPages; }
    int FromPage() const { return FFromPage; }
    int ToPage() const { return FToPage; }
    // Sets the page range as the printer dialog would (FromPage = ToPage = 0: all pages).
    void SetPageRange(int From, int To);
    // Prints only the pages of Spans (as ParsePageList gives them: in order, apart); FromPage and
    // ToPage become the first and the last of them. An empty list prints every page. A range
    // set afterwards replaces the list.
    void SetPageList(const std::vector<TPageSpan>& Spans);
    const std::vector<TPageSpan>& PageList() const { return FPageList; }
    // The pages the last print run sent (every copy's), counted as each one ends.
    int PagesPrinted() const { return FPagesPrinted; }
    void SetPrintingFromPreview(bool V) { FPrintingFromPreview = V; }
    ILNProgressWindow* ProgressWindow() const { return FProgressWindow.get(); }

    // ---- band registry and design layout ----
    const std::vector<TLNCustomBand*>& Bands() const { return FBands; }
    void AddBand(TLNCustomBand* Band);
    void RemoveBand(TLNCustomBand* Band);
    // Lays the bands out one below the other. While a form is being read this waits until it is
    // read (one layout, not one per band), and a report going away lays out nothing.
    void AlignBands();
    void ChangePos(TLNCustomBand* Band, int From, int To);
    void DefSizeControl();
    int GetNextItemTop() const;
    int GetHeightLimit() const;
    int BandTop() const { return FBandTop; }
    int BandLeft() const { return FBandLeft; }
    int BandBottom() const { return FBandBottom; }
    int BandWidth() const { return FBandWidth; }
    void Paint(TCanvas& Canvas) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Loaded() override;

private:
    void Prepare();
    void AjustRange();
    void EndReport(bool Commit);
    // Gives back what a run acquired when it ends by an error, and leaves the report idle.
    void AbortRun() noexcept;
    void StartCounting();
    // Runs the first run of a run of State when the report needs one (FirstRun); false when it
    // was cancelled.
    bool RunFirstIfNeeded(TLNState State);
    void RunBody();
    void PrintSummary();
    bool PageBreakDue() const;
    // After a line: counts it and breaks the page when the line filled it.
    void LinePrinted();

    // published state
    TLNCharSet FCharPage = csASCII;
    TDataSet* FDataSet = nullptr;
    bool FEjectBefore = false;
    bool FEjectAfter = false;
    bool FOpenDrawer = false;
    bool FReformatMemo = false;
    int FPageLines = 57;
    int FPageWidth = 80;
    std::unique_ptr<TPrinterControl> FPrinter;
    std::string FReportTitle;
    std::string FStartPrnCommand;
    std::string FEndPrnCommand;

    // private state
    std::unique_ptr<TLNCom> FChannel;
    std::unique_ptr<TCharTableConverter> FCharTableConverter;
    std::unique_ptr<TLNViewCtrl> FPageStore;
    std::vector<TLNCustomBand*> FBands;
    std::vector<TLNCustomBand*> FHeaderBands;
    std::vector<TLNCustomBand*> FDetailBands;
    std::vector<TLNCustomBand*> FFooterBands;
    TLNCustomExporter* FHtmExport = nullptr;
    TLNState FState = stNone;
    uint64_t FRunSerial = 0;
    int FFromPage = 0;
    int FToPage = 0;
    bool FAllPages = true;
    std::vector<TPageSpan> FPageList;  // empty: the range FFromPage..FToPage, or all pages
    int FPagesPrinted = 0;
    int FPageNumber = 0;
    int FLineNumber = 0;
    int FFooterReserve = 0;
    int FFooterLineNo = 57;
    TLinhagrafoLineState FLineState = lsNormal;
    int FMultLineCount = 0;
    bool FInEndPage = false;
    // The page ended by a break whose next page has not started yet (StartPendingPage).
    bool FPagePending = false;
    // The last line of a full page went out without its line feed: after it the printer would
    // stand at the next top of form, where some printers take the form feed that follows for a
    // whole blank sheet. The form feed goes in its place; anything else sends it first.
    bool FLineFeedPending = false;
    int FCopies = 1;
    std::shared_ptr<const TPrintedGlyphs> FUnprintableGlyphs;
    std::array<int, 256> FUnprintable{};
    bool FCountingUnprintable = false;  // this run counts (a print run, not the counting first run)
    // Between two copies of a print run: what EndReport gives back, but the channel and the run.
    void EndCopy();
    // The offsets of the printer a print run sends to (none in other runs): each page begins
    // with Line blank lines, which it keeps for itself, and each line moves by Column.
    struct TOffsets {
        int Line = 0, Column = 0;
        bool Empty() const { return Line == 0 && Column == 0; }
    } FOffsets;
    // The lines of a page the report lays out: PageLines less the line offset.
    int LaidOutLines() const { return FPageLines - FOffsets.Line; }
    void SendPendingLineFeed();
    void StartPage();
    // Writes a line of a print run with its line end (a full page's last line without its LF).
    void WriteLine(std::string& Line);
    // The bands printed at the top of a page (page headers, titles, column headers): the one
    // printing, the line it started on, and how many pages' top bands are printing at once. A page
    // break while the top bands of a page that a break of top bands began are printing would
    // repeat for ever; the run fails instead (TopBandsDoNotFit).
    TLNCustomBand* FTopBand = nullptr;
    int FTopBandLine = 0;
    int FTopDepth = 0;
    // Page frames (headers, footer) printing now; their lines keep the normal line state.
    int FFrameDepth = 0;
    struct TFrameScope;
    [[noreturn]] void TopBandsDoNotFit() const;
    mutable int FRecordCount = -1;
    mutable bool FRecordCountPending = false;  // a run over a dataset that has not counted yet
    int FRecordNo = -1;
    bool FMoreData = false;
    bool FSubMoreData = false;
    TBookmark FBookmark;
    std::unique_ptr<TLNBarOptions> FProgressOptions;
    std::unique_ptr<ILNProgressWindow> FProgressWindow;
    std::unique_ptr<TLNRunTotals> FRunTotals;
    bool FFirstRun = false;
    int FForecastPages = -1;
    std::unique_ptr<TLNRunTotals> FForecastTotals;  // what the first run gathered
    bool FPrintingFromPreview = false;
    bool FControlsDisabled = false;
    bool FAlignPending = false;  // AlignBands asked for while loading
    int FBandTop = 15;
    int FBandLeft = 10;
    int FBandBottom = 0;
    int FBandWidth = 0;
    std::string FLineBuffer;  // reused for every line written
};

}  // namespace linhagrafo
