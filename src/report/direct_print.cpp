/*
 * Prints plain text lines straight to a printer channel, with page breaks, margins and driver
 * commands handled around the text. Open sends the driver's start commands, prepares character
 * conversion and raises OnStartPage; PrintLine then converts, shifts and terminates each line
 * before writing it. Eject ends a page, called by the user or by PrintLine when AutoFeed is on.
 * Close sends the closing commands on commit, while DiscardOutput drops the job without them. The
 * line and page counters are shared by these methods and return to 0 when the job ends.
 */
#include "linhagrafo/report/direct_print.h"

#include <algorithm>

#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/printer/channel.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/printer_font.h"
#include "linhagrafo/report/printer_setup.h"
#include "linhagrafo/report/report_error.h"

namespace linhagrafo {

LG_DEFINE_ABSTRACT_CLASS(TLNCustomDirectPrint, TComponent, LG_NO_PROPS)

LG_DEFINE_CLASS(TLNDirectPrint, TLNCustomDirectPrint, [](auto& c) {
    using T = TLNDirectPrint;
    c.Boolean("AutoFeed", &T::AutoFeed, &T::SetAutoFeed).Default(0);
    c.Boolean("OpenDrawer", &T::OpenDrawer, &T::SetOpenDrawer).Default(0);
    c.String("FileName", &T::FileName, &T::SetFileName);
    c.Object("Font", TPrinterFont::StaticClassInfo(), &T::Font);
    c.Integer("PageLines", &T::PageLines, &T::SetPageLines).Default(60).AtLeast(0);  // 0: continuous paper
    c.Boolean("PrintToFile", &T::PrintToFile, &T::SetPrintToFile).Default(0);
    // Subtracted from PageLines to get the line count at which AutoFeed ejects, which leaves room
    // for what OnEndPage prints.
    c.Integer("FooterLines", &T::FooterLines, &T::SetRequestLines).Default(0);
    c.String("Title", &T::GetTitle, &T::SetTitle);
    c.Event("OnStartPage", &T::OnStartPage);
    c.Event("OnEndPage", &T::OnEndPage);
})

TLNCustomDirectPrint::TLNCustomDirectPrint(TComponent* AOwner)
    : TComponent(AOwner),
      FChannel(std::make_unique<TLNCom>()),
      FFont(std::make_unique<TPrinterFont>()) {
    PrnManager().GetDriver(PrnManager().DriverName(), FDriverPage);
    FDriverCharTable = PrnManager().GetCharTable(PrnManager().DriverName());
    FDriverValues = PrnManager().GetDriverValues(PrnManager().DriverName());
}

TLNCustomDirectPrint::~TLNCustomDirectPrint() { Destroying(); }

// The argument's settings are assigned to the owned font object, so the pointer is not kept here;
// null leaves the font as it was.
void TLNCustomDirectPrint::SetFont(const TPrinterFont* V) {
    if (V) FFont->Assign(V);
}

// Ignored while a job is open, so the start and end commands of one document are all built from
// the same page length.
void TLNCustomDirectPrint::SetPageLines(int V) {
    if (V == FPageLines || Active()) return;
    FPageLines = V;
}

bool TLNCustomDirectPrint::Active() const { return FChannel->Active(); }

bool TLNCustomDirectPrint::Open() {
    // Checked before the channel is touched, so a driver with no drawer command fails before a job
    // starts.
    if (FOpenDrawer && FDriverValues.DrawerKick().empty())
        throw EReportError("LNDirectPrint Erro: o driver " + PrnManager().DriverName() +
                           " não tem o comando da gaveta (DrawerText) !");
    FChannel->Refresh();
    if (!FFileName.empty() && FPrintToFile) FChannel->SetDevice(FFileName);
    PrnManager().ClearDevice();
    FPageNumber = 1;
    FLineNumber = 1;
    // On failure nothing has been written and OnStartPage is not raised.
    const bool ok = FChannel->Open(Title);
    if (!ok) return false;
    // Drops the table and commands of an earlier job, since this object can be opened again.
    FConverter.reset();
    FHighCommands.clear();
    WriteCommand(FDriverValues.Commands(TDriverValueWhen::BeforeStart, FPageLines));
    if (!FDriverCharTable.Empty()) {
        FConverter = std::make_unique<TCharTableConverter>(FDriverCharTable.Name);
        // Collects the driver commands that contain bytes above 127, which ConvertLine must pass
        // through unchanged. A collected command has at least one byte, so a match there always
        // advances the scan.
        for (std::size_t i = 0; i < PrinterPageFieldCount; ++i) {
            const std::string field = GetPrinterPageField(FDriverPage, i);
            if (std::string(PrinterPageFieldInfo(i).Name).ends_with("Cmd") &&
                std::any_of(field.begin(), field.end(), [](char c) { return static_cast<unsigned char>(c) > 127; }))
                FHighCommands.push_back(field);
        }
        if (const std::string select = FDriverCharTable.SelectCmd(); !select.empty()) FChannel->Write(select);
    }
    WriteCommand(FDriverValues.Commands(TDriverValueWhen::AfterStart, FPageLines));
    // A document written to its own file goes where the file entry's documents go.
    const TPrinterDriverManager& m = PrnManager();
    const TPrinterOffsets o = !FFileName.empty() && FPrintToFile ? m.GetPrinterOffsets(FileEntryName)
                              : m.HasSelectedPrinter()            ? m.SelectedPrinterOffsets()
                                                                  : TPrinterOffsets{};
    FLineOffset = o.Line;
    FColumnOffset = o.Column;
    // Comes before OnStartPage so that the header starts below the offset; Eject keeps the same
    // order.
    FeedLineOffset();
    OnStartPage(this);
    return true;
}

// Writes to the channel directly, so these blank lines do not count in FLineNumber. A zero or
// negative offset writes nothing.
void TLNCustomDirectPrint::FeedLineOffset() {
    for (int i = 0; i < FLineOffset; ++i) FChannel->Write("\r\n");
}

void TLNCustomDirectPrint::WriteCommand(const std::string& Bytes) {
    if (!Bytes.empty()) FChannel->Write(Bytes);
}

void TLNCustomDirectPrint::ConvertLine(std::string& Line) const {
    if (!FConverter || FConverter->Identity()) return;
    if (FHighCommands.empty()) {
        FConverter->ConvertInPlace(Line);
        return;
    }
    for (std::size_t i = 0; i < Line.size();) {
        // A command of the driver starting here is skipped whole, the longest that matches.
        std::size_t skip = 0;
        for (const auto& c : FHighCommands)
            if (c.size() > skip && Line.compare(i, c.size(), c) == 0) skip = c.size();
        if (skip) {
            i += skip;
            continue;
        }
        Line[i] = static_cast<char>(FConverter->Convert(static_cast<unsigned char>(Line[i])));
        ++i;
    }
}

// Without Commit, or with no active channel, the end commands and the drawer kick are skipped, but
// the channel is still closed and the counters cleared.
void TLNCustomDirectPrint::Close(bool Commit) {
    if (Commit && FChannel->Active()) {
        WriteCommand(FDriverValues.Commands(TDriverValueWhen::EndOfDocument, FPageLines));
        if (FOpenDrawer) WriteCommand(FDriverValues.DrawerKick());
    }
    FChannel->Close(Commit);
    FLineNumber = 0;
    FPageNumber = 0;
}

void TLNCustomDirectPrint::DiscardOutput() {
    FChannel->Discard();
    FLineNumber = 0;
    FPageNumber = 0;
}

void TLNCustomDirectPrint::PrintLine(const std::string& Text) {
    if (!FChannel->Active()) return;
    // Conversion runs before the column shift, so the inserted blanks never pass through the
    // character table.
    FLineBuffer.assign(Text);
    ConvertLine(FLineBuffer);
    if (FColumnOffset > 0) {
        FLineBuffer.insert(0, static_cast<size_t>(FColumnOffset), ' ');
    } else if (FColumnOffset < 0) {
        // Leftwards: the leading blanks go, as many as the offset asks (never a character).
        const size_t blanks = std::min(FLineBuffer.find_first_not_of(' '), static_cast<size_t>(-FColumnOffset));
        // With an offset of -3, "  AB" loses its two blanks and becomes "AB". On an all-blank line
        // the search returns npos, so the offset and then the line's size limit the erase.
        FLineBuffer.erase(0, std::min(blanks, FLineBuffer.size()));
    }
    if (!FLineBuffer.empty() && FLineBuffer.back() == '\f') {
        // A line that ends its page (a fiscal document's last line) ends with the form feed:
        // a CR LF after it would start the next form one line low.
        FLineBuffer.insert(FLineBuffer.size() - 1, 1, '\r');
    } else {
        FLineBuffer.append("\r\n", 2);
    }
    FChannel->Write(FLineBuffer);
    ++FLineNumber;
    // The counter starts at 1, so with 60 page lines and 6 footer lines the 53rd line brings it to
    // 54 and ejects. FInEject keeps lines printed from OnEndPage from starting another eject.
    if (FAutoFeed && !FInEject && FLineNumber >= FPageLines - FFooterLines) Eject();
}

void TLNCustomDirectPrint::Eject() {
    FInEject = true;
    try {
        OnEndPage(this);
        // A receipt printer's roll has no pages, and a form feed is no command of its standard
        // mode: the page ends without one (as a report's pages do there).
        if (FDriverValues.Language() != plEscPos) FChannel->Write("\f");
        FeedLineOffset();
    } catch (...) {
        // An exception from the handler or the channel must not leave the flag set, or automatic
        // page breaks would stop.
        FInEject = false;
        throw;
    }
    FInEject = false;
    ++FPageNumber;
    FLineNumber = 1;
    // Raised after the flag is cleared and the counters are updated, so header lines count towards
    // the new page.
    OnStartPage(this);
}

// The commands become part of the text and go through ConvertLine if it is printed; they come from
// the same driver page as FHighCommands.
void TLNCustomDirectPrint::InsertFont(std::string& Text) const {
    Text = FFont->GetStartCmd(FDriverPage) + Text + FFont->GetEndCmd(FDriverPage);
}

void TLNCustomDirectPrint::PrinterSetup() {
    TPrinterDialogData data(nullptr);
    data.AllowPageRange = false;
    if (ExecutePrinterDialog(data)) FChannel->Refresh();
}

}  // namespace linhagrafo
