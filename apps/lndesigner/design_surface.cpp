#include "design_surface.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <fstream>
#include <mutex>
#include <sstream>

#include "about_form.h"
#include "linhagrafo/data/dataset.h"
#include "linhagrafo/design/design_data.h"
#include "linhagrafo/design/form_patch.h"
#include "linhagrafo/design/palette.h"
#include "linhagrafo/design/registration.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/qt/application.h"
#include "linhagrafo/qt/canvas.h"
#include "linhagrafo/qt/convert.h"
#include "linhagrafo/qt/interaction.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/generic_handlers.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo {

namespace {

constexpr int SurfaceMargin = 8;

}  // namespace

TDesignSurface::TDesignSurface(TDesignDocument& Doc, QWidget* Parent) : QWidget(Parent), FDoc(Doc) {
    setObjectName("DesignSurface");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

QSize TDesignSurface::sizeHint() const {
    if (TLinhagrafo* r = FDoc.Report()) return {r->Width() + 2 * SurfaceMargin, r->Height() + 2 * SurfaceMargin};
    return {400, 300};
}

void TDesignSurface::Relayout() {
    resize(sizeHint());
    updateGeometry();
    update();
}

QPoint TDesignSurface::Origin(const TComponent* C) const {
    QPoint p(SurfaceMargin, SurfaceMargin);
    for (auto* ctl = dynamic_cast<const TControl*>(C); ctl && ctl->Parent(); ctl = ctl->Parent())
        p += QPoint(ctl->Left(), ctl->Top());
    return p;
}

int TDesignSurface::CharWidth(const TLNCustomPrintable* Line, int Cell) const {
    auto* cell = static_cast<TTextCell*>(Line->Cells()->Items(Cell));
    auto& canvas = const_cast<TLNCustomPrintable*>(Line)->Canvas();
    const int w = cell->GetWSize(canvas);
    return cell->Width() > 0 ? std::max(1, w / cell->Width()) : 8;
}

QRect TDesignSurface::RectOf(const TDesignSelection& S) const {
    auto* ctl = dynamic_cast<TControl*>(S.Component);
    if (!ctl) return {};
    const QPoint o = Origin(ctl);
    QRect r(o, QSize(ctl->Width(), ctl->Height()));
    if (S.Cell < 0) return r;
    auto* line = dynamic_cast<TLNCustomPrintable*>(ctl);
    if (!line || !line->Cells() || S.Cell >= line->Cells()->Count()) return r;
    // Cells are laid side by side from x = 1, each GetWSize wide, with three-pixel dividers.
    int x = 1;
    for (int i = 0; i < line->Cells()->Count(); ++i) {
        const int w = static_cast<TTextCell*>(line->Cells()->Items(i))->GetWSize(line->Canvas());
        if (i == S.Cell) return QRect(o.x() + x, o.y(), w, ctl->Height());
        x += w + 3;
    }
    return r;
}

TDesignSelection TDesignSurface::HitTest(QPoint Pos) const {
    TLinhagrafo* report = FDoc.Report();
    if (!report) return {};
    for (TLNCustomBand* band : report->Bands()) {
        const QRect br = RectOf({band, -1});
        if (!br.contains(Pos)) continue;
        for (TLNCustomPrintable* line : band->CompoList()) {
            const QRect lr = RectOf({line, -1});
            if (!lr.contains(Pos)) continue;
            for (int i = 0; line->Cells() && i < line->Cells()->Count(); ++i)
                if (RectOf({line, i}).adjusted(0, 0, 3, 0).contains(Pos)) return {line, i};
            return {line, -1};
        }
        return {band, -1};
    }
    if (QRect(QPoint(SurfaceMargin, SurfaceMargin), QSize(report->Width(), report->Height())).contains(Pos))
        return {report, -1};
    return {};
}

void TDesignSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    TLinhagrafo* report = FDoc.Report();
    if (!report) return;
    p.fillRect(QRect(QPoint(SurfaceMargin, SurfaceMargin), QSize(report->Width(), report->Height())), Qt::white);
    // Every control paints itself in its own coordinates, as on a form designer's sheet.
    auto paintAt = [&](TControl* c) {
        p.save();
        p.translate(Origin(c));
        p.setClipRect(QRect(0, 0, c->Width(), c->Height()));
        TQtCanvas canvas(p);
        c->Paint(canvas);
        p.restore();
    };
    paintAt(report);
    for (TLNCustomBand* band : report->Bands()) {
        paintAt(band);
        for (TLNCustomPrintable* line : band->CompoList()) paintAt(line);
    }
    // The selection: a dashed frame, and the handles of what can be resized.
    const TDesignSelection& s = FDoc.Selection();
    if (s.Component && s.Component != FDoc.Root() && dynamic_cast<TControl*>(s.Component)) {
        const QRect r = RectOf(s);
        p.setPen(QPen(QColor(0, 0x60, 0xD0), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0x60, 0xD0));
        if (s.Cell >= 0) p.drawRect(QRect(r.right() - 1, r.center().y() - 3, 4, 7));
        else if (dynamic_cast<TLNCustomBand*>(s.Component)) p.drawRect(QRect(r.center().x() - 3, r.bottom() - 1, 7, 4));
    }
}

void TDesignSurface::mousePressEvent(QMouseEvent* E) {
    if (E->button() != Qt::LeftButton && E->button() != Qt::RightButton) return;
    const QPoint pos = E->position().toPoint();
    TDesignSelection hit = HitTest(pos);
    FDrag = TDrag::None;
    FDragChanged = false;
    FPressPos = pos;
    if (E->button() == Qt::LeftButton) {
        // A band's bottom edge or a cell's right edge is a handle; a body moves.
        for (TLNCustomBand* band : FDoc.Report() ? FDoc.Report()->Bands() : std::vector<TLNCustomBand*>{}) {
            const QRect r = RectOf({band, -1});
            if (std::abs(pos.y() - r.bottom()) <= 2 && pos.x() >= r.left() && pos.x() <= r.right()) {
                hit = {band, -1};
                FDrag = TDrag::BandHeight;
                FStartValue = band->Height();
                break;
            }
        }
        if (FDrag == TDrag::None && hit.Cell >= 0) {
            const QRect r = RectOf(hit);
            if (pos.x() >= r.right() - 2) {
                FDrag = TDrag::CellWidth;
                FStartValue = static_cast<TTextCell*>(hit.Object())->Width();
            }
        }
        if (FDrag == TDrag::None && hit.Cell < 0) {
            if (dynamic_cast<TLNCustomPrintable*>(hit.Component)) FDrag = TDrag::MoveLine;
            else if (dynamic_cast<TLNCustomBand*>(hit.Component)) FDrag = TDrag::MoveBand;
        }
    }
    FDragged = hit;
    if (hit.Component) FDoc.Select(hit);
}

void TDesignSurface::mouseMoveEvent(QMouseEvent* E) {
    const QPoint pos = E->position().toPoint();
    if (!(E->buttons() & Qt::LeftButton) || FDrag == TDrag::None) {
        // The cursor tells what a drag would do.
        const TDesignSelection hit = HitTest(pos);
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (hit.Cell >= 0 && pos.x() >= RectOf(hit).right() - 2) shape = Qt::SizeHorCursor;
        for (TLNCustomBand* band : FDoc.Report() ? FDoc.Report()->Bands() : std::vector<TLNCustomBand*>{})
            if (std::abs(pos.y() - RectOf({band, -1}).bottom()) <= 2) shape = Qt::SizeVerCursor;
        setCursor(shape);
        return;
    }
    const QPoint d = pos - FPressPos;
    switch (FDrag) {
        case TDrag::BandHeight: {
            auto* band = static_cast<TLNCustomBand*>(FDragged.Component);
            const int h = std::max(8, FStartValue + d.y());
            if (h != band->Height()) {
                band->SetBandHeight(h);
                FDragChanged = true;
                Relayout();
            }
            break;
        }
        case TDrag::CellWidth: {
            auto* line = static_cast<TLNCustomPrintable*>(FDragged.Component);
            auto* cell = static_cast<TTextCell*>(FDragged.Object());
            const int cols = std::max(1, FStartValue + (d.x() + CharWidth(line, FDragged.Cell) / 2) / CharWidth(line, FDragged.Cell));
            if (cols != cell->Width()) {
                cell->SetWidth(cols);
                FDragChanged = true;
                update();
            }
            break;
        }
        default: break;
    }
}

void TDesignSurface::mouseReleaseEvent(QMouseEvent* E) {
    const QPoint pos = E->position().toPoint();
    if (FDrag == TDrag::MoveBand || FDrag == TDrag::MoveLine) {
        const TDesignSelection target = HitTest(pos);
        if (FDrag == TDrag::MoveBand) {
            auto* band = static_cast<TLNCustomBand*>(FDragged.Component);
            TLNCustomBand* over = dynamic_cast<TLNCustomBand*>(target.Component);
            if (!over)
                if (auto* l = dynamic_cast<TLNCustomPrintable*>(target.Component)) over = l->Band();
            if (over && over != band && band->Report()) {
                band->Report()->ChangePos(band, band->BandOrder(), over->BandOrder());
                FDragChanged = true;
            }
        } else {
            auto* line = static_cast<TLNCustomPrintable*>(FDragged.Component);
            auto* over = dynamic_cast<TLNCustomPrintable*>(target.Component);
            if (over && over != line && over->Band() == line->Band() && line->Band()) {
                line->Band()->ChangePrintablePos(line, line->PrintOrder(), over->PrintOrder());
                FDragChanged = true;
            }
        }
    }
    if (FDragChanged) {
        FDoc.Modified();
        Relayout();
    }
    FDrag = TDrag::None;
    FDragChanged = false;
}

void TDesignSurface::mouseDoubleClickEvent(QMouseEvent* E) {
    const TDesignSelection hit = HitTest(E->position().toPoint());
    if (!hit.Component) return;
    FDoc.Select(hit);
    if (hit.Cell >= 0) return;
    try {
        GetComponentEditor(hit.Component, FDoc)->Edit();
    } catch (const std::exception& e) {
        emit ErrorRaised(QString::fromUtf8(e.what()));
    }
}

void TDesignSurface::contextMenuEvent(QContextMenuEvent* E) {
    emit ContextMenuAt(E->globalPos());
}

}  // namespace linhagrafo
