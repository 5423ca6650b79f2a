/*
 * Gives a sheet a canvas to measure text on, made on first use by a factory shared by all sheets
 * or, with none set, as a TRecordingCanvas. A factory set later leaves a sheet that already has
 * its canvas unchanged. The printer dialog is opened by its form name.
 */
#include "linhagrafo/report/sheet.h"

#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/printer/printer_font.h"
#include "linhagrafo/report/exporter.h"
#include "linhagrafo/report/printer_setup.h"
#include "linhagrafo/platform/ui.h"

namespace linhagrafo {

namespace {
std::function<std::unique_ptr<TCanvas>()>& Factory() {
    static std::function<std::unique_ptr<TCanvas>()> f;
    return f;
}
}  // namespace

LG_DEFINE_ABSTRACT_CLASS(TLNCustomSheet, TControl, LG_NO_PROPS)
LG_DEFINE_ABSTRACT_CLASS(TLNCustomExporter, TComponent, LG_NO_PROPS)
LG_DEFINE_ABSTRACT_CLASS(TPrinterDialogData, TComponent, LG_NO_PROPS)

TLNCustomSheet::TLNCustomSheet(TComponent* AOwner) : TControl(AOwner) {}

TLNCustomSheet::~TLNCustomSheet() { Destroying(); }

TCanvas& TLNCustomSheet::Canvas() {
    if (!FCanvas) FCanvas = Factory() ? Factory()() : std::make_unique<TRecordingCanvas>();
    return *FCanvas;
}

void TLNCustomSheet::SetCanvasFactory(std::function<std::unique_ptr<TCanvas>()> F) { Factory() = std::move(F); }

TSize TLNCustomSheet::DimFont(const TPrinterFont& Font, int Chars) {
    TCanvas& c = Canvas();
    Font.AssignFont(&c.Font());
    // The width of one W times Chars, so 10 characters at 8 units give 80, whatever the text.
    return {Chars * c.TextWidth("W"), c.TextHeight("W")};
}

bool ExecutePrinterDialog(TPrinterDialogData& Data) { return UI().ShowForm("TFOxPrinterDialog", &Data) == mrOk; }

}  // namespace linhagrafo
