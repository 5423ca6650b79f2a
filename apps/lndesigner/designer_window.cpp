#include "designer_window.h"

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

void SetDesigningAll(TComponent* C) {
    C->SetDesigning(true);
    for (TComponent* c : C->ComponentList()) SetDesigningAll(c);
}

TComponent* FindDeep(TComponent* Root, const std::string& Name) {
    if (!Root || Name.empty()) return nullptr;
    if (SameText(Root->Name(), Name)) return Root;
    for (TComponent* c : Root->ComponentList())
        if (TComponent* f = FindDeep(c, Name)) return f;
    return nullptr;
}

bool NameTaken(TComponent* Root, const std::string& Name) { return FindDeep(Root, Name) != nullptr; }

TTextCells* CellsOf(TComponent* C) {
    auto* line = dynamic_cast<TLNCustomPrintable*>(C);
    return line ? line->Cells() : nullptr;
}

// The layout the report computes again when a form is read: places and widths of the report, its
// bands and lines, and the heights of all but the bands (which a person sets).
bool ComputedLayout(const std::string& ClassName, const std::string& Prop) {
    const TClassInfo* c = TClassRegistry::Instance().Find(ClassName);
    if (!c || !c->InheritsFrom(TLNCustomSheet::StaticClassInfo())) return false;
    if (Prop == "LEFT" || Prop == "TOP" || Prop == "WIDTH") return true;
    return Prop == "HEIGHT" && !c->InheritsFrom(TLNCustomBand::StaticClassInfo());
}

void CollectDataSets(TComponent* C, std::vector<TDataSet*>& Out) {
    for (TComponent* c : C->ComponentList()) {
        if (auto* d = dynamic_cast<TDataSet*>(c)) Out.push_back(d);
        CollectDataSets(c, Out);
    }
}

}  // namespace

TPersistent* TDesignSelection::Object() const {
    if (!Component) return nullptr;
    if (Cell < 0) return Component;
    TTextCells* cells = CellsOf(Component);
    if (!cells || Cell >= cells->Count()) return Component;
    return cells->Items(Cell);
}

// ---------------------------------------------------------------- TDesignDocument

TDesignDocument::TDesignDocument() = default;
TDesignDocument::~TDesignDocument() = default;

std::unique_ptr<TComponent> TDesignDocument::Read(const std::string& Text) const {
    RegisterGenericHandlers(Text);
    auto form = ReadForm(Text, FFileName.empty() ? "(sem nome)" : FFileName);
    SetDesigningAll(form.get());
    return form;
}

void TDesignDocument::Adopt(std::unique_ptr<TComponent> Form, std::string Text) {
    FSelection = {};
    FForm = std::move(Form);
    FText = std::move(Text);
    FSelection.Component = FForm.get();
    emit FormReplaced();
}

void TDesignDocument::Open(const std::string& FileName) {
    std::ifstream in(FileName, std::ios::binary);
    if (!in) throw EFormError(FileName, 0, "cannot open the file");
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    const std::string previousName = FFileName;
    FFileName = FileName;
    std::unique_ptr<TComponent> form;
    try {
        form = Read(text);
    } catch (...) {
        FFileName = previousName;
        throw;
    }
    FOriginal = text;
    FUndo.clear();
    FRedo.clear();
    std::string written = WriteForm(*form);
    FBase = written;
    FSavedText = written;
    Adopt(std::move(form), std::move(written));
}

void TDesignDocument::New() {
    auto report = std::make_unique<TLinhagrafo>(nullptr);
    report->SetName("Linhagrafo1");
    SetDesigningAll(report.get());
    FFileName.clear();
    FUndo.clear();
    FRedo.clear();
    std::string text = WriteForm(*report);
    FOriginal = text;
    FBase = text;
    FSavedText = text;
    Adopt(std::move(report), std::move(text));
}

void TDesignDocument::Save(const std::string& FileName) {
    const std::string text = StoredText();
    QSaveFile f(QString::fromStdString(FileName));
    if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !f.commit())
        throw EFormError(FileName, 0, "cannot write: " + f.errorString().toStdString());
    FFileName = FileName;
    FOriginal = text;
    FBase = FText;
    FSavedText = FText;
    emit Changed();
}

std::string TDesignDocument::StoredText() const {
    std::string patched = PatchFormText(FOriginal, FBase, FText, ComputedLayout);
    if (patched == FOriginal && FText == FBase) return patched;
    // The patched file must read back as the form is now; where it would not, the writer's text
    // of the whole form is saved instead.
    try {
        if (WriteForm(*Read(patched)) == FText) return patched;
    } catch (const std::exception&) {
    }
    return FText;
}

TLinhagrafo* TDesignDocument::Report() const {
    if (auto* r = dynamic_cast<TLinhagrafo*>(FForm.get())) return r;
    if (!FForm) return nullptr;
    for (TComponent* c : FForm->ComponentList())
        if (auto* r = dynamic_cast<TLinhagrafo*>(c)) return r;
    return nullptr;
}

void TDesignDocument::Modified() {
    if (!FForm) return;
    std::string text = WriteForm(*FForm);
    if (text == FText) {
        emit Changed();  // a repaint, no step
        return;
    }
    FUndo.push_back(std::move(FText));
    FRedo.clear();
    FText = std::move(text);
    emit Changed();
}

void TDesignDocument::EditCollection(TPersistent* Owner, const TPropInfo& Prop) {
    emit CollectionEditRequested(Owner, &Prop);
}

void TDesignDocument::EditEvent(TComponent* Component, const TPropInfo& Prop) {
    Select({Component, -1});
    emit EventEditRequested(QString::fromStdString(Prop.Name));
}

void TDesignDocument::Reload(const std::string& Text) {
    const std::string name = FSelection.Component ? FSelection.Component->Name() : std::string();
    const int cell = FSelection.Cell;
    auto form = Read(Text);
    Adopt(std::move(form), Text);
    if (TComponent* c = FindDeep(FForm.get(), name)) {
        FSelection.Component = c;
        TTextCells* cells = CellsOf(c);
        FSelection.Cell = (cells && cell < cells->Count()) ? cell : -1;
    }
    emit SelectionChanged();
}

void TDesignDocument::Undo() {
    if (FUndo.empty()) return;
    std::string text = std::move(FUndo.back());
    FUndo.pop_back();
    FRedo.push_back(FText);
    Reload(text);
}

void TDesignDocument::Redo() {
    if (FRedo.empty()) return;
    std::string text = std::move(FRedo.back());
    FRedo.pop_back();
    FUndo.push_back(FText);
    Reload(text);
}

void TDesignDocument::Select(TDesignSelection S) {
    if (S == FSelection) return;
    FSelection = S;
    emit SelectionChanged();
}

std::string TDesignDocument::NewName(const std::string& ClassName) const {
    const std::string base = ClassName.size() > 1 && ClassName[0] == 'T' ? ClassName.substr(1) : ClassName;
    for (int i = 1;; ++i) {
        std::string n = base + std::to_string(i);
        if (!NameTaken(FForm.get(), n)) return n;
    }
}

TComponent* TDesignDocument::Add(const std::string& ClassName, std::string& Why) {
    const TClassInfo* cls = TClassRegistry::Instance().Find(ClassName);
    if (!cls || !cls->Create) {
        Why = ClassName + " n\xc3\xa3o est\xc3\xa1 dispon\xc3\xadvel neste programa";
        return nullptr;
    }
    if (!FForm) New();
    TLinhagrafo* report = Report();
    const bool isBand = cls->InheritsFrom(TLNCustomBand::StaticClassInfo());
    const bool isLine = cls->InheritsFrom(TLNCustomPrintable::StaticClassInfo());
    TControl* parent = nullptr;
    if (isBand) {
        if (!report) {
            Why = "Coloque um TLinhagrafo antes das bandas";
            return nullptr;
        }
        parent = report;
    } else if (isLine) {
        TComponent* c = FSelection.Component;
        if (auto* l = dynamic_cast<TLNCustomPrintable*>(c)) parent = l->Band();
        else parent = dynamic_cast<TLNCustomBand*>(c);
        if (!parent) {
            Why = "Selecione a banda que receber\xc3\xa1 a linha";
            return nullptr;
        }
    }
    TPersistent* made = cls->Create(FForm.get());
    auto* comp = dynamic_cast<TComponent*>(made);
    if (!comp) {
        delete made;
        Why = ClassName + " n\xc3\xa3o \xc3\xa9 um componente";
        return nullptr;
    }
    comp->SetName(NewName(ClassName));
    comp->SetDesigning(true);
    if (auto* ctl = dynamic_cast<TControl*>(comp); ctl && parent) ctl->SetParent(parent);
    FSelection = {comp, -1};
    Modified();
    emit SelectionChanged();
    return comp;
}

bool TDesignDocument::AddCell() {
    TTextCells* cells = CellsOf(FSelection.Component);
    if (!cells) return false;
    const int at = FSelection.Cell >= 0 ? FSelection.Cell + 1 : cells->Count();
    cells->Insert(at);
    FSelection.Cell = at;
    Modified();
    emit SelectionChanged();
    return true;
}

bool TDesignDocument::RemoveCell() {
    TTextCells* cells = CellsOf(FSelection.Component);
    if (!cells || FSelection.Cell < 0 || FSelection.Cell >= cells->Count()) return false;
    cells->Delete(FSelection.Cell);
    FSelection.Cell = cells->Count() == 0 ? -1 : std::min(FSelection.Cell, cells->Count() - 1);
    Modified();
    emit SelectionChanged();
    return true;
}

bool TDesignDocument::MoveCell(int Delta) {
    TTextCells* cells = CellsOf(FSelection.Component);
    if (!cells || FSelection.Cell < 0) return false;
    const int to = FSelection.Cell + Delta;
    if (to < 0 || to >= cells->Count()) return false;
    cells->Items(FSelection.Cell)->SetIndex(to);
    FSelection.Cell = to;
    Modified();
    emit SelectionChanged();
    return true;
}

bool TDesignDocument::DeleteSelection() {
    if (FSelection.Cell >= 0) return RemoveCell();
    TComponent* c = FSelection.Component;
    if (!c || c == FForm.get()) return false;
    TComponent* next = FForm.get();
    if (auto* l = dynamic_cast<TLNCustomPrintable*>(c); l && l->Band()) next = l->Band();
    delete c;
    FSelection = {next, -1};
    Modified();
    emit SelectionChanged();
    return true;
}

// ---------------------------------------------------------------- TDesignSurface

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
        QMessageBox::warning(this, "lndesigner", QString::fromUtf8(e.what()));
    }
}

void TDesignSurface::contextMenuEvent(QContextMenuEvent* E) {
    emit ContextMenuAt(E->globalPos());
}

// ---------------------------------------------------------------- collection editor

namespace {

class TCollectionEditor : public QDialog {
public:
    TCollectionEditor(TDesignDocument& Doc, TComponent* Line, QWidget* Parent) : QDialog(Parent), FDoc(Doc), FLine(Line) {
        setObjectName("CollectionEditor");
        setWindowTitle(QString::fromUtf8("Editando ") + Cp1252ToQString(Line->Name()) + QString::fromUtf8(" \xe2\x80\x94 c\xc3\xa9lulas"));
        auto* lay = new QHBoxLayout(this);
        FList = new QListWidget(this);
        FList->setObjectName("CollectionItems");
        lay->addWidget(FList, 1);
        auto* buttons = new QVBoxLayout;
        auto add = [&](const char* name, const char* text, auto fn) {
            auto* b = new QPushButton(QString::fromUtf8(text), this);
            b->setObjectName(name);
            buttons->addWidget(b);
            connect(b, &QPushButton::clicked, this, fn);
        };
        add("BtAdd", "&Adicionar", [this] { Select(); FDoc.AddCell(); Fill(); });
        add("BtDelete", "&Excluir", [this] { Select(); FDoc.RemoveCell(); Fill(); });
        add("BtUp", "&Para cima", [this] { Select(); FDoc.MoveCell(-1); Fill(); });
        add("BtDown", "Para &baixo", [this] { Select(); FDoc.MoveCell(1); Fill(); });
        buttons->addStretch();
        auto* close = new QPushButton("Fechar", this);
        close->setObjectName("BtClose");
        buttons->addWidget(close);
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        lay->addLayout(buttons);
        connect(FList, &QListWidget::currentRowChanged, this, [this](int row) {
            if (!FFilling && row >= 0) FDoc.Select({FLine, row});
        });
        Fill();
        resize(360, 260);
    }

private:
    void Select() {
        TDesignSelection s{FLine, FList->currentRow()};
        FDoc.Select(s);
    }
    void Fill() {
        FFilling = true;
        FList->clear();
        if (TTextCells* cells = CellsOf(FLine))
            for (int i = 0; i < cells->Count(); ++i)
                FList->addItem(QString::number(i) + " - " + Cp1252ToQString(static_cast<TTextCell*>(cells->Items(i))->GetDisplayName()));
        if (FDoc.Selection().Component == FLine) FList->setCurrentRow(FDoc.Selection().Cell);
        FFilling = false;
    }
    TDesignDocument& FDoc;
    TComponent* FLine;
    QListWidget* FList;
    bool FFilling = false;
};

}  // namespace

// ---------------------------------------------------------------- TDesignerWindow

namespace {

// The inspector's list of values; with Fill, the list is made when it is first opened.
class TValueBox : public QComboBox {
public:
    explicit TValueBox(std::function<std::vector<std::string>()> Fill) : FFill(std::move(Fill)) {}
    void showPopup() override {
        if (FFill) {
            const QString current = currentText();
            const auto fill = std::move(FFill);
            FFill = nullptr;
            clear();
            for (const auto& v : fill()) addItem(Cp1252ToQString(v));
            setCurrentText(current);
        }
        QComboBox::showPopup();
    }

private:
    std::function<std::vector<std::string>()> FFill;
};

}  // namespace

TDesignerWindow::TDesignerWindow(QWidget* Parent) : QMainWindow(Parent) {
    setObjectName("DesignerWindow");
    FSurface = new TDesignSurface(FDoc);
    FScroll = new QScrollArea(this);
    FScroll->setObjectName("SurfaceScroll");
    FScroll->setWidget(FSurface);
    FScroll->setBackgroundRole(QPalette::Dark);
    setCentralWidget(FScroll);

    FPalette = new QListWidget;
    FPalette->setObjectName("Palette");
    auto* paletteDock = new QDockWidget("Linhagrafo", this);
    paletteDock->setObjectName("PaletteDock");
    paletteDock->setWidget(FPalette);
    paletteDock->setFeatures(QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::LeftDockWidgetArea, paletteDock);

    FComponents = new QListWidget;
    FComponents->setObjectName("Components");
    auto* compDock = new QDockWidget("Componentes", this);
    compDock->setObjectName("ComponentsDock");
    compDock->setWidget(FComponents);
    compDock->setFeatures(QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::LeftDockWidgetArea, compDock);

    FInspector = new QTreeWidget;
    FInspector->setObjectName("Inspector");
    FInspector->setColumnCount(2);
    FInspector->setHeaderLabels({"Propriedade", "Valor"});
    FInspector->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    FInspector->setAlternatingRowColors(true);
    auto* inspDock = new QDockWidget("Inspetor de objetos", this);
    inspDock->setObjectName("InspectorDock");
    inspDock->setWidget(FInspector);
    inspDock->setFeatures(QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::RightDockWidgetArea, inspDock);

    FStatus = new QLabel;
    FStatus->setObjectName("StatusText");
    statusBar()->addWidget(FStatus, 1);

    BuildActions();
    BuildPalette();

    connect(&FDoc, &TDesignDocument::FormReplaced, this, [this] {
        FSurface->Relayout();
        RebuildComponents();
        RebuildInspector();
        UpdateTitle();
        UpdateActions();
    });
    connect(&FDoc, &TDesignDocument::Changed, this, [this] {
        FSurface->Relayout();
        if (!FRebuilding) RebuildInspector();
        RebuildComponents();
        UpdateTitle();
        UpdateActions();
    });
    connect(&FDoc, &TDesignDocument::SelectionChanged, this, [this] {
        FSurface->update();
        RebuildInspector();
        RebuildComponents();
        UpdateActions();
    });
    connect(&FDoc, &TDesignDocument::CollectionEditRequested, this,
            [this](TPersistent* Owner, const TPropInfo* Prop) { ShowCollectionEditor(Owner, Prop); });
    connect(&FDoc, &TDesignDocument::EventEditRequested, this, [this](const QString& name) {
        if (QTreeWidgetItem* item = InspectorItem(name.toStdString())) {
            FInspector->setCurrentItem(item);
            FInspector->scrollToItem(item);
            if (QWidget* w = FInspector->itemWidget(item, 1)) w->setFocus();
        }
    });
    connect(FSurface, &TDesignSurface::ContextMenuAt, this, [this](QPoint at) {
        QMenu menu(this);
        menu.setObjectName("DesignMenu");
        FillContextMenu(menu);
        menu.exec(at);
    });
    connect(FPalette, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { AddFromPalette(item->data(Qt::UserRole).toString().toStdString()); });
    connect(FComponents, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (FRebuilding || !item) return;
        if (TComponent* c = FindDeep(FDoc.Root(), QStringToCp1252(item->data(Qt::UserRole).toString())))
            FDoc.Select({c, -1});
    });
    FDoc.New();
    // As large as a page of 80 columns wants, on screens that have the room.
    QSize want(1400, 880);
    if (QScreen* sc = screen()) want = want.boundedTo(sc->availableGeometry().size() * 0.95);
    resize(want);
}

TDesignerWindow::~TDesignerWindow() {
    FEditors.clear();
}

void TDesignerWindow::BuildActions() {
    auto make = [this](const char* name, const char* text, QKeySequence key, auto fn) {
        auto* a = new QAction(QString::fromUtf8(text), this);
        a->setObjectName(name);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    auto* file = menuBar()->addMenu("&Arquivo");
    file->addAction(make("ActNew", "&Novo", QKeySequence::New, [this] {
        if (ConfirmDiscard()) FDoc.New();
    }));
    file->addAction(make("ActOpen", "&Abrir...", QKeySequence::Open, [this] {
        if (!ConfirmDiscard()) return;
        const QString f = QFileDialog::getOpenFileName(this, "Abrir formul\xc3\xa1rio", QString(),
                                                       QString::fromUtf8("Formul\xc3\xa1rios (*.lfm *.dfm);;Todos (*)"));
        if (!f.isEmpty()) OpenFile(f.toStdString());
    }));
    FActSave = make("ActSave", "&Salvar", QKeySequence::Save, [this] {
        if (FDoc.FileName().empty()) {
            const QString f = QFileDialog::getSaveFileName(this, "Salvar formul\xc3\xa1rio", "relatorio.lfm",
                                                           QString::fromUtf8("Formul\xc3\xa1rios (*.lfm *.dfm)"));
            if (!f.isEmpty()) SaveFile(f.toStdString());
        } else {
            SaveFile(FDoc.FileName());
        }
    });
    file->addAction(FActSave);
    file->addAction(make("ActSaveAs", "Salvar &como...", QKeySequence::SaveAs, [this] {
        const QString f = QFileDialog::getSaveFileName(this, "Salvar formul\xc3\xa1rio como",
                                                       QString::fromStdString(FDoc.FileName()),
                                                       QString::fromUtf8("Formul\xc3\xa1rios (*.lfm *.dfm)"));
        if (!f.isEmpty()) SaveFile(f.toStdString());
    }));
    file->addSeparator();
    file->addAction(make("ActQuit", "Sai&r", QKeySequence::Quit, [this] { close(); }));

    auto* edit = menuBar()->addMenu("&Editar");
    FActUndo = make("ActUndo", "&Desfazer", QKeySequence::Undo, [this] { FDoc.Undo(); });
    FActRedo = make("ActRedo", "&Refazer", QKeySequence::Redo, [this] { FDoc.Redo(); });
    FActDelete = make("ActDelete", "E&xcluir", QKeySequence::Delete, [this] { FDoc.DeleteSelection(); });
    FActAddCell = make("ActAddCell", "Adicionar c\xc3\xa9lula", QKeySequence("Ctrl+Shift+A"), [this] { FDoc.AddCell(); });
    FActRemoveCell = make("ActRemoveCell", "Remover c\xc3\xa9lula", QKeySequence(), [this] { FDoc.RemoveCell(); });
    FActCellLeft = make("ActCellLeft", "Mover c\xc3\xa9lula para a esquerda", QKeySequence("Ctrl+Left"), [this] { FDoc.MoveCell(-1); });
    FActCellRight = make("ActCellRight", "Mover c\xc3\xa9lula para a direita", QKeySequence("Ctrl+Right"), [this] { FDoc.MoveCell(1); });
    for (QAction* a : {FActUndo, FActRedo}) edit->addAction(a);
    edit->addSeparator();
    for (QAction* a : {FActAddCell, FActRemoveCell, FActCellLeft, FActCellRight}) edit->addAction(a);
    edit->addSeparator();
    edit->addAction(FActDelete);

    auto* help = menuBar()->addMenu("Aj&uda");
    help->addAction(make("ActAbout", "&Sobre o Linhagrafo", QKeySequence(), [] { ShowAboutLinhagrafo(); }));

    auto* bar = addToolBar("Ferramentas");
    bar->setObjectName("ToolBar");
    bar->addAction(FActSave);
    bar->addAction(FActUndo);
    bar->addAction(FActRedo);
    bar->addSeparator();
    bar->addAction(FActAddCell);
    bar->addAction(FActRemoveCell);
    bar->addAction(FActDelete);
}

void TDesignerWindow::BuildPalette() {
    FPalette->clear();
    std::string page;
    for (const auto& e : PaletteEntries()) {
        if (e.Page != page) {
            // A heading per page: the package's own first, then the datasets.
            page = e.Page;
            auto* head = new QListWidgetItem(QString::fromUtf8(page.c_str()), FPalette);
            QFont f = head->font();
            f.setBold(true);
            head->setFont(f);
            head->setFlags(Qt::NoItemFlags);
            head->setForeground(palette().color(QPalette::WindowText));
        }
        auto* item = new QListWidgetItem(QString::fromStdString("  " + e.ClassName), FPalette);
        item->setData(Qt::UserRole, QString::fromStdString(e.ClassName));
        item->setToolTip(QString::fromStdString("Unidade " + e.Unit));
        const TClassInfo* c = TClassRegistry::Instance().Find(e.ClassName);
        if (!c || !c->Create) {
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
            item->setToolTip(QString::fromUtf8("N\xc3\xa3o dispon\xc3\xadvel neste programa"));
        }
    }
}

bool TDesignerWindow::OpenFile(const std::string& FileName) {
    try {
        FDoc.Open(FileName);
        return true;
    } catch (const std::exception& e) {
        ShowError(e.what());
        return false;
    }
}

bool TDesignerWindow::SaveFile(const std::string& FileName) {
    try {
        FDoc.Save(FileName);
        UpdateTitle();
        return true;
    } catch (const std::exception& e) {
        ShowError(e.what());
        return false;
    }
}

bool TDesignerWindow::AddFromPalette(const std::string& ClassName) {
    std::string why;
    if (FDoc.Add(ClassName, why)) return true;
    ShowError(why);
    return false;
}

void TDesignerWindow::ShowError(const std::string& Utf8Text) {
    ShownErrors.push_back(Utf8Text);
    // Tests on the offscreen platform read ShownErrors; a person sees the box.
    if (QGuiApplication::platformName() == "offscreen") return;
    QMessageBox::warning(this, "lndesigner", QString::fromUtf8(Utf8Text.c_str()));
}

bool TDesignerWindow::ConfirmDiscard() {
    if (!FDoc.IsModified() || QGuiApplication::platformName() == "offscreen") return true;
    const auto answer = QMessageBox::question(this, "lndesigner",
                                              QString::fromUtf8("O formul\xc3\xa1rio foi alterado. Descartar as altera\xc3\xa7\xc3\xb5" "es?"),
                                              QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
    return answer == QMessageBox::Discard;
}

void TDesignerWindow::closeEvent(QCloseEvent* E) {
    if (ConfirmDiscard()) E->accept();
    else E->ignore();
}

void TDesignerWindow::UpdateTitle() {
    const QString name = FDoc.FileName().empty() ? QString::fromUtf8("sem nome")
                                                 : QFileInfo(QString::fromStdString(FDoc.FileName())).fileName();
    setWindowTitle(name + (FDoc.IsModified() ? "*" : "") + QString::fromUtf8(" \xe2\x80\x94 lndesigner"));
    setWindowFilePath(QString::fromStdString(FDoc.FileName()));
    setWindowModified(FDoc.IsModified());
    // The status line: what is selected, in the units the report counts in.
    const TDesignSelection& s = FDoc.Selection();
    QString text;
    if (auto* cell = dynamic_cast<TTextCell*>(s.Object()))
        text = QString::fromUtf8("C\xc3\xa9lula %1 de %2: %3 colunas").arg(s.Cell).arg(Cp1252ToQString(s.Component->Name())).arg(cell->Width());
    else if (auto* line = dynamic_cast<TLNCustomPrintable*>(s.Component)) {
        int cols = 0;
        for (int i = 0; line->Cells() && i < line->Cells()->Count(); ++i) cols += static_cast<TTextCell*>(line->Cells()->Items(i))->Width();
        text = QString::fromUtf8("%1: %2 colunas").arg(Cp1252ToQString(line->Name())).arg(cols);
    } else if (auto* band = dynamic_cast<TLNCustomBand*>(s.Component))
        text = QString::fromUtf8("%1: %2 linha(s)").arg(Cp1252ToQString(band->Name())).arg(band->CompoList().size());
    else if (TLinhagrafo* r = FDoc.Report())
        text = QString::fromUtf8("%1: %2 colunas, %3 linhas por p\xc3\xa1gina").arg(Cp1252ToQString(r->Name())).arg(r->PageWidth()).arg(r->PageLines());
    FStatus->setText(text);
}

void TDesignerWindow::UpdateActions() {
    FActUndo->setEnabled(FDoc.CanUndo());
    FActRedo->setEnabled(FDoc.CanRedo());
    const TDesignSelection& s = FDoc.Selection();
    const bool onLine = CellsOf(s.Component) != nullptr;
    FActAddCell->setEnabled(onLine);
    FActRemoveCell->setEnabled(onLine && s.Cell >= 0);
    FActCellLeft->setEnabled(onLine && s.Cell > 0);
    FActCellRight->setEnabled(onLine && s.Cell >= 0 && s.Cell + 1 < CellsOf(s.Component)->Count());
    FActDelete->setEnabled(s.Cell >= 0 || (s.Component && s.Component != FDoc.Root()));
    UpdateTitle();
}

void TDesignerWindow::RebuildComponents() {
    FRebuilding = true;
    FComponents->clear();
    std::function<void(TComponent*, int)> add = [&](TComponent* c, int depth) {
        if (!c) return;
        auto* item = new QListWidgetItem(QString(depth * 2, ' ') + Cp1252ToQString(c->Name()) + ": " +
                                             QString::fromStdString(c->ClassName()),
                                         FComponents);
        item->setData(Qt::UserRole, Cp1252ToQString(c->Name()));
        if (c == FDoc.Selection().Component) FComponents->setCurrentItem(item);
        for (TComponent* k : c->ComponentList()) add(k, depth + 1);
    };
    add(FDoc.Root(), 0);
    FRebuilding = false;
}

void TDesignerWindow::RebuildInspector() {
    FRebuilding = true;
    FInspector->clear();
    FEditors.clear();
    TPersistent* obj = FDoc.Selection().Object();
    if (obj) {
        auto editors = GetPropertyEditors(FDoc, {obj});
        AddEditorRows(FInspector->invisibleRootItem(), std::move(editors), "");
    }
    FInspector->expandToDepth(0);
    FRebuilding = false;
}

void TDesignerWindow::AddEditorRows(QTreeWidgetItem* Parent, std::vector<std::unique_ptr<TPropertyEditor>> Editors,
                                    const std::string& Prefix) {
    for (auto& owned : Editors) {
        TPropertyEditor* e = owned.get();
        FEditors.push_back(std::move(owned));
        const std::string path = Prefix + e->GetName();
        auto* item = new QTreeWidgetItem(Parent);
        item->setText(0, QString::fromStdString(e->GetName()));
        item->setData(0, Qt::UserRole, QString::fromStdString(path));
        item->setText(1, Cp1252ToQString(e->GetValue()));
        const TPropertyAttributes a = e->GetAttributes();
        if (a & paSubProperties) AddEditorRows(item, e->GetProperties(), path + ".");
        QWidget* editor = nullptr;
        if (a & paValueList) {
            // A field list opens the dataset: it is asked for when the list is opened, so that
            // selecting a cell stays quick whatever the query costs.
            const bool lazy = dynamic_cast<TLNDataFieldNameProperty*>(e) != nullptr;
            auto* box = new TValueBox(lazy ? std::function<std::vector<std::string>()>([e] { return e->Values(); })
                                           : std::function<std::vector<std::string>()>());
            box->setObjectName(QString::fromStdString("Edit_" + path));
            box->setEditable(!(a & paReadOnly));
            if (!lazy)
                for (const auto& v : e->Values()) box->addItem(Cp1252ToQString(v));
            const QString current = Cp1252ToQString(e->GetValue());
            if (box->findText(current) < 0 && !current.isEmpty()) box->addItem(current);
            box->setCurrentText(current);
            connect(box, &QComboBox::textActivated, this, [this, path](const QString& t) { SetInspectorValue(path, t.toStdString()); });
            if (box->isEditable())
                connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, path, box] {
                    SetInspectorValue(path, box->currentText().toStdString());
                });
            editor = box;
        } else if (!(a & paReadOnly)) {
            auto* line = new QLineEdit(Cp1252ToQString(e->GetValue()));
            line->setObjectName(QString::fromStdString("Edit_" + path));
            line->setFrame(false);
            connect(line, &QLineEdit::editingFinished, this, [this, path, line] { SetInspectorValue(path, line->text().toStdString()); });
            editor = line;
        }
        if (a & paDialog) {
            auto* w = new QWidget;
            auto* lay = new QHBoxLayout(w);
            lay->setContentsMargins(0, 0, 0, 0);
            auto* text = new QLabel(Cp1252ToQString(e->GetValue()));
            lay->addWidget(text, 1);
            auto* dots = new QToolButton;
            dots->setObjectName(QString::fromStdString("Dialog_" + path));
            dots->setText("...");
            lay->addWidget(dots);
            connect(dots, &QToolButton::clicked, this, [this, e] {
                try {
                    if (e->Prop().Kind == TPropKind::Strings) {
                        EditStrings(*e);
                        return;
                    }
                    e->Edit();
                } catch (const std::exception& x) {
                    ShowError(x.what());
                }
            });
            editor = w;
        }
        if (editor) {
            // The widget shows the value; the item's own text would be drawn beneath it.
            item->setData(1, Qt::ToolTipRole, item->text(1));
            item->setText(1, {});
            FInspector->setItemWidget(item, 1, editor);
        }
    }
}

void TDesignerWindow::EditStrings(TPropertyEditor& Editor) {
    auto* list = dynamic_cast<TStringList*>(Editor.Prop().GetObj(Editor.GetComponent(0)));
    if (!list) return;
    bool ok = false;
    const QString text = QInputDialog::getMultiLineText(this, QString::fromStdString(Editor.GetName()),
                                                        QString::fromUtf8("Uma linha por item:"),
                                                        Cp1252ToQString(list->Text()), &ok);
    if (!ok) return;
    list->SetText(QStringToCp1252(text));
    FDoc.Modified();
}

QTreeWidgetItem* TDesignerWindow::InspectorItem(const std::string& Path) const {
    for (QTreeWidgetItemIterator it(FInspector); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString().toStdString() == Path) return *it;
    return nullptr;
}

bool TDesignerWindow::SetInspectorValue(const std::string& Path, const std::string& Utf8Text) {
    if (FRebuilding) return false;
    // Walk the editors of the path: the selection's property, then sub-properties.
    TPersistent* obj = FDoc.Selection().Object();
    if (!obj) return false;
    std::vector<std::unique_ptr<TPropertyEditor>> level = GetPropertyEditors(FDoc, {obj});
    std::vector<std::unique_ptr<TPropertyEditor>> keep;
    TPropertyEditor* found = nullptr;
    size_t start = 0;
    while (true) {
        const size_t dot = Path.find('.', start);
        const std::string name = Path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        found = nullptr;
        for (auto& e : level)
            if (SameText(e->GetName(), name)) found = e.get();
        if (!found) return false;
        if (dot == std::string::npos) break;
        auto subs = found->GetProperties();
        for (auto& e : level) keep.push_back(std::move(e));
        level = std::move(subs);
        start = dot + 1;
    }
    const std::string text = QStringToCp1252(QString::fromStdString(Utf8Text));
    if (found->GetValue() == text) return true;
    try {
        FRebuilding = true;
        found->SetValue(text);
        FRebuilding = false;
    } catch (const std::exception& e) {
        FRebuilding = false;
        ShowError(e.what());
        RebuildInspector();
        return false;
    }
    // Rebuilt after the editor's own signal handlers have finished with its widget.
    QMetaObject::invokeMethod(this, [this] { RebuildInspector(); }, Qt::QueuedConnection);
    return true;
}

std::vector<std::string> TDesignerWindow::Verbs() const {
    std::vector<std::string> r;
    TComponent* c = FDoc.Selection().Component;
    if (!c) return r;
    auto editor = GetComponentEditor(c, const_cast<TDesignDocument&>(FDoc));
    for (int i = 0; i < editor->GetVerbCount(); ++i) r.push_back(editor->GetVerb(i));
    return r;
}

void TDesignerWindow::ExecuteVerb(int Index) {
    TComponent* c = FDoc.Selection().Component;
    if (!c) return;
    auto editor = GetComponentEditor(c, FDoc);
    // A design-time preview runs against the form's real data: its datasets are opened for the run
    // (masters first) and given back closed, so the form stays as it is stored.
    try {
        TDesignTimeData runData;
        if (dynamic_cast<TLinhagrafo*>(c)) {
            std::vector<TDataSet*> all;
            CollectDataSets(FDoc.Root(), all);
            for (TDataSet* d : all) runData.Open(d);
        }
        editor->ExecuteVerb(Index);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    FSurface->update();
}

void TDesignerWindow::FillContextMenu(QMenu& Menu) {
    const std::vector<std::string> verbs = Verbs();
    for (size_t i = 0; i < verbs.size(); ++i) {
        if (verbs[i] == "-") {
            Menu.addSeparator();
            continue;
        }
        QAction* a = Menu.addAction(QString::fromUtf8(verbs[i].c_str()));
        a->setObjectName(QString("Verb%1").arg(i));
        connect(a, &QAction::triggered, this, [this, i] { ExecuteVerb(static_cast<int>(i)); });
    }
    if (!verbs.empty()) Menu.addSeparator();
    if (CellsOf(FDoc.Selection().Component)) {
        for (QAction* a : {FActAddCell, FActRemoveCell, FActCellLeft, FActCellRight}) Menu.addAction(a);
        Menu.addSeparator();
    }
    Menu.addAction(FActDelete);
}

void TDesignerWindow::ShowCollectionEditor(TPersistent* Owner, const TPropInfo*) {
    auto* line = dynamic_cast<TComponent*>(Owner);
    if (!line || !CellsOf(line)) return;
    FDoc.Select({line, CellsOf(line)->Count() > 0 ? 0 : -1});
    auto* dlg = new TCollectionEditor(FDoc, line, this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
}

void InstallDesigner() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterLinhagrafoDesign();
        EnsureQtApplication();
        InstallQtGraphics();
        InstallQtInteraction();
        RegisterAboutForm();
        // The designer's own page: the datasets a report reads, which the package's page leaves to
        // the database layer. Only the classes this build has.
        std::vector<std::string> data;
        for (const char* c : {"TSQLiteConnection", "TSQLiteQuery", "TSQLiteTable", "TPGConnection", "TPGQuery",
                              "TPGTable", "TODBCConnection", "TODBCQuery", "TODBCTable", "TDataSource", "TMemDataSet"})
            if (TClassRegistry::Instance().Find(c)) data.push_back(c);
        RegisterComponents("Dados", "lndesigner", data);
        SetScreenFontSource([] {
            std::vector<std::string> r;
            for (const QString& f : QFontDatabase::families()) r.push_back(QStringToCp1252(f));
            return r;
        });
    });
}

}  // namespace linhagrafo
