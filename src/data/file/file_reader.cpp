#include "../file_reader_p.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
        // Standard input redirected from a regular file is read where it is, from the offset it
        // was at; a pipe or a terminal is copied as it is read.
        struct stat st;
        const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
        if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && at >= 0) {
            FFd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
            if (FFd >= 0) {
                FBase = static_cast<uint64_t>(at);
                return true;
            }
        }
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
    FEnd = Bytes.size();
    FBuf = std::move(Bytes);
    FBuf.resize(FEnd + Padding);
}

void TFileInput::Close() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    FStdin = FMemory = FStdinEnded = false;
    FCopied = FBase = 0;
    FBuf.clear();
    FPos = FEnd = 0;
    FBufStart = 0;
}

bool TFileInput::Fill() {
    if (FMemory || (FFd < 0)) return false;
    // The bytes held and not passed stay, at the buffer's start; the next block goes after them.
    if (FPos > 0) {
        std::memmove(FBuf.data(), FBuf.data() + FPos, FEnd - FPos);
        FBufStart += FPos;
        FEnd -= FPos;
        FPos = 0;
    }
    const uint64_t at = FBufStart + FEnd;
    if (FBuf.size() < FEnd + BlockBytes + Padding) FBuf.resize(FEnd + BlockBytes + Padding);
    char* to = FBuf.data() + FEnd;
    ssize_t n = 0;
    for (;;) {
        if (FStdin && at >= FCopied) {
            // New bytes of standard input: read, then kept in the copy for a later read.
            if (FStdinEnded) return false;
            n = ::read(STDIN_FILENO, to, BlockBytes);
            if (n > 0 && !WriteAll(FFd, to, static_cast<size_t>(n)))
                throw EFileFormatError(TrFormat("cannot keep standard input in a temporary file: %1", {std::strerror(errno)}), 0, at);
            if (n > 0) FCopied += static_cast<uint64_t>(n);
            if (n == 0) FStdinEnded = true;
        } else {
            n = ::pread(FFd, to, FStdin ? std::min<uint64_t>(BlockBytes, FCopied - at) : BlockBytes, static_cast<off_t>(FBase + at));
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    if (n < 0) throw EFileFormatError(TrFormat("read error: %1", {std::strerror(errno)}), 0, at);
    FEnd += static_cast<size_t>(n);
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

namespace {

// The bytes of the 64 at P that end an unquoted field (Delimiter, CR, LF; Stop marks them), as the
// bits of a word (byte k, bit k). The bytes are read; those past the text's are the padding's.
inline uint64_t StopBytes(const unsigned char* P, char Delimiter, const bool* Stop) {
#if defined(__SSE2__)
    (void)Stop;
    const __m128i d = _mm_set1_epi8(Delimiter), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    uint64_t m = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16 * k));
        const __m128i eq = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, d), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, lf));
        m |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(eq))) << (16 * k);
    }
    return m;
#else
    (void)Delimiter;
    uint64_t m = 0;
    for (int k = 0; k < 64; ++k) m |= static_cast<uint64_t>(Stop[P[k]]) << k;
    return m;
#endif
}

}  // namespace

TCSVReader::TCSVReader(TFileInput& Input, char Delimiter) : FIn(Input), FDelimiter(Delimiter) {
    for (const char stop : {Delimiter, '\n', '\r'}) FStop[static_cast<unsigned char>(stop)] = true;
}

bool TCSVReader::Next(std::vector<std::string_view>& Fields) {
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
    // The record is read where it lies in the input's buffer, which holds it whole (more is read
    // after it when it runs past the buffer's end): its fields are spans of those bytes, found
    // by offset from the record's start, as the buffer moves when more is read.
    FSpans.clear();
    size_t unquoted = 0;  // of FUnquoted used
    size_t i = 0;         // the record's bytes passed
    size_t n = FIn.Available();
    // The byte at i, or -1 at the end of the text.
    // The stops of the 64 bytes from the record's byte Block on (bits past the bytes held clear),
    // kept for the fields after in the same block; none kept once the buffer moves.
    size_t block = std::string::npos;
    uint64_t blockStops = 0;
    auto at = [&](size_t I) -> int {
        while (I >= n) {
            if (!FIn.More()) return -1;
            n = FIn.Available();
            block = std::string::npos;
        }
        return static_cast<unsigned char>(FIn.Data()[I]);
    };
    // The first stop of an unquoted field at From or after, or n when none is held.
    auto nextStop = [&](size_t From) {
        for (;;) {
            if (From >= n) return n;
            const size_t b = From & ~size_t{63};
            if (b != block) {
                const size_t held = n - b;
                blockStops = StopBytes(reinterpret_cast<const unsigned char*>(FIn.Data()) + b, FDelimiter, FStop) &
                             (held >= 64 ? ~uint64_t{0} : (uint64_t{1} << held) - 1);
                block = b;
            }
            const uint64_t m = blockStops & (~uint64_t{0} << (From - b));
            if (m) return b + static_cast<size_t>(__builtin_ctzll(m));
            From = b + 64;
        }
    };
    int c;
    for (;;) {
        c = at(i);
        if (c == '"') {
            // A quoted field, up to the quote that is not doubled.
            const int64_t opened = FLine;
            const size_t from = i + 1;
            std::string* out = nullptr;  // the text taken out, once a doubled quote is met
            size_t run = from;           // the bytes from here on are the field's still
            for (size_t k = from;;) {
                if (k >= n && at(k) == -1)
                    throw EFileFormatError(TrFormat("the quote opened on line %1 is not closed", {std::to_string(opened)}),
                                           FRecordLine, FIn.Offset() + n);
                const char* p = FIn.Data();
                const void* q = std::memchr(p + k, '"', n - k);
                const size_t stop = q ? static_cast<size_t>(static_cast<const char*>(q) - p) : n;
                for (size_t j = k; j < stop; ++j)
                    if (p[j] == '\n') ++FLine;
                k = stop;
                if (!q) continue;
                if (at(k + 1) == '"') {
                    if (!out) {
                        if (unquoted == FUnquoted.size()) FUnquoted.emplace_back();
                        out = &FUnquoted[unquoted++];
                        out->clear();
                    }
                    out->append(FIn.Data() + run, k + 1 - run);
                    k += 2;
                    run = k;
                    continue;
                }
                if (out) {
                    out->append(FIn.Data() + run, k - run);
                    FSpans.push_back({std::string::npos, unquoted - 1});
                } else {
                    FSpans.push_back({from, k - from});
                }
                i = k + 1;
                break;
            }
            c = at(i);
            if (c != -1 && c != FDelimiter && c != '\n' && c != '\r')
                throw EFileFormatError(TrFormat("field %1: a character after the closing quote", {std::to_string(FSpans.size())}),
                                       FRecordLine, FIn.Offset() + i);
        } else {
            // An unquoted field, up to the delimiter or the line's end.
            const size_t from = i;
            for (;;) {
                i = nextStop(i);
                if (i < n || at(i) == -1) break;
            }
            FSpans.push_back({from, i - from});
            c = at(i);
        }
        if (c == FDelimiter) {
            ++i;
            continue;
        }
        // The record's end: a line break or the end of the text.
        if (c == '\r') {
            ++i;
            if (at(i) == '\n') ++i;
            ++FLine;
        } else if (c == '\n') {
            ++i;
            ++FLine;
        }
        break;
    }
    const char* p = FIn.Data();
    Fields.resize(FSpans.size());
    for (size_t k = 0; k < FSpans.size(); ++k) {
        const TSpan& s = FSpans[k];
        Fields[k] = s.From == std::string::npos ? std::string_view(FUnquoted[s.Size]) : std::string_view(p + s.From, s.Size);
    }
    FIn.Advance(i);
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

namespace {

// The bytes of the 64 at P that are a quote, a backslash, or a bracket or a comma, as the bits of
// three words (byte k, bit k). '[' and ']' are '{' and '}' but for the bit 0x20.
struct TBlockMasks {
    uint64_t Quotes = 0, Backslashes = 0, Marks = 0;
};
inline TBlockMasks BlockMasks(const unsigned char* P) {
    TBlockMasks m;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), open = _mm_set1_epi8('{'),
                  close = _mm_set1_epi8('}'), comma = _mm_set1_epi8(','), lower = _mm_set1_epi8(0x20);
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16 * k));
        const __m128i l = _mm_or_si128(v, lower);
        auto bits = [&](__m128i Eq) {
            return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(Eq))) << (16 * k);
        };
        m.Quotes |= bits(_mm_cmpeq_epi8(v, quote));
        m.Backslashes |= bits(_mm_cmpeq_epi8(v, backslash));
        m.Marks |= bits(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(l, open), _mm_cmpeq_epi8(l, close)), _mm_cmpeq_epi8(v, comma)));
    }
#else
    for (int k = 0; k < 64; ++k) {
        const unsigned char b = P[k];
        m.Quotes |= static_cast<uint64_t>(b == '"') << k;
        m.Backslashes |= static_cast<uint64_t>(b == '\\') << k;
        m.Marks |= static_cast<uint64_t>(b == '{' || b == '}' || b == '[' || b == ']' || b == ',') << k;
    }
#endif
    return m;
}

// Bit k set when an odd count of the bits 0..k of X is (a quote's bits: byte k is inside a string).
inline uint64_t PrefixXor(uint64_t X) {
    X ^= X << 1;
    X ^= X << 2;
    X ^= X << 4;
    X ^= X << 8;
    X ^= X << 16;
    X ^= X << 32;
    return X;
}

}  // namespace

bool TJSONArrayReader::Next(std::string_view& Element) {
    Element = {};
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
    // The element's end: its closing bracket at depth 0, or (a scalar) the first delimiter; quotes
    // open and close strings, inside which a backslash escapes the byte after it. The element is
    // cut where it lies in the input's buffer, which reads more after it as needed (so the scan
    // keeps offsets, not pointers), 64 bytes at a time: the quotes of a block give the bytes inside
    // strings at once, and only the brackets and commas outside them are looked at one by one. A
    // block with a backslash in it (rare in data) is taken byte by byte.
    size_t n = FIn.Available(), i = 0, end = std::string::npos;
    bool inString = false, escaped = false;  // at i
    int depth = 0;
    // A bracket or a comma outside strings at Pos: whether the element ends there.
    auto structural = [&](size_t Pos, unsigned char B) {
        if (B == '{' || B == '[') {
            ++depth;
        } else if (B == '}' || B == ']') {
            if (depth == 0) end = Pos;  // the array's own bracket after a scalar
            else if (--depth == 0) end = Pos + 1;
        } else if (depth == 0) {
            end = Pos;  // a comma after a scalar
        }
        return end != std::string::npos;
    };
    while (end == std::string::npos) {
        if (i >= n) {
            if (FIn.More()) {
                n = FIn.Available();
                continue;
            }
            if (depth == 0 && !inString) {
                end = n;  // a scalar at the end of the text: the next call finds the bracket missing
                break;
            }
            throw EFileFormatError(Tr("the array is not closed"), 0, FIn.Offset() + n);
        }
        const unsigned char* p = reinterpret_cast<const unsigned char*>(FIn.Data()) + i;
        // The block's bytes that are the text's (the padding after them can be read, not used).
        const size_t count = std::min<size_t>(64, n - i);
        const uint64_t valid = count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
        const TBlockMasks masks = BlockMasks(p);
        if ((masks.Backslashes & valid) || escaped) {
            for (size_t k = 0; k < count && end == std::string::npos; ++k) {
                const unsigned char b = p[k];
                if (inString) {
                    if (escaped) escaped = false;
                    else if (b == '\\') escaped = true;
                    else if (b == '"') inString = false;
                } else if (b == '"') {
                    inString = true;
                } else if (b == '{' || b == '}' || b == '[' || b == ']' || b == ',') {
                    structural(i + k, b);
                }
            }
            i += count;
            continue;
        }
        const uint64_t strings = PrefixXor(masks.Quotes & valid) ^ (inString ? ~uint64_t{0} : 0);
        uint64_t marks = masks.Marks & valid & ~strings;
        while (marks) {
            const int k = __builtin_ctzll(marks);
            if (structural(i + static_cast<size_t>(k), p[k])) break;
            marks &= marks - 1;
        }
        inString = (strings >> (count - 1)) & 1;
        i += count;
    }
    // Blanks at the end of a scalar element are the parser's to pass over.
    Element = std::string_view(FIn.Data(), end);
    FIn.Advance(end);
    return true;
}

}  // namespace linhagrafo
