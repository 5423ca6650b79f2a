#pragma once
// The form lines of a fiscal model file (.NTF invoices, .DUP billing notes, .MPD orders), read raw.
//
// A model file is Windows-1252 text whose lines end in CR LF, CR or LF. A line whose first
// non-blank character is "[" and whose last character is "]" is a section header naming the text
// between them, taken as it stands (no trimming inside the brackets); blanks after the "]" make
// it an ordinary line. "Especificacoes" holds settings and is read with TFileIni; "TopNota",
// "ItensNota" and "EndNota" hold form lines, which keep every character, leading and trailing
// blanks included. A line that is empty or holds only spaces is dropped from the model: a blank
// form line is written with a dictionary token. Only the space character counts as blank here.
#include <memory>
#include <string>
#include <vector>

#include "linhagrafo/platform/classes.h"
#include "linhagrafo/platform/text_file.h"

namespace linhagrafo {

// Where one section's lines lie in the reader's line list: indexes from 0, first to last
// inclusive. LastLine < FirstLine for an empty section (a header on the last line, or followed
// directly by the next header).
struct LINHAGRAFO_EXPORT TSecInfo {
    int FirstLine = 0;
    int LastLine = -1;
};

// Reads a model file once and hands out its sections' lines.
class LINHAGRAFO_EXPORT TModelFile {
public:
    // Loads FileName at once when it exists; a missing file gives a reader with no lines and no
    // sections (the caller tells the user about missing models). Throws EInOutError when the file
    // exists but cannot be read.
    explicit TModelFile(std::string FileName);
    virtual ~TModelFile();
    TModelFile(const TModelFile&) = delete;
    TModelFile& operator=(const TModelFile&) = delete;

    const std::string& FileName() const { return FFileName; }
    // Every line of the file after blank lines were dropped, headers included.
    const TStringList& Lines() const { return FLines; }
    int SectionCount() const { return static_cast<int>(FSecions.size()); }
    // Section Index (from 0, in file order): its name and where its lines lie.
    const std::string& SectionName(int Index) const { return FSecions.at(static_cast<size_t>(Index)).Name; }
    const TSecInfo& SectionInfo(int Index) const { return *FSecions.at(static_cast<size_t>(Index)).Info; }

    // (Re)loads and indexes the file, replacing what was read before. Throws EInOutError when it
    // cannot be read, leaving the reader empty.
    void LoadFileData();
    // True when a section of that name exists; letter case does not count.
    bool IsSection(const std::string& Section) const;
    // Empties Lines and appends the lines of the first section of that name (letter case does
    // not count), in order; Lines stays empty when there is no such section.
    void ReadSection(const std::string& Section, TStringList& Lines) const;
    // Frees the section records and forgets the sections (the lines stay).
    void DestroyFSecions();

private:
    struct TSection {
        std::string Name;
        std::unique_ptr<TSecInfo> Info;
    };
    const TSecInfo* Find(const std::string& Section) const;

    std::string FFileName;
    TStringList FLines;
    std::vector<TSection> FSecions;
};

// S without its leading spaces; only the space character is removed, tabs and every other
// character stay, and so do inner and trailing spaces.
LINHAGRAFO_EXPORT std::string Etrim(const std::string& S);
// S without its trailing spaces (only the space character).
LINHAGRAFO_EXPORT std::string DTrim(const std::string& S);

}  // namespace linhagrafo
