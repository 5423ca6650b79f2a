#pragma once
// The design surface of lndesigner.
#include <QPoint>
#include <QRect>
#include <QWidget>

#include "design_document.h"

namespace linhagrafo {

class TLNCustomPrintable;

// The white sheet of the report with its bands and lines, painted by the components themselves.
// Click selects a band, a line or a cell; dragging a band's bottom edge sets its height, a cell's
// right edge its width in columns, and a band or line body moves it up or down the stack.
class TDesignSurface : public QWidget {
    Q_OBJECT
public:
    explicit TDesignSurface(TDesignDocument& Doc, QWidget* Parent = nullptr);
    QSize sizeHint() const override;
    // What lies under Pos (surface pixels).
    TDesignSelection HitTest(QPoint Pos) const;
    // Where a component or a cell is drawn, in surface pixels.
    QRect RectOf(const TDesignSelection& S) const;
    void Relayout();

signals:
    void ContextMenuAt(QPoint GlobalPos);
    // A component editor's double click failed (UTF-8 text): the window shows it.
    void ErrorRaised(QString Text);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    enum class TDrag { None, BandHeight, CellWidth, MoveBand, MoveLine };
    QPoint Origin(const TComponent* C) const;
    int CharWidth(const TLNCustomPrintable* Line, int Cell) const;

    TDesignDocument& FDoc;
    TDrag FDrag = TDrag::None;
    TDesignSelection FDragged;
    QPoint FPressPos;
    int FStartValue = 0;
    bool FDragChanged = false;
};

}  // namespace linhagrafo
