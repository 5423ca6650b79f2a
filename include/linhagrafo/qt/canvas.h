#pragma once
// The Qt raster backend of the drawing interface: TQtCanvas paints with QPainter, TQtBitmap holds a
// QImage. Sizes are pixels; fonts are sized in pixels and images carry 96 pixels per inch, so a page
// has the same size on every machine and on every screen.
#include "linhagrafo/config.h"
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <memory>
#include <optional>
#include <string>

#include "linhagrafo/platform/graphics.h"
#include "linhagrafo/qt/convert.h"

namespace linhagrafo {

// The resolution of images made by the Qt layer, in dots per metre (96 per inch).
inline constexpr int QtDotsPerMeter = 3780;

// The Qt font that stands for a screen font. The character height in pixels is |Height| (0 stands
// for 13). The faces of the printer fonts' simulation are replaced by metric-compatible ones that
// Linux has: "Courier New" and "Terminal" by Liberation Mono (fonts-liberation), "MS Sans Serif" by
// Liberation Sans. A font asked as fixed pitch (TFont::Pitch() == fpFixed) must get a fixed-pitch
// face: when no candidate face is fixed pitch, raises EQtError naming the face and the package to
// install rather than drawing proportional text on a character grid. Fonts are fully hinted, so
// character advances are whole pixels and the columns of a line stay on the grid.
LINHAGRAFO_EXPORT QFont ToQFont(const TFont& Font);

// The font of the package's windows, "MS Sans Serif" of 8 points (Liberation Sans at 11 pixels),
// bold when asked; as large as the application's font where that is 16 pixels or more (a person
// who reads a large desktop font).
LINHAGRAFO_EXPORT QFont FormFont(bool Bold = false);

// A canvas over a QPainter. Owns its painter (begun on the device at the first drawing) unless it
// was given one that is already active.
// Opens Out for writing FileName from empty, a regular file only (OpenRegularOutput: a device,
// a FIFO or a link there is refused and left as it is). Raises EQtError naming the file.
LINHAGRAFO_EXPORT void OpenRegularOutputFile(QFile& Out, const std::string& FileName);
// Puts Bytes (a whole document made in memory) in FileName's place in one step (ReplaceFile):
// an earlier file stays whole until then, and a failure (a full disk) leaves it as it was.
// Only a regular file or a missing name is written: a device, a FIFO, a folder or a link
// standing there is refused and left as it is. Raises EQtError naming the file and the reason.
LINHAGRAFO_EXPORT void ReplaceRegularOutputFile(const std::string& FileName, const QByteArray& Bytes);

class LINHAGRAFO_EXPORT TQtCanvas : public TCanvas {
public:
    // A canvas with a 1 × 1 image of its own, for measuring text (the design surface).
    TQtCanvas();
    // Draws on Device, which must outlive the canvas.
    explicit TQtCanvas(QPaintDevice* Device);
    // Draws through Painter (a widget's paint event), which must stay active while it is used.
    explicit TQtCanvas(QPainter& Painter);
    ~TQtCanvas() override;
    TQtCanvas(const TQtCanvas&) = delete;
    TQtCanvas& operator=(const TQtCanvas&) = delete;

    // In a fixed-pitch font every byte takes one cell (a tab and a soft hyphen included, drawn as a
    // blank and a hyphen), so a run of n bytes is n cells wide.
    int TextWidth(const std::string& Text) override;
    int TextHeight(const std::string& Text) override;
    // Text with its top-left corner at (X, Y) in the font's colour, on the brush unless the brush
    // is clear.
    void TextOut(int X, int Y, const std::string& Text) override;
    // Lines leave out their last pixel, so a closed outline drawn with LineTo covers each corner once.
    void MoveTo(int X, int Y) override;
    void LineTo(int X, int Y) override;
    void Rectangle(int X1, int Y1, int X2, int Y2) override;
    void FillRect(const TRect& Rect) override;
    // Scales Source smoothly into Dest; a bitmap that is not a TQtBitmap is not drawn.
    void StretchDraw(const TRect& Dest, TBitmap& Source) override;

    // Ends an owned painter (the device may then be resized, copied or saved); the next drawing
    // begins it again. Nothing for a painter given from outside.
    void End();
    // The painter, begun when owned.
    QPainter& Painter();
    // The metrics of the current Font.
    const QFontMetrics& Metrics();

private:
    void ApplyFont();
    void ApplyPen();
    // The characters drawn for Text in the current font.
    QString DrawnText(const std::string& Text) const;

    std::unique_ptr<QImage> FOwnImage;
    std::unique_ptr<QImage> FScratch;
    QPaintDevice* FDevice = nullptr;
    std::unique_ptr<QPainter> FOwnPainter;
    QPainter* FPainter = nullptr;
    // What was last handed to the painter, so that an unchanged font is not resolved again.
    struct TFontKey {
        std::string Name;
        int Height = 0;
        TFontStyles Style = 0;
        TFontPitch Pitch = fpDefault;
        bool operator==(const TFontKey&) const = default;
    };
    std::optional<TFontKey> FAppliedFont;
    std::optional<QFontMetrics> FMetrics;
    QFont FQFont;
    int FCell = 0;  // the cell width of a fixed-pitch font; 0 for a proportional one
    // Whether the painter's pen is the text colour FTextColor (lines set other pens).
    bool FPenIsText = false;
    QColor FTextColor;
    TPoint FPenPos;
};

// A bitmap over a QImage (32-bit RGB, 96 pixels per inch). A new size gives a white picture.
class LINHAGRAFO_EXPORT TQtBitmap : public TBitmap {
public:
    TQtBitmap();
    TQtBitmap(int Width, int Height);
    int Width() const override { return FImage.width(); }
    int Height() const override { return FImage.height(); }
    void SetSize(int Width, int Height) override;
    TCanvas& Canvas() override { return FCanvas; }
    void Assign(TBitmap& Source) override;
    // Raises EQtError naming the file and the reason when it cannot be written.
    void SaveToPNG(const std::string& FileName) override;

    // The picture, with any drawing in progress finished.
    const QImage& Image();

private:
    QImage FImage;
    TQtCanvas FCanvas{&FImage};
};

}  // namespace linhagrafo
