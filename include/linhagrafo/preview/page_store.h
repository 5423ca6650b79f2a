#pragma once
// The page store of preview runs: one text file per report page, named from the store's base name
// and the page number, kept in a private folder of the store under the system folder's Temp.
//
// Page file format (8-bit text, every line ending CR LF):
//   line 1   "#!LinhagrafoFile!##!Page(<lines>,<columns>)!#"
//   then     one line per printed report line, as the engine produced it for the preview.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "linhagrafo/platform/exceptions.h"

namespace linhagrafo {

// A page file that cannot be created (the run that wanted it is cancelled by its caller).
class LINHAGRAFO_EXPORT EPageFileError : public Exception {
public:
    using Exception::Exception;
};

// The system folder: $LINHAGRAFO_SYSDIR, else $XDG_CACHE_HOME/linhagrafo (an absolute
// XDG_CACHE_HOME only), else $HOME/.cache/linhagrafo (the password entry's home when HOME is
// unset). A trailing "/" is removed unless the folder is the root. Only computes the name.
LINHAGRAFO_EXPORT std::string FWinDir();

// Page size defaults of a header that lacks a valid number.
constexpr int DefaultPageFileLines = 60;
constexpr int DefaultPageFileColumns = 80;

// The header line, without its CR LF: PageLines 0 stands for 60 lines.
LINHAGRAFO_EXPORT std::string FormatPageHeader(int PageLines, int PageWidth);

// Whether Line is a page file header: its first 18 characters, upper-cased, are
// "#!LINHAGRAFOFILE!#".
LINHAGRAFO_EXPORT bool IsPageFileHeader(const std::string& Line);

struct LINHAGRAFO_EXPORT TPageSize {
    int Lines = DefaultPageFileLines;
    int Columns = DefaultPageFileColumns;
};

// The page size a header states: the text after "#!PAGE(" (found in the upper-cased line; the whole
// line without it) up to ")!#" (or the end), split at its first ","; each part a decimal integer
// or its default. Without a comma both defaults apply. Does not check IsPageFileHeader.
LINHAGRAFO_EXPORT TPageSize ReadPageSize(const std::string& HeaderLine);

struct LINHAGRAFO_EXPORT TPageFile {
    TPageSize Size;
    std::vector<std::string> Lines;  // the page lines after the header, without line ends
};

// Reads a page file line by line, from a file or from bytes in memory. Lines end at CR LF, LF or
// CR; a final line end adds no empty line. Only a buffer is held, so a page is drawn while it is
// read, whatever the size of the file.
class LINHAGRAFO_EXPORT TPageFileReader {
public:
    // Reads Bytes, which must outlive the reader.
    explicit TPageFileReader(std::string_view Bytes);
    // Opens FileName for reading; nullopt when it cannot be opened or is not a regular file.
    static std::optional<TPageFileReader> Open(const std::string& FileName);
    TPageFileReader(TPageFileReader&& Other) noexcept;
    TPageFileReader& operator=(TPageFileReader&&) = delete;
    ~TPageFileReader();

    // The next line without its line end; false at the end of the file. Raises EInOutError
    // naming the file and the reason when reading fails.
    bool ReadLine(std::string& Line);

private:
    TPageFileReader(int Fd, std::string FileName);
    bool Fill();

    int FFd = -1;
    std::string FFileName;
    std::string FBuffer;       // what was read from the file and not yet handed out
    std::string_view FData;    // the unread bytes (of FBuffer, or of the bytes given)
    bool FEnd = false;
    size_t FScanned = 0;       // FData holds no line end before this offset
};

// Reads a page file: nullopt when it cannot be read or its first line is no header (such a page
// is not drawn). Lines end at CR LF, LF or CR; a final line end adds no empty line.
LINHAGRAFO_EXPORT std::optional<TPageFile> ReadPageFile(const std::string& FileName);

// The page files of one report across its preview runs. Page numbers are the report's own; the
// file of page n is "<TempDir>/<BaseName>.<n, at least three digits>".
//
// TempDir is a folder made for this store alone (mode 0700) under FWinDir()/Temp, so stores of
// one or several processes created within the same second never share a file. It is made the
// first time a page name or the folder is asked for (a print run, which makes no page, makes no
// folder). When the folders cannot be made (or Temp is not a real folder of this user, such as a
// planted link), TempDir and every page name are empty, nothing is reported here, and creating
// the first page fails.
class LINHAGRAFO_EXPORT TLNViewCtrl {
public:
    TLNViewCtrl();
    // Deletes the current run's page files (when Active) and the store's folder.
    ~TLNViewCtrl();
    TLNViewCtrl(const TLNViewCtrl&) = delete;
    TLNViewCtrl& operator=(const TLNViewCtrl&) = delete;

    // First page of the current run; 0 when no run is active.
    int StartPage() const { return FStartPage; }
    // Number of the last page posted (a page number: StartPage 5 with three pages posted is 7).
    int PageCount() const { return FPageCount; }
    const std::string& TempDir() const {
        MakeFolder();
        return FTempDir;
    }
    // Why TempDir is empty (the Temp folder refused or not made: its path and the reason), or
    // empty when it is not.
    const std::string& TempDirTrouble() const {
        MakeFolder();
        return FTrouble;
    }
    bool Active() const { return FActive; }
    const std::string& BaseName() const { return FBaseName; }

    // "LNP" and the digits of the current time of day in the long time format (09:05:03 gives
    // "LNP090503").
    static std::string MakeFileName();
    std::string FileName() const { return FBaseName; }

    // Only while idle and when n differs; otherwise nothing.
    void SetStartPage(int n);
    // The name of page n when 1 <= n <= PageCount and its file exists; else empty.
    std::string GetPage(int n) const;
    bool ValidPage(int n) const { return !GetPage(n).empty(); }
    // Removes the names of pages StartPage..PageCount and of a page CreateNewPage made that was
    // never posted (a file or a link goes, a folder stays; failures ignored); back to idle.
    void ClearPreview();
    // Clears a previous run, then PageCount := StartPage - 1 and Active.
    void StartPreview();
    // The file name for page PageCount + 1. Changes and checks nothing.
    std::string GetNewPage() const;
    // Creates the file of page PageCount + 1 afresh and returns its descriptor open for writing
    // (the caller closes it): the file is made exclusively (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600);
    // when an entry of that name is left over, that entry is removed (a link is removed, not
    // followed) and the file made exclusively again. An output channel that opens GetNewPage() by
    // name must create it the same exclusive way. Raises EPageFileError naming the file when it
    // cannot be made.
    int CreateNewPage() const;
    // FormatPageHeader(PageLines, PageWidth) and its CR LF, the first line of every page file of a
    // run; made again only when the size differs from the last call's.
    const std::string& HeaderLine(int PageLines, int PageWidth);
    // Only when Active: counts page PageCount + 1 when CreateNewPage made it since the last post,
    // else when a regular file of its name exists.
    void PostPage();

    // The file name of page n: "%s/%s.%3.3d" of TempDir, BaseName and n; empty without a folder.
    std::string PageFileName(int n) const;

private:
    // Makes the folder the first time it is needed (see above).
    void MakeFolder() const;

    int FStartPage = 0;
    int FPageCount = 0;
    mutable bool FFolderTried = false;
    mutable std::string FTempDir;
    mutable std::string FTrouble;  // why FTempDir could not be made
    bool FActive = false;
    std::string FBaseName;
    mutable std::string FPagePrefix;   // "<TempDir>/<BaseName>.", the part every page name shares
    mutable std::optional<int> FMadePage;  // the page CreateNewPage made, until it is posted
    std::string FHeaderLine;
    int FHeaderLines = -1, FHeaderWidth = -1;
};

}  // namespace linhagrafo
