/*
 * Keeps a small registry of keys and typed values in .reg text files, one for each root, in a
 * settings folder chosen from the environment. ParseRegFile turns the bytes of a file into a flat
 * document, TSettingsFile::Load replays that document into a tree whose paths lack the root name,
 * and FormatRegFile writes the way back. TRegistry adds a current key on top: its reads go through
 * the cached TSettingsFile::Read, its changes through TSettingsFile::Modify. Modify takes a lock
 * file, loads the file afresh, applies the change and renames a complete new copy over the old
 * one. Readers take no file lock; they notice a new file by its stat data.
 */
#include "linhagrafo/platform/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <utility>

#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "settings_p.h"

namespace linhagrafo {

namespace {

// The header of every file written here, and the one required of a file without a UTF-16 byte
// order mark.
const char* const kRegedit4 = "REGEDIT4";
// Accepted on reading only, and only in a UTF-16 file; the first change that is saved turns such a
// file into the REGEDIT4 form.
const char* const kRegedit5 = "Windows Registry Editor Version 5.00";

// Takes the reason from errno at the moment of the call, so it belongs right behind the call that
// failed.
std::string ErrnoText(const std::string& What, const std::string& Path) {
    return "cannot " + What + " " + Path + ": " + std::strerror(errno);
}

// A parse failure at a line; turned into "<file>:<line>: <reason>" by the caller.
struct TParseFault {
    // Counted from 1; faults that concern the file as a whole, such as an odd UTF-16 length, use
    // 1.
    int Line;
    std::string Reason;
};

// One logical line of a .reg file: continuation lines ending in "\" joined, and where it began.
struct TLogicalLine {
    // The first physical line of the joined ones: a bad byte on the third line of a hex list is
    // reported at the line with the value's name.
    int Number;
    std::string Text;
};

// Where the data of a value line begins (just after "="), or npos for lines of other kinds.
size_t DataStart(const std::string& S) {
    size_t i = 0;
    while (i < S.size() && (S[i] == ' ' || S[i] == '\t')) ++i;
    if (i >= S.size()) return std::string::npos;
    if (S[i] == '@') {
        ++i;
    } else if (S[i] == '"') {
        // The character after a backslash is stepped over, so an escaped quote does not end the
        // name: in "a\"=b"=hex:00 the data begins after the second equals sign.
        for (++i; i < S.size() && S[i] != '"'; ++i)
            if (S[i] == '\\') ++i;
        if (i >= S.size()) return std::string::npos;
        ++i;
    } else {
        return std::string::npos;
    }
    while (i < S.size() && (S[i] == ' ' || S[i] == '\t')) ++i;
    if (i >= S.size() || S[i] != '=') return std::string::npos;
    ++i;
    while (i < S.size() && (S[i] == ' ' || S[i] == '\t')) ++i;
    return i;
}

std::vector<TLogicalLine> SplitLines(const std::string& Text) {
    std::vector<TLogicalLine> out;
    size_t pos = 0;
    int number = 0;
    bool continuing = false;
    while (pos < Text.size()) {
        size_t end = Text.find_first_of("\r\n", pos);
        std::string line = Text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // Counts physical lines, joined ones too, so that the numbers of later lines still match
        // the file as an editor shows it.
        ++number;
        if (end == std::string::npos) {
            pos = Text.size();
        } else {
            pos = end + 1;
            // CRLF is one line end; without this step each such pair would count as two lines.
            if (Text[end] == '\r' && pos < Text.size() && Text[pos] == '\n') ++pos;
        }
        if (continuing)
            out.back().Text += TrimLeft(line);
        else
            out.push_back({number, line});
        // Hex lists go on over lines that end in "\"; a quoted text never does (its backslashes
        // are doubled and it ends with a quote).
        std::string trimmed = TrimRight(out.back().Text);
        // Tested on the joined text, not on the piece just read: a continuation piece has no name
        // or equals sign of its own, and a third line could not be recognised from the second
        // alone.
        size_t data = DataStart(trimmed);
        continuing = data != std::string::npos && data < trimmed.size() && trimmed[data] != '"' &&
                     trimmed.back() == '\\';
        if (continuing) out.back().Text = trimmed.substr(0, trimmed.size() - 1);
    }
    return out;
}

// Reads a quoted text starting at S[Pos] == '"'; returns the unescaped text and moves Pos past the
// closing quote.
std::string ReadQuoted(const std::string& S, size_t& Pos, int Line) {
    std::string out;
    ++Pos;
    while (Pos < S.size()) {
        char c = S[Pos++];
        if (c == '"') return out;
        if (c == '\\') {
            // A backslash as the last character leaves the loop and is reported as a missing
            // closing quote.
            if (Pos >= S.size()) break;
            char n = S[Pos++];
            if (n == '\\' || n == '"')
                out += n;
            else
                throw TParseFault{Line, TrFormat("unknown escape \\%1 in a quoted text", {std::string(1, n)})};
        } else {
            out += c;
        }
    }
    throw TParseFault{Line, Tr("quoted text without its closing quote")};
}

// Gives 0 to 15 for a digit of either case and -1 for anything else, which callers use as their
// syntax check.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Wants exactly two digits for each byte, with commas between and blanks allowed around the
// commas: "0a, ff" gives the bytes 10 and 255. A digit missing at the end reads as -1 through the
// bounds checks, so a cut list raises a fault instead of reading past S.
std::string ReadHexList(const std::string& S, int Line) {
    std::string out;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < S.size() && (S[i] == ' ' || S[i] == '\t')) ++i;
    };
    skipBlanks();
    if (i == S.size()) return out;  // hex: with no bytes is an empty value
    for (;;) {
        int hi = i < S.size() ? HexDigit(S[i]) : -1;
        int lo = i + 1 < S.size() ? HexDigit(S[i + 1]) : -1;
        if (hi < 0 || lo < 0) throw TParseFault{Line, Tr("bad byte in a hex list (two hex digits expected)")};
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        skipBlanks();
        if (i == S.size()) return out;
        if (S[i] != ',') throw TParseFault{Line, Tr("bad separator in a hex list (comma expected)")};
        ++i;
        skipBlanks();
        if (i == S.size()) throw TParseFault{Line, Tr("hex list ends with a comma")};
    }
}

// Takes the name, the equals sign and then the data, whose first characters decide the type. S
// must not be empty and must begin with a quote or @; ParseRegFile checks both before calling.
// Unicode tells whether the file was UTF-16, which changes how text bytes in hex(n) lists are
// decoded.
TRegValue ParseValueLine(const std::string& S, int Line, bool Unicode) {
    TRegValue v;
    size_t pos = 0;
    if (S[0] == '@') {
        // The default value has no name, so v.Name stays empty; FormatValue turns an empty name
        // back into @.
        pos = 1;
    } else {
        v.Name = ReadQuoted(S, pos, Line);
    }
    while (pos < S.size() && (S[pos] == ' ' || S[pos] == '\t')) ++pos;
    if (pos >= S.size() || S[pos] != '=') throw TParseFault{Line, Tr("\"=\" expected after the value name")};
    ++pos;
    while (pos < S.size() && (S[pos] == ' ' || S[pos] == '\t')) ++pos;
    std::string rest = TrimRight(S.substr(pos));
    // A bare minus is the request to delete the value. It is kept as a flag here and carried out
    // by TSettingsFile::Load.
    if (rest == "-") {
        v.Deleted = true;
        v.Type = rvNone;
        return v;
    }
    if (!rest.empty() && rest[0] == '"') {
        size_t p = 0;
        v.Type = rvString;
        v.Data = ReadQuoted(rest, p, Line);
        // Blanks may follow the closing quote, anything else is refused, a trailing comment
        // included.
        if (!Trim(rest.substr(p)).empty()) throw TParseFault{Line, Tr("text after the closing quote")};
        return v;
    }
    // Only the prefix tests use the lowered copy; the data itself is cut from rest.
    std::string lower = LowerCase(rest);
    if (lower.rfind("dword:", 0) == 0) {
        std::string digits = Trim(rest.substr(6));
        // Eight digits of 4 bits fill the 32 bits of n exactly, so the limit also keeps the loop
        // below from overflowing: "1f" becomes 1 * 16 + 15 = 31.
        if (digits.empty() || digits.size() > 8) throw TParseFault{Line, Tr("dword: needs 1 to 8 hex digits")};
        uint32_t n = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0) throw TParseFault{Line, Tr("dword: needs 1 to 8 hex digits")};
            n = n * 16 + static_cast<uint32_t>(d);
        }
        v.Type = rvInteger;
        v.Data = EncodeInteger(n);
        return v;
    }
    if (lower.rfind("hex:", 0) == 0) {
        v.Type = rvBinary;
        v.Data = ReadHexList(rest.substr(4), Line);
        return v;
    }
    if (lower.rfind("hex(", 0) == 0) {
        // The type number is hexadecimal as well: hex(10): means type 16.
        size_t close = rest.find("):");
        if (close == std::string::npos) throw TParseFault{Line, Tr("hex(n): expected")};
        uint32_t type = 0;
        std::string digits = rest.substr(4, close - 4);
        if (digits.empty() || digits.size() > 8) throw TParseFault{Line, Tr("bad type number in hex(n):")};
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0) throw TParseFault{Line, Tr("bad type number in hex(n):")};
            type = type * 16 + static_cast<uint32_t>(d);
        }
        v.Type = type;
        v.Data = ReadHexList(rest.substr(close + 2), Line);
        // Text types are UTF-16LE in Unicode exports; the store holds them as 8-bit texts.
        if (Unicode && (type == rvString || type == rvExpandString || type == rvMultiString)) {
            // UTF-16 units are two bytes each, so an odd count cannot be decoded. The two
            // conversions below are chained: when the first fails the second is skipped and err
            // keeps the first reason.
            if (v.Data.size() % 2 != 0) throw TParseFault{Line, Tr("UTF-16 text data of odd length")};
            std::string err;
            std::optional<std::string> utf8 = RegUtf16LeToUtf8(v.Data, err);
            std::optional<std::string> text = utf8 ? RegUtf8To1252(*utf8, err) : std::nullopt;
            if (!text) throw TParseFault{Line, err};
            v.Data = *text;
        }
        if (type == rvString) {
            // hex(1) is a text with its terminating zero.
            if (!v.Data.empty() && v.Data.back() == '\0') v.Data.pop_back();
        } else if (type == rvInteger && v.Data.size() != 4) {
            // TRegValue::AsInteger relies on four bytes, so any other length is refused while the
            // line number is still known.
            throw TParseFault{Line, Tr("hex(4): needs exactly 4 bytes")};
        }
        return v;
    }
    throw TParseFault{Line, Tr("unknown value data (\"text\", dword:, hex: or hex(n): expected)")};
}

// FirstLineLength is the width already used by the name and the prefix. A byte with its comma
// takes three columns, so a continuation line starting at column 2 holds 25 bytes: 2 + 25 * 3 = 77
// passes 76 and breaks. No comma and no break follow the last byte, since ReadHexList refuses a
// list that ends with a comma.
std::string HexList(const std::string& Data, size_t FirstLineLength) {
    // Lines wrapped as regedit wraps them: below 80 columns, continuation lines indented by two.
    std::string out;
    size_t col = FirstLineLength;
    static const char* digits = "0123456789abcdef";
    for (size_t i = 0; i < Data.size(); ++i) {
        auto b = static_cast<unsigned char>(Data[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
        col += 2;
        if (i + 1 < Data.size()) {
            out += ',';
            ++col;
            if (col > 76) {
                out += "\\\r\n  ";
                col = 2;
            }
        }
    }
    return out;
}

// The inverse of ReadQuoted: backslashes and quotes get a backslash in front, other characters go
// out unchanged.
std::string QuoteText(const std::string& S) {
    std::string out = "\"";
    for (char c : S) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A line break inside a quoted text would be taken by SplitLines as the end of the value, so texts
// holding one, or a zero byte, are written as hex(1) instead.
bool NeedsHexForm(const std::string& S) {
    for (char c : S)
        if (c == '\r' || c == '\n' || c == '\0') return true;
    return false;
}

// Chooses the shortest form that reads back to the same value: quoted text, then dword:, then a
// hex list. The integer 255 named Size gives "Size"=dword:000000ff.
std::string FormatValue(const TRegValue& V) {
    std::string line = V.Name.empty() ? "@=" : QuoteText(V.Name) + "=";
    if (V.Type == rvString && !NeedsHexForm(V.Data)) return line + QuoteText(V.Data);
    if (V.Type == rvInteger && V.Data.size() == 4) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", V.AsInteger());
        return line + buf;
    }
    std::string data = V.Data;
    if (V.Type == rvBinary) {
        line += "hex:";
    } else {
        char buf[24];
        std::snprintf(buf, sizeof buf, "hex(%x):", V.Type);
        line += buf;
        // The reader drops one closing zero from hex(1) data; adding it here keeps a text that
        // itself ends in a zero byte intact through writing and reading.
        if (V.Type == rvString) data += '\0';
    }
    return line + HexList(data, line.size());
}

// The separator check keeps "Soft" from counting as an ancestor of "Software": the character
// behind the first four is t, not a backslash. The empty path is the root and so an ancestor of
// every key.
bool IsAncestorOrSelf(const std::string& Ancestor, const std::string& Path) {
    if (Ancestor.empty()) return true;
    if (Path.size() < Ancestor.size()) return false;
    if (!SameText(Path.substr(0, Ancestor.size()), Ancestor)) return false;
    return Path.size() == Ancestor.size() || Path[Ancestor.size()] == '\\';
}

}  // namespace

// Lowest byte first, whatever the machine's own order: 0x12345678 is stored as 78 56 34 12.
std::string EncodeInteger(uint32_t N) {
    std::string d(4, '\0');
    for (int i = 0; i < 4; ++i) d[static_cast<size_t>(i)] = static_cast<char>((N >> (8 * i)) & 0xFF);
    return d;
}

// The inverse of EncodeInteger, building the number from the highest byte down. Data of any length
// but four gives 0, so a caller that must tell this from a stored 0 checks the type and size
// itself.
uint32_t TRegValue::AsInteger() const {
    if (Data.size() != 4) return 0;
    uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(Data[static_cast<size_t>(i)]);
    return n;
}

// Returns the first match or null. The pointer goes into Values and does not outlive an insertion
// or removal there.
const TRegValue* TRegKey::FindValue(const std::string& Name) const {
    for (const auto& v : Values)
        if (SameText(v.Name, Name)) return &v;
    return nullptr;
}

TRegValue* TRegKey::FindValue(const std::string& Name) {
    for (auto& v : Values)
        if (SameText(v.Name, Name)) return &v;
    return nullptr;
}

// Keeps each name once in the key: a match is overwritten in place, so it holds its position in
// the file, and only a new name is appended.
void TRegKey::SetValue(TRegValue Value) {
    if (TRegValue* v = FindValue(Value.Name)) {
        // The stored name keeps its first spelling, as a registry does.
        v->Type = Value.Type;
        v->Data = std::move(Value.Data);
        v->Deleted = false;
    } else {
        Values.push_back(std::move(Value));
    }
}

bool TRegKey::DeleteValue(const std::string& Name) {
    for (auto it = Values.begin(); it != Values.end(); ++it)
        if (SameText(it->Name, Name)) {
            Values.erase(it);
            return true;
        }
    return false;
}

// Gives paths one spelling, so that FindKey can compare them whole: slashes become backslashes,
// and leading, doubled and trailing separators go. "/Soft//App/" becomes "Soft\App"; a path of
// separators alone becomes empty, which means the root. A slash can therefore never be part of a
// key name.
std::string NormalizeKeyPath(const std::string& Path) {
    std::string out;
    for (char c : Path) {
        if (c == '/') c = '\\';
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

// Checks the encoding and header first, then files each value under the key line above it. Order,
// duplicates and deletions are kept as they stand in the text; giving them their meaning is left
// to TSettingsFile::Load. Faults from the helpers are caught here, the one place that knows the
// file name.
TRegDocument ParseRegFile(const std::string& Bytes, const std::string& FileName) {
    TRegDocument doc;
    try {
        std::string text;
        bool unicode = false;
        // The bytes FF FE are the UTF-16LE byte order mark. A file without it is taken as 8-bit
        // text and not converted.
        if (Bytes.size() >= 2 && static_cast<unsigned char>(Bytes[0]) == 0xFF &&
            static_cast<unsigned char>(Bytes[1]) == 0xFE) {
            unicode = true;
            std::string body = Bytes.substr(2);
            if (body.size() % 2 != 0) throw TParseFault{1, Tr("UTF-16 file of odd length")};
            std::string err;
            std::optional<std::string> utf8 = RegUtf16LeToUtf8(body, err);
            if (!utf8) throw TParseFault{1, err};
            text = *utf8;
        } else {
            text = Bytes;
        }
        std::vector<TLogicalLine> lines = SplitLines(text);
        if (unicode) {
            // Names and texts of the store are Windows-1252; a character outside it cannot be
            // kept and stops the import at its line rather than turning into something else.
            for (auto& l : lines) {
                std::string err;
                std::optional<std::string> t = RegUtf8To1252(l.Text, err);
                if (!t) throw TParseFault{l.Number, err};
                l.Text = *t;
            }
        }
        size_t i = 0;
        while (i < lines.size() && Trim(lines[i].Text).empty()) ++i;
        if (i == lines.size()) throw TParseFault{1, Tr("empty file (REGEDIT4 header expected)")};
        // Blank lines may come before the header, comments may not. Encoding and header must
        // agree: a UTF-16 file headed REGEDIT4 is refused, as is an 8-bit file with the long
        // header.
        std::string header = Trim(lines[i].Text);
        if (unicode ? header != kRegedit5 : header != kRegedit4)
            throw TParseFault{lines[i].Number, unicode ? TrFormat("header \"%1\" expected", {kRegedit5})
                                                       : std::string(Tr("header REGEDIT4 expected"))};
        for (++i; i < lines.size(); ++i) {
            const int number = lines[i].Number;
            std::string s = TrimLeft(lines[i].Text);
            if (Trim(s).empty() || s[0] == ';') continue;
            if (s[0] == '[') {
                std::string t = TrimRight(s);
                // Also covers a line holding just "[", so that t has at least two characters when
                // the path is cut out below.
                if (t.back() != ']') throw TParseFault{number, Tr("key line without its closing ]")};
                TRegKey key;
                std::string path = t.substr(1, t.size() - 2);
                // [-HKEY_CURRENT_USER\Old] asks for the deletion of that key; the minus is taken
                // off before the path is normalized.
                if (!path.empty() && path[0] == '-') {
                    key.Deleted = true;
                    path = path.substr(1);
                }
                key.Path = NormalizeKeyPath(path);
                if (key.Path.empty()) throw TParseFault{number, Tr("empty key path")};
                doc.Keys.push_back(std::move(key));
                continue;
            }
            if (s[0] != '"' && s[0] != '@') throw TParseFault{number, Tr("a key, a value or a comment expected")};
            // Keys.back() is used from here on, so there must be a key by now.
            if (doc.Keys.empty()) throw TParseFault{number, Tr("value before the first key")};
            if (doc.Keys.back().Deleted) throw TParseFault{number, Tr("value inside a deleted key")};
            doc.Keys.back().Values.push_back(ParseValueLine(s, number, unicode));
        }
    } catch (const TParseFault& f) {
        throw ESettingsError(TrFormat("%1:%2: %3", {FileName, std::to_string(f.Line), f.Reason}));
    }
    return doc;
}

// Writes keys in the order of the document, which for a tree built by EnsureKey puts parents
// before children. Comments and blank lines of a file read earlier are not part of the document
// and so do not come back.
std::string FormatRegFile(const TRegDocument& Document) {
    std::string out = std::string(kRegedit4) + "\r\n\r\n";
    for (const auto& k : Document.Keys) {
        // A path that itself begins with "-" gets a leading separator, which the reader drops,
        // so that it does not read back as a deletion (or, for "-" alone, as no path at all).
        const char* guard = !k.Path.empty() && k.Path[0] == '-' ? "\\" : "";
        out += "[" + std::string(k.Deleted ? "-" : "") + guard + k.Path + "]\r\n";
        for (const auto& v : k.Values) out += (v.Deleted ? (v.Name.empty() ? "@" : QuoteText(v.Name)) + "=-" : FormatValue(v)) + "\r\n";
        out += "\r\n";
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

const TRegKey* TSettingsTree::FindKey(const std::string& Path) const {
    // An empty path finds an entry only if the root key was itself created, for instance to hold
    // values; callers that treat the root as present test for the empty path themselves.
    std::string p = NormalizeKeyPath(Path);
    for (const auto& k : Keys)
        if (SameText(k.Path, p)) return &k;
    return nullptr;
}

TRegKey* TSettingsTree::FindKey(const std::string& Path) {
    return const_cast<TRegKey*>(static_cast<const TSettingsTree*>(this)->FindKey(Path));
}

// Returns the key, adding it and its missing ancestors: "A\B\C" in an empty tree adds A, then A\B,
// then A\B\C. The reference points into Keys, so the next EnsureKey or DeleteKey may invalidate
// it.
TRegKey& TSettingsTree::EnsureKey(const std::string& Path) {
    std::string p = NormalizeKeyPath(Path);
    if (TRegKey* k = FindKey(p)) return *k;
    // Ancestors first, so that the file lists a parent before its children.
    size_t sep = p.rfind('\\');
    if (sep != std::string::npos) EnsureKey(p.substr(0, sep));
    Keys.push_back(TRegKey{p, {}, false});
    return Keys.back();
}

// Removes the key with everything below it by collecting the keys that stay. The key itself must
// be present, otherwise the tree is left alone and the result is false.
bool TSettingsTree::DeleteKey(const std::string& Path) {
    std::string p = NormalizeKeyPath(Path);
    if (!FindKey(p)) return false;
    std::vector<TRegKey> kept;
    for (auto& k : Keys)
        if (!IsAncestorOrSelf(p, k.Path)) kept.push_back(std::move(k));
    Keys = std::move(kept);
    return true;
}

// Lists direct children only. Under "A", the key "A\B\C" leaves "B\C" and is skipped for its
// separator, while B comes from its own entry "A\B", which EnsureKey has made.
std::vector<std::string> TSettingsTree::SubKeyNames(const std::string& Path) const {
    std::string p = NormalizeKeyPath(Path);
    std::vector<std::string> out;
    for (const auto& k : Keys) {
        if (SameText(k.Path, p) || !IsAncestorOrSelf(p, k.Path)) continue;
        // The extra 1 skips the separator behind the parent's path; below the root there is none
        // to skip.
        std::string rest = p.empty() ? k.Path : k.Path.substr(p.size() + 1);
        if (rest.find('\\') == std::string::npos) out.push_back(rest);
    }
    return out;
}

std::string RootKeyName(TSettingsRoot Root) {
    return Root == srMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// The first variable that is set and not empty wins. LINHAGRAFO_CONFIG_DIR is taken as the folder
// itself, while the other two get a subfolder added.
std::string SettingsFolder() {
    if (const char* d = std::getenv("LINHAGRAFO_CONFIG_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/linhagrafo";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/linhagrafo";
    throw ESettingsError(Tr("no settings folder: set LINHAGRAFO_CONFIG_DIR, XDG_CONFIG_HOME or HOME"));
}

// ---------------------------------------------------------------------------------------------

namespace {

// Root names that .reg files may use for a root; regedit writes the long form.
bool IsRootName(const std::string& Name, TSettingsRoot Root) {
    if (Root == srMachine) return SameText(Name, "HKEY_LOCAL_MACHINE") || SameText(Name, "HKLM");
    return SameText(Name, "HKEY_CURRENT_USER") || SameText(Name, "HKCU");
}

// A missing file is no error: Exists becomes false and the text is empty. Every other failure to
// open raises ESettingsError, so an unreadable file is not mistaken for one that does not exist.
// St may be null.
std::string ReadWholeFile(const std::string& Path, bool& Exists, struct stat* St) {
    int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            Exists = false;
            return {};
        }
        throw ESettingsError(ErrnoText("open", Path));
    }
    Exists = true;
    if (St && ::fstat(fd, St) != 0) {
        ::close(fd);
        throw ESettingsError(ErrnoText("stat", Path));
    }
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            throw ESettingsError(ErrnoText("read", Path));
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

// Creates each level in turn, since mkdir makes only one: "/a/b" tries "/a", then "/a/b". The test
// i > 0 skips the empty name before a leading slash, and a level that already exists is passed
// over.
void MakeFolders(const std::string& Folder) {
    std::string p;
    for (size_t i = 0; i <= Folder.size(); ++i) {
        if (i == Folder.size() || (Folder[i] == '/' && i > 0)) {
            p = Folder.substr(0, i);
            if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) throw ESettingsError(ErrnoText("create folder", p));
        }
    }
}

// write may take fewer bytes than asked, so the loop goes on from done until all are out; an
// interrupted call is repeated.
void WriteAll(int Fd, const std::string& Data, const std::string& Path) {
    size_t done = 0;
    while (done < Data.size()) {
        ssize_t n = ::write(Fd, Data.data() + done, Data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw ESettingsError(ErrnoText("write", Path));
        }
        done += static_cast<size_t>(n);
    }
}

// Holds the exclusive lock of a settings file for its lifetime.
class TFileLock {
public:
    // Waits until the lock is free. flock belongs to the opened descriptor, so two TFileLock
    // objects on one path exclude each other even within a single process.
    explicit TFileLock(const std::string& Path) {
        FFd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (FFd < 0) throw ESettingsError(ErrnoText("open lock file", Path));
        while (::flock(FFd, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            // close may overwrite errno, which ErrnoText needs for its message. The descriptor has
            // to be closed here because a constructor that throws gets no destructor call.
            int e = errno;
            ::close(FFd);
            errno = e;
            throw ESettingsError(ErrnoText("lock", Path));
        }
    }
    ~TFileLock() { ::close(FFd); }  // closing releases the lock
    // A copy would close the same descriptor a second time.
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

private:
    int FFd = -1;
};

}  // namespace

TSettingsFile::TSettingsFile(std::string Folder, TSettingsRoot Root)
    : FFolder(std::move(Folder)), FRoot(Root) {
    FFileName = FFolder + (Root == srMachine ? "/machine.reg" : "/user.reg");
}

TSettingsTree TSettingsFile::Load(bool& Exists) const {
    std::string bytes;
    return Load(Exists, bytes);
}

// Replays the document in file order: a repeated value name keeps its last data, and a deletion
// affects what came before it. Bytes returns the raw text, which Modify compares with its new
// text.
TSettingsTree TSettingsFile::Load(bool& Exists, std::string& Bytes) const {
    Bytes = ReadWholeFile(FFileName, Exists, nullptr);
    const std::string& bytes = Bytes;
    TSettingsTree tree;
    // An empty file counts as empty settings here; ParseRegFile would refuse it for its missing
    // header.
    if (!Exists || bytes.empty()) return tree;
    TRegDocument doc = ParseRegFile(bytes, FFileName);
    for (auto& k : doc.Keys) {
        size_t sep = k.Path.find('\\');
        // The root name is split off, so trees hold paths like "Soft\App" however the file spelled
        // the root. A line naming only the root has no separator, and its values go to the empty
        // path.
        std::string root = k.Path.substr(0, sep);
        if (!IsRootName(root, FRoot))
            throw ESettingsError(TrFormat("%1: key %2 is not under %3", {FFileName, k.Path, RootKeyName(FRoot)}));
        std::string below = sep == std::string::npos ? std::string() : k.Path.substr(sep + 1);
        if (k.Deleted) {
            tree.DeleteKey(below);
            continue;
        }
        TRegKey& dest = tree.EnsureKey(below);
        for (auto& v : k.Values) {
            if (v.Deleted)
                dest.DeleteValue(v.Name);
            else
                dest.SetValue(std::move(v));
        }
    }
    return tree;
}

// Returns the cached tree as long as the file's stat data is unchanged, else takes it from the
// table shared in the process, else parses the file. The reference is to FCache, which a later
// Read may replace, so callers copy out what they want to keep.
const TSettingsTree& TSettingsFile::Read() {
    struct stat st {};
    bool exists = ::stat(FFileName.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) throw ESettingsError(ErrnoText("stat", FFileName));
    // Taken before the file is loaded. If the file is replaced in between, newer content sits
    // under an older stamp, and the next Read sees a difference and loads again. A missing file
    // has a stamp too, so its empty tree is cached as well.
    uint64_t stamp[5] = {exists ? 1u : 0u, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                         static_cast<uint64_t>(st.st_size),
                         static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000ull +
                             static_cast<uint64_t>(st.st_mtim.tv_nsec)};
    if (FCacheValid && std::equal(stamp, stamp + 5, FStamp)) return FCache;
    // The content as read by any reader of the same file in this process, while the file is the
    // one it was read from: the printer settings alone are opened by three readers as a print
    // starts, and parsing the file is what costs, not copying its tree.
    static std::mutex sharedLock;
    static std::map<std::string, std::pair<std::array<uint64_t, 5>, TSettingsTree>> shared;
    {
        // Held through Load, so a second reader waits and then finds the parsed tree. If Load
        // throws, nothing is stored under the new stamp.
        std::lock_guard<std::mutex> guard(sharedLock);
        auto it = shared.find(FFileName);
        if (it != shared.end() && std::equal(stamp, stamp + 5, it->second.first.begin())) {
            FCache = it->second.second;
        } else {
            bool loaded = false;
            TSettingsTree tree = Load(loaded);
            std::array<uint64_t, 5> key{};
            std::copy(stamp, stamp + 5, key.begin());
            shared[FFileName] = {key, tree};
            FCache = std::move(tree);
        }
    }
    std::copy(stamp, stamp + 5, FStamp);
    FCacheValid = true;
    return FCache;
}

// The one path by which settings reach the disk. Change works on a freshly loaded tree, and if it
// throws, nothing is written and the lock is released. It must not call Modify for the same file:
// the inner call would wait for the lock the outer one holds.
void TSettingsFile::Modify(const std::function<void(TSettingsTree&)>& Change) {
    MakeFolders(FFolder);
    // The lock is on a file of its own because the settings file is replaced by a rename: a lock
    // on it would stay with the old file while the next writer locked the new one.
    TFileLock lock(FFileName + ".lock");
    // Temporary files left by a writer that died mid-write: nobody else writes while we hold the
    // lock, so every one of them is stale.
    const std::string base = FFileName.substr(FFileName.rfind('/') + 1);
    // The file's name is part of the prefix, so a writer of user.reg leaves the temporary files of
    // machine.reg alone; those are guarded by another lock.
    const std::string tmpPrefix = "." + base + ".tmp.";
    if (DIR* d = ::opendir(FFolder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::strncmp(e->d_name, tmpPrefix.c_str(), tmpPrefix.size()) == 0)
                ::unlink((FFolder + "/" + e->d_name).c_str());
        ::closedir(d);
    }
    // Read again under the lock: another process may have changed the file since our last read.
    bool exists = false;
    std::string before;
    TSettingsTree tree = Load(exists, before);
    Change(tree);
    TRegDocument doc;
    for (const auto& k : tree.Keys) {
        TRegKey out = k;
        // Puts back the root name that Load took off: "Soft" becomes HKEY_CURRENT_USER\Soft, and
        // the empty path becomes the root name alone.
        out.Path = RootKeyName(FRoot) + (k.Path.empty() ? "" : "\\" + k.Path);
        doc.Keys.push_back(std::move(out));
    }
    std::string bytes = FormatRegFile(doc);
    // Nothing changed: the file stays as it is, without the new copy and the two syncs a write
    // costs (a value set to what it already held, a key that exists made again).
    if (exists && bytes == before) return;
    // In the same folder as the target, since rename cannot move a file to another file system.
    std::string tmp = FFolder + "/" + tmpPrefix + "XXXXXX";
    // mkstemp writes the chosen name over the X characters, so it needs a writable buffer ending
    // in zero.
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) throw ESettingsError(ErrnoText("create temporary file in", FFolder));
    tmp = name.data();
    try {
        if (::fchmod(fd, 0600) != 0) throw ESettingsError(ErrnoText("set mode of", tmp));
        WriteAll(fd, bytes, tmp);
        // The content must be on the disk before the rename, or a crash could leave the final name
        // on an incomplete file.
        if (::fsync(fd) != 0) throw ESettingsError(ErrnoText("sync", tmp));
        if (::close(fd) != 0) {
            // The descriptor is given up even when close fails; -1 keeps the handler below from
            // closing it again.
            fd = -1;
            throw ESettingsError(ErrnoText("close", tmp));
        }
        fd = -1;
        if (::rename(tmp.c_str(), FFileName.c_str()) != 0) throw ESettingsError(ErrnoText("replace", FFileName));
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    // The rename itself reaches the disk only with the folder.
    if (int dfd = ::open(FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    // Makes the next Read look beyond this object's own copy, so that it returns what was just
    // written.
    FCacheValid = false;
}

// ---------------------------------------------------------------------------------------------

TRegistry::TRegistry(TSettingsRoot Root) : FFile(SettingsFolder(), Root) {}

TRegistry::TRegistry(TSettingsRoot Root, const std::string& Folder) : FFile(Folder, Root) {}

// A leading separator makes the key absolute, otherwise it lies below the current one. With "Soft"
// current, "App" gives "Soft\App", "\App" gives "App", and an empty key gives "Soft" itself.
std::string TRegistry::Resolve(const std::string& Key) const {
    if (!Key.empty() && (Key[0] == '\\' || Key[0] == '/')) return NormalizeKeyPath(Key);
    if (FCurrentPath.empty()) return NormalizeKeyPath(Key);
    return NormalizeKeyPath(FCurrentPath + "\\" + Key);
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
    std::string path = Resolve(Key);
    // The root opens even without an entry in the tree. When a missing key may not be created, the
    // current key stays what it was.
    if (!FFile.Read().FindKey(path) && !path.empty()) {
        if (!CanCreate) return false;
        FFile.Modify([&](TSettingsTree& t) { t.EnsureKey(path); });
    }
    FCurrentPath = path;
    return true;
}

bool TRegistry::KeyExists(const std::string& Key) {
    std::string path = Resolve(Key);
    return path.empty() || FFile.Read().FindKey(path) != nullptr;
}

bool TRegistry::CreateKey(const std::string& Key) {
    std::string path = Resolve(Key);
    // Looks first, so that a key already there costs no lock. The current key does not move, and
    // failures are raised, not returned.
    if (!FFile.Read().FindKey(path)) FFile.Modify([&](TSettingsTree& t) { t.EnsureKey(path); });
    return true;
}

bool TRegistry::DeleteKey(const std::string& Key) {
    std::string path = Resolve(Key);
    bool deleted = false;
    // The result comes from the tree loaded under the lock, not from the cache, so it is right
    // even if another process removed the key meanwhile.
    FFile.Modify([&](TSettingsTree& t) { deleted = t.DeleteKey(path); });
    return deleted;
}

std::vector<std::string> TRegistry::GetKeyNames() { return FFile.Read().SubKeyNames(FCurrentPath); }

// The default value appears as an empty name. A current key that has since been deleted gives an
// empty list.
std::vector<std::string> TRegistry::GetValueNames() {
    std::vector<std::string> out;
    if (const TRegKey* k = FFile.Read().FindKey(FCurrentPath))
        for (const auto& v : k->Values) out.push_back(v.Name);
    return out;
}

bool TRegistry::HasValues() {
    const TRegKey* k = FFile.Read().FindKey(FCurrentPath);
    return k && !k->Values.empty();
}

bool TRegistry::ValueExists(const std::string& Name) { return ReadValue(Name).has_value(); }

// Returns a copy, because the pointer found here leads into the cached tree.
std::optional<TRegValue> TRegistry::ReadValue(const std::string& Name) {
    const TRegKey* k = FFile.Read().FindKey(FCurrentPath);
    if (!k) return std::nullopt;
    const TRegValue* v = k->FindValue(Name);
    if (!v) return std::nullopt;
    return *v;
}

namespace {
// Raises a different message for a missing value and for one of another type; no conversion
// between types is tried.
TRegValue Expect(std::optional<TRegValue> V, uint32_t Type, const std::string& Name, const std::string& Key,
                 const std::string& File) {
    if (!V) throw ESettingsError(TrFormat("%1: value \"%2\" of key %3 is missing", {File, Name, Key}));
    if (V->Type != Type)
        throw ESettingsError(TrFormat("%1: value \"%2\" of key %3 has another type", {File, Name, Key}));
    return *V;
}
}  // namespace

std::string TRegistry::ReadString(const std::string& Name) {
    return Expect(ReadValue(Name), rvString, Name, FCurrentPath, FFile.FileName()).Data;
}

int32_t TRegistry::ReadInteger(const std::string& Name) {
    TRegValue v = Expect(ReadValue(Name), rvInteger, Name, FCurrentPath, FFile.FileName());
    // The same 32 bits read as signed: dword:ffffffff comes back as -1.
    return static_cast<int32_t>(v.AsInteger());
}

std::string TRegistry::ReadBinaryData(const std::string& Name) {
    return Expect(ReadValue(Name), rvBinary, Name, FCurrentPath, FFile.FileName()).Data;
}

void TRegistry::WriteValue(const TRegValue& Value) {
    std::string path = FCurrentPath;
    // EnsureKey brings the key back if it was deleted after it was opened. The typed Write methods
    // all end here.
    FFile.Modify([&](TSettingsTree& t) { t.EnsureKey(path).SetValue(Value); });
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) {
    WriteValue(TRegValue{Name, rvString, Value, false});
}

void TRegistry::WriteInteger(const std::string& Name, int32_t Value) {
    WriteValue(TRegValue{Name, rvInteger, EncodeInteger(static_cast<uint32_t>(Value)), false});
}

void TRegistry::WriteBinaryData(const std::string& Name, const std::string& Bytes) {
    WriteValue(TRegValue{Name, rvBinary, Bytes, false});
}

bool TRegistry::DeleteValue(const std::string& Name) {
    std::string path = FCurrentPath;
    bool deleted = false;
    FFile.Modify([&](TSettingsTree& t) {
        // Uses FindKey, not EnsureKey, so that deleting a value never creates its key.
        if (TRegKey* k = t.FindKey(path)) deleted = k->DeleteValue(Name);
    });
    return deleted;
}

}  // namespace linhagrafo

namespace linhagrafo {

// Turns the conversion's exception into an empty result with the reason in Error, so that the
// parser can raise it again with a line number. Error is set only on failure.
std::optional<std::string> RegUtf16LeToUtf8(const std::string& Bytes, std::string& Error) {
    try {
        return Utf16LeToUtf8(Bytes);
    } catch (const EConvertError& e) {
        Error = e.what();
        return std::nullopt;
    }
}

// Fails on text that Windows-1252 cannot hold, in the same way as above; the parser calls it line
// by line to name the place.
std::optional<std::string> RegUtf8To1252(const std::string& Text, std::string& Error) {
    try {
        return Utf8ToCp1252(Text);
    } catch (const EConvertError& e) {
        Error = e.what();
        return std::nullopt;
    }
}

}  // namespace linhagrafo
