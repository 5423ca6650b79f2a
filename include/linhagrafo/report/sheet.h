#pragma once
// The borderless panel under the report, its bands and its printable lines.
#include "linhagrafo/config.h"
#include <functional>
#include <memory>

#include "linhagrafo/platform/controls.h"
#include "linhagrafo/platform/graphics.h"

namespace linhagrafo {

class TPrinterFont;

class LINHAGRAFO_EXPORT TLNCustomSheet : public TControl {
    LG_DECLARE_CLASS(TLNCustomSheet)
public:
    explicit TLNCustomSheet(TComponent* AOwner);
    ~TLNCustomSheet() override;

    // The canvas used to measure the design surface. The Qt layer installs a factory for real font
    // metrics; without one a TRecordingCanvas with fixed metrics measures.
    TCanvas& Canvas();
    static void SetCanvasFactory(std::function<std::unique_ptr<TCanvas>()> Factory);

    // Sets the canvas to the screen simulation of Font and returns Chars times the width of "W"
    // and the height of "W", in pixels.
    TSize DimFont(const TPrinterFont& Font, int Chars);

    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool V) { FCtl3D = V; }

private:
    std::unique_ptr<TCanvas> FCanvas;
    bool FCtl3D = false;
};

}  // namespace linhagrafo
