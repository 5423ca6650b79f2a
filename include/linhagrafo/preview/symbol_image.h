#pragma once
// QR codes and barcodes as pictures: the modules of a symbol cell's symbol (encoded by libqrencode
// and zint, never by code of our own), drawn on a canvas for the preview and the PNG and PDF
// pages, or written as SVG for the HTML export; and the in-band marker that carries a symbol
// through a preview page file.
//
// Sizes are in printer dots as the cell gives them (TSymbolSettings). A picture takes 12 dots for the
// width of a reference character, the width of Font A on a receipt printer, so a symbol stands
// beside the text as it will on the paper of the 48 columns of 80 mm.
#include "linhagrafo/config.h"
#include <string>
#include <string_view>
#include <vector>

#include "linhagrafo/platform/controls.h"
#include "linhagrafo/platform/graphics.h"
#include "linhagrafo/printer/symbol_commands.h"

namespace linhagrafo {

// The modules of a symbol: Rows × Columns, row by row, 1 for a dark one. A barcode is one row,
// its bars running its whole height.
struct LINHAGRAFO_EXPORT TSymbolModules {
    int Columns = 0, Rows = 0;
    std::vector<unsigned char> Cells;
    std::string Text;  // barcodes: the text under the bars (EAN-13 with its check digit)
    bool Dark(int X, int Y) const { return Cells[static_cast<size_t>(Y) * static_cast<size_t>(Columns) + static_cast<size_t>(X)] != 0; }
};

// Encodes Data as the symbol Symbol describes into Out. Returns false with the reason in Error (the one of
// SymbolDataProblem, or the encoder's own) when it cannot be.
LINHAGRAFO_EXPORT bool EncodeSymbol(const TSymbolSettings& Symbol, std::string_view Data, TSymbolModules& Out,
                                    std::string& Error);

// Printer dots to a reference character: the scale of every picture of a symbol.
inline constexpr int SymbolDotsPerColumn = 12;

// Size in pixels of the picture of Modules drawn at PixelsPerDot: a QR code with a quiet zone of
// two modules above and below it; a barcode with its text under it when Symbol asks for it.
struct LINHAGRAFO_EXPORT TSymbolSize {
    int Width = 0, Height = 0;
};
LINHAGRAFO_EXPORT TSymbolSize SymbolPictureSize(const TSymbolSettings& Symbol, const TSymbolModules& Modules,
                                                double PixelsPerDot, int TextHeight);
// Draws the picture with its top left corner at (Left, Top): black modules on white, the text of
// a barcode centred under its bars in the canvas's font.
LINHAGRAFO_EXPORT void DrawSymbol(TCanvas& Canvas, const TSymbolSettings& Symbol, const TSymbolModules& Modules,
                                  int Left, int Top, double PixelsPerDot);

// The symbol as an SVG element of Width × Height CSS pixels at one pixel a dot (a QR code with a
// quiet zone of four modules around it), for an HTML page: one path of the dark modules, and a
// barcode's text under its bars. Text is written with the characters of XML escaped.
LINHAGRAFO_EXPORT std::string SymbolSvg(const TSymbolSettings& Symbol, const TSymbolModules& Modules);

// The marker that stands for a symbol in a preview page line: "#!Symbol(k,l,m,h,t,a,w,HEX)!#",
// kind, level, module, height, text under the bars (0/1), alignment, width of the cell in
// characters, and the data in hexadecimal (so that no byte of it can end the marker or the line).
LINHAGRAFO_EXPORT std::string SymbolMarker(const TSymbolSettings& Symbol, TAlignment Alignment, int Width,
                                           std::string_view Data);
// Reads a marker SymbolMarker wrote; false for anything else (a damaged or foreign marker).
LINHAGRAFO_EXPORT bool ReadSymbolMarker(std::string_view Marker, TSymbolSettings& Symbol, TAlignment& Alignment,
                                        int& Width, std::string& Data);

}  // namespace linhagrafo
