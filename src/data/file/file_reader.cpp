#include "../file_reader_p.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "linhagrafo/platform/i18n.h"

namespace linhagrafo {

namespace {

constexpr size_t BlockBytes = size_t{1} << 16;

// An unlinked file of the user's own in TMPDIR (or /tmp), -1 when none can be made.
int AnonymousFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string d = dir && *dir ? dir : "/tmp";
#ifdef O_TMPFILE
    const int fd = ::open(d.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string tmpl = d + "/lginput.XXXXXX";
    const int f = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (f >= 0) ::unlink(tmpl.c_str());
    return f;
}

bool WriteAll(int Fd, const char* P, size_t N) {
    while (N > 0) {
        const ssize_t w = ::write(Fd, P, N);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        P += w;
        N -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TFileInput

TFileInput::~TFileInput() { Close(); }

bool TFileInput::OpenFile(const std::string& Path, std::string& Error) {
    Close();
    if (Path == "-") {
        FFd = AnonymousFile();
        if (FFd < 0) {
            Error = std::strerror(errno);
            return false;
        }
        FStdin = true;
        return true;
    }
    FFd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (FFd < 0) {
        Error = std::strerror(errno);
        return false;
    }
    return true;
}

void TFileInput::OpenBytes(std::string Bytes) {
    Close();
    FMemory = true;
    FBuf = std::move(Bytes);
    FEnd = FBuf.size();
}

void TFileInput::Close() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    FStdin = FMemory = FStdinEnded = false;
    FCopied = 0;
    FBuf.clear();
    FPos = FEnd = 0;
    FBufStart = 0;
}

bool TFileInput::Fill() {
    if (FMemory || (FFd < 0)) return false;
    const uint64_t at = FBufStart + FEnd;
    FBufStart = at;
    FPos = FEnd = 0;
    if (FBuf.size() < BlockBytes) FBuf.resize(BlockBytes);
    ssize_t n = 0;
    for (;;) {
        if (FStdin && at >= FCopied) {
            // New bytes of standard input: read, then kept in the copy for a later read.
            if (FStdinEnded) return false;
            n = ::read(STDIN_FILENO, FBuf.data(), BlockBytes);
            if (n > 0 && !WriteAll(FFd, FBuf.data(), static_cast<size_t>(n)))
                throw EFileFormatError(TrFormat("cannot keep standard input in a temporary file: %1", {std::strerror(errno)}), 0, at);
            if (n > 0) FCopied += static_cast<uint64_t>(n);
            if (n == 0) FStdinEnded = true;
        } else {
            n = ::pread(FFd, FBuf.data(), FStdin ? std::min<uint64_t>(BlockBytes, FCopied - at) : BlockBytes,
                        static_cast<off_t>(at));
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    if (n < 0) throw EFileFormatError(TrFormat("read error: %1", {std::strerror(errno)}), 0, at);
    FEnd = static_cast<size_t>(n);
    return n > 0;
}

void TFileInput::SeekTo(uint64_t Offset) {
    if (Offset >= FBufStart && Offset <= FBufStart + FEnd) {
        FPos = static_cast<size_t>(Offset - FBufStart);
        return;
    }
    // Read from there at the next Get.
    FBufStart = Offset;
    FPos = FEnd = 0;
}

// ---------------------------------------------------------------------------------------------
// TCSVReader

bool TCSVReader::Next(std::vector<std::string>& Fields) {
    size_t count = 0;
    auto field = [&]() -> std::string& {
        if (count == Fields.size()) Fields.emplace_back();
        std::string& f = Fields[count++];
        f.clear();
        return f;
    };
    // Blank lines between records are passed over.
    for (;;) {
        const int c = FIn.Peek();
        if (c == -1) {
            Fields.clear();
            return false;
        }
        if (c == '\n') {
            FIn.Advance(1);
            ++FLine;
        } else if (c == '\r') {
            FIn.Advance(1);
            if (FIn.Peek() == '\n') FIn.Advance(1);
            ++FLine;
        } else {
            break;
        }
    }
    FRecordLine = FLine;
    std::string* f = &field();
    for (;;) {
        int c = FIn.Peek();
        if (c == '"' && f->empty()) {
            // A quoted field, up to the quote that is not doubled.
            FIn.Advance(1);
            const int64_t opened = FLine;
            for (;;) {
                const size_t n = FIn.Available();
                if (n == 0)
                    throw EFileFormatError(TrFormat("the quote opened on line %1 is not closed", {std::to_string(opened)}),
                                           FRecordLine, FIn.Offset());
                const char* p = FIn.Data();
                const void* q = std::memchr(p, '"', n);
                const size_t run = q ? static_cast<size_t>(static_cast<const char*>(q) - p) : n;
                for (size_t i = 0; i < run; ++i)
                    if (p[i] == '\n') ++FLine;
                f->append(p, run);
                FIn.Advance(run);
                if (!q) continue;
                FIn.Advance(1);
                if (FIn.Peek() == '"') {
                    f->push_back('"');
                    FIn.Advance(1);
                    continue;
                }
                break;
            }
            c = FIn.Peek();
            if (c != -1 && c != FDelimiter && c != '\n' && c != '\r')
                throw EFileFormatError(TrFormat("field %1: a character after the closing quote", {std::to_string(count)}),
                                       FRecordLine, FIn.Offset());
        } else {
            // An unquoted field, up to the delimiter or the line's end.
            for (;;) {
                const size_t n = FIn.Available();
                if (n == 0) break;
                const char* p = FIn.Data();
                size_t i = 0;
                while (i < n && p[i] != FDelimiter && p[i] != '\n' && p[i] != '\r') ++i;
                f->append(p, i);
                FIn.Advance(i);
                if (i < n) break;
            }
            c = FIn.Peek();
        }
        if (c == FDelimiter) {
            FIn.Advance(1);
            f = &field();
            continue;
        }
        // The record's end: a line break or the end of the text.
        if (c == '\r') {
            FIn.Advance(1);
            if (FIn.Peek() == '\n') FIn.Advance(1);
            ++FLine;
        } else if (c == '\n') {
            FIn.Advance(1);
            ++FLine;
        }
        break;
    }
    Fields.resize(count);
    return true;
}

// ---------------------------------------------------------------------------------------------
// TJSONArrayReader

void TJSONArrayReader::SkipBlanks() {
    for (int c = FIn.Peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = FIn.Peek()) FIn.Advance(1);
}

void TJSONArrayReader::Begin() {
    FFirst = true;
    FDone = false;
    if (FIn.Peek() == 0xEF) {
        // A byte order mark, which some programs write before UTF-8 text.
        const uint64_t at = FIn.Offset();
        FIn.Advance(1);
        if (FIn.Get() != 0xBB || FIn.Get() != 0xBF)
            throw EFileFormatError(Tr("the document is not an array of objects"), 0, at);
    }
    SkipBlanks();
    const uint64_t at = FIn.Offset();
    if (FIn.Get() != '[') throw EFileFormatError(Tr("the document is not an array of objects"), 0, at);
}

bool TJSONArrayReader::Next(std::string& Element) {
    Element.clear();
    if (FDone) return false;
    SkipBlanks();
    int c = FIn.Peek();
    if (c == ']') {
        FIn.Advance(1);
        SkipBlanks();
        if (FIn.Peek() != -1)
            throw EFileFormatError(Tr("text after the end of the array"), 0, FIn.Offset());
        FDone = true;
        return false;
    }
    if (!FFirst) {
        if (c != ',') {
            if (c == -1) throw EFileFormatError(Tr("the array is not closed"), 0, FIn.Offset());
            throw EFileFormatError(Tr("a comma or the end of the array expected"), 0, FIn.Offset());
        }
        FIn.Advance(1);
        SkipBlanks();
        c = FIn.Peek();
    }
    if (c == -1) throw EFileFormatError(Tr("the array is not closed"), 0, FIn.Offset());
    FFirst = false;
    FElementOffset = FIn.Offset();
    // The element's end: its closing bracket at depth 0, or (a scalar) the first delimiter. Runs
    // of bytes that change nothing (inside a string, no quote or backslash) are taken whole.
    int depth = 0;
    bool inString = false;
    for (;;) {
        const size_t n = FIn.Available();
        if (n == 0) {
            if (depth == 0 && !inString) return true;
            throw EFileFormatError(Tr("the array is not closed"), 0, FIn.Offset());
        }
        const char* p = FIn.Data();
        size_t i = 0;
        bool end = false;
        for (; i < n; ++i) {
            const char b = p[i];
            if (inString) {
                if (b == '\\') {
                    // The escaped byte, which may be in the next block, belongs to the string.
                    Element.append(p, i + 1);
                    FIn.Advance(i + 1);
                    const int e = FIn.Get();
                    if (e == -1) throw EFileFormatError(Tr("the array is not closed"), 0, FIn.Offset());
                    Element.push_back(static_cast<char>(e));
                    i = 0;
                    p = nullptr;
                    break;
                }
                if (b == '"') inString = false;
            } else if (b == '"') {
                inString = true;
            } else if (b == '{' || b == '[') {
                ++depth;
            } else if (b == '}' || b == ']') {
                if (depth == 0) {
                    end = true;  // the array's own bracket after a scalar
                    break;
                }
                if (--depth == 0) {
                    ++i;
                    end = true;
                    break;
                }
            } else if (depth == 0 && b == ',') {
                end = true;
                break;
            }
        }
        if (!p) continue;  // an escape was taken: on from the byte after it
        Element.append(p, i);
        FIn.Advance(i);
        if (end) break;
    }
    // Blanks at the end of a scalar element are the parser's to pass over.
    return true;
}

}  // namespace linhagrafo
