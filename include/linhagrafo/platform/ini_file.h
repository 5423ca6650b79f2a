#pragma once
// INI files with the rules of Windows private-profile files, for model settings and model
// dictionaries written on either system:
// - lines end in CR LF, CR or LF; bytes are kept as they are (Windows-1252);
// - "[name]" starts a section; blanks around the line and around the name are ignored, and text
//   after the last "]" is ignored;
// - "key=value" lines: blanks around the key and around the value are ignored, and one pair of
//   matching double or single quotes around the value is removed, so a value can keep blanks of
//   its own; a line without "=" is a key with an empty value;
// - lines whose first non-blank character is ";" are comments; empty lines are ignored;
// - section and key names are compared without regard to ASCII letter case; when a section or a
//   key appears twice, the first one counts (later duplicates are never read).
// The file is read once, when the object is created. Every write changes the file at once,
// replacing it whole (see ReplaceFile), and keeps its comments and the order of its lines.
#include <cstdint>
#include <string>
#include <vector>

#include "linhagrafo/platform/classes.h"
#include "linhagrafo/platform/text_file.h"

namespace linhagrafo {

class LINHAGRAFO_EXPORT TIniFile {
public:
    // Reads FileName when it exists; a missing file reads as empty (and is created by the first
    // write). Throws EInOutError when the file exists but cannot be read.
    explicit TIniFile(std::string FileName);
    virtual ~TIniFile() = default;
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return FFileName; }

    // The value of Ident in Section, or Default when the key is absent. A key present with an
    // empty value gives the empty text.
    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
    // The value read as a 32-bit integer: decimal, or hexadecimal after "0x" (or "$"); Default
    // when the key is absent or its value is not such a number (empty, "12a", out of range).
    int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) const;
    // The value read as an integer, true when it is not 0.
    virtual bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;

    // Sets Ident in Section (both created at the end when missing) and writes the file at once.
    // A section, key or value holding a line break, a key beginning with "[" or ";" or holding
    // "=", or an empty key would change other entries of the file, so it raises EConvertError
    // and nothing is written. Throws EInOutError when the file cannot be written.
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);
    // Writes "1" or "0".
    virtual void WriteBool(const std::string& Section, const std::string& Ident, bool Value);

    // The key names of Section in file order (Strings is emptied first; empty for no section).
    void ReadSection(const std::string& Section, TStringList& Strings) const;
    // The section names in file order.
    void ReadSections(TStringList& Strings) const;
    // The entries of Section as "key=value" texts, in file order.
    void ReadSectionValues(const std::string& Section, TStringList& Strings) const;
    bool SectionExists(const std::string& Section) const;
    bool ValueExists(const std::string& Section, const std::string& Ident) const;

    // Removes the section with its entries (the first of that name) and writes the file.
    void EraseSection(const std::string& Section);
    // Removes the key (its first entry) and writes the file.
    void DeleteKey(const std::string& Section, const std::string& Ident);

private:
    struct TEntry {
        int Line;           // index in FLines
        std::string Key;    // as written, trimmed
        std::string Value;  // trimmed, quotes removed
    };
    struct TSection {
        int Line;  // the header's index in FLines
        std::string Name;
        std::vector<TEntry> Entries;
        int LastLine;  // index of the section's last non-empty line
    };
    void Parse();
    const TSection* FindSection(const std::string& Section) const;
    const TEntry* FindEntry(const std::string& Section, const std::string& Ident) const;
    // Writes Lines as the whole file, then takes them as this object's contents.
    void Commit(std::vector<std::string> Lines);

    std::string FFileName;
    std::vector<std::string> FLines;  // the file as read and changed since
    std::vector<TSection> FSections;  // parsed from FLines after every change
};

}  // namespace linhagrafo
