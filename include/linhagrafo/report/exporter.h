#pragma once
// What a report run asks of an exporter. The HTML exporter implements it; the run loop and the
// printable lines call exactly these operations.
#include <string>

#include "linhagrafo/platform/classes.h"
#include "linhagrafo/platform/controls.h"
#include "linhagrafo/platform/graphics.h"

namespace linhagrafo {

class TPrinterFont;

class LINHAGRAFO_EXPORT TLNCustomExporter : public TComponent {
    LG_DECLARE_CLASS(TLNCustomExporter)
public:
    using TComponent::TComponent;

    // A page starts (only for pages inside the report's page range).
    virtual void NewPage() = 0;
    // The current page ends (every page end of the run).
    virtual void EndPage() = 0;
    // The run ends (also after a cancellation or an error).
    virtual void EndExport() = 0;
    // One piece of the page's body (a table row, a footer paragraph).
    virtual void WriteData(const std::string& Text) = 0;
    // False when the whole report goes into one file: forced page breaks are then skipped.
    virtual bool MultiplePages() const = 0;

    // Markup around one printable line and around each of its cells.
    virtual void WriteTableHeader(TColor RowColor) = 0;
    virtual void WriteLineHeader() = 0;
    virtual void WriteLineFooter() = 0;
    virtual void WriteTableFooter() = 0;
    // WidthPercent is the cell's share of an 80-column line.
    virtual std::string GetCelHeader(int WidthPercent, TAlignment Alignment) = 0;
    virtual std::string GetCelFooter() = 0;
    // True when label cells with a replicate character export as a blank.
    virtual bool DisableReplicateChars() const = 0;
    // Text wrapped in the markup of the font map for Font and Color.
    virtual std::string HTMFont(const std::string& Text, const TPrinterFont& Font, TColor Color) = 0;
};

}  // namespace linhagrafo
