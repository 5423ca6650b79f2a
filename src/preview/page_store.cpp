#include "linhagrafo/preview/page_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "linhagrafo/platform/classes.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/text_file.h"

namespace linhagrafo {

namespace {

std::string Env(const char* Name) {
    const char* v = std::getenv(Name);
    return v ? std::string(v) : std::string();
}

// Why Path is not a real folder (not a link) of this user in which no one else can rename or
// remove entries (writable by others only with the sticky bit, as /tmp is), or empty when it is.
std::string FolderTrouble(const std::string& Path) {
    struct stat st {};
    if (lstat(Path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return Tr("it is a symbolic link");
    if (!S_ISDIR(st.st_mode)) return Tr("it is not a folder");
    if (st.st_uid != geteuid())
        return TrFormat("it belongs to user %1, not to user %2", {std::to_string(st.st_uid), std::to_string(geteuid())});
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return TrFormat("its mode %1 lets other users change it", {std::string(mode)});
    }
    return {};
}

// Makes every missing folder of Path with mode 0700; existing ones are left as they are.
bool ForceDirectories(const std::string& Path) {
    if (Path.empty()) return false;
    struct stat st {};
    if (stat(Path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = Path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !ForceDirectories(Path.substr(0, slash))) return false;
    return mkdir(Path.c_str(), 0700) == 0 || errno == EEXIST;
}


// A decimal integer of 32 bits: optional sign and digits, nothing else.
bool ParseDecimal(const std::string& S, int& Out) {
    if (S.empty()) return false;
    size_t i = 0;
    bool negative = false;
    if (S[0] == '+' || S[0] == '-') {
        negative = S[0] == '-';
        i = 1;
    }
    if (i == S.size()) return false;
    long long v = 0;
    for (; i < S.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(S[i]))) return false;
        v = v * 10 + (S[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    Out = static_cast<int>(v);
    return true;
}

}  // namespace

std::string FWinDir() {
    std::string dir = Env("LINHAGRAFO_SYSDIR");
    if (dir.empty()) {
        // Relative cache homes are invalid by the XDG rules and would depend on the working folder.
        const std::string cache = Env("XDG_CACHE_HOME");
        if (!cache.empty() && cache[0] == '/') {
            dir = cache + "/linhagrafo";
        } else {
            std::string home = Env("HOME");
            if (home.empty()) {
                if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir ? pw->pw_dir : "";
            }
            dir = home + "/.cache/linhagrafo";
        }
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string FormatPageHeader(int PageLines, int PageWidth) {
    std::string line = "#!LinhagrafoFile!##!Page(";
    char digits[16];
    line.append(digits, std::to_chars(digits, digits + sizeof digits, PageLines == 0 ? 60 : PageLines).ptr);
    line += ',';
    line.append(digits, std::to_chars(digits, digits + sizeof digits, PageWidth).ptr);
    line += ")!#";
    return line;
}

bool IsPageFileHeader(const std::string& Line) {
    return Line.size() >= 18 && UpperCase(Line.substr(0, 18)) == "#!LINHAGRAFOFILE!#";
}

TPageSize ReadPageSize(const std::string& HeaderLine) {
    TPageSize size;
    std::string part = HeaderLine;
    const size_t open = UpperCase(HeaderLine).find("#!PAGE(");
    if (open != std::string::npos) {
        part = HeaderLine.substr(open + 7);
        const size_t close = part.find(")!#");
        if (close != std::string::npos) part.resize(close);
    }
    const size_t comma = part.find(',');
    if (comma == std::string::npos) return size;
    int v = 0;
    if (ParseDecimal(part.substr(0, comma), v)) size.Lines = v;
    if (ParseDecimal(part.substr(comma + 1), v)) size.Columns = v;
    return size;
}

TPageFileReader::TPageFileReader(std::string_view Bytes) : FData(Bytes), FEnd(true) {}

TPageFileReader::TPageFileReader(int Fd, std::string FileName) : FFd(Fd), FFileName(std::move(FileName)) {}

TPageFileReader::TPageFileReader(TPageFileReader&& Other) noexcept
    : FFd(Other.FFd), FFileName(std::move(Other.FFileName)), FEnd(Other.FEnd), FScanned(Other.FScanned) {
    // The unread bytes may point into the other reader's buffer, which moves with it.
    if (Other.FFd >= 0) {
        const size_t offset =
            Other.FData.empty() ? 0 : static_cast<size_t>(Other.FData.data() - Other.FBuffer.data());
        const size_t size = Other.FData.size();
        FBuffer = std::move(Other.FBuffer);
        FData = std::string_view(FBuffer).substr(offset, size);
    } else {
        FData = Other.FData;
    }
    Other.FFd = -1;
    Other.FData = {};
}

TPageFileReader::~TPageFileReader() {
    if (FFd >= 0) close(FFd);
}

std::optional<TPageFileReader> TPageFileReader::Open(const std::string& FileName) {
    const int fd = open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // A folder or a device is no page: reading it would fail or never end.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    return TPageFileReader(fd, FileName);
}

bool TPageFileReader::Fill() {
    if (FEnd) return false;
    // The unread tail moves to the front (lines handed out are dropped) and the next block is
    // appended after it; the string's own growth keeps a long line linear in its length.
    const size_t size = FData.size();
    FBuffer.erase(0, size == 0 ? FBuffer.size() : static_cast<size_t>(FData.data() - FBuffer.data()));
    constexpr size_t kBlock = 64 * 1024;
    FBuffer.resize(size + kBlock);
    ssize_t n;
    do {
        n = read(FFd, FBuffer.data() + size, kBlock);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        const int err = errno;
        FBuffer.resize(size);
        FData = FBuffer;
        throw EInOutError(TrFormat("cannot read %1: %2", {FFileName, std::strerror(err)}));
    }
    FBuffer.resize(size + static_cast<size_t>(n));
    FData = FBuffer;
    if (n == 0) FEnd = true;
    return n > 0;
}

bool TPageFileReader::ReadLine(std::string& Line) {
    // Grow the unread bytes until they hold a line end; FScanned remembers how far they are known
    // to hold none. A CR at their very end may be the first half of a CR LF: one more block decides.
    size_t end;
    for (;;) {
        end = FData.find_first_of("\r\n", FScanned);
        if (end != std::string_view::npos && !(FData[end] == '\r' && end + 1 == FData.size())) break;
        FScanned = end == std::string_view::npos ? FData.size() : end;
        if (!Fill()) break;
    }
    FScanned = 0;
    if (FData.empty()) return false;
    if (end == std::string_view::npos) {
        Line.assign(FData);
        FData = {};
        return true;
    }
    Line.assign(FData.substr(0, end));
    const size_t skip = (FData[end] == '\r' && end + 1 < FData.size() && FData[end + 1] == '\n') ? 2 : 1;
    FData.remove_prefix(end + skip);
    return true;
}

std::optional<TPageFile> ReadPageFile(const std::string& FileName) {
    auto reader = TPageFileReader::Open(FileName);
    if (!reader) return std::nullopt;
    TPageFile page;
    std::string line;
    try {
        if (!reader->ReadLine(line) || !IsPageFileHeader(line)) return std::nullopt;
        page.Size = ReadPageSize(line);
        while (reader->ReadLine(line)) page.Lines.push_back(line);
    } catch (const EInOutError&) {
        return std::nullopt;
    }
    return page;
}

// ---------------------------------------------------------------------------------------------

TLNViewCtrl::TLNViewCtrl() : FBaseName(MakeFileName()) {}

void TLNViewCtrl::MakeFolder() const {
    if (FFolderTried) return;
    FFolderTried = true;
    const std::string temp = FWinDir() + "/Temp";
    // The system folder and Temp are this user's own; a Temp that is a link, someone else's or open to
    // others' writes without the sticky bit is not used, since another user could then put a folder of
    // theirs in place of the store's, or place page names inside it.
    // Why it is not used is kept, for the page that then cannot be made to say.
    if (!ForceDirectories(temp)) {
        FTrouble = TrFormat("cannot make the preview folder %1: %2", {temp, std::string(std::strerror(errno))});
        return;
    }
    if (const std::string why = FolderTrouble(temp); !why.empty()) {
        FTrouble = TrFormat("the preview folder %1 is refused: %2", {temp, why});
        return;
    }
    std::string tmpl = temp + "/" + FBaseName + ".XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        FTrouble = TrFormat("cannot make a folder in %1: %2", {temp, std::string(std::strerror(errno))});
        return;
    }
    FTempDir = tmpl;
    FPagePrefix = FTempDir + "/" + FBaseName + ".";
}

TLNViewCtrl::~TLNViewCtrl() {
    if (FActive) ClearPreview();
    // Only an empty folder goes: files that someone else put there are not this store's to delete.
    if (!FTempDir.empty()) rmdir(FTempDir.c_str());
}

std::string TLNViewCtrl::MakeFileName() {
    // The time as the format settings show it, digits only (AM/PM letters and separators go).
    std::string name = "LNP";
    for (char c : FormatDateTime("tt", Now()))
        if (c >= '0' && c <= '9') name += c;
    return name;
}

void TLNViewCtrl::SetStartPage(int n) {
    if (n != FStartPage && !FActive) FStartPage = n;
}

std::string TLNViewCtrl::PageFileName(int n) const {
    MakeFolder();
    if (FTempDir.empty()) return {};
    // The number with at least three digits after its sign ("%3.3d"), made by hand: a name is
    // made for every page of a run.
    char ext[16];
    char* end = ext + sizeof ext;
    char* p = end;
    unsigned v = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (end - p < 3) *--p = '0';
    if (n < 0) *--p = '-';
    std::string name;
    name.reserve(FPagePrefix.size() + static_cast<size_t>(end - p));
    name.append(FPagePrefix).append(p, end);
    return name;
}

std::string TLNViewCtrl::GetPage(int n) const {
    if (n <= 0 || n > FPageCount) return {};
    std::string name = PageFileName(n);
    struct stat st {};
    // A link is not a page this store wrote.
    if (name.empty() || lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return name;
}

void TLNViewCtrl::ClearPreview() {
    // Each name is removed without looking at it first: in the store's private folder a page name
    // holds a page file or something of this user's (a link goes, never its target; a folder
    // stays, as unlink refuses it).
    if (!FTempDir.empty()) {
        for (int n = std::max(FStartPage, 1); n <= FPageCount; ++n) unlink(PageFileName(n).c_str());
        // A page made and never posted (its run was cancelled while the page was written) is
        // this store's too: left here, it would also keep the folder from being removed.
        if (FMadePage && *FMadePage > FPageCount) unlink(PageFileName(*FMadePage).c_str());
    }
    FStartPage = 0;
    FPageCount = 0;
    FActive = false;
    FMadePage.reset();
}

void TLNViewCtrl::StartPreview() {
    if (FActive) ClearPreview();
    FPageCount = FStartPage - 1;
    FActive = true;
    FMadePage.reset();
}

std::string TLNViewCtrl::GetNewPage() const { return PageFileName(FPageCount + 1); }

int TLNViewCtrl::CreateNewPage() const {
    const std::string name = GetNewPage();
    if (name.empty())
        throw EPageFileError(FTrouble.empty() ? TrFormat("Cannot create the preview folder under \"%1/Temp\"", {FWinDir()}) : FTrouble);
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = open(name.c_str(), kFlags, 0600);
    if (fd < 0 && errno == EEXIST) {
        // A leftover of this name (a page a failed deletion kept, or anything planted) must not
        // lend its content or its target to the new page: the entry itself goes (a link is not
        // followed) and the file is made exclusively again. A name is removed only when something
        // is there, not before every page.
        if (unlink(name.c_str()) != 0 && errno != ENOENT)
            throw EPageFileError(TrFormat("Cannot remove the old page file \"%1\": %2", {name, std::strerror(errno)}));
        fd = open(name.c_str(), kFlags, 0600);
    }
    if (fd < 0) throw EPageFileError(TrFormat("Cannot create the page file \"%1\": %2", {name, std::strerror(errno)}));
    if (FActive)
        FMadePage = FPageCount + 1;
    else
        FMadePage.reset();
    return fd;
}

const std::string& TLNViewCtrl::HeaderLine(int PageLines, int PageWidth) {
    if (FHeaderLine.empty() || PageLines != FHeaderLines || PageWidth != FHeaderWidth) {
        FHeaderLine = FormatPageHeader(PageLines, PageWidth) + "\r\n";
        FHeaderLines = PageLines;
        FHeaderWidth = PageWidth;
    }
    return FHeaderLine;
}

void TLNViewCtrl::PostPage() {
    if (!FActive) return;
    ++FPageCount;
    // The page CreateNewPage has just made is a regular file of this store's (made exclusively,
    // not through a link); any other name is looked at, and a number below 1 is never a page.
    const bool made = FMadePage && *FMadePage == FPageCount && FPageCount >= 1;
    FMadePage.reset();
    if (!made && !ValidPage(FPageCount)) --FPageCount;
}

}  // namespace linhagrafo
