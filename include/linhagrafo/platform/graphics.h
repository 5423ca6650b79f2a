#pragma once
// The drawing interface: colours, screen fonts, pens, brushes and canvases. The Qt layer draws on
// real images; TRecordingCanvas measures with fixed metrics and records what is drawn, for tests.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linhagrafo/platform/classes.h"

namespace linhagrafo {

// A colour: red in the lowest byte, green in the next, blue in the third. A value with the highest
// byte 0xFF names a system colour by its index in the lowest byte.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;

// The colour names that form files use, and their values.
LINHAGRAFO_EXPORT bool ColorToIdent(TColor Color, std::string& Name);
LINHAGRAFO_EXPORT bool IdentToColor(const std::string& Name, TColor& Color);
// A system colour replaced by its usual RGB value; any other colour unchanged.
LINHAGRAFO_EXPORT TColor ColorToRGB(TColor Color);

enum TFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;  // a set of TFontStyle bits
enum TFontPitch : int { fpDefault, fpVariable, fpFixed };

constexpr uint8_t ANSI_CHARSET = 0;
constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr uint8_t OEM_CHARSET = 255;

// A screen font. Height is the character height in pixels, negative as the drawing system takes
// it; setting Size (points) sets Height at 96 pixels per inch, so the last one set wins.
class LINHAGRAFO_EXPORT TFont : public TPersistent {
    LG_DECLARE_CLASS(TFont)
public:
    static constexpr int PixelsPerInch = 96;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& V) { FName = V; Changed(); }
    uint8_t Charset() const { return FCharset; }
    void SetCharset(uint8_t V) { FCharset = V; Changed(); }
    int Height() const { return FHeight; }
    void SetHeight(int V) { FHeight = V; Changed(); }
    int Size() const;
    void SetSize(int Points);
    TColor Color() const { return FColor; }
    void SetColor(TColor V) { FColor = V; Changed(); }
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles V) { FStyle = V; Changed(); }
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch V) { FPitch = V; Changed(); }

    void Assign(const TPersistent* Source) override;
    std::function<void(TFont*)> OnChange;

private:
    void Changed() { if (OnChange) OnChange(this); }
    std::string FName = "MS Sans Serif";
    uint8_t FCharset = DEFAULT_CHARSET;
    int FHeight = -11;
    TColor FColor = clWindowText;
    TFontStyles FStyle = 0;
    TFontPitch FPitch = fpDefault;
};

enum TPenStyle : int { psSolid, psDash, psDot, psClear };
struct LINHAGRAFO_EXPORT TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
};

enum TBrushStyle : int { bsSolid, bsClear };
struct LINHAGRAFO_EXPORT TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

struct LINHAGRAFO_EXPORT TPoint {
    int X = 0, Y = 0;
};
struct LINHAGRAFO_EXPORT TSize {
    int cx = 0, cy = 0;
    bool operator==(const TSize&) const = default;
};
struct LINHAGRAFO_EXPORT TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

// Where drawing goes. Coordinates are pixels; texts are Windows-1252 bytes.
class LINHAGRAFO_EXPORT TCanvas {
public:
    virtual ~TCanvas() = default;
    TFont& Font() { return FFont; }
    TPen& Pen() { return FPen; }
    TBrush& Brush() { return FBrush; }

    virtual int TextWidth(const std::string& Text) = 0;
    virtual int TextHeight(const std::string& Text) = 0;
    TSize TextExtent(const std::string& Text) { return {TextWidth(Text), TextHeight(Text)}; }
    virtual void TextOut(int X, int Y, const std::string& Text) = 0;
    virtual void MoveTo(int X, int Y) = 0;
    virtual void LineTo(int X, int Y) = 0;
    // Outline with the pen, filled with the brush unless the brush is clear.
    virtual void Rectangle(int X1, int Y1, int X2, int Y2) = 0;
    virtual void FillRect(const TRect& Rect) = 0;
    // Draws Source scaled into Dest.
    virtual void StretchDraw(const TRect& Dest, class TBitmap& Source) = 0;
    // The character each byte of a text is drawn as (a printer's character table, say), in place
    // of the byte's Windows-1252 character; null (the default) for Windows-1252. Not owned: it
    // must outlive its use.
    void SetGlyphs(const std::array<char32_t, 256>* Glyphs) { FGlyphs = Glyphs; }
    const std::array<char32_t, 256>* Glyphs() const { return FGlyphs; }

protected:
    const std::array<char32_t, 256>* FGlyphs = nullptr;
    TFont FFont;
    TPen FPen;
    TBrush FBrush;
};

// An off-screen picture with its own canvas. Sizes are pixels; a size below 0 counts as 0.
class LINHAGRAFO_EXPORT TBitmap {
public:
    virtual ~TBitmap() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // A new size discards the picture: the bitmap is white at its new size.
    virtual void SetSize(int Width, int Height) = 0;
    virtual TCanvas& Canvas() = 0;
    // Becomes a copy of Source, size and picture. A bitmap of another kind is copied by drawing it.
    virtual void Assign(TBitmap& Source);
    // Writes the picture as a PNG file; raises an error naming the file when it cannot.
    virtual void SaveToPNG(const std::string& FileName) = 0;
};

// A new bitmap of the kind the program draws with: the Qt layer installs real images; without
// it a TRecordingBitmap is made. Install null to go back to the recording kind.
LINHAGRAFO_EXPORT std::unique_ptr<TBitmap> NewBitmap();
LINHAGRAFO_EXPORT void SetBitmapFactory(std::function<std::unique_ptr<TBitmap>()> Factory);

// A canvas with fixed metrics that records every drawing call as a line of text. A character is
// (3 × |Height| + 2) / 5 pixels wide and |Height| pixels high, whatever the face.
class LINHAGRAFO_EXPORT TRecordingCanvas : public TCanvas {
public:
    static int CharWidth(const TFont& Font);
    int TextWidth(const std::string& Text) override;
    int TextHeight(const std::string& Text) override;
    void TextOut(int X, int Y, const std::string& Text) override;
    void MoveTo(int X, int Y) override;
    void LineTo(int X, int Y) override;
    void Rectangle(int X1, int Y1, int X2, int Y2) override;
    void FillRect(const TRect& Rect) override;
    void StretchDraw(const TRect& Dest, TBitmap& Source) override;

    // One entry per call: "TextOut 1,2 'abc' font=Courier New,-16,0 color=#000000" and the like.
    std::vector<std::string> Calls;
    TPoint PenPos;
};

}  // namespace linhagrafo

namespace linhagrafo {

// A bitmap that only records: its canvas is a TRecordingCanvas whose calls are the picture.
// SetSize clears the calls; SaveToPNG raises an error (there are no pixels to write).
class LINHAGRAFO_EXPORT TRecordingBitmap : public TBitmap {
public:
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    void SetSize(int Width, int Height) override;
    TCanvas& Canvas() override { return FCanvas; }
    TRecordingCanvas& Recording() { return FCanvas; }
    void Assign(TBitmap& Source) override;
    void SaveToPNG(const std::string& FileName) override;

private:
    int FWidth = 0, FHeight = 0;
    TRecordingCanvas FCanvas;
};

}  // namespace linhagrafo
