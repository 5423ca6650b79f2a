#include "linhagrafo/qt/canvas.h"

#include <sys/stat.h>
#include <unistd.h>


#include <QFontInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>

#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/text_file.h"
#include "png_pages.h"

namespace linhagrafo {

namespace {

// Faces to try, in order, for a face name of the engine. Liberation Mono has the metrics of Courier
// New; it also stands for the bitmap face Terminal of the condensed pitch, which Linux does not
// have: at 12 pixels its cells are 7 pixels wide against 10 of the 12-point face, so condensed text
// reads as visibly narrower, in the same letter shapes as the rest of the page.
std::vector<QString> CandidateFaces(const std::string& Name, bool Fixed) {
    std::vector<QString> faces;
    if (SameText(Name, "Courier New") || SameText(Name, "Courier") || SameText(Name, "Terminal")) {
        faces = {QStringLiteral("Liberation Mono"), Utf8ToQString(Name), QStringLiteral("DejaVu Sans Mono")};
    } else if (SameText(Name, "MS Sans Serif") || SameText(Name, "Arial") || SameText(Name, "Tahoma")) {
        faces = {QStringLiteral("Liberation Sans"), Utf8ToQString(Name)};
    } else if (SameText(Name, "Times New Roman")) {
        faces = {QStringLiteral("Liberation Serif"), Utf8ToQString(Name)};
    } else {
        faces = {Utf8ToQString(Name)};
    }
    if (Fixed) {
        faces.push_back(QStringLiteral("Liberation Mono"));
        faces.push_back(QStringLiteral("monospace"));
    }
    return faces;
}

QFont MakeFont(const QString& Face, int Pixels, TFontStyles Style, bool Fixed) {
    QFont f(Face);
    f.setPixelSize(Pixels);
    f.setBold(Style & fsBold);
    f.setItalic(Style & fsItalic);
    f.setUnderline(Style & fsUnderline);
    f.setStrikeOut(Style & fsStrikeOut);
    if (Fixed) {
        f.setFixedPitch(true);
        f.setStyleHint(QFont::TypeWriter);
    }
    // Whole-pixel advances: a run of n characters is n cells wide, wherever a line is split into runs.
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setKerning(false);
    return f;
}

}  // namespace

QFont ToQFont(const TFont& Font) {
    // Resolving a face asks the font database; a page changes fonts on every line, so resolved
    // fonts are kept by what defines them (main thread only, as every drawing).
    using Key = std::tuple<std::string, int, TFontStyles, bool>;
    static std::map<Key, QFont> cache;
    const bool fixed = Font.Pitch() == fpFixed;
    const int pixels = Font.Height() == 0 ? 13 : std::abs(Font.Height());
    const Key key{Font.Name(), pixels, Font.Style(), fixed};
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    for (const QString& face : CandidateFaces(Font.Name(), fixed)) {
        QFont f = MakeFont(face, pixels, Font.Style(), fixed);
        if (fixed && !QFontInfo(f).fixedPitch()) continue;
        return cache.emplace(key, f).first->second;
    }
    throw EQtError(TrFormat(
        "no fixed-pitch screen face stands for \"%1\" (Liberation Mono comes with the package fonts-liberation)",
        {Font.Name()}));
}

QFont FormFont(bool Bold) {
    TFont f;  // "MS Sans Serif"
    f.SetSize(8);
    f.SetStyle(Bold ? fsBold : 0);
    QFont font = ToQFont(f);
    // A person who made the desktop's font large to read it gets the windows' texts as large:
    // their layouts make the room. Usual desktop fonts (9 to 11 points) keep the design's 8.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        constexpr int kLargeDesktopPixels = 16;  // 12 points on a 96 dpi screen
        const int desktop = QFontInfo(QGuiApplication::font()).pixelSize();
        if (desktop >= kLargeDesktopPixels) font.setPixelSize(desktop);
    }
    return font;
}

// ---------------------------------------------------------------- TQtCanvas

TQtCanvas::TQtCanvas() : FOwnImage(std::make_unique<QImage>(1, 1, QImage::Format_RGB32)) {
    FOwnImage->setDotsPerMeterX(QtDotsPerMeter);
    FOwnImage->setDotsPerMeterY(QtDotsPerMeter);
    FDevice = FOwnImage.get();
}

TQtCanvas::TQtCanvas(QPaintDevice* Device) : FDevice(Device) {}

TQtCanvas::TQtCanvas(QPainter& Painter) : FDevice(Painter.device()), FPainter(&Painter) {}

TQtCanvas::~TQtCanvas() { End(); }

void TQtCanvas::End() {
    if (!FOwnPainter) return;
    FOwnPainter->end();
    FOwnPainter.reset();
    FPainter = nullptr;
    // A new painter starts from Qt's defaults.
    FAppliedFont.reset();
}

QPainter& TQtCanvas::Painter() {
    if (!FPainter) {
        // An empty image cannot be painted on; drawing on it goes to a scratch pixel instead of
        // warning on every call.
        QPaintDevice* device = FDevice;
        if (device->width() <= 0 || device->height() <= 0) {
            if (!FScratch) FScratch = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
            device = FScratch.get();
        }
        FOwnPainter = std::make_unique<QPainter>(device);
        FPainter = FOwnPainter.get();
        FAppliedFont.reset();
        FPenIsText = false;
    }
    return *FPainter;
}

void TQtCanvas::ApplyFont() {
    TFontKey key{FFont.Name(), FFont.Height(), FFont.Style(), FFont.Pitch()};
    if (FAppliedFont && *FAppliedFont == key && FMetrics) return;
    FQFont = ToQFont(FFont);
    FMetrics.emplace(FQFont, FDevice);
    // ToQFont gives a fixed-pitch face for a fixed-pitch font, or fails.
    FCell = FFont.Pitch() == fpFixed ? FMetrics->horizontalAdvance(QChar('W')) : 0;
    if (FPainter) FPainter->setFont(FQFont);
    FAppliedFont = std::move(key);
}

const QFontMetrics& TQtCanvas::Metrics() {
    ApplyFont();
    return *FMetrics;
}

QString TQtCanvas::DrawnText(const std::string& Text) const {
    QString s;
    if (FGlyphs) {
        // Byte by byte as the table shows it (one character per byte, as on the printer).
        s.reserve(static_cast<qsizetype>(Text.size()));
        for (const char c : Text) {
            const char32_t g = (*FGlyphs)[static_cast<unsigned char>(c)];
            s += g < 0x10000 ? QChar(static_cast<char16_t>(g)) : QChar(0xFFFD);
        }
    } else {
        s = Cp1252ToQString(Text);
    }
    if (FCell) {
        // On the character grid every byte is one cell, as on the printer: the face would widen a
        // tab to a tab stop and draw a soft hyphen as nothing.
        for (QChar& c : s) {
            if (c == QChar('\t')) c = QChar(' ');
            else if (c == QChar(0xAD)) c = QChar('-');
        }
    }
    return s;
}

int TQtCanvas::TextWidth(const std::string& Text) {
    ApplyFont();
    if (FCell) return FCell * static_cast<int>(Text.size());
    return FMetrics->horizontalAdvance(DrawnText(Text));
}

int TQtCanvas::TextHeight(const std::string& Text) {
    (void)Text;  // the font's character height, as for every text
    return Metrics().height();
}

void TQtCanvas::TextOut(int X, int Y, const std::string& Text) {
    QPainter& p = Painter();
    ApplyFont();
    const QString s = DrawnText(Text);
    const QFontMetrics& m = *FMetrics;
    const int width = FCell ? FCell * static_cast<int>(Text.size()) : m.horizontalAdvance(s);
    if (FBrush.Style != bsClear) p.fillRect(X, Y, width, m.height(), ToQColor(FBrush.Color));
    const QColor color = ToQColor(FFont.Color());
    if (!FPenIsText || FTextColor != color) {
        p.setPen(color);
        FTextColor = color;
        FPenIsText = true;
    }
    p.drawText(X, Y + m.ascent(), s);
    FPenPos = {X + width, Y};
}

void TQtCanvas::ApplyPen() {
    QPainter& p = Painter();
    FPenIsText = false;
    if (FPen.Style == psClear) {
        p.setPen(Qt::NoPen);
        return;
    }
    QPen pen(ToQColor(FPen.Color));
    pen.setWidth(std::max(FPen.Width, 1));
    pen.setCapStyle(Qt::SquareCap);  // a 1-pixel line covers both of its end points
    if (FPen.Style == psDot) {
        pen.setDashPattern({1, 1});  // every other pixel
    } else if (FPen.Style == psDash) {
        pen.setDashPattern({3, 1});
    }
    p.setPen(pen);
}

void TQtCanvas::MoveTo(int X, int Y) { FPenPos = {X, Y}; }

void TQtCanvas::LineTo(int X, int Y) {
    const int x1 = FPenPos.X, y1 = FPenPos.Y;
    FPenPos = {X, Y};
    if (X == x1 && Y == y1) return;
    QPainter& p = Painter();
    ApplyPen();
    // The end point is left out, as the drawing system the engine was written for does, whatever
    // the direction: a closed outline then covers each corner once. Qt drops the last pixel of a
    // flat-capped line only in its own drawing direction, so the line is shortened here by a pixel
    // along its major axis and drawn with both ends.
    const int dx = X - x1, dy = Y - y1;
    int ex = X, ey = Y;
    if (std::abs(dx) >= std::abs(dy)) {
        ex -= (dx > 0) - (dx < 0);
        ey = y1 + static_cast<int>(static_cast<long long>(dy) * (ex - x1) / dx);
    } else {
        ey -= (dy > 0) - (dy < 0);
        ex = x1 + static_cast<int>(static_cast<long long>(dx) * (ey - y1) / dy);
    }
    if (ex == x1 && ey == y1) {
        p.drawPoint(x1, y1);
    } else {
        p.drawLine(x1, y1, ex, ey);
    }
}

void TQtCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    QPainter& p = Painter();
    if (X2 < X1) std::swap(X1, X2);
    if (Y2 < Y1) std::swap(Y1, Y2);
    if (FBrush.Style != bsClear) p.fillRect(X1, Y1, X2 - X1, Y2 - Y1, ToQColor(FBrush.Color));
    if (FPen.Style == psClear || X2 - X1 < 1 || Y2 - Y1 < 1) return;
    ApplyPen();
    p.setBrush(Qt::NoBrush);
    p.drawRect(X1, Y1, X2 - X1 - 1, Y2 - Y1 - 1);
}

void TQtCanvas::FillRect(const TRect& R) {
    if (R.Right <= R.Left || R.Bottom <= R.Top) return;
    Painter().fillRect(R.Left, R.Top, R.Width(), R.Height(), ToQColor(FBrush.Color));
}

void TQtCanvas::StretchDraw(const TRect& Dest, TBitmap& Source) {
    auto* q = dynamic_cast<TQtBitmap*>(&Source);
    if (!q || Dest.Width() <= 0 || Dest.Height() <= 0) return;
    const QImage& image = q->Image();
    QPainter& p = Painter();
    const QRect target(Dest.Left, Dest.Top, Dest.Width(), Dest.Height());
    if (target.size() == image.size()) {
        p.drawImage(target.topLeft(), image);
        return;
    }
    // A zoomed-out page is still read: smooth scaling keeps thin strokes of the text visible.
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(target, image);
    p.restore();
}

// ---------------------------------------------------------------- TQtBitmap

TQtBitmap::TQtBitmap() : TQtBitmap(0, 0) {}

TQtBitmap::TQtBitmap(int Width, int Height) { SetSize(Width, Height); }

void TQtBitmap::SetSize(int Width, int Height) {
    FCanvas.End();
    FImage = QImage(std::max(Width, 0), std::max(Height, 0), QImage::Format_RGB32);
    FImage.setDotsPerMeterX(QtDotsPerMeter);
    FImage.setDotsPerMeterY(QtDotsPerMeter);
    FImage.fill(Qt::white);
}

const QImage& TQtBitmap::Image() {
    FCanvas.End();
    return FImage;
}

void TQtBitmap::Assign(TBitmap& Source) {
    if (auto* q = dynamic_cast<TQtBitmap*>(&Source)) {
        if (q == this) return;
        FCanvas.End();
        FImage = q->Image();  // shared until one of them is drawn on
        return;
    }
    TBitmap::Assign(Source);
}

void OpenRegularOutputFile(QFile& Out, const std::string& FileName) {
    int fd = -1;
    try {
        fd = OpenRegularOutput(FileName);
    } catch (const EInOutError& e) {
        throw EQtError(e.what());
    }
    if (!Out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(FileName.c_str());
        throw EQtError(TrFormat("cannot write %1: %2", {FileName, Out.errorString().toStdString()}));
    }
}

void ReplaceRegularOutputFile(const std::string& FileName, const QByteArray& Bytes) {
    struct stat st {};
    if (::lstat(FileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw EQtError(TrFormat("cannot write %1: it is not a regular file", {FileName}));
    try {
        ReplaceFile(FileName, std::string_view(Bytes.constData(), static_cast<size_t>(Bytes.size())));
    } catch (const EInOutError& e) {
        throw EQtError(e.what());
    }
}

void TQtBitmap::SaveToPNG(const std::string& FileName) {
    if (Image().isNull()) throw EQtError(TrFormat("cannot write %1: the picture has no pixels", {FileName}));
    // Made in memory and put in place whole: a failed write names the file and the system's
    // reason ("No space left on device"), and an earlier picture stays as it was.
    const std::string png = EncodePagePng(Image());
    ReplaceRegularOutputFile(FileName, QByteArray(png.data(), static_cast<qsizetype>(png.size())));
}

}  // namespace linhagrafo
