/*
 * Splits a form model text into named blocks of lines, so that a caller can fetch one block by
 * name. The constructor reads an existing file into FLines and notes in FSecions the index range
 * below each bracketed header; a missing file leaves the object without sections. IsSection and
 * ReadSection then work on that index and do not go back to the disk.
 */
#include "linhagrafo/fiscal/model_file.h"

#include "linhagrafo/platform/strutils.h"

namespace linhagrafo {

std::string Etrim(const std::string& S) {
    const auto first = S.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : S.substr(first);
}

std::string DTrim(const std::string& S) {
    const auto last = S.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : S.substr(0, last + 1);
}

TModelFile::TModelFile(std::string FileName) : FFileName(std::move(FileName)) {
    if (TextFileExists(FFileName)) LoadFileData();
}

TModelFile::~TModelFile() { DestroyFSecions(); }

void TModelFile::DestroyFSecions() { FSecions.clear(); }

void TModelFile::LoadFileData() {
    DestroyFSecions();
    FLines.Clear();
    const std::vector<std::string> all = SplitTextLines(ReadFileBytes(FFileName));
    for (const auto& line : all) {
        const std::string t = Etrim(line);
        // Blank lines carry nothing on a form and are left out, so the indexes below count only
        // the lines that are kept.
        if (t.empty()) continue;
        // The untrimmed line is stored, so its leading blanks still place the text on the form.
        const int index = FLines.Add(line);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            if (!FSecions.empty()) FSecions.back().Info->LastLine = index - 1;
            auto info = std::make_unique<TSecInfo>();
            info->FirstLine = index + 1;
            FSecions.push_back(TSection{t.substr(1, t.size() - 2), std::move(info)});
        }
    }
    if (!FSecions.empty()) FSecions.back().Info->LastLine = FLines.Count() - 1;
}

const TSecInfo* TModelFile::Find(const std::string& Section) const {
    // The first match wins when a name occurs twice.
    for (const auto& s : FSecions)
        if (SameText(s.Name, Section)) return s.Info.get();
    return nullptr;
}

bool TModelFile::IsSection(const std::string& Section) const { return Find(Section) != nullptr; }

void TModelFile::ReadSection(const std::string& Section, TStringList& Lines) const {
    Lines.Clear();
    const TSecInfo* info = Find(Section);
    if (!info) return;
    // A section without lines has LastLine below FirstLine, so nothing is added.
    for (int i = info->FirstLine; i <= info->LastLine && i < FLines.Count(); ++i) Lines.Add(FLines[i]);
}

}  // namespace linhagrafo
