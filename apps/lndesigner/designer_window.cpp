/*
 * Runs the designer's main window: the docks around the design surface, the menus and the dialogs,
 * all working on one document. Commands go to the document, whose signals for a replaced form, a
 * change or a new selection then rebuild the panes and the state of the actions. Work that opens
 * datasets runs in a TFormWorker on a copy of the form made from its stored text, and hands back a
 * closure that shows the result. The palette is read once, while the window is built, so
 * InstallDesigner, which registers the dataset page, has to run before that.
 */
#include "designer_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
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
#include <QMimeData>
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
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <fstream>
#include <mutex>
#include <sstream>

#include "about_form.h"
#include "new_report_wizard.h"
#include "problems_pane.h"
#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/sql_dataset.h"
#include "linhagrafo/data/fields.h"
#include "linhagrafo/design/design_data.h"
#include "linhagrafo/design/form_patch.h"
#include "linhagrafo/design/palette.h"
#include "linhagrafo/design/registration.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/platform/ui.h"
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

// The forms the file dialogs offer.
const char* const FormFilter = TrMark("Forms (*.lfm *.dfm)|*.lfm;*.dfm|All (*)|*");

}  // namespace

// ---------------------------------------------------------------- collection editor

namespace {

// Lists the cells of one line and edits them through the document, whose cell commands work on its
// current selection. Each button therefore first selects the list's row in the document, runs the
// command, and fills the list anew from the cells.
class TCollectionEditor : public QDialog {
public:
    TCollectionEditor(TDesignDocument& Doc, TComponent* Line, QWidget* Parent) : QDialog(Parent), FDoc(Doc), FLine(Line) {
        setObjectName("CollectionEditor");
        setWindowTitle(TrQ("Editing %1 \xe2\x80\x94 cells").arg(Cp1252ToQString(Line->Name())));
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
        // Select comes first in each of these because the window is not modal: the selection may
        // have gone to another object since the last click here.
        add("BtAdd", Tr("&Add"), [this] { Select(); FDoc.AddCell(); Fill(); });
        add("BtDelete", Tr("&Delete"), [this] { Select(); FDoc.RemoveCell(); Fill(); });
        add("BtUp", Tr("Move &up"), [this] { Select(); FDoc.MoveCell(-1); Fill(); });
        add("BtDown", Tr("Move &down"), [this] { Select(); FDoc.MoveCell(1); Fill(); });
        buttons->addStretch();
        auto* close = new QPushButton(TrQ("Close"), this);
        close->setObjectName("BtClose");
        buttons->addWidget(close);
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        lay->addLayout(buttons);
        // Clearing the list reports row -1 and filling it moves the current row; neither is a
        // choice of the user, and neither may reach the document's selection.
        connect(FList, &QListWidget::currentRowChanged, this, [this](int row) {
            if (!FFilling && row >= 0) FDoc.Select({FLine, row});
        });
        Fill();
        resize(360, 260);
    }

private:
    // With no current row the index is -1, which selects the line itself.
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
        // The row follows the selection the command left in the document. A selection on the line
        // as a whole has cell -1 and leaves no current row.
        if (FDoc.Selection().Component == FLine) FList->setCurrentRow(FDoc.Selection().Cell);
        FFilling = false;
    }
    TDesignDocument& FDoc;
    // Not owned: the line belongs to the form being designed.
    TComponent* FLine;
    QListWidget* FList;
    bool FFilling = false;
};

}  // namespace

// ---------------------------------------------------------------- lists that drag onto the sheet

namespace {

// A list whose items drag as what they stand for: the palette's classes, the field list's fields.
class TDragList : public QListWidget {
public:
    explicit TDragList(const char* Format) : FFormat(Format) {
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
        setDefaultDropAction(Qt::CopyAction);
    }

protected:
    // Carries the text kept under UserRole, of the first item alone when several are given. The
    // view takes over the object returned, and a null result starts no drag.
    QMimeData* mimeData(const QList<QListWidgetItem*>& Items) const override {
        if (Items.isEmpty()) return nullptr;
        auto* m = new QMimeData;
        m->setData(FFormat, Items.front()->data(Qt::UserRole).toString().toUtf8());
        return m;
    }
    // Has to name the same format that mimeData fills, which is the one the surface looks for.
    QStringList mimeTypes() const override { return {FFormat}; }

private:
    QString FFormat;
};

}  // namespace

// ---------------------------------------------------------------- fields editor

namespace {

// The fields of a dataset, opened for the look-up (off the GUI thread, on a copy of the form):
// those checked are persistent fields of the form; "Adicionar" makes one for every field
// selected, which the inspector then gives a DisplayFormat and a DisplayLabel. The dialog's
// property "Busy" is true while the fields are being read.
class TFieldsEditor : public QDialog {
public:
    TFieldsEditor(TDesignDocument& Doc, TDataSet* Data, std::map<std::string, std::string> Params, QWidget* Parent)
        : QDialog(Parent), FDoc(Doc), FData(Data), FWorker(this) {
        setObjectName("FieldsEditor");
        setWindowTitle(TrQ("Fields of %1").arg(Cp1252ToQString(Data->Name())));
        auto* lay = new QVBoxLayout(this);
        auto* hint = new QLabel(TrQ("Checked fields are persistent fields of the form:"), this);
        hint->setWordWrap(true);
        lay->addWidget(hint);
        FList = new QListWidget(this);
        FList->setObjectName("FieldsList");
        FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
        lay->addWidget(FList, 1);
        FWhy = new QLabel(this);
        FWhy->setObjectName("FieldsMessage");
        FWhy->setWordWrap(true);
        FWhy->hide();
        lay->addWidget(FWhy);
        auto* buttons = new QHBoxLayout;
        auto* add = new QPushButton(TrQ("&Add the checked ones"), this);
        add->setObjectName("BtAddFields");
        auto* close = new QPushButton(TrQ("Close"), this);
        close->setObjectName("BtClose");
        buttons->addWidget(add);
        buttons->addStretch();
        buttons->addWidget(close);
        lay->addLayout(buttons);
        connect(add, &QPushButton::clicked, this, [this] { AddSelected(); });
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        // Comes after the widgets are made, because it writes to the list and the message at once.
        Read(std::move(Params));
        resize(340, 380);
    }

    // Makes a persistent field for each selected row that is not checked yet; the checked ones
    // exist already.
    void AddSelected() {
        TComponent* last = nullptr;
        for (QListWidgetItem* item : FList->selectedItems())
            if (item->checkState() != Qt::Checked)
                last = FDoc.AddField(FData, QStringToCp1252(item->text()), item->data(Qt::UserRole).toInt());
        // The list is filled after the loop and not within it, since filling deletes the items the
        // loop is reading.
        Fill();
        // The last field made becomes the selection, so that the inspector shows it. When no field
        // was made, the selection stays.
        if (last) FDoc.Select({last, -1});
    }

private:
    // The dataset's fields, read on a copy of the form; the persistent ones are listed at once.
    void Read(std::map<std::string, std::string> Params) {
        // Stays true until one of the two callbacks below has put its result in the window.
        setProperty("Busy", true);
        FWhy->setText(TrQ("Reading the fields..."));
        FWhy->show();
        // FRead is still empty here, so this shows the persistent fields alone.
        Fill();
        // The job gets the name and not the pointer: in its copy of the form the dataset is
        // another object.
        const std::string name = FData->Name();
        FWorker.Run(
            FDoc.StoredText(), FDoc.FileName(), std::move(Params),
            [this, name](std::unique_ptr<TComponent>& Copy, const std::atomic<bool>&) -> TFormWorker::TDone {
                std::vector<std::pair<std::string, int>> fields;
                std::string error;
                if (auto* d = dynamic_cast<TDataSet*>(FindDeep(Copy.get(), name))) {
                    try {
                        // Lives within the try block, so it is gone again before the copy of the
                        // form whose dataset it opened. The names and types are copied out while
                        // the dataset is open.
                        TDesignTimeData open;
                        open.Open(d);
                        for (int i = 0; i < d->FieldCount(); ++i)
                            fields.emplace_back(d->Fields(i)->FieldName(), static_cast<int>(d->Fields(i)->DataType()));
                    } catch (const std::exception& e) {
                        error = e.what();
                    }
                }
                // The closure takes the results by value because the job's own variables are gone
                // when it runs. The widgets are touched only in here, not in the job.
                return [this, fields, error] {
                    FRead = fields;
                    FWhy->setText(QString::fromUtf8(error.c_str()));
                    FWhy->setVisible(!error.empty());
                    Fill();
                    setProperty("Busy", false);
                };
            },
            [this](const std::string& Error) {
                // The job as a whole failed. The persistent fields listed at the start stay, and
                // the label is still visible from then.
                FWhy->setText(QString::fromUtf8(Error.c_str()));
                setProperty("Busy", false);
            });
    }

    // Shows the fields the dataset opened with, in its order, followed by persistent fields it
    // does not have. With ID and NAME read and NAME and TOTAL persistent, the rows are ID
    // unchecked, NAME checked and TOTAL checked.
    void Fill() {
        FList->clear();
        std::vector<std::pair<std::string, int>> fields = FRead;
        for (TFieldComponent* f : FData->FieldComponents()) {
            bool listed = false;
            for (const auto& [name, type] : fields) listed = listed || SameText(name, f->FieldName());
            // A field known only from the form has no type read from the data and gets ftUnknown.
            if (!listed) fields.emplace_back(f->FieldName(), static_cast<int>(ftUnknown));
        }
        for (const auto& [name, type] : fields) {
            auto* item = new QListWidgetItem(Cp1252ToQString(name), FList);
            item->setData(Qt::UserRole, type);
            // Without the user-checkable flag the check mark is for show: a click on it does not
            // make or remove a field.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            bool persistent = false;
            for (TFieldComponent* f : FData->FieldComponents()) persistent = persistent || SameText(f->FieldName(), name);
            item->setCheckState(persistent ? Qt::Checked : Qt::Unchecked);
        }
    }

    TDesignDocument& FDoc;
    TDataSet* FData;
    QListWidget* FList;
    QLabel* FWhy;
    TFormWorker FWorker;
    std::vector<std::pair<std::string, int>> FRead;  // the fields the dataset opened with
};

}  // namespace

// ---------------------------------------------------------------- TDesignerWindow


TDesignerWindow::TDesignerWindow(QWidget* Parent) : QMainWindow(Parent) {
    setObjectName("DesignerWindow");
    FSurface = new TDesignSurface(FDoc);
    FScroll = new QScrollArea(this);
    FScroll->setObjectName("SurfaceScroll");
    // The scroll area takes ownership of the surface. It is not told to resize its widget, so the
    // surface keeps the size Relayout gives it.
    FScroll->setWidget(FSurface);
    FScroll->setBackgroundRole(QPalette::Dark);
    setCentralWidget(FScroll);

    FPalette = new TDragList(ClassMimeType);
    FPalette->setObjectName("Palette");
    auto* paletteDock = new QDockWidget("Linhagrafo", this);
    paletteDock->setObjectName("PaletteDock");
    paletteDock->setWidget(FPalette);
    // Movable, but neither closable nor floating. Of the docks made here, just the one with the
    // problems can be closed.
    paletteDock->setFeatures(QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::LeftDockWidgetArea, paletteDock);

    FComponents = new QListWidget;
    FComponents->setObjectName("Components");
    auto* compDock = new QDockWidget(TrQ("Components"), this);
    compDock->setObjectName("ComponentsDock");
    compDock->setWidget(FComponents);
    compDock->setFeatures(QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::LeftDockWidgetArea, compDock);

    // The fields of the dataset the selection reads, to drag onto a band.
    FFieldList = new TDragList(FieldMimeType);
    FFieldList->setObjectName("FieldList");
    FFieldList->setToolTip(TrQ("Drag a field onto a band; with Ctrl, its label goes to the column header too"));
    FFieldDock = new QDockWidget(TrQ("Fields"), this);
    FFieldDock->setObjectName("FieldDock");
    FFieldDock->setWidget(FFieldList);
    FFieldDock->setFeatures(QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::LeftDockWidgetArea, FFieldDock);

    FInspector = new TObjectInspector(FDoc);
    FInspector->OnError = [this](const std::string& Text) { ShowError(Text); };
    auto* inspDock = new QDockWidget(TrQ("Object inspector"), this);
    inspDock->setObjectName("InspectorDock");
    // The rows, and under them why the last value typed was refused.
    auto* inspPane = new QWidget;
    auto* inspLayout = new QVBoxLayout(inspPane);
    inspLayout->setContentsMargins(0, 0, 0, 0);
    inspLayout->addWidget(FInspector, 1);
    FInspectorMessage = new QLabel;
    FInspectorMessage->setObjectName("InspectorMessage");
    FInspectorMessage->setWordWrap(true);
    FInspectorMessage->setStyleSheet("QLabel { color: #b00000; padding: 3px; }");
    FInspectorMessage->hide();
    inspLayout->addWidget(FInspectorMessage);
    // The label keeps the reason until the inspector sends an empty text, while the copy in the
    // status bar goes after eight seconds.
    connect(FInspector, &TObjectInspector::MessageChanged, this, [this](const QString& Text) {
        FInspectorMessage->setText(Text);
        FInspectorMessage->setVisible(!Text.isEmpty());
        if (!Text.isEmpty()) statusBar()->showMessage(Text, 8000);
    });
    inspDock->setWidget(inspPane);
    inspDock->setFeatures(QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::RightDockWidgetArea, inspDock);

    // The parameters the form's queries name (":NAME"), with the values the design-time preview
    // runs with; the values stay in the designer, the form stores none.
    FParams = new QTableWidget(0, 3);
    FParams->setObjectName("Params");
    FParams->setHorizontalHeaderLabels({TrQ("Parameter"), TrQ("Type"), TrQ("Value")});
    FParams->horizontalHeader()->setStretchLastSection(true);
    FParams->verticalHeader()->hide();
    FParams->setEditTriggers(QAbstractItemView::AllEditTriggers);
    auto* paramsDock = new QDockWidget(TrQ("Parameters"), this);
    paramsDock->setObjectName("ParamsDock");
    paramsDock->setWidget(FParams);
    paramsDock->setFeatures(QDockWidget::DockWidgetMovable);
    addDockWidget(Qt::RightDockWidgetArea, paramsDock);
    // The signal also comes while RebuildParams fills the table, hence the guard. The parameter's
    // name is read back from the first column of the row.
    connect(FParams, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* Item) {
        if (FFillingParams || Item->column() != 2) return;
        const std::string name = QStringToCp1252(FParams->item(Item->row(), 0)->text());
        SetParamValue(name, Item->text().toStdString());
    });

    // What check finds in the form, kept up to date as it changes (problems_pane.h).
    FFieldWorker = std::make_unique<TFormWorker>(this);
    // Two workers, so that looking up fields and running a preview do not cancel each other. Both
    // are made before FDoc.New() below, because the document's signals lead to RebuildFieldList,
    // which uses its worker without testing it.
    FPreviewWorker = std::make_unique<TFormWorker>(this);
    // The pane gets a function and not the values, so it sees the parameters as they are each time
    // it asks.
    FProblems = new TProblemsPane(FDoc, [this] { return FParamValues; });
    auto* problemsDock = new QDockWidget(TrQ("Problems"), this);
    problemsDock->setObjectName("ProblemsDock");
    problemsDock->setWidget(FProblems);
    problemsDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable);
    // Under the sheet only: the docks at the sides keep their whole height.
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    addDockWidget(Qt::BottomDockWidgetArea, problemsDock);
    resizeDocks({problemsDock}, {130}, Qt::Vertical);

    FStatus = new QLabel;
    FStatus->setObjectName("StatusText");
    statusBar()->addWidget(FStatus, 1);

    // Has to come before the handlers below can run: UpdateActions uses the actions without
    // testing them for null.
    BuildActions();
    BuildPalette();

    connect(&FDoc, &TDesignDocument::FormReplaced, this, [this] {
        // Values typed for the parameters carry over to the form read again (undo, redo); another
        // file starts without.
        if (FDoc.FileName() != FParamsFile) FParamValues.clear();
        FParamsFile = FDoc.FileName();
        // A value the form now read refuses is passed over and the others are still set. It stays
        // in FParamValues, so a form that takes it again, after a redo for instance, gets it back.
        for (const auto& [name, value] : FParamValues) {
            try {
                SetFormParam(*FDoc.Root(), name, QStringToCp1252(QString::fromStdString(value)));
            } catch (const std::exception&) {
            }
        }
        // Comes after the loop above, as the table shows the values the form holds.
        RebuildParams();
        FSurface->Relayout();
        // This pointer led into the form just replaced, so it is dropped before RebuildFieldList
        // compares it with a dataset of the new one.
        FFieldListOf = nullptr;
        RebuildFieldList();
        RebuildComponents();
        FInspector->Rebuild();
        UpdateTitle();
        UpdateActions();
        if (FProblems) FProblems->Schedule();
    });
    connect(&FDoc, &TDesignDocument::Changed, this, [this] {
        RebuildParams();
        FSurface->Relayout();
        // The change may come from the inspector itself. While it is busy its rows are left as
        // they are.
        if (!FInspector->Busy()) FInspector->Rebuild();
        RebuildComponents();
        UpdateTitle();
        UpdateActions();
        if (FProblems) FProblems->Schedule();
    });
    // A new selection moves nothing on the sheet, so a repaint is enough and no layout is needed.
    connect(&FDoc, &TDesignDocument::SelectionChanged, this, [this] {
        FSurface->update();
        FInspector->Rebuild();
        RebuildComponents();
        RebuildFieldList();
        UpdateActions();
    });
    // Undo and redo move the history's index after their command ran; saving moves its clean state.
    connect(&FDoc.History(), &QUndoStack::indexChanged, this, [this] { UpdateActions(); });
    connect(&FDoc.History(), &QUndoStack::cleanChanged, this, [this] { UpdateTitle(); });
    connect(&FDoc, &TDesignDocument::CollectionEditRequested, this,
            [this](TPersistent* Owner, const TPropInfo* Prop) { ShowCollectionEditor(Owner, Prop); });
    connect(&FDoc, &TDesignDocument::EventEditRequested, this, [this](const QString& name) {
        // A name without a row in the inspector is passed over. The focus goes to the editor in
        // the value column, when the row has one.
        if (QTreeWidgetItem* item = FInspector->Item(name.toStdString())) {
            FInspector->setCurrentItem(item);
            FInspector->scrollToItem(item);
            if (QWidget* w = FInspector->itemWidget(item, 1)) w->setFocus();
        }
    });
    connect(FSurface, &TDesignSurface::ClassDropped, this, [this](const QString& ClassName) {
        AddFromPalette(ClassName.toStdString());
    });
    connect(FSurface, &TDesignSurface::ErrorRaised, this, [this](const QString& Text) { ShowError(Text.toStdString()); });
    connect(FSurface, &TDesignSurface::ContextMenuAt, this, [this](QPoint at) {
        QMenu menu(this);
        menu.setObjectName("DesignMenu");
        FillContextMenu(menu);
        menu.exec(at);
    });
    connect(FPalette, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { AddFromPalette(item->data(Qt::UserRole).toString().toStdString()); });
    FComponents->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FComponents, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        QMenu menu(this);
        menu.setObjectName("ComponentsMenu");
        FillContextMenu(menu);
        menu.exec(FComponents->viewport()->mapToGlobal(at));
    });
    // The first click of the double click has made the row current, and the handler below has then
    // selected its component, so the selection tells what was clicked.
    connect(FComponents, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
        if (dynamic_cast<TDataSet*>(FDoc.Selection().Component)) ShowFieldsEditor();
    });
    // The component is looked up by the name stored in the row, so the list holds no pointers into
    // the form.
    connect(FComponents, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (FRebuilding || !item) return;
        if (TComponent* c = FindDeep(FDoc.Root(), QStringToCp1252(item->data(Qt::UserRole).toString())))
            FDoc.Select({c, -1});
    });
    // Done after the connections, so that the document's signals fill the panes for the first form
    // too.
    FDoc.New();
    // As large as a page of 80 columns wants, on screens that have the room.
    QSize want(1400, 880);
    // At most 95% of the free screen: on 1280 by 800 the window becomes 1216 by 760, on 1920 by
    // 1080 it keeps the wanted size.
    if (QScreen* sc = screen()) want = want.boundedTo(sc->availableGeometry().size() * 0.95);
    resize(want);
}

TDesignerWindow::~TDesignerWindow() {
    // The document outlives none of the window's widgets: it tells them nothing more.
    FDoc.History().disconnect(this);
    FDoc.disconnect(this);
    // The jobs still reading data are stopped while the document they report to is still here.
    FFieldWorker.reset();
    FPreviewWorker.reset();
    // Deleted by hand because it refers to FDoc and, through its function, to FParamValues. Both
    // are members and would be gone before the base class deletes its child widgets.
    delete FProblems;
    FProblems = nullptr;
}

bool TDesignerWindow::NewReportWizard() {
    // Asked before the wizard opens: Cancel here keeps the present form and shows no wizard.
    if (!ConfirmDiscard()) return false;
    TNewReportChoice choice;
    // The wizard writes its answers into choice through the pointer; any result but mrOk leaves
    // the document untouched.
    if (UI().ShowForm("TNewReportWizard", &choice) != mrOk) return false;
    try {
        // A new report, as "Novo" makes one (the form before was saved or given up above), laid
        // out by the wizard in one step: undone, the empty report; saved, it asks for its file.
        // It keeps the new report's name, so that the file saved holds the wizard's layout as
        // the wizard wrote it (a renamed root would be saved as the writer's whole text).
        FDoc.New();
        choice.Name = FDoc.Root()->Name();
        // When the text cannot be made or read, the error is shown and the document stays with the
        // new report made above.
        FDoc.ReplaceForm(NewReportText(choice), Tr("New report"));
    } catch (const std::exception& e) {
        ShowError(e.what());
        return false;
    }
    return true;
}

// Creates the actions once and puts the same objects into menus and toolbar, and later into the
// context menus. Enabling or disabling one in UpdateActions therefore shows in all of those
// places.
void TDesignerWindow::BuildActions() {
    // Takes text that is translated already. The window owns the action, and the object name lets
    // it be found.
    auto make = [this](const char* name, const char* text, QKeySequence key, auto fn) {
        auto* a = new QAction(QString::fromUtf8(text), this);
        a->setObjectName(name);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    auto* file = menuBar()->addMenu(TrQ("&File"));
    file->addAction(make("ActNew", Tr("&New"), QKeySequence::New, [this] {
        if (ConfirmDiscard()) FDoc.New();
    }));
    auto* wizard = new QAction(TrQ("New report with the &wizard..."), this);
    wizard->setObjectName("ActNewReport");
    connect(wizard, &QAction::triggered, this, [this] { NewReportWizard(); });
    file->addAction(wizard);
    file->addAction(make("ActOpen", Tr("&Open..."), QKeySequence::Open, [this] {
        // Unsaved changes are settled before the file dialog. Cancelling that dialog afterwards
        // leaves the form open.
        if (!ConfirmDiscard()) return;
        std::string f;
        if (UI().OpenFile(Tr("Open form"), Tr(FormFilter), f)) OpenFile(f);
    }));
    FActSave = make("ActSave", Tr("&Save"), QKeySequence::Save, [this] { Save(); });
    file->addAction(FActSave);
    file->addAction(make("ActSaveAs", Tr("Save &as..."), QKeySequence::SaveAs, [this] { SaveAs(); }));
    file->addSeparator();
    file->addAction(make("ActQuit", Tr("&Quit"), QKeySequence::Quit, [this] { close(); }));

    auto* edit = menuBar()->addMenu(TrQ("&Edit"));
    FActUndo = make("ActUndo", Tr("&Undo"), QKeySequence::Undo, [this] { FDoc.Undo(); });
    FActRedo = make("ActRedo", Tr("&Redo"), QKeySequence::Redo, [this] { FDoc.Redo(); });
    FActDelete = make("ActDelete", Tr("De&lete"), QKeySequence::Delete, [this] { FDoc.DeleteSelection(); });
    FActAddCell = make("ActAddCell", Tr("Add cell"), QKeySequence("Ctrl+Shift+A"), [this] { FDoc.AddCell(); });
    FActRemoveCell = make("ActRemoveCell", Tr("Remove cell"), QKeySequence(), [this] { FDoc.RemoveCell(); });
    FActCellLeft = make("ActCellLeft", Tr("Move cell left"), QKeySequence("Ctrl+Left"), [this] { FDoc.MoveCell(-1); });
    FActCellRight = make("ActCellRight", Tr("Move cell right"), QKeySequence("Ctrl+Right"), [this] { FDoc.MoveCell(1); });
    for (QAction* a : {FActUndo, FActRedo}) edit->addAction(a);
    edit->addSeparator();
    for (QAction* a : {FActAddCell, FActRemoveCell, FActCellLeft, FActCellRight}) edit->addAction(a);
    edit->addSeparator();
    // The clipboard holds form text: what a text editor shows of a form, and pastes back.
    FActCut = make("ActCut", "", QKeySequence::Cut, [this] { CutSelection(); });
    FActCopy = make("ActCopy", "", QKeySequence::Copy, [this] { CopySelection(); });
    FActPaste = make("ActPaste", "", QKeySequence::Paste, [this] { PasteClipboard(); });
    FActCut->setText(TrQ("Cu&t"));
    FActCopy->setText(TrQ("&Copy"));
    FActPaste->setText(TrQ("&Paste"));
    for (QAction* a : {FActCut, FActCopy, FActPaste}) edit->addAction(a);
    edit->addAction(FActDelete);
    edit->addSeparator();
    // Lining up the selected cells with the one shown in the inspector (the one clicked last).
    auto* align = edit->addMenu(TrQ("A&lign"));
    align->setObjectName("AlignMenu");
    // The way of aligning is captured by value, since the parameter is gone when the action is
    // triggered. The list kept here serves UpdateActions and the context menu.
    auto alignAction = [&](const char* Name, const char* Text, QKeySequence Key, TDesignDocument::TAlign How) {
        QAction* a = make(Name, "", Key, [this, How] { FDoc.AlignCells(How); });
        a->setText(QString::fromUtf8(Text));
        align->addAction(a);
        FAlignActions.push_back(a);
    };
    alignAction("ActAlignLeft", Tr("&Left edges"), QKeySequence("Ctrl+Alt+Left"), TDesignDocument::alLeft);
    alignAction("ActAlignRight", Tr("&Right edges"), QKeySequence("Ctrl+Alt+Right"), TDesignDocument::alRight);
    alignAction("ActAlignTop", Tr("&Top (to the topmost line)"), QKeySequence("Ctrl+Alt+Up"), TDesignDocument::alTop);
    alignAction("ActAlignBottom", Tr("&Bottom (to the bottommost line)"), QKeySequence("Ctrl+Alt+Down"), TDesignDocument::alBottom);
    alignAction("ActSameWidth", Tr("Same &width"), QKeySequence("Ctrl+Alt+W"), TDesignDocument::alSameWidth);
    align->addSeparator();
    // Kept out of FAlignActions because it needs three cells where the others need two.
    FActDistribute = make("ActDistribute", "", QKeySequence("Ctrl+Alt+D"), [this] { FDoc.DistributeCells(); });
    FActDistribute->setText(TrQ("&Distribute (equal gaps)"));
    align->addAction(FActDistribute);
    edit->addSeparator();
    FActFields = make("ActFields", Tr("Dataset &fields..."), QKeySequence(), [this] { ShowFieldsEditor(); });
    edit->addAction(FActFields);

    auto* help = menuBar()->addMenu(TrQ("&Help"));
    help->addAction(make("ActAbout", Tr("&About Linhagrafo"), QKeySequence(), [] { ShowAboutLinhagrafo(); }));

    auto* bar = addToolBar(TrQ("Tools"));
    bar->setObjectName("ToolBar");
    bar->addAction(FActSave);
    bar->addAction(FActUndo);
    bar->addAction(FActRedo);
    bar->addSeparator();
    bar->addAction(FActAddCell);
    bar->addAction(FActRemoveCell);
    bar->addAction(FActDelete);
    bar->addSeparator();
    // The report as it prints, against its data: the report's own verb.
    auto* preview = make("ActPreview", Tr("Print &preview"), QKeySequence(Qt::Key_F9), [this] { PreviewReport(); });
    preview->setToolTip(TrQ("Print preview (F9)"));
    bar->addAction(preview);
    edit->addSeparator();
    edit->addAction(preview);
}

void TDesignerWindow::BuildPalette() {
    FPalette->clear();
    std::string page;
    for (const auto& e : PaletteEntries()) {
        // A heading goes in wherever the page changes from one entry to the next, so the entries
        // of a page have to come together to share one heading.
        if (e.Page != page) {
            // A heading per page: the package's own first, then the datasets.
            page = e.Page;
            auto* head = new QListWidgetItem(QString::fromUtf8(page.c_str()), FPalette);
            QFont f = head->font();
            f.setBold(true);
            head->setFont(f);
            // Without flags a heading can be neither selected, activated nor dragged. It would be
            // drawn greyed as disabled, hence the text colour set for it.
            head->setFlags(Qt::NoItemFlags);
            head->setForeground(palette().color(QPalette::WindowText));
        }
        // The text is indented, so the bare class name is stored apart; activating and dragging an
        // entry both use that one.
        auto* item = new QListWidgetItem(QString::fromStdString("  " + e.ClassName), FPalette);
        item->setData(Qt::UserRole, QString::fromStdString(e.ClassName));
        item->setToolTip(TrQ("Unit %1").arg(QString::fromStdString(e.Unit)));
        const TClassInfo* c = TClassRegistry::Instance().Find(e.ClassName);
        // A class that is not registered, or has no way to create an object, stays visible but
        // cannot be used.
        if (!c || !c->Create) {
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
            item->setToolTip(TrQ("Not available in this program"));
        }
    }
}

// Opens at once: asking about unsaved changes is up to the caller, as ActOpen does with
// ConfirmDiscard.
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
        // Needed here as well: saving an unchanged form under another name does not alter the
        // history's clean state, so no cleanChanged signal would renew the title.
        UpdateTitle();
        return true;
    } catch (const std::exception& e) {
        ShowError(e.what());
        return false;
    }
}

// Serves both ways of placing a component, the drop on the sheet and the activated palette entry.
bool TDesignerWindow::AddFromPalette(const std::string& ClassName) {
    std::string why;
    if (FDoc.Add(ClassName, why)) return true;
    ShowError(why);
    return false;
}

void TDesignerWindow::ShowError(const std::string& Utf8Text) {
    // Each text shown is also kept. SetParamValue adds to the same list those it shows in the
    // status bar alone.
    ShownErrors.push_back(Utf8Text);
    UI().MessageBox(Utf8Text, "lndesigner", MB_OK | MB_ICONWARNING);
}

// A form without a file name yet goes through the file dialog. False means that nothing was saved,
// by choice or by failure.
bool TDesignerWindow::Save() {
    if (FDoc.FileName().empty()) return SaveAs();
    return SaveFile(FDoc.FileName());
}

bool TDesignerWindow::SaveAs() {
    // The variable is the name proposed and, after the dialog, the name chosen.
    std::string f = FDoc.FileName().empty() ? std::string(Tr("report.lfm")) : FDoc.FileName();
    if (!UI().SaveFile(Tr("Save form"), Tr(FormFilter), f)) return false;
    return SaveFile(f);
}

// True tells the caller that it may replace or close the form.
bool TDesignerWindow::ConfirmDiscard() {
    if (!FDoc.IsModified()) return true;
    switch (UI().MessageBox(Tr("The form was changed. Save the changes?"), "lndesigner",
                            MB_YESNOCANCEL | MB_ICONQUESTION)) {
        // Goes on only when the save succeeded, so cancelling the file dialog or a write error
        // also keeps the form open.
        case mrYes: return Save();
        case mrNo: return true;
        // Cancel ends up here, as does any other answer.
        default: return false;
    }
}

void TDesignerWindow::closeEvent(QCloseEvent* E) {
    if (ConfirmDiscard()) E->accept();
    else E->ignore();
}

// Sets the title and the status line together. The status line describes the innermost object
// selected: a cell, else a line, else a band, and for anything else the report, if there is one.
void TDesignerWindow::UpdateTitle() {
    const QString name = FDoc.FileName().empty() ? TrQ("untitled")
                                                 : QFileInfo(QString::fromStdString(FDoc.FileName())).fileName();
    setWindowTitle(name + (FDoc.IsModified() ? "*" : "") + QString::fromUtf8(" \xe2\x80\x94 lndesigner"));
    setWindowFilePath(QString::fromStdString(FDoc.FileName()));
    // The status line: what is selected, in the units the report counts in.
    const TDesignSelection& s = FDoc.Selection();
    QString text;
    if (auto* cell = dynamic_cast<TTextCell*>(s.Object()))
        text = TrQ("Cell %1 of %2: %3 columns").arg(s.Cell).arg(Cp1252ToQString(s.Component->Name())).arg(cell->Width());
    else if (auto* line = dynamic_cast<TLNCustomPrintable*>(s.Component)) {
        int cols = 0;
        // Adds up the columns of the cells without the dividers drawn between them: widths of 10,
        // 20 and 5 show as 35.
        for (int i = 0; line->Cells() && i < line->Cells()->Count(); ++i) cols += static_cast<TTextCell*>(line->Cells()->Items(i))->Width();
        text = TrQ("%1: %2 columns").arg(Cp1252ToQString(line->Name())).arg(cols);
    } else if (auto* band = dynamic_cast<TLNCustomBand*>(s.Component))
        text = TrQ("%1: %2 line(s)").arg(Cp1252ToQString(band->Name())).arg(band->CompoList().size());
    else if (TLinhagrafo* r = FDoc.Report())
        text = TrQ("%1: %2 columns, %3 lines per page").arg(Cp1252ToQString(r->Name())).arg(r->PageWidth()).arg(r->PageLines());
    FStatus->setText(text);
}

// Works everything out anew from the document, so it can be called after any change and in any
// order.
void TDesignerWindow::UpdateActions() {
    FActUndo->setEnabled(FDoc.CanUndo());
    FActRedo->setEnabled(FDoc.CanRedo());
    const TDesignSelection& s = FDoc.Selection();
    const bool onLine = CellsOf(s.Component) != nullptr;
    FActAddCell->setEnabled(onLine);
    FActRemoveCell->setEnabled(onLine && s.Cell >= 0);
    FActCellLeft->setEnabled(onLine && s.Cell > 0);
    // The last cell cannot go right: of three cells, index 2 gives 3 < 3 and the action is off.
    // onLine is tested first, so CellsOf is not null when its count is read.
    FActCellRight->setEnabled(onLine && s.Cell >= 0 && s.Cell + 1 < CellsOf(s.Component)->Count());
    // A cell can be deleted, and so can a component, but not the root. Cut and Copy follow the
    // same condition.
    FActDelete->setEnabled(s.Cell >= 0 || (s.Component && s.Component != FDoc.Root()));
    FActCut->setEnabled(FActDelete->isEnabled());
    FActCopy->setEnabled(FActDelete->isEnabled());
    const size_t cells = FDoc.SelectedCells().size();
    // Aligning needs a cell to go by and one to move; equal gaps need at least one cell between
    // two others.
    for (QAction* a : FAlignActions) a->setEnabled(cells >= 2);
    FActDistribute->setEnabled(cells >= 3);
    FActFields->setEnabled(dynamic_cast<TDataSet*>(s.Component) != nullptr);
    UpdateTitle();
}

// Finds the dataset whose fields suit the selection, from the nearest source to the farthest: the
// dataset itself, that of a field, the object's own DataSet property, the band, and last the
// report.
TDataSet* TDesignerWindow::FieldListDataSet() const {
    const TDesignSelection& s = FDoc.Selection();
    if (auto* d = dynamic_cast<TDataSet*>(s.Component)) return d;
    if (auto* f = dynamic_cast<TFieldComponent*>(s.Component)) return f->DataSet();
    // For a selected cell this is the cell and not its line, so a dataset set on the cell comes
    // before the band's. An empty property does not end the search.
    if (TPersistent* o = s.Object())
        if (const TPropInfo* p = o->ClassInfo().FindProp("DataSet"); p && p->Kind == TPropKind::Reference && p->GetObj)
            if (auto* d = dynamic_cast<TDataSet*>(p->GetObj(o))) return d;
    // Whatever the band answers is final here, null included; the report is not asked after it.
    if (auto* line = dynamic_cast<TLNCustomPrintable*>(s.Component); line && line->Band()) return line->Band()->GetDataSet();
    if (auto* band = dynamic_cast<TLNCustomBand*>(s.Component)) return band->GetDataSet();
    if (TLinhagrafo* r = FDoc.Report()) return r->DataSet();
    return nullptr;
}

void TDesignerWindow::RebuildFieldList() {
    TDataSet* dataSet = FieldListDataSet();
    // The dataset is opened for the look-up only when the list shows another one.
    if (dataSet == FFieldListOf && (FFieldList->count() > 0 || FFieldWorker->Busy())) return;
    // Noted before the job starts. Selecting another object of the same dataset meanwhile finds
    // the worker busy with it and returns above, instead of starting again.
    FFieldListOf = dataSet;
    FFieldList->clear();
    // Stops the job for the dataset shown before, whose names would otherwise turn up under the
    // new title. This is done for an empty selection as well.
    FFieldWorker->Cancel();
    if (!dataSet) {
        FFieldDock->setWindowTitle(TrQ("Fields"));
        return;
    }
    FFieldDock->setWindowTitle(TrQ("Fields \xe2\x80\x94 %1").arg(Cp1252ToQString(dataSet->Name())));
    // Opened on a copy of the form off the GUI thread: a slow query leaves the window working.
    auto* wait = new QListWidgetItem(TrQ("Reading the fields..."), FFieldList);
    wait->setFlags(Qt::NoItemFlags);
    const std::string name = dataSet->Name();
    FFieldWorker->Run(
        FDoc.StoredText(), FDoc.FileName(), FParamValues,
        [this, name](std::unique_ptr<TComponent>& Copy, const std::atomic<bool>&) -> TFormWorker::TDone {
            auto* d = dynamic_cast<TDataSet*>(FindDeep(Copy.get(), name));
            std::string error;
            TStringList names;
            if (d) {
                // Lives until the end of this block, so the names below are read while the dataset
                // is still open.
                TDesignTimeData open;
                try {
                    open.Open(d);
                } catch (const std::exception& e) {
                    error = e.what();
                }
                // Asked for even after a failed Open, so the list can show the error together with
                // whatever names the dataset still gives.
                d->GetFieldNames(names);
            }
            return [this, name, error, lines = names.Lines()] { FillFieldList(name, error, lines); };
        },
        [this, name](const std::string& Error) { FillFieldList(name, Error, {}); });
}

// Ends both outcomes of the job and replaces the waiting row. An error and names can come
// together; the error then stands first.
void TDesignerWindow::FillFieldList(const std::string& DataSetName, const std::string& Error,
                                    const std::vector<std::string>& Names) {
    FFieldList->clear();
    if (!Error.empty()) {
        auto* item = new QListWidgetItem(QString::fromUtf8(Error.c_str()), FFieldList);
        // A row without flags cannot be dragged, so the error text does not reach a band as a
        // field.
        item->setFlags(Qt::NoItemFlags);
    }
    for (const auto& n : Names) {
        auto* item = new QListWidgetItem(Cp1252ToQString(n), FFieldList);
        // This is what a drag carries and dropEvent splits again: field NAME of dataset Q1 is
        // stored as "Q1.NAME" while the row shows NAME.
        item->setData(Qt::UserRole, Cp1252ToQString(DataSetName + "." + n));
    }
}

void TDesignerWindow::RebuildComponents() {
    // Clearing the list and setting its current row both raise currentItemChanged. With the flag
    // set they do not change the document's selection, whose own signal leads here.
    FRebuilding = true;
    FComponents->clear();
    // Lists a component and then those below it, two spaces deeper at each level, so one at depth
    // 2 has four spaces before its name.
    std::function<void(TComponent*, int)> add = [&](TComponent* c, int depth) {
        if (!c) return;
        auto* item = new QListWidgetItem(QString(depth * 2, ' ') + Cp1252ToQString(c->Name()) + ": " +
                                             QString::fromStdString(c->ClassName()),
                                         FComponents);
        // The name alone, without indent or class, because the selection handler looks the
        // component up by it.
        item->setData(Qt::UserRole, Cp1252ToQString(c->Name()));
        if (c == FDoc.Selection().Component) FComponents->setCurrentItem(item);
        for (TComponent* k : c->ComponentList()) add(k, depth + 1);
    };
    add(FDoc.Root(), 0);
    FRebuilding = false;
}

// Reads the table anew from the form, which is where the values shown come from. The flag keeps
// the filling from being taken for typing.
void TDesignerWindow::RebuildParams() {
    FFillingParams = true;
    FParams->setRowCount(0);
    if (TComponent* root = FDoc.Root()) {
        for (const TFormParam& p : FormParams(*root)) {
            const int row = FParams->rowCount();
            FParams->insertRow(row);
            auto* name = new QTableWidgetItem(Cp1252ToQString(p.Name));
            // Enabled but not editable; the value is the one column that can be typed into.
            name->setFlags(Qt::ItemIsEnabled);
            auto* type = new QTableWidgetItem(QString::fromStdString(FieldTypeInfo().NameOf(p.Type)));
            type->setFlags(Qt::ItemIsEnabled);
            QString value;
            // A parameter without a value shows an empty cell, and so does one whose value is of
            // none of the kinds tested below.
            if (p.HasValue) {
                if (const auto* t = std::get_if<std::string>(&p.Value)) value = Cp1252ToQString(*t);
                else if (const auto* i = std::get_if<int64_t>(&p.Value)) value = QString::number(*i);
                else if (const auto* f = std::get_if<long double>(&p.Value)) value = QString::number(static_cast<double>(*f));
                else if (const auto* b = std::get_if<bool>(&p.Value)) value = *b ? "True" : "False";
            }
            FParams->setItem(row, 0, name);
            FParams->setItem(row, 1, type);
            FParams->setItem(row, 2, new QTableWidgetItem(value));
        }
    }
    FFillingParams = false;
}

// Sets the value in the form first and remembers it only when the form took it.
bool TDesignerWindow::SetParamValue(const std::string& Name, const std::string& Utf8Value) {
    TComponent* root = FDoc.Root();
    if (!root) return false;
    try {
        SetFormParam(*root, Name, QStringToCp1252(QString::fromStdString(Utf8Value)));
    } catch (const std::exception& e) {
        statusBar()->showMessage(QString::fromUtf8(e.what()), 8000);
        ShownErrors.push_back(e.what());
        // Brings back the value the form still holds in place of the one refused.
        RebuildParams();
        return false;
    }
    // Kept as the text typed, to be handed to the jobs that read data and to be set again when the
    // form is replaced.
    FParamValues[Name] = Utf8Value;
    statusBar()->clearMessage();
    return true;
}

// True means that the preview was started, not that it was shown; what goes wrong later is
// reported by StartPreview.
bool TDesignerWindow::PreviewReport() {
    TLinhagrafo* report = FDoc.Report();
    if (!report) return false;
    StartPreview(report->Name());
    return true;
}

namespace {

// A copy of the form with its datasets open, handed from the job that opened them to the GUI
// thread that runs the report on it: the datasets are given back before the form goes.
struct TOpenedCopy {
    std::unique_ptr<TComponent> Form;
    std::unique_ptr<TDesignTimeData> Data = std::make_unique<TDesignTimeData>();
    ~TOpenedCopy() {
        Data.reset();
        Form.reset();
    }
};

}  // namespace

void TDesignerWindow::StartPreview(const std::string& ReportName) {
    // The datasets open off the GUI thread (a slow query leaves the window working); the run and
    // the preview window, which draw, come back to it. They run on a copy of the form with the
    // parameters typed, so the form being designed stays as it is stored.
    statusBar()->showMessage(TrQ("Opening the report's data..."));
    FPreviewWorker->Run(
        FDoc.StoredText(), FDoc.FileName(), FParamValues,
        [this, ReportName](std::unique_ptr<TComponent>& Copy, const std::atomic<bool>& Stop) -> TFormWorker::TDone {
            // Shared, so that the closure returned below keeps the form and its open datasets
            // alive until the report has run. Capturing a unique_ptr instead would make the
            // closure impossible to copy.
            auto opened = std::make_shared<TOpenedCopy>();
            std::vector<TDataSet*> all;
            // The datasets are collected before the form is moved, since Copy is null after that.
            // The pointers stay good because the move changes the owner and not the objects.
            CollectDataSets(Copy.get(), all);
            opened->Form = std::move(Copy);
            std::string error;
            try {
                for (TDataSet* d : all) {
                    // Looked at before each dataset, so a stop takes effect once the Open under
                    // way returns. The empty result leaves nothing to show.
                    if (Stop) return {};
                    opened->Data->Open(d);
                }
            } catch (const std::exception& e) {
                // The first dataset that fails ends the loop, and the report is then not run.
                error = e.what();
            }
            return [this, opened, error, ReportName] {
                statusBar()->clearMessage();
                if (!error.empty()) {
                    ShowError(error);
                    return;
                }
                try {
                    // The report is found by name in the copy. A name that is no longer a report
                    // there opens nothing.
                    if (auto* r = dynamic_cast<TLinhagrafo*>(FindDeep(opened->Form.get(), ReportName))) r->Preview();
                } catch (const std::exception& e) {
                    ShowError(e.what());
                }
            };
        },
        [this](const std::string& Error) {
            statusBar()->clearMessage();
            ShowError(Error);
        });
}

// Gives the verbs in the editor's own numbering, separators included, so a place in this list is
// also the index for ExecuteVerb.
std::vector<std::string> TDesignerWindow::Verbs() const {
    std::vector<std::string> r;
    TComponent* c = FDoc.Selection().Component;
    if (!c) return r;
    // The editor wants a document it may change. Reading the verbs' texts is all that is done with
    // it here.
    auto editor = GetComponentEditor(c, const_cast<TDesignDocument&>(FDoc));
    for (int i = 0; i < editor->GetVerbCount(); ++i) r.push_back(editor->GetVerb(i));
    return r;
}

// Makes a new editor for the present selection, so Index has to come from Verbs() for that same
// selection.
void TDesignerWindow::ExecuteVerb(int Index) {
    TComponent* c = FDoc.Selection().Component;
    if (!c) return;
    auto editor = GetComponentEditor(c, FDoc);
    // The report's preview opens its data off the GUI thread (StartPreview).
    if (auto* report = dynamic_cast<TLinhagrafo*>(c); report && editor->GetVerb(Index).rfind("Visualizar", 0) == 0) {
        // The text is compared from its start: any verb of the report that begins with that word
        // takes this way and does not reach the editor.
        StartPreview(report->Name());
        return;
    }
    try {
        editor->ExecuteVerb(Index);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    // Repaints even after a failure, as the verb may have changed something before it threw.
    FSurface->update();
}

void TDesignerWindow::FillContextMenu(QMenu& Menu) {
    const std::vector<std::string> verbs = Verbs();
    for (size_t i = 0; i < verbs.size(); ++i) {
        // A dash stands for a separator. It still counts in i, which keeps the later indexes equal
        // to the editor's.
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
        // These are the window's own actions, lent to the menu: they outlive it and bring along
        // the state UpdateActions gave them.
        for (QAction* a : {FActAddCell, FActRemoveCell, FActCellLeft, FActCellRight}) Menu.addAction(a);
        Menu.addSeparator();
    }
    if (dynamic_cast<TDataSet*>(FDoc.Selection().Component)) Menu.addAction(FActFields);
    for (QAction* a : {FActCut, FActCopy, FActPaste}) Menu.addAction(a);
    Menu.addAction(FActDelete);
    // The same limit of two cells that enables the aligning actions, so the menu does not show
    // them greyed for a single cell.
    if (FDoc.SelectedCells().size() >= 2) {
        Menu.addSeparator();
        for (QAction* a : FAlignActions) Menu.addAction(a);
        Menu.addAction(FActDistribute);
    }
}

// Opens the window without waiting for it. It deletes itself when closed, so the pointer returned
// is good only until then; null means that no dataset is selected.
QDialog* TDesignerWindow::ShowFieldsEditor() {
    auto* dataSet = dynamic_cast<TDataSet*>(FDoc.Selection().Component);
    if (!dataSet) return nullptr;
    auto* dlg = new TFieldsEditor(FDoc, dataSet, FParamValues, this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
    return dlg;
}

void TDesignerWindow::ShowCollectionEditor(TPersistent* Owner, const TPropInfo*) {
    auto* line = dynamic_cast<TComponent*>(Owner);
    if (!line || !CellsOf(line)) return;
    // Selected before the window is built, because its first filling takes the current row from
    // the document. A line without cells is selected as a whole.
    FDoc.Select({line, CellsOf(line)->Count() > 0 ? 0 : -1});
    auto* dlg = new TCollectionEditor(FDoc, line, this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
}

// Registers what the designer needs. Calls after the first do nothing, so each user of the window
// can call it.
void InstallDesigner() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterLinhagrafoDesign();
        EnsureQtApplication();
        InstallQtGraphics();
        InstallQtInteraction();
        RegisterAboutForm();
        RegisterNewReportWizard();
        // The designer's own page: the datasets a report reads, which the package's page leaves to
        // the database layer. Only the classes this build has.
        std::vector<std::string> data;
        for (const char* c : {"TSQLiteConnection", "TSQLiteQuery", "TSQLiteTable", "TPGConnection", "TPGQuery",
                              "TPGTable", "TODBCConnection", "TODBCQuery", "TODBCTable", "TDataSource", "TMemDataSet"})
            if (TClassRegistry::Instance().Find(c)) data.push_back(c);
        RegisterComponents("Dados", "lndesigner", data);
        // Passed as a function, so the font families are read when someone asks for them. That
        // needs a running Qt application, which EnsureQtApplication provides above.
        SetScreenFontSource([] {
            std::vector<std::string> r;
            for (const QString& f : QFontDatabase::families()) r.push_back(QStringToCp1252(f));
            return r;
        });
    });
}

// With nothing to copy, the clipboard keeps what it had.
bool TDesignerWindow::CopySelection() {
    const std::string text = FDoc.CopyText();
    if (text.empty()) return false;
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text.c_str()));
    return true;
}

bool TDesignerWindow::CutSelection() {
    // The document gives the text and takes the objects out in one call; the clipboard is written
    // after that.
    const std::string text = FDoc.Cut();
    if (text.empty()) return false;
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text.c_str()));
    return true;
}

bool TDesignerWindow::PasteClipboard() {
    const QString text = QGuiApplication::clipboard()->text();
    // An empty or blank clipboard, or one without text, is turned down quietly. Other text goes to
    // the document, and what it refuses with an exception is shown as an error.
    if (text.trimmed().isEmpty()) return false;
    try {
        FDoc.Paste(text.toUtf8().toStdString());
        return true;
    } catch (const std::exception& e) {
        ShowError(e.what());
        return false;
    }
}

QTreeWidgetItem* TDesignerWindow::InspectorItem(const std::string& Path) const { return FInspector->Item(Path); }

bool TDesignerWindow::SetInspectorValue(const std::string& Path, const std::string& Utf8Text) {
    return FInspector->SetValue(Path, Utf8Text);
}

}  // namespace linhagrafo
