#pragma once
// The HTML exporter: runs a report in its export mode and writes one HTML file per report page,
// linked by a navigation bar, or the whole report as one file. The report calls it at every page
// start and end and for every line; each cell builds its markup with the cell operations and the
// font map. Page files go through the report's output channel, always straight to the file.
#include "linhagrafo/config.h"
#include <memory>
#include <string>
#include <vector>

#include "linhagrafo/html/font_list.h"
#include "linhagrafo/report/exporter.h"

namespace linhagrafo {

class TLinhagrafo;
class TLNCom;

// The pages are written in Windows-1252, the 8-bit code page of the report's texts; they say so.
inline constexpr const char* kDefaultHtmCharSet = "windows-1252";

class LINHAGRAFO_EXPORT TLNHtmExport : public TLNCustomExporter {
    LG_DECLARE_CLASS(TLNHtmExport)
public:
    explicit TLNHtmExport(TComponent* AOwner);
    ~TLNHtmExport() override;

    // ---- published properties ----
    // True while Execute runs.
    bool Active() const { return FActive; }
    TColor BackGroundColor() const { return FBackGroundColor; }
    void SetBackGndColor(TColor Value);
    // Character set named in the content-type header; empty stores the default, "windows-1252",
    // the charset the page's bytes are written in.
    const std::string& CharSet() const { return FCharSet; }
    void SetHtmCharSet(const std::string& Value);
    bool DisableReplicateChars() const override { return FDisableReplicateChars; }
    void SetDisableReplicateChars(bool Value);
    TFontList* FontList() const { return FFontList.get(); }
    // Copies the entries of List; null is ignored.
    void SetFontList(const TFontList* List);
    // Name of the first (or only) file; the other pages are named from it. Raises EHtmExport
    // while Active.
    const std::string& HtmFileName() const { return FHtmFileName; }
    void SetHtmFileName(const std::string& Value);
    // Left and top margins of the page body in pixels; -1 writes no margin attribute.
    int LeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(int Value);
    int TopMargin() const { return FTopMargin; }
    void SetTopMargin(int Value);
    TLNHTMLink* LinkOptions() const { return FLinkOptions.get(); }
    // Copies Options; null, or a call while Active, is ignored.
    void SetLinkOptions(const TLNHTMLink* Options);
    // Append navigation bars after the export. Raises EHtmExport while Active.
    bool LinkPages() const { return FLinkPages; }
    void SetLinkPages(bool Value);
    // One file per report page; false: one file for the whole report. Raises EHtmExport while
    // Active.
    bool MultiplePages() const override { return FMultiplePages; }
    void SetMultiplePages(bool Value);
    TLinhagrafo* Report() const { return FReport; }
    // Ignored while Active; takes the report's output channel.
    void SetReport(TLinhagrafo* Value);
    // Text colour of the page body; 0 (black) writes no text attribute.
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor Value);

    // ---- operations ----
    // Runs the export; returns at once while Active. Raises EHtmExport without a report; errors
    // of the run (the channel's refusal of an empty file name among them) pass to the caller,
    // leaving the exporter idle and the report's PageLines as it was, and no bars are appended
    // to the pages written before the error. A bar that cannot be appended raises EHtmExport
    // "Erro gravando arquivo <name>".
    void Execute();
    // Asks the report to cancel and suppresses the navigation bars of the running export.
    void Cancel();
    // File name of page N (from 1): base + extension for page 1, base + N + extension after.
    std::string GetHtmSeqFileName(int N) const;
    // Page files started by the last export (or the running one).
    int PageCount() const { return FPageCount; }
    // True after an export whose report gave no page: its one file is an empty page.
    bool WroteEmptyPage() const { return FWroteEmptyPage; }

    // ---- called by the report and its lines during an export run ----
    void NewPage() override;
    void EndPage() override;
    void EndExport() override;
    // Writes Text unchanged to the open page file; nothing when no file is open.
    void WriteData(const std::string& Text) override;
    void WriteTableHeader(TColor RowColor) override;
    void WriteLineHeader() override;
    void WriteLineFooter() override;
    void WriteTableFooter() override;
    std::string GetCelHeader(int WidthPercent, TAlignment Alignment) override;
    std::string GetCelFooter() override;
    std::string HTMFont(const std::string& Text, const TPrinterFont& Font, TColor Color) override;

    // ---- the navigation step ----
    void WriteLinkPages();
    void LinkFirstPage();
    void LinkPage(int N);
    void LinkLastPage();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    bool FileOpen() const;
    void CloseFile();
    void WriteRaw(const std::string& Text);
    // Ends the printed line still open (its cells written, its row and table not yet closed) on
    // the current page, so that nothing else lands inside its row.
    void CloseOpenLine();
    // Appends the bar of page N (cells of four slots, each empty or a link) and the closing lines.
    struct TBarCell {
        int Target = 0;  // 0: an empty cell
        int TextKind = 0;
    };
    void AppendBar(int N, bool HasBar, const TBarCell (&Cells)[4]);
    std::string LinkText(int Kind) const;
    std::string LinkTarget(int N) const;

    bool FActive = false;
    TColor FBackGroundColor = clWhite;
    std::string FCharSet = kDefaultHtmCharSet;
    bool FDisableReplicateChars = false;
    std::unique_ptr<TFontList> FFontList;
    std::string FHtmFileName;
    int FLeftMargin = -1;
    std::unique_ptr<TLNHTMLink> FLinkOptions;
    bool FLinkPages = true;
    bool FMultiplePages = true;
    TLinhagrafo* FReport = nullptr;
    TColor FTextColor = clBlack;
    int FTopMargin = -1;
    // The head of a line's table for the colour FRowHeadColor (WriteTableHeader).
    std::string FRowHead;
    TColor FRowHeadColor = clWhite;

    std::string FFileBase;  // HtmFileName without its extension
    std::string FFileExt;   // with its dot, at most 5 characters
    int FPageCount = 0;
    bool FCanceled = false;
    bool FWroteEmptyPage = false;
    TLNCom* FChannel = nullptr;  // the report's, borrowed

    // The printed lines between their table opening and closing, innermost last. The report breaks
    // a page inside PrintLine, after a line's cells and before its row and table are closed, and
    // prints the page footer and the next page's headers there; such a line is closed early on its
    // own page and its late closing tags are not written.
    struct TOpenLine {
        bool HasCells = false;
        bool ClosedEarly = false;
    };
    std::vector<TOpenLine> FOpenLines;
};

}  // namespace linhagrafo
