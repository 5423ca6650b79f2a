#pragma once
// The page renderer: a page file of the page store drawn as a printed sheet (white, a grey border,
// two dotted margin guides, the lines in the fixed-pitch screen fonts that stand for the printer's
// fonts), and the light control that shows such a sheet scaled by a zoom percentage.
//
// Everything is measured in cells of the reference font, the screen font of a default printer font
// (12-point Courier New): w = the width of "W", h = the height of "Q", line pitch L = h + h div 3.
// A page of `lines` × `columns` is a sheet of (lines + 2) L by (columns + 6) w pixels; the text
// starts 3 w from the left edge and line k stands with its bottom at k L from the top.
//
// Drawing goes through the canvas interface only: with the Qt layer installed the bitmaps are
// images; without it they record what is drawn, which is how the tests see positions and fonts.
#include "linhagrafo/config.h"
#include <memory>
#include <string>
#include <string_view>

#include "linhagrafo/platform/controls.h"
#include "linhagrafo/platform/graphics.h"
#include "linhagrafo/printer/printer_font.h"

namespace linhagrafo {

class TLNViewCtrl;
class TPageFileReader;
class TPrintedGlyphs;
struct TDriverCharTable;

// The glyphs a driver's table prints (TPrintedGlyphs), made once per table for the process.
LINHAGRAFO_EXPORT std::shared_ptr<const TPrintedGlyphs> SharedPrintedGlyphs(const TDriverCharTable& Table);
// Those of the selected driver of the process's driver manager; of no table without a manager.
LINHAGRAFO_EXPORT std::shared_ptr<const TPrintedGlyphs> SelectedDriverGlyphs();

// The largest sheet drawn. A header that asks for more lines or columns (a foreign or damaged
// file) is drawn at these sizes, and one that asks for none or fewer than none takes the defaults
// (60 lines, 80 columns): no file can ask for an image larger than about 3.1 × 6.0 thousand pixels.
inline constexpr int MaxSheetLines = 250;
inline constexpr int MaxSheetColumns = 300;

class LINHAGRAFO_EXPORT TLNViewDraw {
public:
    // No store; the default font and an empty page bitmap (of the installed kind, NewBitmap).
    TLNViewDraw();
    // Draws into PageBitmap (a PDF's sheets, say) instead.
    explicit TLNViewDraw(std::unique_ptr<TBitmap> PageBitmap);
    ~TLNViewDraw();
    TLNViewDraw(const TLNViewDraw&) = delete;
    TLNViewDraw& operator=(const TLNViewDraw&) = delete;

    // The store the pages come from; not owned, may be null.
    TLNViewCtrl* GetViewControl() const { return FViewControl; }
    void SetViewControl(TLNViewCtrl* Store) { FViewControl = Store; }

    // The store's state; false or 0 without a store.
    bool Active() const;
    bool ValidPage(int n) const;
    int GetPageCount() const;
    int GetStartPage() const;

    // Draws page n into Bitmap (nothing when Bitmap is null): the page's sheet when the store is
    // active and page n is valid, else a blank sheet of 80 × 60 reference cells. Raises
    // EInOutError when the page's file fails while it is read.
    void DrawPage(TBitmap* Bitmap, int n);
    // Reads page n's file into PageBitmap. A page without a file leaves PageBitmap cleared at its
    // size; so does a file that cannot be opened or whose first line is no page header.
    void LoadPage(int n);
    // Draws the page file that Reader reads into PageBitmap, as LoadPage does once the file is open.
    // Returns false (PageBitmap cleared) when the first line is no page header.
    bool LoadPageFrom(TPageFileReader& Reader);
    // Sizes PageBitmap for the page size of Header (lines and columns capped, see MaxSheetLines),
    // draws the empty sheet and gives the rectangle the text goes in.
    void DimPage(const std::string& Header, TRect& TextRect);
    // Draws one page line with its bottom at Y, from X on, interpreting font markers; Font is the
    // current printer font, changed by the markers, so that it carries over to the next line. Text
    // past the bitmap's right or bottom edge is not drawn (its markers still apply).
    // A symbol marker (symbol_image.h) draws its QR code or barcode with its top at the line's
    // text top, aligned in the cell's width; LineBelow then tells how many pixels the symbols of
    // the line reach below Y, and the page's next line is drawn that much lower (in whole lines).
    void DrawLine(std::string_view Text, int X, int Y, TPrinterFont& Font);
    int LineBelow() const { return FLineBelow; }

    const TPrinterFont& DefaultFont() const { return FDefaultFont; }
    TBitmap& PageBitmap() { return *FPageBitmap; }

    // What the paper gets: every byte of a line is drawn as the printer will print it through
    // the driver (TPrintedGlyphs), so that a "º" a printer shows as a box line is drawn as one.
    // At construction, the glyphs of the process's selected driver (none while no driver manager
    // exists: the printer's default table, PC437, reading Windows-1252 bytes); null draws the
    // text's own Windows-1252 characters.
    void SetPrintedGlyphs(std::shared_ptr<const TPrintedGlyphs> Glyphs) { FGlyphs = std::move(Glyphs); }
    const TPrintedGlyphs* PrintedGlyphs() const { return FGlyphs.get(); }

private:
    void DrawRun(TCanvas& Canvas, std::string_view Run, int& X, int Y);
    void ApplyMarker(TCanvas& Canvas, std::string_view Marker, TPrinterFont& Font);
    // Returns the cell's width in characters: the blanks after the marker that stand for it.
    int DrawSymbolMarker(TCanvas& Canvas, std::string_view Marker, int X, int Y, const TPrinterFont& Font);

    TLNViewCtrl* FViewControl = nullptr;
    TPrinterFont FDefaultFont;
    std::shared_ptr<const TPrintedGlyphs> FGlyphs;
    std::unique_ptr<TBitmap> FPageBitmap;
    int FLineBelow = 0;
};

// A control without a window of its own that shows a bitmap scaled by Zoom percent.
class LINHAGRAFO_EXPORT TLNViewImage : public TControl {
    LG_DECLARE_CLASS(TLNViewImage)
public:
    // The blank sheet, zoom 100.
    explicit TLNViewImage(TComponent* AOwner);
    ~TLNViewImage() override;

    TBitmap& Bitmap() { return *FBitmap; }
    int Zoom() const { return FZoom; }

    // A blank sheet of 86 × 62 cells of the reference font (rows 1.5 h high), white.
    void ClearImage();
    // Shows a copy of Bitmap, or the blank sheet when Bitmap is null; then repaints.
    void SetBitmap(TBitmap* Bitmap);
    // Zoom := n, or 20 when n is below 20; then RedefSizeImage.
    void SetZoom(int n);
    // The control takes the bitmap's size times Zoom div 100 (product first); its position stays.
    // A size past what a window can have (Zoom of thousands on a big sheet) stops at MaxImageSize.
    void RedefSizeImage();
    // White, then the bitmap stretched over the whole control.
    void Paint(TCanvas& Canvas) override;

    static constexpr int MaxImageSize = 16777215;

    // Called after the picture or the control's size changed (the Qt widget that hosts the control
    // repaints and resizes itself).
    std::function<void(TLNViewImage*)> OnChange;

private:
    void Changed();
    std::unique_ptr<TBitmap> FBitmap;
    int FZoom = 100;
};

}  // namespace linhagrafo
