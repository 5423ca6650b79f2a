#pragma once
// Direct printing: free text sent line by line through the output channel, with page counting,
// an optional automatic form feed and page events. The fiscal documents print through this base.
#include <memory>
#include <string>
#include <vector>

#include "linhagrafo/core/char_tables.h"
#include "linhagrafo/platform/classes.h"
#include "linhagrafo/printer/driver_values.h"
#include "linhagrafo/printer/printer_page.h"

namespace linhagrafo {

class TLNCom;
class TPrinterFont;

class LINHAGRAFO_EXPORT TLNCustomDirectPrint : public TComponent {
    LG_DECLARE_CLASS(TLNCustomDirectPrint)
public:
    explicit TLNCustomDirectPrint(TComponent* AOwner);
    ~TLNCustomDirectPrint() override;

    // Opens the channel for a new document; false when it cannot be opened (no message here).
    // Raises the channel's error when no printer is selected and no file is given. When the
    // driver names a character table, the command that selects it is the document's first bytes.
    bool Open();
    // Closes the channel; Commit false discards a spool entry. The counters return to 0.
    void Close(bool Commit);
    // Closes after an error: as Close(false), and an earlier output file keeps its content.
    void DiscardOutput();
    // Sends Text and CR LF; nothing while closed. A Text that ends with a form feed goes out as
    // its text, CR and the form feed, with no line feed after it (which would start the next
    // form one line low). With AutoFeed the page is fed after
    // PageLines - FooterLines - 1 lines. When the driver names a character table, the text's
    // bytes above 127 are converted to it; the driver's own commands inside Text (InsertFont)
    // are sent as they are.
    void PrintLine(const std::string& Text);
    // Ends the page: OnEndPage, a form feed (none through a receipt printer's driver, of language
    // ESC/POS), then OnStartPage of the next page.
    void Eject();
    // Wraps Text in the commands of Font for the driver taken at creation.
    void InsertFont(std::string& Text) const;
    int CurrentLine() const { return FLineNumber; }
    int CurrentPage() const { return FPageNumber; }
    bool Active() const;
    // The printer dialog without its page-range choices; a confirmed choice takes the new port.
    void PrinterSetup();

    TLNCom* Channel() const { return FChannel.get(); }
    const TPrinterPage& DriverPage() const { return FDriverPage; }
    const TDriverCharTable& DriverCharTable() const { return FDriverCharTable; }
    const TDriverValues& DriverValues() const { return FDriverValues; }

    // ---- settings (published by TLNDirectPrint) ----
    bool AutoFeed() const { return FAutoFeed; }
    void SetAutoFeed(bool V) { FAutoFeed = V; }
    // A committed document ends with the driver's cash drawer kick (DrawerText); Open raises
    // EReportError, before anything is sent, when the driver has none.
    bool OpenDrawer() const { return FOpenDrawer; }
    void SetOpenDrawer(bool V) { FOpenDrawer = V; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& V) { FFileName = V; }
    TPrinterFont* Font() const { return FFont.get(); }
    void SetFont(const TPrinterFont* V);
    int PageLines() const { return FPageLines; }
    void SetPageLines(int V);
    bool PrintToFile() const { return FPrintToFile; }
    void SetPrintToFile(bool V) { FPrintToFile = V; }
    int FooterLines() const { return FFooterLines; }
    void SetRequestLines(int V) { FFooterLines = V; }
    std::string Title;

    TNotifyEvent OnStartPage;
    TNotifyEvent OnEndPage;

protected:
    void ConvertLine(std::string& Line) const;
    // Sends driver command bytes as they are; nothing for none.
    void WriteCommand(const std::string& Bytes);
    // The printer's line offset: blank lines at the top of every page.
    void FeedLineOffset();

private:
    std::unique_ptr<TLNCom> FChannel;
    std::unique_ptr<TPrinterFont> FFont;
    TPrinterPage FDriverPage;
    TDriverCharTable FDriverCharTable;
    TDriverValues FDriverValues;
    // Made at Open when the driver names a table; the driver's commands that hold a byte above
    // 127 (rare) are kept out of the conversion.
    std::unique_ptr<TCharTableConverter> FConverter;
    std::vector<std::string> FHighCommands;
    std::string FFileName;
    bool FPrintToFile = false;
    int FPageLines = 60;
    int FFooterLines = 0;
    bool FAutoFeed = false;
    bool FOpenDrawer = false;
    int FPageNumber = 0;
    int FLineNumber = 0;
    bool FInEject = false;
    // The offsets of the printer the document goes to (TPrinterOffsets), taken at Open.
    int FLineOffset = 0;
    int FColumnOffset = 0;
    std::string FLineBuffer;
};

class LINHAGRAFO_EXPORT TLNDirectPrint : public TLNCustomDirectPrint {
    LG_DECLARE_CLASS(TLNDirectPrint)
public:
    using TLNCustomDirectPrint::TLNCustomDirectPrint;
    const std::string& GetTitle() const { return Title; }
    void SetTitle(const std::string& V) { Title = V; }
};

}  // namespace linhagrafo
