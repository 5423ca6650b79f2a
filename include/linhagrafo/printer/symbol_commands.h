#pragma once
// The commands that print a QR code or a barcode in each printer language.
//
// A driver table may name the command set its printer speaks. The printer then draws the symbols
// of symbol cells itself: the stream carries the symbol's text in the printer's own command, never
// a picture. A language without such a command cannot print the symbol at all, and saying so is
// better than printing its text in its place: `check` reports it, and a print run refuses it.
#include "linhagrafo/config.h"
#include <cstddef>
#include <string>
#include <string_view>

#include "linhagrafo/core/types.h"
#include "linhagrafo/platform/controls.h"
#include "linhagrafo/printer/printer_language.h"

namespace linhagrafo {

// How a symbol cell wants its symbol drawn. Sizes are in printer dots: 1/203 inch on a receipt
// printer (ESC/POS), 1/180 inch on a 24-pin printer (ESC/P2).
struct LINHAGRAFO_EXPORT TSymbolSettings {
    TLNSymbol Kind = syNone;
    TLNQRLevel Level = qrLevelM;  // QR codes
    int ModuleSize = 4;           // dots a side of a QR module (1 to 16); dots a bar module (2 to 6)
    int BarHeight = 80;           // barcodes: height of the bars in dots (1 to 255)
    bool HumanReadable = true;    // barcodes: the text under the bars
    bool operator==(const TSymbolSettings&) const = default;
};

inline constexpr int MinQRModule = 1, MaxQRModule = 16;
inline constexpr int MinBarModule = 2, MaxBarModule = 6;
inline constexpr int MinBarHeight = 1, MaxBarHeight = 255;
// The most data bytes one QR command of ESC/POS carries (its store function's length field, and
// what a version 40 symbol holds at level L in bytes).
inline constexpr std::size_t MaxQRData = 2953;

// "QR code", "CODE128", "EAN-13", "ITF".
LINHAGRAFO_EXPORT std::string SymbolName(TLNSymbol Kind);
LINHAGRAFO_EXPORT bool IsBarcode(TLNSymbol Kind);

// Why Language cannot print the symbol Symbol describes ("ESC/P2 has no QR code command"); empty when it can.
LINHAGRAFO_EXPORT std::string SymbolLanguageProblem(TPrinterLanguage Language, const TSymbolSettings& Symbol);
// Why Data cannot be the symbol Symbol describes ("EAN-13 takes 12 or 13 digits"), or its sizes are outside
// what the commands take; empty when it can. The check digit of a 13-digit EAN-13 must be right.
LINHAGRAFO_EXPORT std::string SymbolDataProblem(const TSymbolSettings& Symbol, std::string_view Data);

// The bytes that print Data as the symbol Symbol describes on a printer of Language, Alignment being the cell's
// (ESC/POS centres or right-aligns the symbol on the paper; the line must hold nothing before it).
// On ESC/P2 the paper is fed by the symbol's height after it, so the next line prints below it.
// Raises EPrinterError with the reason when SymbolLanguageProblem or SymbolDataProblem has one.
LINHAGRAFO_EXPORT std::string SymbolCommand(TPrinterLanguage Language, const TSymbolSettings& Symbol,
                                            std::string_view Data, TAlignment Alignment);

}  // namespace linhagrafo
