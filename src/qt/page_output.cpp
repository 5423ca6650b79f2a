#include "linhagrafo/qt/page_output.h"

#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <cstdio>
#include <memory>

#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/text_file.h"
#include "linhagrafo/preview/page_renderer.h"
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/qt/canvas.h"
#include "png_pages.h"

namespace linhagrafo {

namespace {

// The page file opened for drawing, or EQtError saying why it cannot be drawn.
TPageFileReader OpenPageFile(const std::string& PageFile) {
    auto reader = TPageFileReader::Open(PageFile);
    if (!reader) throw EQtError(TrFormat("cannot read %1: not a readable file", {PageFile}));
    return std::move(*reader);
}

EQtError NotAPageFile(const std::string& PageFile) {
    return EQtError(TrFormat("%1 is not a page file (its first line is not \"#!LinhagrafoFile!#...\")", {PageFile}));
}

void CheckPageFile(const std::string& PageFile) {
    TPageFileReader reader = OpenPageFile(PageFile);
    std::string header;
    if (!reader.ReadLine(header) || !IsPageFileHeader(header)) throw NotAPageFile(PageFile);
}

// The sheets of a PDF document as the renderer's page bitmap: each new size begins a new page of
// that size, and the canvas paints on the document, so text stays text.
class TPdfSheets : public TBitmap {
public:
    explicit TPdfSheets(QPdfWriter& Writer) : FWriter(Writer), FCanvas(&Writer) {}
    ~TPdfSheets() override { FCanvas.End(); }
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    void SetSize(int Width, int Height) override {
        FWidth = std::max(Width, 1);
        FHeight = std::max(Height, 1);
        // Pixels at 96 per inch, in points for the page.
        const QPageSize size(QSizeF(FWidth * 72.0 / 96.0, FHeight * 72.0 / 96.0), QPageSize::Point,
                             QString(), QPageSize::ExactMatch);
        FWriter.setPageSize(size);
        if (FStarted) FWriter.newPage();
        FStarted = true;
    }
    TCanvas& Canvas() override { return FCanvas; }
    void SaveToPNG(const std::string& FileName) override {
        throw EQtError(TrFormat("cannot write %1: the sheets are pages of a PDF document", {FileName}));
    }
    // Ends the document.
    void Finish() { FCanvas.End(); }

private:
    QPdfWriter& FWriter;
    TQtCanvas FCanvas;
    int FWidth = 0, FHeight = 0;
    bool FStarted = false;
};

}  // namespace

void WritePagePng(const std::string& PageFile, const std::string& PngFile) {
    TPageFileReader reader = OpenPageFile(PageFile);
    TLNViewDraw draw(std::make_unique<TQtBitmap>());
    if (!draw.LoadPageFrom(reader)) throw NotAPageFile(PageFile);
    draw.PageBitmap().SaveToPNG(PngFile);
}

std::string PagePngBytes(const std::string& PageFile) {
    TPageFileReader reader = OpenPageFile(PageFile);
    auto bitmap = std::make_unique<TQtBitmap>();
    TQtBitmap& picture = *bitmap;
    TLNViewDraw draw(std::move(bitmap));
    if (!draw.LoadPageFrom(reader)) throw NotAPageFile(PageFile);
    if (picture.Image().isNull()) throw EQtError(TrFormat("cannot draw %1: the picture has no pixels", {PageFile}));
    return EncodePagePng(picture.Image());
}

void WritePagesPdf(const std::vector<std::string>& PageFiles, const std::string& PdfFile, const std::string& Title) {
    if (PageFiles.empty()) throw EQtError(TrFormat("no pages to write to %1", {PdfFile}));
    for (const auto& f : PageFiles) CheckPageFile(f);
    // Made in memory and put in place whole (ReplaceRegularOutputFile): only a regular file is
    // written, and a document that fails leaves an earlier one as it was.
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&out);
        writer.setResolution(96);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(Utf8ToQString(Title));
        writer.setCreator(QStringLiteral("Linhagrafo"));
        auto sheets = std::make_unique<TPdfSheets>(writer);
        TPdfSheets& pdf = *sheets;
        TLNViewDraw draw(std::move(sheets));
        for (const auto& f : PageFiles) {
            TPageFileReader reader = OpenPageFile(f);
            draw.LoadPageFrom(reader);
        }
        pdf.Finish();
    }
    out.close();
    ReplaceRegularOutputFile(PdfFile, bytes);
}

}  // namespace linhagrafo
