#pragma once
// The design surface of lndesigner.
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <memory>
#include <vector>

#include "design_document.h"

namespace linhagrafo {

class TLNCustomBand;
class TLNCustomPrintable;
class TLinhagrafo;

// The report's bands in the order a page prints them: title, page header, column header, group
// headers, detail, sub-detail, group footers, column footer, summary, page footer (each type in
// the report's band order), a child band after the band it continues.
std::vector<TLNCustomBand*> DesignPrintOrder(const TLinhagrafo& Report);

// What the palette and the field list drag: a class name; "DATASET.FIELD" (UTF-8).
inline constexpr const char* ClassMimeType = "application/x-linhagrafo-class";
inline constexpr const char* FieldMimeType = "application/x-linhagrafo-field";

// The white sheet of the report with its bands and lines, painted by the components themselves.
// Click selects a band, a line or a cell; Ctrl+click or Shift+click adds it to the selection (or
// takes it out), and a drag from outside the bands (or with Ctrl or Shift held) draws a rubber
// band that selects the cells it touches (the lines, or the bands, when it touches no cell).
// Dragging a band's bottom edge sets its height, a cell's right edge its width in columns (every
// selected cell's by as many columns), and a band or line body moves it up or down the stack (the
// other selected lines of its band with it).
// Each drag is one step of the history.
class TDesignSurface : public QWidget {
    Q_OBJECT
public:
    explicit TDesignSurface(TDesignDocument& Doc, QWidget* Parent = nullptr);
    ~TDesignSurface() override;
    QSize sizeHint() const override;
    // What lies under Pos (surface pixels).
    TDesignSelection HitTest(QPoint Pos) const;
    // Where a component or a cell is drawn, in surface pixels.
    QRect RectOf(const TDesignSelection& S) const;
    void Relayout();
    // The white sheet: the report's width and the bands stacked in print order.
    QSize SheetSize() const;
    // Where Band is drawn, from the sheet's top (its caption strip just above).
    int BandTop(const TLNCustomBand* Band) const;
    // Where a rubber band is being drawn (surface pixels), or an empty rectangle.
    QRect RubberBand() const { return FRubber; }
    // What a rubber band over Area selects: the cells it touches, else the lines, else the bands.
    std::vector<TDesignSelection> ObjectsIn(const QRect& Area) const;

signals:
    void ContextMenuAt(QPoint GlobalPos);
    // A component editor's double click failed (UTF-8 text): the window shows it.
    void ErrorRaised(QString Text);
    // A palette entry dropped on the sheet; what it was dropped on is selected already.
    void ClassDropped(QString ClassName);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    // Shift+Left/Right the selected cells' widths by a column, Shift+Up/Down the selected bands'
    // heights (or the bands of the selection), Alt+arrows the selected lines within their band
    // or a band in the report's order. A burst of one key on the same selection is one step.
    void keyPressEvent(QKeyEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    enum class TDrag { None, BandHeight, CellWidth, MoveBand, MoveLine, Rubber, Toggle };
    QPoint Origin(const TComponent* C) const;
    int CharWidth(const TLNCustomPrintable* Line, int Cell) const;

    TDesignDocument& FDoc;
    TDrag FDrag = TDrag::None;
    std::unique_ptr<TDesignChange> FChange;  // the step a drag makes
    std::vector<std::pair<TDesignSelection, int>> FStartWidths;  // the cells a width drag resizes
    std::vector<TDesignSelection> FRubberStart;  // selected before a rubber band that adds to it
    QRect FRubber;
    TDesignSelection FDragged;
    QPoint FPressPos;
    int FStartValue = 0;
    bool FDragChanged = false;
};

}  // namespace linhagrafo
