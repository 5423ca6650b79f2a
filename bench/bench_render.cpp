// (d), page renderer: a full page of 66 lines by 136 columns, a font change at the start of every
// line, drawn by TLNViewDraw from its page file into a Qt image, against the limit: the same text
// runs in the same faces at the same positions, and the same sheet, border and guides, drawn by a
// bare QPainter loop on the same image. The two pictures are compared pixel for pixel.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <string>
#include <vector>

#include "bench_report.h"
#include "linhagrafo/preview/page_renderer.h"
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/qt/application.h"
#include "linhagrafo/qt/canvas.h"

namespace lgbench {
namespace {

using namespace linhagrafo;

constexpr int kLines = 66, kColumns = 136;

// Line i: a marker of style i mod 4 and pitch 10 cpp, 12 cpp or condensed by turns, then 136
// characters of report text (digits, letters, accents, blanks), so every line is in another font.
std::string BenchPageFile() {
    std::string file = "#!LinhagrafoFile!##!Page(66,136)!#\r\n";
    const std::string text = "Pedido 0001 Cliente Jo\xE3o da Concei\xE7\xE3o  Emiss\xE3o 31/01/2026  Valor 1.234,56  ";
    static constexpr int kSizes[] = {fsz10Cpp, fsz12Cpp, fszCondensed};
    for (int i = 0; i < kLines; ++i) {
        file += "#!FontDef(0," + std::to_string(i % 4) + "," + std::to_string(kSizes[i % 3]) + ")!#";
        for (int c = 0; c < kColumns; ++c) file += text[(c + i) % text.size()];
        file += "\r\n";
    }
    return file;
}

// One text run as the limit draws it.
struct TRun {
    QFont Font;
    QString Text;
    int X, Top, Baseline, Width, Height;
};

struct TLimitPage {
    int W = 0, H = 0, w = 0;
    std::vector<TRun> Runs;
};

// What the limit is given: the sheet's size and the runs with their faces and places, worked out
// once from the page (as a program that knew its page would have them).
TLimitPage LimitPage() {
    TLimitPage page;
    TFont reference;
    TPrinterFont().AssignFont(&reference);
    const QFontMetrics ref(ToQFont(reference));
    page.w = ref.horizontalAdvance(QChar('W'));
    const int h = ref.height(), L = h + h / 3;
    page.W = (kColumns + 6) * page.w;
    page.H = (kLines + 2) * L;
    const std::string file = BenchPageFile();
    TPageFileReader reader(file);
    std::string line;
    reader.ReadLine(line);
    for (int i = 0, y = L; reader.ReadLine(line); ++i, y += L) {
        TPrinterFont font;
        font.SetFontByView(line);
        TFont screen;
        font.AssignFont(&screen);
        const QFont q = ToQFont(screen);
        const QFontMetrics m(q);
        const QString text = Cp1252ToQString(line.substr(line.find(")!#") + 3));
        page.Runs.push_back({q, text, 3 * page.w, y - m.height(), y - m.height() + m.ascent(), m.horizontalAdvance(text),
                             m.height()});
    }
    return page;
}

void DrawLimit(QImage& Image, const TLimitPage& P) {
    QPainter p(&Image);
    p.fillRect(0, 0, P.W, P.H, Qt::white);
    QPen border(QColor(128, 128, 128));
    border.setCapStyle(Qt::SquareCap);
    p.setPen(border);
    p.drawLine(0, 0, P.W - 2, 0);
    p.drawLine(P.W - 1, 0, P.W - 1, P.H - 2);
    p.drawLine(P.W - 1, P.H - 1, 1, P.H - 1);
    p.drawLine(0, P.H - 1, 0, 1);
    QPen dots(QColor(192, 192, 192));
    dots.setCapStyle(Qt::SquareCap);
    dots.setDashPattern({1, 1});
    p.setPen(dots);
    p.drawLine(2 * P.w, 0, 2 * P.w, P.H - 1);
    p.drawLine(P.W - 2 * P.w, 0, P.W - 2 * P.w, P.H - 1);
    p.setPen(Qt::black);
    for (const TRun& r : P.Runs) {
        p.setFont(r.Font);
        p.fillRect(r.X, r.Top, r.Width, r.Height, Qt::white);
        p.drawText(r.X, r.Baseline, r.Text);
    }
}

void BM_RenderPage(benchmark::State& State) {
    EnsureQtApplication();
    const std::string file = BenchPageFile();
    const TLimitPage limitPage = LimitPage();
    TLNViewDraw draw(std::make_unique<TQtBitmap>());
    QImage limit(limitPage.W, limitPage.H, QImage::Format_RGB32);
    limit.setDotsPerMeterX(QtDotsPerMeter);
    limit.setDotsPerMeterY(QtDotsPerMeter);
    double engine = 0, bare = 0;
    for (auto _ : State) {
        const auto t0 = std::chrono::steady_clock::now();
        TPageFileReader reader(file);
        draw.LoadPageFrom(reader);
        // The drawing is finished when the painter ends (the image is handed out).
        benchmark::DoNotOptimize(dynamic_cast<TQtBitmap&>(draw.PageBitmap()).Image().constBits());
        const auto t1 = std::chrono::steady_clock::now();
        DrawLimit(limit, limitPage);
        benchmark::DoNotOptimize(limit.constBits());
        const auto t2 = std::chrono::steady_clock::now();
        engine += std::chrono::duration<double>(t1 - t0).count();
        bare += std::chrono::duration<double>(t2 - t1).count();
        State.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const QImage& drawn = dynamic_cast<TQtBitmap&>(draw.PageBitmap()).Image();
    if (drawn != limit) {
        MarkFailed();
        State.SkipWithError("the renderer's picture differs from the limit's");
        return;
    }
    State.counters["ratio"] = engine / bare;
    State.counters["limit_ms"] = bare * 1000.0 / static_cast<double>(State.iterations());
}
BENCHMARK(BM_RenderPage)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lgbench
