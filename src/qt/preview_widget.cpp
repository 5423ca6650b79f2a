/*
 * Shows one page at a time in a scroll area, taken from a report's page store or from a store
 * given directly. SetReport and SetViewCtrl choose the source, and ShowPage draws a page into the
 * bitmap of FImage and then has the image work out its size. FImage announces changes through
 * OnChange, which makes the sheet widget take the new size and repaint. TReportLink watches the
 * report, so the view lets go of its store when the report is freed.
 */
#include "linhagrafo/qt/preview_widget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include "linhagrafo/qt/application.h"
#include "linhagrafo/qt/canvas.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo {

// The sheet: a widget of the image control's size that paints it.
class TLNPreview::TSheetWidget : public QWidget {
public:
    TSheetWidget(TLNViewImage& Image, QWidget* Parent) : QWidget(Parent), FImage(Image) {
        setObjectName(QStringLiteral("LNViewImage"));
        // Qt does not clear the background before paintEvent, which avoids flicker; the image's
        // Paint is what fills the widget.
        setAttribute(Qt::WA_OpaquePaintEvent);
        Follow();
    }
    // Takes the control's size and repaints.
    void Follow() {
        // At least 1 by 1, also while the image has no size yet.
        setFixedSize(std::max(FImage.Width(), 1), std::max(FImage.Height(), 1));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        TQtCanvas canvas(p);
        FImage.Paint(canvas);
    }

private:
    TLNViewImage& FImage;
};

// Forgets the report when it is freed.
class TLNPreview::TReportLink : public TComponent {
public:
    explicit TReportLink(TLNPreview& Owner) : TComponent(nullptr), FOwner(Owner) {}
    ~TReportLink() override { Set(nullptr); }
    // Leaves the old report before joining the new one, so at most one registration exists.
    // Passing the same report again removes and adds it once.
    void Set(TLinhagrafo* Report) {
        if (FReport) FReport->RemoveFreeNotification(this);
        FReport = Report;
        if (FReport) FReport->FreeNotification(this);
    }
    TLinhagrafo* Report() const { return FReport; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        // The report is going away, so the pointer is cleared directly; Set would call back into
        // it. The view then drops the store it got from that report.
        if (Operation == opRemove && AComponent == FReport) {
            FReport = nullptr;
            FOwner.SetViewCtrl(nullptr);
        }
    }

private:
    TLNPreview& FOwner;
    TLinhagrafo* FReport = nullptr;
};

// InstallQtGraphics runs through the comma expression in the initialiser of FQtGraphics. Members
// are built in order of declaration, so FQtGraphics has to be declared before FImage for the
// graphics to be installed first.
TLNPreview::TLNPreview(QWidget* Parent)
    : QScrollArea(Parent),
      FQtGraphics((InstallQtGraphics(), true)),
      FImage(std::make_unique<TLNViewImage>(nullptr)), FLink(std::make_unique<TReportLink>(*this)) {
    setObjectName(QStringLiteral("LNPreview"));
    FSheet = new TSheetWidget(*FImage, this);
    FImage->OnChange = [this](TLNViewImage*) { FSheet->Follow(); };
    setWidget(FSheet);
    setWidgetResizable(false);
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    resize(250, 250);
}

TLNPreview::~TLNPreview() {
    // The sheet is a child widget and is deleted by the base class after FImage is gone. Cutting
    // OnChange and the link first keeps late callbacks away from a half-destroyed view.
    FImage->OnChange = nullptr;
    FLink.reset();
}

TLinhagrafo* TLNPreview::Report() const { return FLink->Report(); }

void TLNPreview::SetReport(TLinhagrafo* Report) {
    FLink->Set(Report);
    SetViewCtrl(Report ? Report->PageStore() : nullptr);
}

void TLNPreview::SetViewCtrl(TLNViewCtrl* Store) {
    FDraw.SetViewControl(Store);
    // Without a store the page number becomes 0 and nothing is drawn; PageShown still tells
    // listeners about the change.
    if (!Store) {
        FPageNumber = 0;
        Q_EMIT PageShown();
        return;
    }
    ShowPage(FDraw.GetStartPage());
}

// Does not check n: PriorPage, NextPage and GotoPage ask ValidPage first. The bitmap must be drawn
// before the image size is worked out from it.
void TLNPreview::ShowPage(int n) {
    FPageNumber = n;
    FDraw.DrawPage(&FImage->Bitmap(), n);
    FImage->RedefSizeImage();
    Q_EMIT PageShown();
}

void TLNPreview::SetZoom(int Zoom) {
    FImage->SetZoom(Zoom);
    Q_EMIT PageShown();
}

void TLNPreview::PriorPage() {
    if (FDraw.ValidPage(FPageNumber - 1)) ShowPage(FPageNumber - 1);
}

void TLNPreview::NextPage() {
    if (FDraw.ValidPage(FPageNumber + 1)) ShowPage(FPageNumber + 1);
}

void TLNPreview::FirstPage() { ShowPage(FDraw.GetStartPage()); }

void TLNPreview::LastPage() { ShowPage(FDraw.GetPageCount()); }

void TLNPreview::GotoPage(int n) {
    if (FDraw.ValidPage(n)) ShowPage(n);
}

void TLNPreview::PrinterSetup() {
    if (TLinhagrafo* r = Report()) r->PrinterSetup();
}

void TLNPreview::Print() {
    TLinhagrafo* r = Report();
    if (!r) return;
    // The flag is set for the length of the print job and taken back on both ways out, so an
    // exception cannot leave the report marked as printing from the preview.
    r->SetPrintingFromPreview(true);
    try {
        r->Print();
    } catch (...) {
        r->SetPrintingFromPreview(false);
        throw;
    }
    r->SetPrintingFromPreview(false);
}

}  // namespace linhagrafo
