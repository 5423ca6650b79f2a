#include "linhagrafo/core/types.h"

#include <cstdint>
#include <cstdio>
#include <iterator>

namespace linhagrafo {

// The table is a function-local static, so it is built on the first call, even when that call
// comes from another file's static initialiser. Later calls return a reference to the same object.
// The names arrive through __VA_ARGS__, so lists of different lengths share one macro.
#define LG_ENUM_INFO(Fn, TypeName, ...)                            \
    const TEnumInfo& Fn() {                                        \
        static const TEnumInfo info{TypeName, {__VA_ARGS__}};      \
        return info;                                               \
    }

LG_ENUM_INFO(LinhagrafoLineStateInfo, "TLinhagrafoLineState", "lsNormal", "lsMultLine", "lsStartingMultLine")
LG_ENUM_INFO(PrinterFontTypeInfo, "TPrinterFontType", "pftDraft", "pftRoman", "pftSansSerif", "pftLetter")
LG_ENUM_INFO(PrinterFontStyleInfo, "TPrinterFontStyle", "pfsNormal", "pfsBold", "pfsItalic", "pfsBoldItalic")
LG_ENUM_INFO(PrinterFontSizeInfo, "TPrinterFontSize", "fsz5Cpp", "fsz8Cpp", "fsz10Cpp", "fsz12Cpp", "fszCondensed")
LG_ENUM_INFO(LNStateInfo, "TLNState", "stNone", "stPrinting", "stCanceled", "stPreviewing", "stHtmExporting")
LG_ENUM_INFO(LNProgressTypeInfo, "TLNProgressType", "ptNormal", "ptChiq")
LG_ENUM_INFO(LNBandTypeInfo, "TLNBandType", "btTitle", "btPageHeader", "btPageFooter", "btColumnHeader",
             "btColumnFooter", "btSumary", "btDetail", "btSubDetail", "btGroup", "btGroupFooter", "btChildBand")
LG_ENUM_INFO(LNCellTypeInfo, "TLNCellType", "ctLabel", "ctData", "ctRptPageNum", "ctSysDate", "ctSysTime",
             "ctSysDateTime", "ctSeparator")
LG_ENUM_INFO(LNCharSetInfo, "TLNCharSet", "csASCII", "csOverWrite", "csNormalChar")
LG_ENUM_INFO(LNForcePageModeInfo, "TLNForcePageMode", "fpAways", "fpAfterFirstPrint")
LG_ENUM_INFO(LNSymbolInfo, "TLNSymbol", "syNone", "syQRCode", "syCode128", "syEAN13", "syITF")
LG_ENUM_INFO(LNQRLevelInfo, "TLNQRLevel", "qrLevelL", "qrLevelM", "qrLevelQ", "qrLevelH")
LG_ENUM_INFO(AlignmentInfo, "TAlignment", "taLeftJustify", "taRightJustify", "taCenter")

#undef LG_ENUM_INFO

std::string BandTypeString(TLNBandType BandType) {
    // Every type shows its value name; the two late additions (group footer, child band) too.
    const std::string name = LNBandTypeInfo().NameOf(BandType);
    return name;
}

namespace {

// System colours in the usual light desktop theme, by their index (the low byte of a colour whose
// highest byte is set), as colour values (red in the lowest byte). An HTML page has no system palette: without these a clBtnFace
// background was written from its low bytes as #0F0000, nearly black.
constexpr uint32_t kLightThemeRGB[] = {
    0xC8C8C8,  // 0 scroll bar
    0x000000,  // 1 desktop background
    0xD1B499,  // 2 active caption
    0xDBCDBF,  // 3 inactive caption
    0xF0F0F0,  // 4 menu
    0xFFFFFF,  // 5 window
    0x646464,  // 6 window frame
    0x000000,  // 7 menu text
    0x000000,  // 8 window text
    0x000000,  // 9 caption text
    0xB4B4B4,  // 10 active border
    0xFCF7F4,  // 11 inactive border
    0xABABAB,  // 12 application work space
    0xD77800,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xF0F0F0,  // 15 button face
    0xA0A0A0,  // 16 button shadow
    0x6D6D6D,  // 17 grey text
    0x000000,  // 18 button text
    0x000000,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x696969,  // 21 3-D dark shadow
    0xE3E3E3,  // 22 3-D light
    0x000000,  // 23 info text
    0xE1FFFF,  // 24 info background
    0x000000,  // 25 (unused)
    0xCC6600,  // 26 hot light
    0xEAD1B9,  // 27 gradient active caption
    0xF2E4D7,  // 28 gradient inactive caption
    0xFF9933,  // 29 menu highlight
    0xF0F0F0,  // 30 menu bar
};

}  // namespace

std::string HTMColor(TColor Color) {
    auto v = static_cast<uint32_t>(Color);
    if ((v & 0xFF000000u) == 0xFF000000u) {
        const uint32_t index = v & 0xFFu;
        v = index < std::size(kLightThemeRGB) ? kLightThemeRGB[index] : 0x000000u;
    }
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", v & 0xFFu, (v >> 8) & 0xFFu, (v >> 16) & 0xFFu);
    return buf;
}

}  // namespace linhagrafo
