/*
 * Reads and edits an INI file held as a list of lines with an index over it. Parse notes on which
 * line each section and entry stands, the read methods search that index, and an edit changes a
 * copy of the lines and hands it to Commit. Commit writes the whole file, takes over the new lines
 * and parses again, so pointers and line numbers taken from the index are stale after an edit.
 * Comments and unreadable lines keep their place, as only the touched lines change.
 */
#include "linhagrafo/platform/ini_file.h"

#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"

namespace linhagrafo {

namespace {
// One pair of matching quotes around a value is not part of it: that is how a value keeps
// blanks at its ends in a private-profile file.
std::string Unquote(std::string S) {
    // The length check keeps a lone quote from being taken for both ends of a pair.
    if (S.size() >= 2 && (S.front() == '"' || S.front() == '\'') && S.back() == S.front())
        return S.substr(1, S.size() - 2);
    return S;
}

bool HasLineBreak(const std::string& S) { return S.find_first_of("\r\n") != std::string::npos; }
}  // namespace

TIniFile::TIniFile(std::string FileName) : FFileName(std::move(FileName)) {
    // A file that does not exist gives an object without sections, not an error.
    if (TextFileExists(FFileName)) FLines = SplitTextLines(ReadFileBytes(FFileName));
    Parse();
}

void TIniFile::Parse() {
    FSections.clear();
    for (int i = 0; i < static_cast<int>(FLines.size()); ++i) {
        const std::string t = Trim(FLines[static_cast<size_t>(i)]);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            // A "[" without a closing "]" is neither a header nor an entry: such a line is
            // skipped rather than read as a key named "[...".
            const auto close = t.rfind(']');
            // The name runs to the last "]" and text after it is ignored. LastLine starts at the
            // header itself, so the first key of an empty section goes right below it.
            if (close != std::string::npos && close > 0)
                FSections.push_back(TSection{i, Trim(t.substr(1, close - 1)), {}, i});
            continue;
        }
        // Entries before the first header belong to no section and cannot be read.
        if (FSections.empty()) continue;
        const auto eq = t.find('=');
        std::string key = Trim(t.substr(0, eq));
        if (key.empty()) continue;
        // A line without "=" is a key with an empty value: substr up to npos took the whole line
        // as the key.
        std::string value = eq == std::string::npos ? std::string() : Unquote(Trim(t.substr(eq + 1)));
        auto& sec = FSections.back();
        sec.Entries.push_back(TEntry{i, std::move(key), std::move(value)});
        // Comments and blank lines do not move LastLine, so WriteString adds a key right after the
        // last entry and above the blank line before the next header.
        sec.LastLine = i;
    }
}

// With repeated headers the first section wins and the entries of later ones are not found. The
// pointer holds until the next Parse.
const TIniFile::TSection* TIniFile::FindSection(const std::string& Section) const {
    const std::string name = Trim(Section);
    for (const auto& s : FSections)
        if (SameText(s.Name, name)) return &s;
    return nullptr;
}

const TIniFile::TEntry* TIniFile::FindEntry(const std::string& Section, const std::string& Ident) const {
    const TSection* s = FindSection(Section);
    if (!s) return nullptr;
    const std::string key = Trim(Ident);
    for (const auto& e : s->Entries)
        if (SameText(e.Key, key)) return &e;
    return nullptr;
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
    const TEntry* e = FindEntry(Section, Ident);
    return e ? e->Value : Default;
}

int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) const {
    const TEntry* e = FindEntry(Section, Ident);
    return e ? StrToIntDef(e->Value, Default) : Default;
}

// The value is read as an integer, so 1, 2 and -1 all count as true.
bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

// Names that Parse would read back as something else are refused before any line is changed. A
// line break would split the entry in two, "=" would end the key early, and a leading "[" or ";"
// would turn it into a header or a comment.
void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
    const std::string section = Trim(Section);
    const std::string key = Trim(Ident);
    if (section.empty() || HasLineBreak(section) || section.find(']') != std::string::npos)
        throw EConvertError(TrFormat("INI section name not writable: \"%1\"", {Section}));
    if (key.empty() || HasLineBreak(key) || key.find('=') != std::string::npos || key[0] == '[' || key[0] == ';')
        throw EConvertError(TrFormat("INI key name not writable: \"%1\"", {Ident}));
    if (HasLineBreak(Value)) throw EConvertError(TrFormat("INI value of %1 holds a line break", {key}));

    std::vector<std::string> lines = FLines;
    if (const TEntry* e = FindEntry(section, key)) {
        // The key keeps the spelling it has in the file; the rest of the line, indentation and
        // quotes included, is replaced.
        lines[static_cast<size_t>(e->Line)] = e->Key + "=" + Value;
    } else if (const TSection* s = FindSection(section)) {
        // With the last entry at index 6 the new line goes in at index 7.
        lines.insert(lines.begin() + s->LastLine + 1, key + "=" + Value);
    } else {
        // A blank line sets the new section apart, unless the file is empty or already ends in
        // one.
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + section + "]");
        lines.push_back(key + "=" + Value);
    }
    Commit(std::move(lines));
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value) {
    WriteString(Section, Ident, IntToStr(Value));
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
    WriteString(Section, Ident, Value ? "1" : "0");
}

void TIniFile::ReadSection(const std::string& Section, TStringList& Strings) const {
    Strings.Clear();
    if (const TSection* s = FindSection(Section))
        for (const auto& e : s->Entries) Strings.Add(e.Key);
}

void TIniFile::ReadSections(TStringList& Strings) const {
    Strings.Clear();
    for (const auto& s : FSections) Strings.Add(s.Name);
}

// The values come out as ReadString gives them, without the quotes they may have in the file.
void TIniFile::ReadSectionValues(const std::string& Section, TStringList& Strings) const {
    Strings.Clear();
    if (const TSection* s = FindSection(Section))
        for (const auto& e : s->Entries) Strings.Add(e.Key + "=" + e.Value);
}

bool TIniFile::SectionExists(const std::string& Section) const { return FindSection(Section) != nullptr; }

bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) const {
    return FindEntry(Section, Ident) != nullptr;
}

void TIniFile::EraseSection(const std::string& Section) {
    const TSection* s = FindSection(Section);
    if (!s) return;
    // The section runs to the line before the next header, its comments included.
    int end = static_cast<int>(FLines.size());
    for (const auto& other : FSections)
        if (other.Line > s->Line) {
            end = other.Line;
            break;
        }
    std::vector<std::string> lines = FLines;
    lines.erase(lines.begin() + s->Line, lines.begin() + end);
    Commit(std::move(lines));
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
    const TEntry* e = FindEntry(Section, Ident);
    // Without a match the file is not written at all.
    if (!e) return;
    std::vector<std::string> lines = FLines;
    lines.erase(lines.begin() + e->Line);
    Commit(std::move(lines));
}

// All lines are written with CR LF, whatever ending they had when read.
void TIniFile::Commit(std::vector<std::string> Lines) {
    std::string text;
    for (const auto& line : Lines) {
        text += line;
        text += "\r\n";
    }
    // The file first: when it cannot be written, what this object reads stays what the file holds.
    ReplaceFile(FFileName, text);
    FLines = std::move(Lines);
    // The edit shifted line numbers, so the index is built anew.
    Parse();
}

}  // namespace linhagrafo
