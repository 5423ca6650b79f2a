#pragma once
// The printer font of a cell, a line or a direct-print job: typeface, style and pitch. Printing
// wraps a cell's text in the font's escape sequences from the driver's command page; previewing
// puts a font marker before it; the preview and the font dialog draw it with a screen font.
#include <cstdint>
#include <string>
#include <string_view>

#include "linhagrafo/core/types.h"
#include "linhagrafo/platform/classes.h"
#include "linhagrafo/platform/graphics.h"
#include "linhagrafo/printer/printer_page.h"

namespace linhagrafo {

// The in-band font change inside preview page lines: type, style and size ordinals in decimal.
inline constexpr const char* FontMarkerFormat = "#!FontDef(%d,%d,%d)!#";

class LINHAGRAFO_EXPORT TPrinterFont : public TPersistent {
    LG_DECLARE_CLASS(TPrinterFont)
public:
    TPrinterFont() = default;

    // The published values. Only a font marker (SetFontByView) can store an ordinal outside an
    // enumeration; read such values through the *Ord accessors, which return the stored byte.
    TPrinterFontType FontType() const { return static_cast<TPrinterFontType>(FFontType); }
    TPrinterFontStyle FontStyle() const { return static_cast<TPrinterFontStyle>(FFontStyle); }
    TPrinterFontSize FontSize() const { return static_cast<TPrinterFontSize>(FFontSize); }
    int FontTypeOrd() const { return FFontType; }
    int FontStyleOrd() const { return FFontStyle; }
    int FontSizeOrd() const { return FFontSize; }

    // Store a different value and call ChangedFont; an equal value, or one outside the
    // enumeration, changes nothing and notifies nobody.
    void SetFontType(TPrinterFontType Value);
    void SetFontStyle(TPrinterFontStyle Value);
    void SetFontSize(TPrinterFontSize Value);

    // Calls OnChange with this font as sender, when one is set.
    void ChangedFont();

    // From another TPrinterFont: copies the three values and notifies once, even when nothing
    // changed. Any other source raises EConvertError.
    void Assign(const TPersistent* Source) override;
    // To another TPrinterFont: sets its type, style and size through its setters, so it is
    // notified once per value that differs. Any other destination raises EConvertError.
    void AssignTo(TPersistent* Dest) const override;

    // The bytes that select this font on Page: type, pitch (or condensed on), then style
    // (italic before bold). Empty fields and out-of-range values contribute nothing.
    std::string GetStartCmd(const TPrinterPage& Page) const;
    // The bytes that bring the printer back to Draft, 10 cpp, no style after a cell: Draft unless
    // already Draft, 10 cpp for every pitch (condensed off instead for condensed), then the
    // style's off commands (italic before bold).
    std::string GetEndCmd(const TPrinterPage& Page) const;
    // Append the same bytes to Out: the engine calls these once per printed cell, into the
    // line it is building, without a temporary string.
    void AppendStartCmd(const TPrinterPage& Page, std::string& Out) const;
    void AppendEndCmd(const TPrinterPage& Page, std::string& Out) const;

    // The font marker of this font, "#!FontDef(1,1,3)!#" for Roman bold 12 cpp.
    std::string GetStartStrFormat() const;
    void AppendStartStrFormat(std::string& Out) const;
    // A marker holds until the next one, so there is no end marker: always empty.
    std::string GetEndStrFormat() const { return std::string(); }

    // Takes type, style and size from the first font marker of Text (letter case ignored). A
    // number that does not convert keeps the current value; missing numbers keep theirs; the
    // low byte of each number is stored as it is, without notifying.
    void SetFontByView(std::string_view Text);

    // Makes Font look like this printer font on screen (Courier New at the pitch's size, the
    // OEM Terminal face for condensed, bold/italic from the style). A null Font is ignored.
    void AssignFont(TFont* Font) const;

    // Not published; owners (a text cell, the font dialog) set it and clear it before they free
    // the font.
    TNotifyEvent OnChange;

private:
    std::uint8_t FFontType = pftDraft;
    std::uint8_t FFontStyle = pfsNormal;
    std::uint8_t FFontSize = fsz10Cpp;
};

}  // namespace linhagrafo
