#pragma once
// The INI reader of fiscal model settings and model dictionaries: the platform reader with the
// booleans those files are written with, "Sim" and "Nao".
#include "linhagrafo/config.h"
#include <string>

#include "linhagrafo/platform/ini_file.h"

namespace linhagrafo {

class LINHAGRAFO_EXPORT TFileIni : public TIniFile {
public:
    using TIniFile::TIniFile;

    // True only when the value is exactly "Sim" (letter case counts: "sim" and "SIM" are false,
    // and so is any other text); an absent key gives Default.
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const override;
    // Writes "Sim" or "Nao". Fails as TIniFile::WriteString does.
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value) override;
};

}  // namespace linhagrafo
