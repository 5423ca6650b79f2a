#include "linhagrafo/html/htm_export.h"

#include <fcntl.h>

#include <charconv>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "linhagrafo/core/types.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/printer/channel.h"
#include "linhagrafo/printer/transports.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo {

namespace {

const char* const CRLF = "\r\n";
const char* const ClosingLines = "</body>\r\n</html>\r\n";

// HTML pages are files. A name that the output channel would read as a printer port or a
// network printer is not one, and is never handed to the channel or opened for appending.
bool IsPlainFileName(const std::string& Name) {
    if (Name.empty()) return false;
    try {
        return ParseDevice(Name).Kind == dkFile;
    } catch (const EOutputError&) {
        return false;
    }
}

// The error of a page file that cannot be written, with the system's reason after the name.
EHtmExport WriteError(const std::string& Name, const std::string& Reason) {
    return EHtmExport("Erro gravando arquivo " + Name + ": " + Reason);
}

// Appends Data to the existing file Name (a page file that was never created is an error, as is
// a write the file refuses).
void AppendToFile(const std::string& Name, const std::string& Data) {
    if (!IsPlainFileName(Name)) throw WriteError(Name, "a printer or port name, not a file");
    const int fd = ::open(Name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw WriteError(Name, std::strerror(errno));
    try {
        WriteFully(Name, Data, [fd](const char* P, size_t N) { return ::write(fd, P, N); });
    } catch (const EOutputError& e) {
        ::close(fd);
        // The output error says "cannot write NAME: reason"; the reason is what is added here.
        const std::string what = e.what();
        const size_t colon = what.rfind(": ");
        throw WriteError(Name, colon == std::string::npos ? what : what.substr(colon + 2));
    }
    if (::close(fd) != 0) throw WriteError(Name, std::strerror(errno));
}

// Clears the name of a page for its new file, which the channel writes beside it and renames
// into place. Whatever stands there and is not a regular file (a device, a FIFO, a symbolic link,
// a folder) is refused and left as it is: an export never replaces a device node nor writes
// through a link. No empty file is made there first: the page's own file would be renamed over
// it, and replacing a file by a rename makes the file system write the new one out at once
// (ext4 does, to keep a replaced file from coming back empty after a crash), which made the
// export of many pages a disk-bound run.
void ClearPageName(const std::string& Name) {
    struct stat st {};
    if (::lstat(Name.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            throw EHtmExport("LNHtmExport Erro: " + Name + " não é um arquivo comum; as páginas HTML são gravadas só em arquivos");
        ::unlink(Name.c_str());
    }
}

// The pages of an earlier export, moved aside while a new one is written, so that an export
// that fails half-way (an error of its dataset, a full disk) puts them back as they were.
class TEarlierPages {
public:
    // Moves aside the regular files among the first pages' names (until one is missing).
    explicit TEarlierPages(const TLNHtmExport& Export) {
        for (int n = 1; n <= 100000; ++n) {
            const std::string name = Export.GetHtmSeqFileName(n);
            struct stat st {};
            if (name.empty() || ::lstat(name.c_str(), &st) != 0) break;
            if (!S_ISREG(st.st_mode)) continue;
            const size_t slash = name.rfind('/');
            const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
            const std::string aside = folder + "." + name.substr(slash == std::string::npos ? 0 : slash + 1) + ".earlier";
            if (::lstat(aside.c_str(), &st) == 0 || ::rename(name.c_str(), aside.c_str()) != 0) continue;
            FMoved.emplace_back(n, name, aside);
        }
    }
    // The export failed: its pages go and the earlier ones come back.
    void Restore(int Written, const TLNHtmExport& Export) {
        // Only regular files are this export's pages: a name it refused (a FIFO, a link, a
        // folder) stands as it stood.
        for (int n = 1; n <= Written; ++n) {
            const std::string name = Export.GetHtmSeqFileName(n);
            struct stat st {};
            if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(name.c_str());
        }
        for (const auto& [n, name, aside] : FMoved) ::rename(aside.c_str(), name.c_str());
        FMoved.clear();
    }
    // The export is whole: the earlier pages it replaced go; those past its last page come back,
    // as they were when pages were written over in place.
    void Drop(int Written) {
        for (const auto& [n, name, aside] : FMoved) {
            if (n <= Written) ::unlink(aside.c_str());
            else ::rename(aside.c_str(), name.c_str());
        }
        FMoved.clear();
    }

private:
    std::vector<std::tuple<int, std::string, std::string>> FMoved;
};

// The last path component of Name.
std::string BareName(const std::string& Name) {
    const auto slash = Name.rfind('/');
    return slash == std::string::npos ? Name : Name.substr(slash + 1);
}

// A file name as the target of a relative link. Characters that would end the attribute, start a
// fragment or a query, or stand for an escape are percent-encoded, and so is every byte outside
// printable ASCII: the page is read in its own 8-bit charset, while the name's bytes are the file
// system's (UTF-8), so only percent-encoding lets a browser find the file whatever the charset.
std::string LinkHref(const std::string& Name) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string r;
    for (char ch : Name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '&') {
            r += "&amp;";
        } else if (c <= 0x20 || c >= 0x7F || c == '%' || c == '#' || c == '?' || c == '"' || c == '<' || c == '>') {
            r += '%';
            r += Hex[c >> 4];
            r += Hex[c & 0xF];
        } else {
            r += ch;
        }
    }
    return r;
}

}  // namespace

LG_DEFINE_CLASS(TLNHtmExport, TLNCustomExporter, [](auto& c) {
    using T = TLNHtmExport;
    c.Color("BackGroundColor", &T::BackGroundColor, &T::SetBackGndColor).Default(clWhite);
    c.String("CharSet", &T::CharSet, &T::SetHtmCharSet).DefaultText(kDefaultHtmCharSet);
    c.Boolean("DisableReplicateChars", &T::DisableReplicateChars, &T::SetDisableReplicateChars).Default(0);
    c.Collection("FontList", TFontListItem::StaticClassInfo(), &T::FontList);
    c.String("HtmFileName", &T::HtmFileName, &T::SetHtmFileName);
    c.Integer("LeftMargin", &T::LeftMargin, &T::SetLeftMargin).Default(-1);
    c.Object("LinkOptions", TLNHTMLink::StaticClassInfo(), &T::LinkOptions);
    c.Boolean("LinkPages", &T::LinkPages, &T::SetLinkPages).Default(1);
    c.Boolean("MultiplePages", &T::MultiplePages, &T::SetMultiplePages).Default(1);
    c.template Reference<TLinhagrafo>("Report", &T::Report, &T::SetReport);
    c.Color("TextColor", &T::TextColor, &T::SetTextColor).Default(clBlack);
    c.Integer("TopMargin", &T::TopMargin, &T::SetTopMargin).Default(-1);
})

TLNHtmExport::TLNHtmExport(TComponent* AOwner)
    : TLNCustomExporter(AOwner), FFontList(std::make_unique<TFontList>(this)), FLinkOptions(std::make_unique<TLNHTMLink>()) {}

TLNHtmExport::~TLNHtmExport() {
    Destroying();  // no handler runs from here on
    FReport = nullptr;
    FChannel = nullptr;
}

// ---------------------------------------------------------------- properties

void TLNHtmExport::SetBackGndColor(TColor Value) {
    if (!FActive) FBackGroundColor = Value;
}

void TLNHtmExport::SetHtmCharSet(const std::string& Value) {
    if (FActive) return;
    FCharSet = Value.empty() ? std::string(kDefaultHtmCharSet) : Value;
}

void TLNHtmExport::SetDisableReplicateChars(bool Value) {
    if (!FActive) FDisableReplicateChars = Value;
}

void TLNHtmExport::SetFontList(const TFontList* List) {
    if (List) FFontList->Assign(List);
}

void TLNHtmExport::SetHtmFileName(const std::string& Value) {
    if (FActive) throw EHtmExport("LNHtmExport Erro: O nome do arquivo não pode ser alterado durante o processo !");
    if (Value == FHtmFileName) return;
    FHtmFileName = Value;
    // The extension starts at the last dot of the last path component.
    const auto slash = Value.rfind('/');
    const auto dot = Value.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        FFileBase = Value.substr(0, dot);
        FFileExt = Value.substr(dot, 5);
    } else {
        FFileBase = Value;
        FFileExt.clear();
    }
    FPageCount = 0;
}

void TLNHtmExport::SetLeftMargin(int Value) {
    if (!FActive) FLeftMargin = Value;
}

void TLNHtmExport::SetTopMargin(int Value) {
    if (!FActive) FTopMargin = Value;
}

void TLNHtmExport::SetLinkOptions(const TLNHTMLink* Options) {
    if (Options && !FActive) FLinkOptions->Assign(Options);
}

void TLNHtmExport::SetLinkPages(bool Value) {
    if (FActive) throw EHtmExport("LNHtmExport Erro: O modo de geração não pode ser alterado durante o processo !");
    FLinkPages = Value;
}

void TLNHtmExport::SetMultiplePages(bool Value) {
    if (FActive) throw EHtmExport("LNHtmExport Erro: O modo de geração não pode ser alterado durante o processo !");
    FMultiplePages = Value;
}

void TLNHtmExport::SetReport(TLinhagrafo* Value) {
    if (FActive) return;
    FReport = Value;
    FChannel = Value ? Value->GetComDevice() : nullptr;
    if (Value) Value->FreeNotification(this);
}

void TLNHtmExport::SetTextColor(TColor Value) {
    if (!FActive) FTextColor = Value;
}

void TLNHtmExport::Notification(TComponent* AComponent, TOperation Operation) {
    TLNCustomExporter::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FReport) {
        FReport = nullptr;
        FChannel = nullptr;
    }
}

// ---------------------------------------------------------------- run

void TLNHtmExport::Execute() {
    if (FActive) return;
    if (!FReport) throw EHtmExport("LNHtmExport Erro: Não foi especificado o relatório !");
    FActive = true;
    FCanceled = false;
    FWroteEmptyPage = false;
    FPageCount = 0;
    FOpenLines.clear();
    TLinhagrafo* report = FReport;
    const int savedPageLines = report->PageLines();
    // A report that is already running refuses the export; its page length is left alone.
    if (!FMultiplePages && report->State() == stNone) report->SetPageLines(0);
    TEarlierPages earlier(*this);
    try {
        report->ExportToHTM(this);
    } catch (...) {
        // The report may have been removed during the run (its handlers may free it).
        if (!FMultiplePages && FReport) FReport->SetPageLines(savedPageLines);
        FActive = false;
        if (FileOpen()) FChannel->Discard();
        earlier.Restore(FPageCount, *this);
        throw;
    }
    if (!FMultiplePages && FReport) FReport->SetPageLines(savedPageLines);
    try {
        // A report that printed no page (no records, or a page range past its end) still leaves
        // its first file: one empty page, with its title and the closing lines of a one-page
        // export, so that the named path never holds a file of an earlier export.
        if (!FCanceled && FPageCount == 0) {
            NewPage();
            EndExport();
            FWroteEmptyPage = FPageCount == 1;
        }
        if (!FCanceled) WriteLinkPages();
    } catch (...) {
        FActive = false;
        if (FileOpen()) FChannel->Discard();
        earlier.Restore(FPageCount, *this);
        throw;
    }
    earlier.Drop(FPageCount);
    FActive = false;
}

void TLNHtmExport::Cancel() {
    if (FReport) FReport->Cancel();
    FCanceled = true;
}

std::string TLNHtmExport::GetHtmSeqFileName(int N) const {
    if (N == 1) return FFileBase + FFileExt;
    return FFileBase + std::to_string(N) + FFileExt;
}

bool TLNHtmExport::FileOpen() const { return FChannel && FChannel->Active(); }

void TLNHtmExport::CloseFile() {
    if (FileOpen()) FChannel->Close(true);
}

void TLNHtmExport::WriteRaw(const std::string& Text) {
    if (FileOpen()) FChannel->Write(Text);
}

void TLNHtmExport::CloseOpenLine() {
    for (auto it = FOpenLines.rbegin(); it != FOpenLines.rend(); ++it) {
        if (it->ClosedEarly) continue;
        it->ClosedEarly = true;
        WriteRaw("</tr>\r\n</table>\r\n");
    }
}

void TLNHtmExport::NewPage() {
    if (!FActive || !FChannel) return;
    if (!FMultiplePages && FileOpen()) return;
    ++FPageCount;
    const std::string name = GetHtmSeqFileName(FPageCount);
    // The title names the report's page, as its page-number cells do: with a page range the
    // first file may hold page 3.
    const bool running = FReport && FReport->State() == stHtmExporting;
    const int page = running && FMultiplePages ? std::max(FReport->PageNumber(), 1) : 1;
    const std::string suffix = page == 1 ? std::string() : " Pag.:" + std::to_string(page);
    std::string body = "<body bgcolor=\"" + HTMColor(FBackGroundColor) + "\"";
    if (FTopMargin != -1) body += " topmargin=\"" + std::to_string(FTopMargin) + "\"";
    if (FLeftMargin != -1) body += " leftmargin=\"" + std::to_string(FLeftMargin) + "\"";
    if (FTextColor != 0) body += " text=\"" + HTMColor(FTextColor) + "\"";
    body += ">";
    body += CRLF;
    const std::string title = FReport ? FReport->ReportTitle() : std::string();
    CloseFile();
    // An empty name reaches the channel, which refuses it with its own error; a name that is not
    // a plain file leaves the page without a file, as one that cannot be created does.
    if (!name.empty() && !IsPlainFileName(name)) return;
    if (!name.empty()) ClearPageName(name);
    FChannel->SetDevice(name);
    if (!FChannel->Open(title, /*PrinterOutput=*/false)) return;
    // The doctype keeps browsers out of their quirks mode; the rest is the page head as always.
    std::string head = "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=";
    head += FCharSet;
    head += "\">";
    head += CRLF;
    head += "<meta name=\"GENERATOR\" content=\"KRV Linhagrafo Vers\xE3o 3.0\">";
    head += CRLF;
    head += "<title>";
    head += HtmlEscape(title) + suffix;
    head += "</title>";
    head += CRLF;
    head += "</head>";
    head += CRLF;
    head += body;
    FChannel->Write(head);
}

void TLNHtmExport::EndPage() {
    if (!FActive) return;
    CloseOpenLine();
    if (FMultiplePages) {
        // With bars the closing lines come from the navigation step.
        if (!FLinkPages) WriteData(ClosingLines);
        CloseFile();
    } else {
        WriteData("<p>&nbsp;</p>\r\n<p>&nbsp;</p>\r\n");
    }
}

void TLNHtmExport::EndExport() {
    if (!FActive || !FileOpen()) return;
    CloseOpenLine();
    if (FMultiplePages) {
        EndPage();
    } else {
        if (!FLinkPages) WriteData(ClosingLines);
        CloseFile();
    }
}

void TLNHtmExport::WriteData(const std::string& Text) {
    if (!FOpenLines.empty() && !FOpenLines.back().ClosedEarly) {
        // A line takes one piece, its cells; anything after them comes from outside the line.
        if (FOpenLines.back().HasCells)
            CloseOpenLine();
        else
            FOpenLines.back().HasCells = true;
    }
    WriteRaw(Text);
}

void TLNHtmExport::WriteTableHeader(TColor RowColor) {
    if (!FOpenLines.empty() && FOpenLines.back().HasCells) CloseOpenLine();
    FOpenLines.push_back(TOpenLine{});
    // The head of every line's table; a report's lines have one or two colours: made again only
    // when the colour changes.
    if (FRowHeadColor != RowColor || FRowHead.empty()) {
        FRowHeadColor = RowColor;
        FRowHead = "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"100%\" bgcolor=\"" + HTMColor(RowColor) +
                   "\">\r\n";
    }
    WriteRaw(FRowHead);
}

void TLNHtmExport::WriteLineHeader() { WriteRaw("<tr>\r\n"); }

void TLNHtmExport::WriteLineFooter() {
    if (FOpenLines.empty() || !FOpenLines.back().ClosedEarly) WriteRaw("</tr>\r\n");
}

void TLNHtmExport::WriteTableFooter() {
    const bool closed = !FOpenLines.empty() && FOpenLines.back().ClosedEarly;
    if (!FOpenLines.empty()) FOpenLines.pop_back();
    if (!closed) WriteRaw("</table>\r\n");
}

std::string TLNHtmExport::GetCelHeader(int WidthPercent, TAlignment Alignment) {
    // Made for every cell of every line: in one piece of memory, the number written in place.
    std::string r;
    r.reserve(64);
    r += "<td";
    if (Alignment == taRightJustify)
        r += " align=\"right\"";
    else if (Alignment == taCenter)
        r += " align=\"center\"";
    r += " valign=\"Top\" width=\"";
    char digits[16];
    r.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, WidthPercent).ptr - digits));
    r += "%\">";
    r += CRLF;
    return r;
}

std::string TLNHtmExport::GetCelFooter() { return "</td>\r\n"; }

std::string TLNHtmExport::HTMFont(const std::string& Text, const TPrinterFont& Font, TColor Color) {
    std::string r = Text == "&nbsp;" ? Text : HtmlEscape(Text);
    FFontList->WrapMarkup(r, &Font, Color);
    return r;
}

// ---------------------------------------------------------------- navigation

void TLNHtmExport::WriteLinkPages() {
    if (!FLinkPages) return;
    LinkFirstPage();
    if (FPageCount == 2) {
        LinkLastPage();
    } else if (FPageCount >= 3) {
        for (int n = 2; n <= FPageCount - 1; ++n) LinkPage(n);
        LinkLastPage();
    }
}

void TLNHtmExport::LinkFirstPage() {
    if (FPageCount == 0) return;
    TBarCell cells[4];
    if (FPageCount == 2) {
        cells[3] = {2, 3};
    } else if (FPageCount >= 3) {
        cells[2] = {2, 3};
        cells[3] = {FPageCount, 4};
    }
    AppendBar(1, FPageCount >= 2, cells);
}

void TLNHtmExport::LinkPage(int N) {
    // Only a middle page has both neighbours; any other number would link to missing files.
    if (FPageCount == 0 || N < 2 || N > FPageCount - 1) return;
    const TBarCell cells[4] = {{1, 1}, {N - 1, 2}, {N + 1, 3}, {FPageCount, 4}};
    AppendBar(N, true, cells);
}

void TLNHtmExport::LinkLastPage() {
    if (FPageCount == 0) return;
    TBarCell cells[4];
    if (FPageCount == 2) {
        cells[0] = {1, 2};
    } else if (FPageCount >= 3) {
        cells[0] = {1, 1};
        cells[1] = {FPageCount - 1, 2};
    }
    AppendBar(FPageCount, FPageCount >= 2, cells);
}

std::string TLNHtmExport::LinkText(int Kind) const {
    std::string text = FLinkOptions->GetLinkText(Kind);  // escaped already
    FFontList->WrapMarkup(text, FLinkOptions->LinkFont(), clBlue);
    return text;
}

// All pages of an export lie in one folder, so a page links to another by its bare file name:
// the links hold wherever the folder is opened from, whatever folder HtmFileName names.
std::string TLNHtmExport::LinkTarget(int N) const { return LinkHref(BareName(GetHtmSeqFileName(N))); }

void TLNHtmExport::AppendBar(int N, bool HasBar, const TBarCell (&Cells)[4]) {
    std::string out;
    if (HasBar) {
        out += "<p>&nbsp;</p>\r\n";
        out += "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"100%\">\r\n";
        out += "<tr>\r\n";
        for (int i = 0; i < 4; ++i) {
            const char* open = i < 2 ? "<td valign=\"top\" width=\"25%\">" : "<td align=\"right\" valign=\"top\" width=\"25%\">";
            if (Cells[i].Target == 0) {
                out += open;
                out += "&nbsp;</td>\r\n";
            } else {
                out += open;
                out += CRLF;
                out += "<a href=\"" + LinkTarget(Cells[i].Target) + "\">" + LinkText(Cells[i].TextKind) + "</a>\r\n";
                out += "</td>\r\n";
            }
        }
        out += "</tr>\r\n";
        out += "</table>\r\n";
    }
    out += "<p>&nbsp;</p>\r\n";
    out += ClosingLines;
    AppendToFile(GetHtmSeqFileName(N), out);
}

}  // namespace linhagrafo
