/*
 * Draws the report being designed as a sheet of stacked bands and turns mouse, key and drop input
 * into edits of the shared document. BandTop, Origin and RectOf compute all positions, and
 * painting, hit testing and rubber-band selection go through them, so what is drawn and what is
 * clicked agree. A mouse press picks a drag mode, settles the selection and opens a TDesignChange.
 * Moves then apply sizes as they go, while a change of order waits for the release, which commits
 * the step. Failures leave as signals, which the window shows.
 */
#include "design_surface.h"

#include <QAction>
#include <algorithm>
#include <functional>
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
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QDrag>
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
#include "linhagrafo/platform/i18n.h"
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

// The grey border around the sheet. Origin adds it and so RectOf and HitTest work with it
// included, while BandTop and SheetSize count from the sheet's own corner.
constexpr int SurfaceMargin = 8;
// The strip above each band that names it and its type.
constexpr int CaptionHeight = 15;
// Empty space under each band. A band 40 high thus takes 15 + 40 + 3 = 58 pixels of the stack.
constexpr int BandGap = 3;

// Where a band comes in a printed page: the rank of its type.
int PrintRank(TLNBandType T) {
    switch (T) {
        case btTitle: return 0;
        case btPageHeader: return 1;
        case btColumnHeader: return 2;
        case btGroup: return 3;
        case btDetail: return 4;
        case btSubDetail: return 5;
        case btGroupFooter: return 6;
        case btColumnFooter: return 7;
        case btSumary: return 8;
        case btPageFooter: return 9;
        case btChildBand: return 10;
    }
    // A type not named above ranks last, level with child bands.
    return 10;
}

}  // namespace

// Sorts a copy of the report's bands by rank, so the report's own order stays as it is. The sort
// is stable: two group headers share rank 3 and keep the order the report has them in. With detail
// D, its child C and title T stored as C, D, T, the result is T, D, C.
std::vector<TLNCustomBand*> DesignPrintOrder(const TLinhagrafo& Report) {
    std::vector<TLNCustomBand*> bands = Report.Bands();
    std::stable_sort(bands.begin(), bands.end(), [](const TLNCustomBand* a, const TLNCustomBand* b) {
        return PrintRank(a->BandType()) < PrintRank(b->BandType());
    });
    // A child band follows the band it continues.
    std::vector<TLNCustomBand*> r;
    // Appends a band and then, by recursion, its chain of children. The check for bands already
    // listed ends the recursion when children refer back to each other, and keeps a child shared
    // by two bands at its first place.
    std::function<void(TLNCustomBand*)> put = [&](TLNCustomBand* b) {
        if (std::find(r.begin(), r.end(), b) != r.end()) return;
        r.push_back(b);
        if (TLNCustomBand* child = b->ChildBand(); child && child != b) put(child);
    };
    // Child bands are left out of this pass, so that each is placed by the band it continues and
    // not by its own rank.
    for (TLNCustomBand* b : bands)
        if (b->BandType() != btChildBand) put(b);
    // Picks up the child bands that no listed band leads to; put passes over the rest. Without it
    // they would be missing from the sheet.
    for (TLNCustomBand* b : bands) put(b);
    return r;
}

TDesignSurface::TDesignSurface(TDesignDocument& Doc, QWidget* Parent) : QWidget(Parent), FDoc(Doc) {
    setObjectName("DesignSurface");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    // Without tracking, move events would come only while a button is held, and the cursor could
    // not show a handle before it is pressed.
    setMouseTracking(true);
    // The surface must take the focus on a click, or keyPressEvent would not see the arrow keys.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
}

TDesignSurface::~TDesignSurface() {
    // A drag still going when the window goes: the document went before its widgets.
    if (FChange) FChange->Forget();
}

// Collects all three levels in one walk but returns just the innermost one touched. An area over a
// band, one of its lines and two cells gives the two cells alone. An empty area gives nothing.
std::vector<TDesignSelection> TDesignSurface::ObjectsIn(const QRect& Area) const {
    std::vector<TDesignSelection> cells, lines, bands;
    TLinhagrafo* report = FDoc.Report();
    if (!report || Area.isEmpty()) return {};
    for (TLNCustomBand* band : DesignPrintOrder(*report)) {
        if (!RectOf({band, -1}).intersects(Area)) continue;
        bands.push_back({band, -1});
        // Lines are tested only inside a band that is touched, and cells only inside a line that
        // is touched.
        for (TLNCustomPrintable* line : band->CompoList()) {
            if (!RectOf({line, -1}).intersects(Area)) continue;
            lines.push_back({line, -1});
            // The dividers belong to no cell here, unlike in HitTest: an area lying wholly on a
            // divider selects the line.
            for (int i = 0; line->Cells() && i < line->Cells()->Count(); ++i)
                if (RectOf({line, i}).intersects(Area)) cells.push_back({line, i});
        }
    }
    if (!cells.empty()) return cells;
    if (!lines.empty()) return lines;
    return bands;
}

QSize TDesignSurface::SheetSize() const {
    TLinhagrafo* r = FDoc.Report();
    if (!r) return {};
    // As wide as the report lays itself out, and as long as the bands stacked in print order;
    // a new report without bands still shows its sheet.
    int width = std::max(r->Width(), 400);
    int bottom = 0;
    for (TLNCustomBand* b : DesignPrintOrder(*r)) {
        // BandTop follows the print order, so the last band is normally the lowest, but the
        // maximum also covers a band placed elsewhere.
        bottom = std::max(bottom, BandTop(b) + b->Height());
        width = std::max(width, b->Left() + b->Width());
    }
    // Twenty pixels stay white under the last band. Bands ending at 410 in a report 350 high make
    // a sheet 430 long; with no bands and a smaller report it is 300.
    return {width, std::max(bottom + 20, std::max(r->Height(), 300))};
}

// The margin counts on both sides: the smallest sheet, 400 by 300, asks for 416 by 316.
QSize TDesignSurface::sizeHint() const {
    if (FDoc.Report()) return SheetSize() + QSize(2 * SurfaceMargin, 2 * SurfaceMargin);
    return {400, 300};
}

// Adds up the print order from the top until it meets Band. Starting at 20, a title 30 high stands
// at 20 + 15 = 35 and the next band at 35 + 30 + 3 + 15 = 83. Nothing is cached, so the answer is
// right again as soon as a height or the order changes.
int TDesignSurface::BandTop(const TLNCustomBand* Band) const {
    TLinhagrafo* r = FDoc.Report();
    if (!r) return 0;
    // The first band keeps the report's own top margin; each band is drawn under a caption strip.
    int y = 20;
    for (TLNCustomBand* b : r->Bands()) y = std::min(y, b->Top());
    for (TLNCustomBand* b : DesignPrintOrder(*r)) {
        y += CaptionHeight;
        if (b == Band) return y;
        y += b->Height() + BandGap;
    }
    // A band that is not in the report's list has no place in the stack and keeps its own Top.
    return Band->Top();
}

// To be called after a change of height or order. The scroll area does not resize the surface, so
// it has to take its new size hint itself before it is painted again.
void TDesignSurface::Relayout() {
    resize(sizeHint());
    updateGeometry();
    update();
}

// Gives the top left corner in surface pixels. A line at Left 0, Top 12 in a band at Left 0 with
// BandTop 35 comes out at (8, 8 + 35 + 12) = (8, 55). The outermost control has no parent and adds
// nothing, so the report itself stands at the margin.
QPoint TDesignSurface::Origin(const TComponent* C) const {
    QPoint p(SurfaceMargin, SurfaceMargin);
    // Bands stand where the print order puts them, whatever their order in the file; a line
    // keeps its place in its band.
    for (auto* ctl = dynamic_cast<const TControl*>(C); ctl && ctl->Parent(); ctl = ctl->Parent()) {
        // BandTop already counts from the sheet, so the walk ends here; adding the parents above
        // would shift the band twice.
        if (auto* band = dynamic_cast<const TLNCustomBand*>(ctl)) {
            p += QPoint(band->Left(), BandTop(band));
            break;
        }
        p += QPoint(ctl->Left(), ctl->Top());
    }
    return p;
}

// Pixels per column, taken from the cell's laid-out width: 10 columns over 84 pixels give 8. The
// result is at least 1 because mouseMoveEvent divides by it, and a cell of no columns gives 8.
int TDesignSurface::CharWidth(const TLNCustomPrintable* Line, int Cell) const {
    auto* cell = static_cast<TTextCell*>(Line->Cells()->Items(Cell));
    auto& canvas = const_cast<TLNCustomPrintable*>(Line)->Canvas();
    const int w = cell->GetWSize(canvas);
    return cell->Width() > 0 ? std::max(1, w / cell->Width()) : 8;
}

// A Cell below 0 means the whole component. A cell index past the end also gives the whole line,
// and something that is not a control gives a null rectangle, which contains no point.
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
    // The widths of the cells before it decide where a cell stands. After a first cell 80 wide at
    // x = 1, the second starts at 1 + 80 + 3 = 84.
    for (int i = 0; i < line->Cells()->Count(); ++i) {
        const int w = static_cast<TTextCell*>(line->Cells()->Items(i))->GetWSize(line->Canvas());
        if (i == S.Cell) return QRect(o.x() + x, o.y(), w, ctl->Height());
        x += w + 3;
    }
    return r;
}

// Narrows down from band to line to cell. A line is looked for only within its band's rectangle,
// so a part of it that sticks out of the band cannot be hit. The grey margin gives an empty
// selection.
TDesignSelection TDesignSurface::HitTest(QPoint Pos) const {
    TLinhagrafo* report = FDoc.Report();
    if (!report) return {};
    for (TLNCustomBand* band : DesignPrintOrder(*report)) {
        const QRect br = RectOf({band, -1});
        if (!br.contains(Pos)) continue;
        for (TLNCustomPrintable* line : band->CompoList()) {
            const QRect lr = RectOf({line, -1});
            if (!lr.contains(Pos)) continue;
            // The divider to the right of a cell counts as the cell's, so that its edge can be
            // grabbed from a little outside.
            for (int i = 0; line->Cells() && i < line->Cells()->Count(); ++i)
                if (RectOf({line, i}).adjusted(0, 0, 3, 0).contains(Pos)) return {line, i};
            return {line, -1};
        }
        return {band, -1};
    }
    // Caption strips and the gaps between bands lie in no band and count as the report.
    if (QRect(QPoint(SurfaceMargin, SurfaceMargin), SheetSize()).contains(Pos)) return {report, -1};
    return {};
}

// Paints from the back to the front: the sheet, each band with its caption and lines, then the
// selection frames and last the rubber band, so that no component covers the marks.
void TDesignSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    TLinhagrafo* report = FDoc.Report();
    if (!report) return;
    p.fillRect(QRect(QPoint(SurfaceMargin, SurfaceMargin), SheetSize()), Qt::white);
    // Every control paints itself in its own coordinates, as on a form designer's sheet.
    auto paintAt = [&](TControl* c) {
        // Save and restore keep one control's shift and clipping from reaching the next.
        p.save();
        p.translate(Origin(c));
        p.setClipRect(QRect(0, 0, c->Width(), c->Height()));
        TQtCanvas canvas(p);
        c->Paint(canvas);
        p.restore();
    };
    QFont small = font();
    // A font set in pixels reports a point size of -1; the lower bound turns that into a usable 7.
    small.setPointSize(std::max(7, small.pointSize() - 1));
    for (TLNCustomBand* band : DesignPrintOrder(*report)) {
        // The band's caption at its top left, on a strip of its own above the band.
        const QPoint o = Origin(band);
        const QRect strip(o.x(), o.y() - CaptionHeight, band->Width(), CaptionHeight - 1);
        p.fillRect(strip, QColor(0xE8, 0xEC, 0xF2));
        p.setPen(QColor(0x40, 0x48, 0x58));
        p.setFont(small);
        p.drawText(strip.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   Cp1252ToQString(band->Name()) + "  [" + QString::fromStdString(BandTypeString(band->BandType())) + "]");
        // The band comes before its lines, which lie on top of it.
        paintAt(band);
        for (TLNCustomPrintable* line : band->CompoList()) paintAt(line);
    }
    // The selection: a dashed frame around each selected object, and the handles of what can be
    // resized on the one shown in the inspector.
    const TDesignSelection& shown = FDoc.Selection();
    std::vector<TDesignSelection> all = FDoc.Selected();
    // The object shown in the inspector gets its frame even when the list of selected ones does
    // not hold it.
    if (std::find(all.begin(), all.end(), shown) == all.end()) all.push_back(shown);
    for (const TDesignSelection& s : all) {
        // The root gets no frame, and components without a place on the sheet, such as datasets,
        // have none to draw.
        if (!s.Component || s.Component == FDoc.Root() || !dynamic_cast<TControl*>(s.Component)) continue;
        const QRect r = RectOf(s);
        const bool primary = s == shown;
        p.setPen(QPen(primary ? QColor(0, 0x60, 0xD0) : QColor(0x20, 0x90, 0x40), primary ? 2 : 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        // An outline drawn by drawRect reaches one pixel past the rectangle's width and height,
        // hence the -1.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(Qt::NoPen);
        p.setBrush(primary ? QColor(0, 0x60, 0xD0) : QColor(0x20, 0x90, 0x40));
        // The marks sit where mousePressEvent takes hold: the right edge of a cell, the bottom
        // edge of a band.
        if (s.Cell >= 0) p.drawRect(QRect(r.right() - 1, r.center().y() - 3, 4, 7));
        else if (dynamic_cast<TLNCustomBand*>(s.Component)) p.drawRect(QRect(r.center().x() - 3, r.bottom() - 1, 7, 4));
    }
    if (!FRubber.isEmpty()) {
        p.setPen(QPen(QColor(0, 0x60, 0xD0), 1, Qt::DotLine));
        p.setBrush(QColor(0, 0x60, 0xD0, 0x30));
        p.drawRect(FRubber.adjusted(0, 0, -1, -1));
    }
}

// Settles in turn the drag mode, the selection and the history step. The step comes last because
// it is opened on the cells selected by then. The right button selects as the left does but starts
// no drag.
void TDesignSurface::mousePressEvent(QMouseEvent* E) {
    if (E->button() != Qt::LeftButton && E->button() != Qt::RightButton) return;
    const QPoint pos = E->position().toPoint();
    TDesignSelection hit = HitTest(pos);
    // What an earlier press left is dropped first, so that move events cannot go on working with
    // an old drag.
    FDrag = TDrag::None;
    FDragChanged = false;
    FChange.reset();
    FStartWidths.clear();
    FRubber = {};
    FPressPos = pos;
    const bool adding = (E->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) != 0;
    if (E->button() == Qt::LeftButton && adding) {
        // Ctrl or Shift: a click adds or takes out, a drag draws a rubber band that adds.
        FDrag = TDrag::Toggle;
        FDragged = hit;
        FRubberStart = FDoc.Selected();
        return;
    }
    if (E->button() == Qt::LeftButton && (!hit.Component || hit.Component == FDoc.Root())) {
        FDrag = TDrag::Rubber;
        // A plain rubber band replaces the selection, so it starts from an empty list, and the
        // root is shown until something is touched.
        FRubberStart.clear();
        FDoc.Select({FDoc.Root(), -1});
        return;
    }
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
            // Together with the divider HitTest adds, the handle is six pixels wide: a cell
            // covering x 1 to 80 is resized from 78 to 83.
            if (pos.x() >= r.right() - 2) {
                FDrag = TDrag::CellWidth;
                FStartValue = static_cast<TTextCell*>(hit.Object())->Width();
            }
        }
        // A press on the body of a cell just selects it. A line is therefore moved from a part no
        // cell covers, such as the space after its last divider.
        if (FDrag == TDrag::None && hit.Cell < 0) {
            if (dynamic_cast<TLNCustomPrintable*>(hit.Component)) FDrag = TDrag::MoveLine;
            else if (dynamic_cast<TLNCustomBand*>(hit.Component)) FDrag = TDrag::MoveBand;
        }
    }
    FDragged = hit;
    // A click on what is selected keeps the selection (its cells resize together); on anything
    // else selects that alone.
    if (hit.Component) {
        if (FDoc.IsSelected(hit) && FDoc.Selected().size() > 1) {
            if (!(FDoc.Selection() == hit)) {
                std::vector<TDesignSelection> list = FDoc.Selected();
                // The erase relies on IsSelected having found hit in this list; erasing the end
                // iterator would be undefined.
                list.erase(std::find(list.begin(), list.end(), hit));
                list.insert(list.begin(), hit);
                FDoc.SetSelected(list);
            }
        } else {
            FDoc.Select(hit);
        }
    }
    if (FDrag == TDrag::CellWidth) {
        // The widths at the start are kept in columns, so that each move is worked out from them
        // and not from the move before.
        for (const TDesignSelection& c : FDoc.SelectedCells()) FStartWidths.emplace_back(c, static_cast<TTextCell*>(c.Object())->Width());
        FChange = std::make_unique<TDesignChange>(FDoc, Tr("Resize cells"), FDoc.SelectedCells());
    } else if (FDrag == TDrag::BandHeight) {
        FChange = std::make_unique<TDesignChange>(FDoc, Tr("Band height"), std::vector<TDesignSelection>{hit});
    } else if (FDrag == TDrag::MoveBand || FDrag == TDrag::MoveLine) {
        FChange = std::make_unique<TDesignChange>(FDoc, Tr("Move"), std::vector<TDesignSelection>{});
    }
}

// Does three jobs: stretches a rubber band, shows the cursor for a handle while nothing is
// dragged, and applies a resize while one is.
void TDesignSurface::mouseMoveEvent(QMouseEvent* E) {
    const QPoint pos = E->position().toPoint();
    // Up to four pixels of movement still count as a click. Going 3 right and 2 down makes 5 and
    // turns the toggle into a rubber band.
    if (FDrag == TDrag::Toggle && (E->buttons() & Qt::LeftButton) && (pos - FPressPos).manhattanLength() > 4) FDrag = TDrag::Rubber;
    if (FDrag == TDrag::Rubber && (E->buttons() & Qt::LeftButton)) {
        FRubber = QRect(FPressPos, pos).normalized();
        // The list starts again from the selection before the drag, so objects drop out when the
        // rubber band shrinks away from them.
        std::vector<TDesignSelection> list = FRubberStart;
        for (const TDesignSelection& s : ObjectsIn(FRubber))
            if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
        FDoc.SetSelected(list);
        update();
        return;
    }
    if (!(E->buttons() & Qt::LeftButton) || FDrag == TDrag::None || FDrag == TDrag::Toggle) {
        // The cursor tells what a drag would do.
        const TDesignSelection hit = HitTest(pos);
        Qt::CursorShape shape = Qt::ArrowCursor;
        // The same limits as in mousePressEvent. The bands are tested after the cell, so a band's
        // edge wins here too.
        if (hit.Cell >= 0 && pos.x() >= RectOf(hit).right() - 2) shape = Qt::SizeHorCursor;
        for (TLNCustomBand* band : FDoc.Report() ? FDoc.Report()->Bands() : std::vector<TLNCustomBand*>{})
            if (std::abs(pos.y() - RectOf({band, -1}).bottom()) <= 2) shape = Qt::SizeVerCursor;
        setCursor(shape);
        return;
    }
    // Measured from the press and not from the last event, so that rounding does not add up.
    const QPoint d = pos - FPressPos;
    switch (FDrag) {
        case TDrag::BandHeight: {
            auto* band = static_cast<TLNCustomBand*>(FDragged.Component);
            // A band keeps at least 8 pixels: from 40, a drag of 50 upwards gives 8 and not -10.
            const int h = std::max(8, FStartValue + d.y());
            if (h != band->Height()) {
                band->SetBandHeight(h);
                FDragChanged = true;
                Relayout();
            }
            break;
        }
        case TDrag::CellWidth: {
            // Every selected cell by as many columns as the one dragged.
            auto* line = static_cast<TLNCustomPrintable*>(FDragged.Component);
            const int charW = CharWidth(line, FDragged.Cell);
            // Rounds to the nearest column. Integer division cuts towards zero, so the half added
            // takes the sign of the drag: with 8 pixels a column, 11 gives 15 / 8 = 1, 12 gives 2
            // and -12 gives -2.
            const int delta = (d.x() + (d.x() >= 0 ? charW / 2 : -charW / 2)) / charW;
            for (const auto& [c, start] : FStartWidths) {
                auto* cell = static_cast<TTextCell*>(c.Object());
                // Each cell stops at one column by itself. Cells starting at 5 and 2 columns
                // become 2 and 1 for a delta of -3, and get their widths back when the mouse
                // returns.
                const int cols = std::max(1, start + delta);
                if (cell && cols != cell->Width()) {
                    cell->SetWidth(cols);
                    FDragChanged = true;
                }
            }
            update();
            break;
        }
        // Moving a band or a line changes nothing until the release.
        default: break;
    }
}

void TDesignSurface::mouseReleaseEvent(QMouseEvent* E) {
    const QPoint pos = E->position().toPoint();
    if (FDrag == TDrag::Toggle) {
        // The click toggles what lay under the press, not under the release. The root cannot be
        // added.
        if (FDragged.Component && FDragged.Component != FDoc.Root()) FDoc.ToggleSelected(FDragged);
    } else if (FDrag == TDrag::Rubber) {
        // The moves have already set the selection; just the frame has to go.
        FRubber = {};
        update();
    } else if (FDrag == TDrag::MoveBand || FDrag == TDrag::MoveLine) {
        const TDesignSelection target = HitTest(pos);
        if (FDrag == TDrag::MoveBand) {
            auto* band = static_cast<TLNCustomBand*>(FDragged.Component);
            TLNCustomBand* over = dynamic_cast<TLNCustomBand*>(target.Component);
            // Dropping on a line or a cell means dropping on its band.
            if (!over)
                if (auto* l = dynamic_cast<TLNCustomPrintable*>(target.Component)) over = l->Band();
            if (over && over != band && band->Report()) {
                band->Report()->ChangePos(band, band->BandOrder(), over->BandOrder());
                FDragChanged = true;
            }
        } else {
            auto* line = static_cast<TLNCustomPrintable*>(FDragged.Component);
            auto* over = dynamic_cast<TLNCustomPrintable*>(target.Component);
            TLNCustomBand* band = line->Band();
            // Lines move only within their own band; a drop anywhere else leaves the order alone.
            if (over && over != line && band && over->Band() == band) {
                // The selected lines of the band go together, in their order, to where the
                // dragged one was dropped: after the line under the mouse when dragged down,
                // before it when dragged up.
                const std::vector<TLNCustomPrintable*> lines = band->CompoList();
                std::vector<TLNCustomPrintable*> block, rest;
                // Splits the band's lines into those that move and those that stay, both in their
                // present order. The dragged line goes with the block whether or not it is
                // selected.
                for (TLNCustomPrintable* l : lines)
                    (l == line || FDoc.IsSelected({l, -1}) ? block : rest).push_back(l);
                const auto placeIn = [](const std::vector<TLNCustomPrintable*>& L, TLNCustomPrintable* X) {
                    return static_cast<size_t>(std::find(L.begin(), L.end(), X) - L.begin());
                };
                const size_t at = placeIn(rest, over);
                // A target that is not among the rest belongs to the moving block, and the drop
                // then does nothing.
                if (at < rest.size()) {
                    const bool down = placeIn(lines, over) > placeIn(lines, line);
                    std::vector<TLNCustomPrintable*> order = rest;
                    // With lines A, B, C, D and the selected A and C dragged from A onto D, rest
                    // is B, D and D is at 1. Dragged down, the block goes in at 2: B, D, A, C.
                    order.insert(order.begin() + static_cast<long>(down ? at + 1 : at), block.begin(), block.end());
                    // Brings the lines into place one by one from the top. The list is looked up
                    // anew each time because each move shifts the places after i; those before i
                    // are final.
                    for (size_t i = 0; i < order.size(); ++i) {
                        const auto& now = band->CompoList();
                        const int from = static_cast<int>(placeIn(now, order[i]));
                        if (from != static_cast<int>(i)) band->ChangePrintablePos(order[i], from, static_cast<int>(i));
                    }
                    FDragChanged = true;
                }
            }
        }
    }
    FDrag = TDrag::None;
    FStartWidths.clear();
    if (FChange) {
        // Commits after the last edit of the drag, so that the whole drag is one step.
        FChange->Commit();
        FChange.reset();
    }
    if (FDragChanged) Relayout();
    FDragChanged = false;
}

void TDesignSurface::mouseDoubleClickEvent(QMouseEvent* E) {
    const TDesignSelection hit = HitTest(E->position().toPoint());
    if (!hit.Component) return;
    FDoc.Select(hit);
    if (hit.Cell >= 0) return;
    try {
        // The exception is turned into a signal here, since Qt does not support exceptions passing
        // through its event handling.
        GetComponentEditor(hit.Component, FDoc)->Edit();
    } catch (const std::exception& e) {
        emit ErrorRaised(QString::fromUtf8(e.what()));
    }
}

void TDesignSurface::keyPressEvent(QKeyEvent* E) {
    const TDesignSelection s = FDoc.Selection();
    const int key = E->key();
    const bool up = key == Qt::Key_Up || key == Qt::Key_Left, down = key == Qt::Key_Down || key == Qt::Key_Right;
    bool changed = false;
    if (E->modifiers() == Qt::ShiftModifier && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        // Shift+Left/Right: the selected cells one column narrower or wider (none narrower than one).
        const std::vector<TDesignSelection> cells = FDoc.SelectedCells();
        // Opened before the first edit and ended with this block, so it spans all the cells
        // changed by the key.
        TDesignChange change(FDoc, Tr("Resize cells"), cells, dmKeyResize);
        for (const TDesignSelection& c : cells) {
            auto* cell = static_cast<TTextCell*>(c.Object());
            const int w = cell->Width() + (key == Qt::Key_Right ? 1 : -1);
            if (w >= 1) {
                cell->SetWidth(w);
                changed = true;
            }
        }
    } else if (E->modifiers() == Qt::ShiftModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        // Shift+Up/Down: the selected bands (or the bands of the selection) shorter or taller.
        std::vector<TDesignSelection> bands;
        std::vector<TDesignSelection> all = FDoc.Selected();
        if (all.empty()) all.push_back(s);
        for (const TDesignSelection& x : all) {
            TLNCustomBand* band = dynamic_cast<TLNCustomBand*>(x.Component);
            if (auto* line = dynamic_cast<TLNCustomPrintable*>(x.Component); line && !band) band = line->Band();
            // Two selected lines of one band give that band once, or its height would change twice
            // for one key.
            if (band && std::find(bands.begin(), bands.end(), TDesignSelection{band, -1}) == bands.end()) bands.push_back({band, -1});
        }
        TDesignChange change(FDoc, Tr("Band height"), bands, dmKeyHeight);
        for (const TDesignSelection& b : bands) {
            auto* band = static_cast<TLNCustomBand*>(b.Component);
            const int h = band->Height() + (key == Qt::Key_Down ? 4 : -4);
            // A step that would go below 8 is left out, not shortened: a band 10 high stays at 10.
            if (h >= 8) {
                band->SetBandHeight(h);
                changed = true;
            }
        }
    } else if (E->modifiers() == Qt::AltModifier && (up || down)) {
        // Alt+arrows: the selected lines up or down their band (the one nearest the way first),
        // a band up or down the report's order.
        TDesignChange change(FDoc, Tr("Move"), {}, dmKeyMove);
        std::vector<TLNCustomPrintable*> lines;
        // Selected cells do not count as their line, so Alt+arrows on a cell move no line.
        for (const TDesignSelection& x : FDoc.Selected())
            if (auto* l = dynamic_cast<TLNCustomPrintable*>(x.Component); l && l->Band() && x.Cell < 0) lines.push_back(l);
        if (lines.empty())
            if (auto* l = dynamic_cast<TLNCustomPrintable*>(s.Component); l && l->Band() && s.Cell < 0) lines.push_back(l);
        auto placeOf = [](TLNCustomPrintable* l) {
            const auto& list = l->Band()->CompoList();
            return static_cast<int>(std::find(list.begin(), list.end(), l) - list.begin());
        };
        // The line furthest along the way moves first. With the lines at 1 and 2 going down, 2
        // goes to 3 and then 1 to 2; the other way round they would just change places with each
        // other.
        std::sort(lines.begin(), lines.end(), [&](TLNCustomPrintable* a, TLNCustomPrintable* b) {
            return down ? placeOf(a) > placeOf(b) : placeOf(a) < placeOf(b);
        });
        bool blocked = false;
        for (TLNCustomPrintable* line : lines) {
            const int at = placeOf(line), to = at + (down ? 1 : -1);
            if (blocked || to < 0 || to >= static_cast<int>(line->Band()->CompoList().size())) {
                blocked = true;  // the block stays together
                continue;
            }
            line->Band()->ChangePrintablePos(line, at, to);
            changed = true;
        }
        if (lines.empty())
            if (auto* band = dynamic_cast<TLNCustomBand*>(s.Component); band && band->Report()) {
                // A band moves only when no line does, and stops at either end of the report's
                // list.
                const auto& bands = band->Report()->Bands();
                const int at = static_cast<int>(std::find(bands.begin(), bands.end(), band) - bands.begin());
                const int to = at + (down ? 1 : -1);
                if (to >= 0 && to < static_cast<int>(bands.size())) {
                    band->Report()->ChangePos(band, at, to);
                    changed = true;
                }
            }
    }
    // A key that changed nothing, a resize at its limit included, goes to the base class, which
    // leaves it to the parent widget.
    if (!changed) {
        QWidget::keyPressEvent(E);
        return;
    }
    Relayout();
    E->accept();
}

void TDesignSurface::dragEnterEvent(QDragEnterEvent* E) {
    if (E->mimeData()->hasFormat(ClassMimeType) || E->mimeData()->hasFormat(FieldMimeType)) E->acceptProposedAction();
}

void TDesignSurface::dragMoveEvent(QDragMoveEvent* E) {
    // A field needs a band under it; a component goes anywhere on the sheet.
    const TDesignSelection hit = HitTest(E->position().toPoint());
    const bool onBand = dynamic_cast<TLNCustomBand*>(hit.Component) || dynamic_cast<TLNCustomPrintable*>(hit.Component);
    if (E->mimeData()->hasFormat(FieldMimeType) && !onBand) E->ignore();
    else E->acceptProposedAction();
}

void TDesignSurface::dropEvent(QDropEvent* E) {
    const TDesignSelection hit = HitTest(E->position().toPoint());
    if (E->mimeData()->hasFormat(ClassMimeType)) {
        // The component goes where it was dropped: a line into that band, a band into the report.
        if (hit.Component) FDoc.Select({hit.Component, -1});
        emit ClassDropped(QString::fromUtf8(E->mimeData()->data(ClassMimeType)));
        E->acceptProposedAction();
        return;
    }
    if (!E->mimeData()->hasFormat(FieldMimeType)) return;
    const std::string what = QStringToCp1252(QString::fromUtf8(E->mimeData()->data(FieldMimeType)));
    // Splits at the first dot: "Q1.NAME" gives the dataset Q1 and the field NAME. The dataset is
    // looked up by name in the present form; without a dot or a match the drop is given up without
    // a message.
    const size_t dot = what.find('.');
    TDataSet* dataSet = dot == std::string::npos ? nullptr : dynamic_cast<TDataSet*>(FindDeep(FDoc.Root(), what.substr(0, dot)));
    std::string why;
    // Ctrl asks for the field's label in the column header too. A refusal is reported only when
    // DropField gives a reason.
    if (!dataSet || !FDoc.DropField(hit.Component, dataSet, what.substr(dot + 1), (E->modifiers() & Qt::ControlModifier) != 0, why)) {
        if (!why.empty()) emit ErrorRaised(QString::fromUtf8(why.c_str()));
        return;
    }
    E->acceptProposedAction();
}

void TDesignSurface::contextMenuEvent(QContextMenuEvent* E) {
    // On a right click mousePressEvent has already selected what lies under the mouse, so the
    // window's menu works on that object.
    emit ContextMenuAt(E->globalPos());
}

}  // namespace linhagrafo
