#include "linhagrafo/preview/page_renderer.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

#include "linhagrafo/core/char_tables.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/text_file.h"
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/preview/symbol_image.h"
#include "linhagrafo/printer/driver_manager.h"

namespace linhagrafo {

namespace {

// The reference cell of Canvas once its font is the screen font of Font.
struct TCell {
    int w = 0;  // width of "W"
    int h = 0;  // height of "Q"
    int L() const { return h + h / 3; }
};

TCell ReferenceCell(TCanvas& Canvas, const TPrinterFont& Font) {
    Font.AssignFont(&Canvas.Font());
    TCell c;
    c.h = Canvas.TextHeight("Q");
    c.w = Canvas.TextWidth("W");
    return c;
}

void FillWhite(TCanvas& Canvas, int Width, int Height) {
    Canvas.Pen().Color = clWhite;
    Canvas.Pen().Style = psSolid;
    Canvas.Brush().Color = clWhite;
    Canvas.Brush().Style = bsSolid;
    Canvas.FillRect({0, 0, Width, Height});
}

int SheetCells(int Asked, int Default, int Max) {
    if (Asked <= 0) return Default;
    return std::min(Asked, Max);
}

}  // namespace

// ---------------------------------------------------------------- TLNViewDraw

std::shared_ptr<const TPrintedGlyphs> SharedPrintedGlyphs(const TDriverCharTable& Table) {
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const TPrintedGlyphs>> made;
    const std::lock_guard<std::mutex> hold(lock);
    auto& g = made[Table.Name];
    if (!g) g = std::make_shared<const TPrintedGlyphs>(Table);
    return g;
}

std::shared_ptr<const TPrintedGlyphs> SelectedDriverGlyphs() {
    TPrinterDriverManager* m = GlobalPrnManager.load();
    return SharedPrintedGlyphs(m ? m->GetCharTable(m->DriverName()) : TDriverCharTable{});
}

TLNViewDraw::TLNViewDraw() : FGlyphs(SelectedDriverGlyphs()), FPageBitmap(NewBitmap()) {}

TLNViewDraw::TLNViewDraw(std::unique_ptr<TBitmap> PageBitmap)
    : FGlyphs(SelectedDriverGlyphs()), FPageBitmap(PageBitmap ? std::move(PageBitmap) : NewBitmap()) {}

TLNViewDraw::~TLNViewDraw() = default;

bool TLNViewDraw::Active() const { return FViewControl && FViewControl->Active(); }

bool TLNViewDraw::ValidPage(int n) const { return FViewControl && FViewControl->ValidPage(n); }

int TLNViewDraw::GetPageCount() const { return FViewControl ? FViewControl->PageCount() : 0; }

int TLNViewDraw::GetStartPage() const { return FViewControl ? FViewControl->StartPage() : 0; }

void TLNViewDraw::DrawPage(TBitmap* Bitmap, int n) {
    if (!Bitmap) return;
    if (Active() && ValidPage(n)) {
        LoadPage(n);
        Bitmap->Assign(*FPageBitmap);
        return;
    }
    // No page to show: a blank sheet of 80 × 60 cells (no line-pitch factor here).
    const TCell cell = ReferenceCell(Bitmap->Canvas(), FDefaultFont);
    Bitmap->SetSize(80 * cell.w, 60 * cell.h);
    FillWhite(Bitmap->Canvas(), Bitmap->Width(), Bitmap->Height());
}

void TLNViewDraw::LoadPage(int n) {
    const std::string name = FViewControl ? FViewControl->GetPage(n) : std::string();
    // The picture of the page drawn before goes, its size stays, whatever follows.
    const int width = FPageBitmap->Width(), height = FPageBitmap->Height();
    FPageBitmap->SetSize(1, 1);
    FPageBitmap->SetSize(width, height);
    if (name.empty() || !TextFileExists(name)) return;
    auto reader = TPageFileReader::Open(name);
    if (!reader) return;  // unreadable: no message, the cleared sheet is shown
    LoadPageFrom(*reader);
}

bool TLNViewDraw::LoadPageFrom(TPageFileReader& Reader) {
    TCanvas& canvas = FPageBitmap->Canvas();
    const int L = ReferenceCell(canvas, FDefaultFont).L();
    std::string line;
    if (!Reader.ReadLine(line) || !IsPageFileHeader(line)) return false;
    TRect text;
    DimPage(line, text);
    // One printer font for the whole page: a marker holds across line ends until the next one.
    TPrinterFont current;
    const int sheetHeight = FPageBitmap->Height();
    for (int y = L; Reader.ReadLine(line); y += L) {
        // Below the sheet nothing more can show (not even the tallest face, under 2 L high), so
        // the rest of the file is not read: a file of a million lines costs no more than a page.
        if (y > sheetHeight + 2 * L) break;
        DrawLine(line, text.Left, y, current);
        // A symbol is taller than its line: the lines after it move down below it, as the paper
        // does under a printer that prints it.
        if (FLineBelow > 0) y += (FLineBelow + L - 1) / L * L;
    }
    return true;
}

void TLNViewDraw::DimPage(const std::string& Header, TRect& TextRect) {
    const TPageSize asked = ReadPageSize(Header);
    const int lines = SheetCells(asked.Lines, DefaultPageFileLines, MaxSheetLines);
    const int columns = SheetCells(asked.Columns, DefaultPageFileColumns, MaxSheetColumns);
    TCanvas& canvas = FPageBitmap->Canvas();
    const TCell cell = ReferenceCell(canvas, FDefaultFont);
    const int L = cell.L();
    const int H = lines * L + 2 * L;
    const int W = columns * cell.w + 6 * cell.w;
    FPageBitmap->SetSize(W, H);
    TextRect = {3 * cell.w, L, W - 3 * cell.w, H - L};

    FillWhite(canvas, W, H);
    // The sheet's edge, in grey.
    canvas.Pen().Color = TColor(0x808080);
    canvas.MoveTo(0, 0);
    canvas.LineTo(W - 1, 0);
    canvas.LineTo(W - 1, H - 1);
    canvas.LineTo(0, H - 1);
    canvas.LineTo(0, 0);
    // Dotted guides two cells inside each side, where a printer's margins usually are.
    canvas.Pen().Color = clSilver;
    canvas.Pen().Style = psDot;
    canvas.Brush().Color = clSilver;
    canvas.MoveTo(2 * cell.w, 0);
    canvas.LineTo(2 * cell.w, H);
    canvas.MoveTo(W - 2 * cell.w, 0);
    canvas.LineTo(W - 2 * cell.w, H);
    canvas.Pen().Style = psSolid;
}

void TLNViewDraw::DrawRun(TCanvas& Canvas, std::string_view Run, int& X, int Y) {
    if (Run.empty()) return;
    const int right = FPageBitmap->Width();
    const int top = Y - Canvas.TextHeight("Q");
    // Text entirely past the sheet is not drawn (nor measured: a line may be a million bytes).
    if (X >= right || top >= FPageBitmap->Height()) return;
    // Every character is at least a pixel wide, so what can show lies in the first (right - X).
    if (Run.size() > static_cast<size_t>(right - X)) Run = Run.substr(0, static_cast<size_t>(right - X));
    std::string run(Run);
    int width = Canvas.TextWidth(run);
    if (X + width > right && run.size() > 1) {
        // The faces are fixed pitch: keep the characters that reach into the sheet.
        const int cw = std::max(width / static_cast<int>(run.size()), 1);
        const size_t keep = static_cast<size_t>((right - X + cw - 1) / cw);
        if (keep < run.size()) {
            run.resize(keep);
            width = Canvas.TextWidth(run);
        }
    }
    Canvas.TextOut(X, top, run);
    X += width;
}

void TLNViewDraw::ApplyMarker(TCanvas& Canvas, std::string_view Marker, TPrinterFont& Font) {
    static constexpr std::string_view kFontDef = "#!FONTDEF(";
    if (Marker.size() < kFontDef.size() || UpperCase(Marker.substr(0, kFontDef.size())) != kFontDef) return;
    Font.SetFontByView(Marker);
    Font.AssignFont(&Canvas.Font());
    Canvas.Font().SetColor(clBlack);
}

int TLNViewDraw::DrawSymbolMarker(TCanvas& Canvas, std::string_view Marker, int X, int Y,
                                   const TPrinterFont& Font) {
    TSymbolSettings symbol;
    TAlignment alignment = taLeftJustify;
    int width = 0;
    std::string data;
    TSymbolModules modules;
    std::string error;
    // A marker that does not read, or data no symbol can carry, draws nothing (the page file may
    // come from elsewhere).
    if (!ReadSymbolMarker(Marker, symbol, alignment, width, data)) return 0;
    if (!EncodeSymbol(symbol, data, modules, error)) return width;
    // The scale: 12 printer dots to the reference character, in the default font (as the page is
    // laid out); the cell's width in its own font, and the barcode's text in the default font.
    const int reference = ReferenceCell(Canvas, FDefaultFont).w;
    const double dot = static_cast<double>(reference) / SymbolDotsPerColumn;
    const int textHeight = Canvas.TextHeight("Q");
    const TSymbolSize size = SymbolPictureSize(symbol, modules, dot, textHeight);
    Font.AssignFont(&Canvas.Font());
    const int cellWidth = width > 0 ? Canvas.TextWidth(std::string(static_cast<size_t>(std::min(width, 1000)), ' ')) : 0;
    const int top = Y - Canvas.TextHeight("Q");
    int left = X;
    if (alignment == taCenter) left += (cellWidth - size.Width) / 2;
    else if (alignment == taRightJustify) left += cellWidth - size.Width;
    left = std::max(left, 0);
    FDefaultFont.AssignFont(&Canvas.Font());
    Canvas.Font().SetColor(clBlack);
    DrawSymbol(Canvas, symbol, modules, left, top, dot);
    FLineBelow = std::max(FLineBelow, top + size.Height - Y);
    // The cell's blanks and the cells after it go on in the printer font in force.
    Font.AssignFont(&Canvas.Font());
    Canvas.Font().SetColor(clBlack);
    Canvas.Brush().Color = clWhite;
    return width;
}

void TLNViewDraw::DrawLine(std::string_view Text, int X, int Y, TPrinterFont& Font) {
    TCanvas& canvas = FPageBitmap->Canvas();
    canvas.SetGlyphs(FGlyphs && !FGlyphs->Identity() ? &FGlyphs->Glyphs() : nullptr);
    FLineBelow = 0;
    canvas.Pen().Color = clWhite;
    canvas.Brush().Color = clWhite;
    canvas.Brush().Style = bsSolid;
    canvas.Font().SetColor(clBlack);

    // An unterminated "#!" is drawn with its "#" as "@": the line is copied the first time that
    // happens, and from then on no "!#" can follow either, so no later "#!" is searched past.
    std::string patched;
    std::string_view t = Text;
    bool terminatorLeft = true;
    size_t pos = 0;
    while (pos < t.size()) {
        const size_t open = t.find("#!", pos);
        if (open == std::string_view::npos) {
            DrawRun(canvas, t.substr(pos), X, Y);
            break;
        }
        if (open > pos) {
            DrawRun(canvas, t.substr(pos, open - pos), X, Y);
            pos = open;
            continue;
        }
        const size_t close = terminatorLeft ? t.find("!#", pos + 1) : std::string_view::npos;
        if (close == std::string_view::npos) {
            terminatorLeft = false;
            if (patched.empty()) {
                patched.assign(Text);
                t = patched;
            }
            patched[pos] = '@';
            // The run now starts with "@!"; it goes on to the next "#!" or the end.
            const size_t next = t.find("#!", pos + 1);
            const size_t end = next == std::string_view::npos ? t.size() : next;
            DrawRun(canvas, t.substr(pos, end - pos), X, Y);
            pos = end;
            continue;
        }
        const std::string_view marker = t.substr(pos, close + 2 - pos);
        pos = close + 2;
        if (marker.substr(0, 9) == "#!Symbol(") {
            // The blanks that keep the symbol's cell are not drawn (their white would cover it).
            size_t blanks = static_cast<size_t>(DrawSymbolMarker(canvas, marker, X, Y, Font));
            size_t end = pos;
            while (end < t.size() && end - pos < blanks && t[end] == ' ') ++end;
            if (end > pos) X += canvas.TextWidth(std::string(end - pos, ' '));
            pos = end;
        } else {
            ApplyMarker(canvas, marker, Font);
        }
    }
}

// ---------------------------------------------------------------- TLNViewImage

LG_DEFINE_CLASS(TLNViewImage, TControl, LG_NO_PROPS)

TLNViewImage::TLNViewImage(TComponent* AOwner) : TControl(AOwner), FBitmap(NewBitmap()) {
    ClearImage();
    SetZoom(100);
}

TLNViewImage::~TLNViewImage() = default;

void TLNViewImage::Changed() {
    Invalidate();
    if (OnChange) OnChange(this);
}

void TLNViewImage::ClearImage() {
    const TCell cell = ReferenceCell(FBitmap->Canvas(), TPrinterFont());
    const int rowHeight = cell.h + cell.h / 2;
    FBitmap->SetSize(86 * cell.w, 62 * rowHeight);
    FillWhite(FBitmap->Canvas(), FBitmap->Width(), FBitmap->Height());
}

void TLNViewImage::SetBitmap(TBitmap* Bitmap) {
    if (Bitmap) {
        FBitmap->Assign(*Bitmap);
    } else {
        ClearImage();
    }
    Changed();
}

void TLNViewImage::SetZoom(int n) {
    FZoom = std::max(n, 20);
    RedefSizeImage();
}

void TLNViewImage::RedefSizeImage() {
    auto scaled = [this](int Size) {
        if (FZoom == 100) return Size;
        const int64_t v = static_cast<int64_t>(Size) * FZoom / 100;
        return static_cast<int>(std::min<int64_t>(v, MaxImageSize));
    };
    SetBounds(Left(), Top(), scaled(FBitmap->Width()), scaled(FBitmap->Height()));
    Changed();
}

void TLNViewImage::Paint(TCanvas& Canvas) {
    Canvas.Brush().Color = clWhite;
    Canvas.Brush().Style = bsSolid;
    Canvas.FillRect({0, 0, Width(), Height()});
    Canvas.StretchDraw({0, 0, Width(), Height()}, *FBitmap);
}

}  // namespace linhagrafo
