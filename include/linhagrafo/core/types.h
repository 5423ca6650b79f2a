#pragma once
// Enumerations, event types and small conversions shared by every module. The enumeration value
// names are stored in form files, so they keep their historical spellings (btSumary, fpAways).
#include <string>

#include "linhagrafo/platform/classes.h"
#include "linhagrafo/platform/graphics.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

enum TLinhagrafoLineState : int { lsNormal, lsMultLine, lsStartingMultLine };
enum TPrinterFontType : int { pftDraft, pftRoman, pftSansSerif, pftLetter };
enum TPrinterFontStyle : int { pfsNormal, pfsBold, pfsItalic, pfsBoldItalic };
enum TPrinterFontSize : int { fsz5Cpp, fsz8Cpp, fsz10Cpp, fsz12Cpp, fszCondensed };
enum TLNState : int { stNone, stPrinting, stCanceled, stPreviewing, stHtmExporting };
enum TLNProgressType : int { ptNormal, ptChiq };
enum TLNBandType : int {
    btTitle,
    btPageHeader,
    btPageFooter,
    btColumnHeader,
    btColumnFooter,
    btSumary,
    btDetail,
    btSubDetail,
    btGroup,
    btGroupFooter,
    btChildBand
};
enum TLNCellType : int { ctLabel, ctData, ctRptPageNum, ctSysDate, ctSysTime, ctSysDateTime, ctSeparator };
enum TLNCharSet : int { csASCII, csOverWrite, csNormalChar };
enum TLNForcePageMode : int { fpAways, fpAfterFirstPrint };
// What a label or data cell prints its text as: the text itself, or a symbol that carries it.
enum TLNSymbol : int { syNone, syQRCode, syCode128, syEAN13, syITF };
// The error correction of a QR code: about 7, 15, 25 and 30 % of the symbol may be lost.
enum TLNQRLevel : int { qrLevelL, qrLevelM, qrLevelQ, qrLevelH };

// Value names by ordinal, for form files and the object inspector.
LINHAGRAFO_EXPORT const TEnumInfo& LinhagrafoLineStateInfo();
LINHAGRAFO_EXPORT const TEnumInfo& PrinterFontTypeInfo();
LINHAGRAFO_EXPORT const TEnumInfo& PrinterFontStyleInfo();
LINHAGRAFO_EXPORT const TEnumInfo& PrinterFontSizeInfo();
LINHAGRAFO_EXPORT const TEnumInfo& LNStateInfo();
LINHAGRAFO_EXPORT const TEnumInfo& LNProgressTypeInfo();
LINHAGRAFO_EXPORT const TEnumInfo& LNBandTypeInfo();
LINHAGRAFO_EXPORT const TEnumInfo& LNCellTypeInfo();
LINHAGRAFO_EXPORT const TEnumInfo& LNCharSetInfo();
LINHAGRAFO_EXPORT const TEnumInfo& LNForcePageModeInfo();
LINHAGRAFO_EXPORT const TEnumInfo& LNSymbolInfo();
LINHAGRAFO_EXPORT const TEnumInfo& LNQRLevelInfo();
// The text alignment of cells: taLeftJustify, taRightJustify, taCenter.
LINHAGRAFO_EXPORT const TEnumInfo& AlignmentInfo();

// Events; Sender is the component that fires them, the reference parameter is the handler's answer.
using TLNNeedDataEvent = TEvent<void(TPersistent* Sender, bool& MoreData)>;
using TLNBeforePrintEvent = TEvent<void(TPersistent* Sender, bool& PrintBand)>;
using TLNPrintEvent = TEvent<void(TPersistent* Sender, std::string& Text)>;
using TLNEvaluateExpressionEvent = TEvent<void(TPersistent* Sender, bool& Accept)>;

// The error of the HTML export.
class LINHAGRAFO_EXPORT EHtmExport : public Exception {
public:
    using Exception::Exception;
};

// The band type's value name, shown in band captions on the design surface.
LINHAGRAFO_EXPORT std::string BandTypeString(TLNBandType BandType);

// "#RRGGBB" of a colour (red in its lowest byte); the highest byte is ignored.
LINHAGRAFO_EXPORT std::string HTMColor(TColor Color);

}  // namespace linhagrafo
