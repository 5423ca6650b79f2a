#pragma once
// TLNPreview: the reusable preview control, a scroll area that shows one page of a report's page
// store as a printed sheet and pages and zooms through it. Applications can put it on windows of
// their own; TLNPreviewForm is the package's window around it.
#include "linhagrafo/config.h"
#include <QScrollArea>
#include <memory>

#include "linhagrafo/preview/page_renderer.h"

namespace linhagrafo {

class TLinhagrafo;
class TLNViewCtrl;

class LINHAGRAFO_EXPORT TLNPreview : public QScrollArea {
    Q_OBJECT
public:
    // 250 × 250 pixels, page 1, no report; the sheet is centred in the area when it is smaller.
    explicit TLNPreview(QWidget* Parent = nullptr);
    ~TLNPreview() override;

    // The report whose pages are shown (not owned; forgotten when it is freed), or none. Gives
    // its page store to SetViewCtrl.
    void SetReport(TLinhagrafo* Report);
    TLinhagrafo* Report() const;
    // With a store: its start page is drawn and shown. Without one: page 0 and the picture stays.
    void SetViewCtrl(TLNViewCtrl* Store);

    // Percent, never below 20.
    int GetZoom() const { return FImage->Zoom(); }
    void SetZoom(int Zoom);
    int GetPageCount() const { return FDraw.GetPageCount(); }
    int GetStartPage() const { return FDraw.GetStartPage(); }
    int GetPageNumber() const { return FPageNumber; }

    // To the page before or after, when it is valid; otherwise nothing changes.
    void PriorPage();
    void NextPage();
    // To the store's start page or its last page, drawn even when not valid (a blank sheet).
    void FirstPage();
    void LastPage();
    // To page n when it is valid.
    void GotoPage(int n);
    // The report's printer dialog (nothing without a report).
    void PrinterSetup();
    // Prints the report as the preview's print (the pages shown stay); nothing without a report.
    // Errors of the run pass to the caller.
    void Print();

    TLNViewDraw& ViewDraw() { return FDraw; }
    TLNViewImage& ViewImage() { return *FImage; }

Q_SIGNALS:
    // The page shown or the zoom changed.
    void PageShown();

private:
    class TSheetWidget;
    class TReportLink;
    void ShowPage(int n);

    // First of all: the bitmaps made below are Qt images whoever made the QApplication.
    bool FQtGraphics;
    TLNViewDraw FDraw;
    std::unique_ptr<TLNViewImage> FImage;
    TSheetWidget* FSheet;
    std::unique_ptr<TReportLink> FLink;
    int FPageNumber = 1;
};

}  // namespace linhagrafo
