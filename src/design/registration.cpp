/*
 * Tells the form designer which components, property editors and component editors it offers.
 * RegisterLinhagrafoDesign is the entry point: under a once flag it registers the fiscal classes,
 * then the palette components unit by unit, then the editors. The small helpers in the unnamed
 * namespace hold no state and have no guard of their own, so they rely on that flag to run once
 * per process.
 */
#include "linhagrafo/design/registration.h"

#include <mutex>

#include "linhagrafo/design/editors.h"
#include "linhagrafo/design/palette.h"
#include "linhagrafo/fiscal/registration.h"
#include "linhagrafo/html/font_list.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/printer_font.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo {

namespace {

// One Register per unit that defines components, as the designer calls them.
void RegisterLN2000() {
    // Class names are plain strings here, so the compiler won't catch a misspelt or renamed class;
    // a rename must be repeated by hand.
    RegisterComponents(LinhagrafoPalettePage, "LN2000",
                       {"TLinhagrafo", "TLNDirectPrint", "TLNTextBand", "TLNDetailBand", "TLNSubDetailBand",
                        "TLNGroupBand", "TLNChildBand", "TLNTextLine", "TLNDataLine", "TLNHtmExport"});
}
void RegisterLNPrintDlg() { RegisterComponents(LinhagrafoPalettePage, "LNPrintDlg", {"TLNPrinterDialog"}); }
void RegisterLNPreview() { RegisterComponents(LinhagrafoPalettePage, "LNPreview", {"TLNPreview"}); }
void RegisterLNNotaFisc() { RegisterComponents(LinhagrafoPalettePage, "LNNotaFisc", {"TLNNotaFiscal", "TLNCob"}); }
void RegisterLayoutDlg() { RegisterComponents(LinhagrafoPalettePage, "LayoutDlg", {"TLayOutDialog"}); }

void RegisterLNDesign() {
    RegisterPropertyEditor("string", &TOXCustomManager::StaticClassInfo(), "PrnDriverName",
                           PropertyEditorFactory<TPrnNameProperty>());
    // The type name comes from the class info, so unlike the literal "string" and "event" keys it
    // follows a rename of the class.
    RegisterPropertyEditor(TPrinterFont::StaticClassInfo().Name, nullptr, "", PropertyEditorFactory<PRinterFontProperty>());
    RegisterPropertyEditor("string", nullptr, "", PropertyEditorFactory<TLNDataFieldNameProperty>());
    RegisterPropertyEditor("event", nullptr, "", PropertyEditorFactory<TLNEventProperty>());
    RegisterPropertyEditor("string", &TFontListItem::StaticClassInfo(), "HtmFontName",
                           PropertyEditorFactory<TLNHTMFontNameProperty>());
    RegisterComponentEditor(TLinhagrafo::StaticClassInfo(), ComponentEditorFactory<TLinhagrafoEditor>());
    // The line editors are registered too: their "Editar Linha" is the quickest way to a line's
    // cells, and without a registration nothing would ever reach them.
    RegisterComponentEditor(TLNTextLine::StaticClassInfo(), ComponentEditorFactory<TLNTextLineEditor>());
    RegisterComponentEditor(TLNDataLine::StaticClassInfo(), ComponentEditorFactory<TLNDataLineEditor>());
}

}  // namespace

// Stands outside the once flag: a direct call runs RegisterFiscalClasses again, even after
// RegisterLinhagrafoDesign has done so.
void RegisterDesignClasses() {
    RegisterFiscalClasses();
}

void RegisterLinhagrafoDesign() {
    static std::once_flag once;
    // Concurrent callers wait here until the first has finished. If a step throws, the flag stays
    // unset and the next call starts again from the first step, repeating registrations already
    // made.
    std::call_once(once, [] {
        RegisterDesignClasses();
        RegisterLN2000();
        RegisterLNPrintDlg();
        RegisterLNPreview();
        RegisterLNNotaFisc();
        RegisterLayoutDlg();
        RegisterLNDesign();
    });
}

}  // namespace linhagrafo
