#pragma once
// Moving driver tables between machines as .reg files: the driver key of the machine settings,
// "[HKEY_LOCAL_MACHINE\SOFTWARE\KRV\Enum\Printers]", one 1469-byte binary value per model. Files
// exported by regedit on Windows (REGEDIT4 or UTF-16LE version 5.00) import as they are.
#include "linhagrafo/config.h"
#include <string>
#include <vector>

namespace linhagrafo {

class TPrinterDriverManager;

// A REGEDIT4 file holding the driver key with every stored model of Manager ("PREVIEW" is never
// stored), in list order, or only the models named in Names (letter case ignored); with the
// character-table keys when one of them names a table. A name in Names that is not a stored model
// raises Exception.
LINHAGRAFO_EXPORT std::string ExportDrivers(const TPrinterDriverManager& Manager, const std::vector<std::string>& Names = {});

struct LINHAGRAFO_EXPORT TDriverImportResult {
    std::vector<std::string> Imported;  // value names taken, in file order
    std::vector<std::string> Replaced;  // of those, the ones that replaced a stored model
    std::vector<std::string> Skipped;   // one line per value or key not taken, saying why
};

// Takes every well-formed driver value (binary, exactly 1469 bytes, not named "PREVIEW") of the
// driver key of the .reg file Bytes into the machine settings of ConfigFolder, replacing models
// of the same name, in one write. Every other value, and every other key, is reported in
// Skipped. Raises ESettingsError, importing nothing, when the file does not parse, and when it
// holds no driver key (a 64-bit Windows export's WOW6432Node key counts as the driver key).
LINHAGRAFO_EXPORT TDriverImportResult ImportDrivers(const std::string& Bytes, const std::string& FileName, const std::string& ConfigFolder);

}  // namespace linhagrafo
