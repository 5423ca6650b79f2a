#include "linhagrafo/core/types.h"

#include <cstdio>

namespace linhagrafo {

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

std::string HTMColor(TColor Color) {
    const auto v = static_cast<uint32_t>(Color);
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", v & 0xFFu, (v >> 8) & 0xFFu, (v >> 16) & 0xFFu);
    return buf;
}

}  // namespace linhagrafo
