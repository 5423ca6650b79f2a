#pragma once
// The readers under the file datasets: the bytes of a file or of standard input, read in blocks
// and read again from an earlier offset; the records of a CSV text; the elements of a JSON array,
// cut apart without holding the array. Exported for the tests and the fuzz targets.
#include "linhagrafo/config.h"
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace linhagrafo {

// A fault of the bytes read, at Line (CSV) or Offset (JSON); the dataset adds the file's name.
class LINHAGRAFO_EXPORT EFileFormatError : public std::runtime_error {
public:
    EFileFormatError(const std::string& Message, int64_t Line, uint64_t Offset)
        : std::runtime_error(Message), FLine(Line), FOffset(Offset) {}
    int64_t Line() const { return FLine; }
    uint64_t Offset() const { return FOffset; }

private:
    int64_t FLine;
    uint64_t FOffset;
};

// Bytes read in blocks from a file, from standard input or from memory. Standard input from a
// pipe is copied to an unlinked temporary file as it is read, so that any offset already read can
// be read again; from a regular file it is read there, from the offset it was at.
// The bytes held are followed by at least Padding more that can be read (of no meaning), so that a
// parser that reads ahead in wide words can take them where they are.
class LINHAGRAFO_EXPORT TFileInput {
public:
    static constexpr size_t Padding = 64;

    TFileInput() = default;
    ~TFileInput();
    TFileInput(const TFileInput&) = delete;
    TFileInput& operator=(const TFileInput&) = delete;

    // Path "-" is standard input. False with Error set (the system's message) when it cannot be read.
    bool OpenFile(const std::string& Path, std::string& Error);
    void OpenBytes(std::string Bytes);
    void Close();

    // The next byte, or -1 at the end.
    int Get() {
        if (FPos == FEnd && !Fill()) return -1;
        return static_cast<unsigned char>(FBuf[FPos++]);
    }
    int Peek() {
        if (FPos == FEnd && !Fill()) return -1;
        return static_cast<unsigned char>(FBuf[FPos]);
    }
    // The bytes held from the current one on (at least one unless at the end), and moving past them.
    const char* Data() const { return FBuf.data() + FPos; }
    size_t Available() {
        if (FPos == FEnd) Fill();
        return FEnd - FPos;
    }
    void Advance(size_t N) { FPos += N; }
    // More bytes after those held, which stay held (moved to the buffer's start, so Data() moves);
    // the buffer grows when they fill it. False at the end.
    bool More() { return Fill(); }
    uint64_t Offset() const { return FBufStart + FPos; }
    // To an offset already read (or the one reached).
    void SeekTo(uint64_t Offset);

private:
    bool Fill();
    int FFd = -1;       // the file, or the copy of standard input
    bool FStdin = false;
    bool FMemory = false;
    uint64_t FCopied = 0;  // bytes of standard input in the copy
    uint64_t FBase = 0;    // the file's offset of the input's first byte (standard input from a file)
    bool FStdinEnded = false;
    std::string FBuf;
    size_t FPos = 0, FEnd = 0;
    uint64_t FBufStart = 0;
};

// The records of a CSV text: Delimiter between fields, CR LF or LF between records, fields in
// double quotes holding anything (a quote doubled). A line with nothing on it is no record.
class LINHAGRAFO_EXPORT TCSVReader {
public:
    TCSVReader(TFileInput& Input, char Delimiter);
    // The fields of the next record (quotes taken off) into Fields, which keeps its storage;
    // false at the end. The texts are the reader's, good until the next call. An unclosed quote,
    // or a character other than a delimiter or a line break after a closing quote, raises
    // EFileFormatError at the line the record starts on.
    bool Next(std::vector<std::string_view>& Fields);
    // The line the record last read starts on, and the one the next starts on or after.
    int64_t RecordLine() const { return FRecordLine; }
    int64_t Line() const { return FLine; }
    void SeekTo(uint64_t Offset, int64_t Line) {
        FIn.SeekTo(Offset);
        FLine = Line;
    }

private:
    struct TSpan {
        size_t From, Size;  // in the record's bytes, or in FUnquoted[Size] when From is npos
    };
    TFileInput& FIn;
    char FDelimiter;
    bool FStop[256] = {};  // the bytes that end an unquoted field
    int64_t FLine = 1;
    int64_t FRecordLine = 0;
    std::vector<TSpan> FSpans;
    std::vector<std::string> FUnquoted;  // quoted fields with a doubled quote, taken out
};

// The elements of a JSON array, one at a time: Begin reads up to the first one; Next gives each
// element's text, cut at its end by counting brackets outside strings (the element itself is
// parsed by the JSON parser, which finds every other fault). Bytes after the closing bracket
// other than blanks, a missing bracket or comma raise EFileFormatError at their offset.
class LINHAGRAFO_EXPORT TJSONArrayReader {
public:
    explicit TJSONArrayReader(TFileInput& Input) : FIn(Input) {}
    // Reads blanks (and a UTF-8 byte order mark) and the opening bracket.
    void Begin();
    // The next element's text into Element (the input's bytes, followed by TFileInput::Padding
    // more that can be read, good until the input reads on); false after the closing bracket.
    // ElementOffset is where it starts.
    bool Next(std::string_view& Element);
    uint64_t ElementOffset() const { return FElementOffset; }
    // Before an element (an offset Next was at, with the count of elements before it).
    void SeekTo(uint64_t Offset, bool First) {
        FIn.SeekTo(Offset);
        FFirst = First;
        FDone = false;
    }
    uint64_t Offset() const { return FIn.Offset(); }
    bool AtFirst() const { return FFirst; }

private:
    void SkipBlanks();
    TFileInput& FIn;
    bool FFirst = true;
    bool FDone = false;
    uint64_t FElementOffset = 0;
};

}  // namespace linhagrafo

#include "linhagrafo/data/dataset.h"

namespace linhagrafo {

// Whether S has no byte above 0x7F (the same text in UTF-8 and Windows-1252), eight bytes at a time.
inline bool IsAsciiText(std::string_view S) {
    const char* p = S.data();
    size_t n = S.size();
    uint64_t high = 0;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        high |= w;
    }
    for (; n > 0; ++p, --n) high |= static_cast<unsigned char>(*p);
    return (high & 0x8080808080808080ull) == 0;
}

// How the text of a value is written: the decimal separator of its numbers (no grouping) and the
// picture of its dates ("yyyy-mm-dd", the default, for the ISO forms with an optional time).
struct LINHAGRAFO_EXPORT TTextConventions {
    char DecimalSeparator = '.';
    std::string DateFormat = "yyyy-mm-dd";
};

// What a text that does not read as a kind is said to lack, for the error ("a number", "a date").
LINHAGRAFO_EXPORT std::string KindWord(TFieldType Kind);

// Text (Windows-1252) as a value of Kind into Out: integers with an optional sign; numbers with the
// convention's separator (a decimal kind's of at most 18 digits); dates in the picture; booleans
// true, false, 1 or 0 (letter case ignored); text as it is. False when it does not read as one.
LINHAGRAFO_EXPORT bool ValueOfText(std::string_view Text, TFieldType Kind, const TTextConventions& Conventions,
                                   TFieldValue& Out);

}  // namespace linhagrafo
