/*
 * Provides color names, color resolution and font sizing, plus a canvas and a bitmap that record
 * drawing instead of painting it. Each drawing method of TRecordingCanvas appends a line of text
 * to Calls, with the pen, brush or font state that matters to it, and text is measured by a fixed
 * formula on the font height, so results do not depend on installed fonts. NewBitmap hands out
 * recording bitmaps until SetBitmapFactory puts another maker in place.
 */
#include "linhagrafo/platform/graphics.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/typinfo.h"

namespace linhagrafo {

namespace {
struct ColorName {
    TColor Value;
    const char* Name;
};
// ColorToIdent and IdentToColor both search this table from the front; a color without a row has
// no name.
constexpr ColorName kColors[] = {
    {clBlack, "clBlack"},   {clMaroon, "clMaroon"}, {clGreen, "clGreen"},     {clOlive, "clOlive"},
    {clNavy, "clNavy"},     {clPurple, "clPurple"}, {clTeal, "clTeal"},       {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"},       {clLime, "clLime"},       {clYellow, "clYellow"},
    {clBlue, "clBlue"},     {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"},     {clWhite, "clWhite"},
    {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"}, {clWindow, "clWindow"},
    {clWindowText, "clWindowText"},
};

// The top byte is masked off after the color is resolved, so the text has exactly six digits in
// the order of the numeric value.
std::string Hex(TColor c) {
    char b[16];
    std::snprintf(b, sizeof b, "#%06X", static_cast<unsigned>(ColorToRGB(c)) & 0xFFFFFFu);
    return b;
}
}  // namespace

// The raw value is compared, without going through ColorToRGB first. When nothing matches, Name
// keeps what it held.
bool ColorToIdent(TColor Color, std::string& Name) {
    for (const auto& c : kColors)
        if (c.Value == Color) {
            Name = c.Name;
            return true;
        }
    return false;
}

bool IdentToColor(const std::string& Name, TColor& Color) {
    for (const auto& c : kColors)
        if (SameText(c.Name, Name)) {
            Color = c.Value;
            return true;
        }
    return false;
}

TColor ColorToRGB(TColor Color) {
    // A value whose top byte is not FF is already a plain color and passes unchanged. In the
    // others the low byte selects the case: 0xFF00000F gives 15 and so 0xC0C0C0.
    if ((static_cast<uint32_t>(Color) & 0xFF000000u) != 0xFF000000u) return Color;
    switch (Color & 0xFF) {
        case 5: return clWhite;           // window
        case 8: return clBlack;           // window text
        case 15: return 0xC0C0C0;         // button face
        case 16: return 0x808080;         // button shadow
        default: return clBlack;
    }
}

// Size is not among the properties, as it is computed from Height.
LG_DEFINE_CLASS(TFont, TPersistent, [](auto& c) {
    c.String("Name", &TFont::Name, &TFont::SetName);
    c.Integer("Height", &TFont::Height, &TFont::SetHeight);
    c.Color("Color", &TFont::Color, &TFont::SetColor);
})

int TFont::Size() const {
    const int h = std::abs(FHeight);
    // Adding half the divisor rounds to the nearest point. At 96 pixels per inch a height of -11
    // gives (792 + 48) / 96 = 8.
    return (h * 72 + PixelsPerInch / 2) / PixelsPerInch;
}

// The height is stored negative, and Size drops the sign again. At 96 pixels per inch 8 points
// give (768 + 36) / 72 = 11, stored as -11.
void TFont::SetSize(int Points) {
    // Rounded as the drawing system rounds MulDiv(points, ppi, 72).
    FHeight = -((Points * PixelsPerInch + 36) / 72);
    Changed();
}

void TFont::Assign(const TPersistent* Source) {
    if (const auto* f = dynamic_cast<const TFont*>(Source)) {
        // The fields are copied directly, so Changed runs once, after the whole font is in place.
        FName = f->FName;
        FCharset = f->FCharset;
        FHeight = f->FHeight;
        FColor = f->FColor;
        FStyle = f->FStyle;
        FPitch = f->FPitch;
        Changed();
        return;
    }
    // A null Source also ends up here, since dynamic_cast of a null pointer yields null.
    TPersistent::Assign(Source);
}

// Three fifths of the height, rounded to nearest: a height of 11 gives (33 + 2) / 5 = 7.
int TRecordingCanvas::CharWidth(const TFont& Font) { return (3 * std::abs(Font.Height()) + 2) / 5; }

// Each byte counts as one character of equal width.
int TRecordingCanvas::TextWidth(const std::string& Text) {
    return CharWidth(FFont) * static_cast<int>(Text.size());
}

int TRecordingCanvas::TextHeight(const std::string& Text) {
    (void)Text;
    return std::abs(FFont.Height());
}

void TRecordingCanvas::TextOut(int X, int Y, const std::string& Text) {
    Calls.push_back("TextOut " + std::to_string(X) + "," + std::to_string(Y) + " '" + Text + "' font=" +
                    FFont.Name() + "," + std::to_string(FFont.Height()) + "," + std::to_string(FFont.Style()) +
                    " color=" + Hex(FFont.Color()) + (FBrush.Style == bsClear ? " clear" : ""));
    // The pen moves to the end of the text: three characters of width 7 written at 10 leave it at
    // 31.
    PenPos = {X + TextWidth(Text), Y};
}

void TRecordingCanvas::MoveTo(int X, int Y) {
    Calls.push_back("MoveTo " + std::to_string(X) + "," + std::to_string(Y));
    PenPos = {X, Y};
}

void TRecordingCanvas::LineTo(int X, int Y) {
    Calls.push_back("LineTo " + std::to_string(X) + "," + std::to_string(Y) + " pen=" + Hex(FPen.Color));
    PenPos = {X, Y};
}

void TRecordingCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    Calls.push_back("Rectangle " + std::to_string(X1) + "," + std::to_string(Y1) + "," + std::to_string(X2) + "," +
                    std::to_string(Y2) + " pen=" + Hex(FPen.Color) +
                    (FBrush.Style == bsClear ? std::string(" clear") : " brush=" + Hex(FBrush.Color)));
}

void TRecordingCanvas::FillRect(const TRect& R) {
    Calls.push_back("FillRect " + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) +
                    "," + std::to_string(R.Bottom) + " brush=" + Hex(FBrush.Color));
}

// Only the size of Source is recorded, not what was drawn on it.
void TRecordingCanvas::StretchDraw(const TRect& R, TBitmap& Source) {
    Calls.push_back("StretchDraw " + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," +
                    std::to_string(R.Right) + "," + std::to_string(R.Bottom) + " from " +
                    std::to_string(Source.Width()) + "x" + std::to_string(Source.Height()));
}

void TBitmap::Assign(TBitmap& Source) {
    if (&Source == this) return;
    // The size comes first because SetSize of a recording bitmap clears its calls and would wipe
    // out the StretchDraw.
    SetSize(Source.Width(), Source.Height());
    Canvas().StretchDraw({0, 0, Source.Width(), Source.Height()}, Source);
}

namespace {
// The local static is built on first use, so a factory can be set even while other globals are
// still being initialized.
std::function<std::unique_ptr<TBitmap>()>& BitmapFactory() {
    static std::function<std::unique_ptr<TBitmap>()> f;
    return f;
}
}  // namespace

std::unique_ptr<TBitmap> NewBitmap() {
    // An empty function tests false, so passing one to SetBitmapFactory brings the recording
    // bitmaps back.
    if (auto& f = BitmapFactory()) return f();
    return std::make_unique<TRecordingBitmap>();
}

void SetBitmapFactory(std::function<std::unique_ptr<TBitmap>()> Factory) { BitmapFactory() = std::move(Factory); }

// Setting a size, even the same one, starts an empty recording; negative sizes become 0.
void TRecordingBitmap::SetSize(int Width, int Height) {
    FWidth = std::max(Width, 0);
    FHeight = std::max(Height, 0);
    FCanvas.Calls.clear();
}

// Between two recording bitmaps the recorded calls are copied, so no StretchDraw is added. The
// pen, brush and font of this canvas stay as they are.
void TRecordingBitmap::Assign(TBitmap& Source) {
    if (auto* r = dynamic_cast<TRecordingBitmap*>(&Source)) {
        if (r == this) return;
        FWidth = r->FWidth;
        FHeight = r->FHeight;
        FCanvas.Calls = r->FCanvas.Calls;
        return;
    }
    TBitmap::Assign(Source);
}

void TRecordingBitmap::SaveToPNG(const std::string& FileName) {
    throw Exception(TrFormat("cannot write %1: a recording bitmap has no pixels", {FileName}));
}

}  // namespace linhagrafo
