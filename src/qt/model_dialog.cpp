/*
 * Runs a modal window that lists the model files of a folder and gives back the path of the one
 * chosen. The constructor reads the stored settings; Execute takes from them the extension for the
 * layout type, fills the list and waits. Each row carries its file name, which opening copies to
 * FChosenFile, and Execute joins it to the folder in use at that moment. The registered handler
 * hands the path to the TLayOutDialog it was called for.
 */
#include "linhagrafo/qt/model_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "linhagrafo/platform/ui.h"
#include "linhagrafo/qt/canvas.h"
#include "linhagrafo/qt/convert.h"
#include "linhagrafo/qt/interaction.h"

namespace linhagrafo {

namespace {

// These two are a pair: file names are bytes in the system's encoding, decoded here for display
// and encoded again by PathBytes. A name taken from a widget has to go through PathBytes before it
// is used as a path.
QString PathText(const std::string& Path) { return QFile::decodeName(QByteArray::fromStdString(Path)); }
std::string PathBytes(const QString& Path) { return QFile::encodeName(Path).toStdString(); }

}  // namespace

TFmModDlg::TFmModDlg(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("FmModDlg"));
    setWindowTitle(TrQ("Open Model..."));
    setFont(FormFont());
    // The folder panel, the list filling the middle and the buttons' panel, in layouts from the
    // design's 429 x 281 up; the window may be made larger.
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    auto* folder = new QHBoxLayout(top);
    folder->setContentsMargins(8, 4, 7, 4);
    Label1 = new QLabel(TrQ("Current Folder:"), top);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(top);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The folder changes only through BtAlterar, which also saves it and fills the list again.
    Edit1->setReadOnly(true);
    BtAlterar = new QPushButton(TrQ("C&hange..."), top);
    BtAlterar->setObjectName(QStringLiteral("BtAlterar"));
    BtAlterar->setMinimumWidth(80);
    // Keeps Enter on the Open button even while this one has the focus.
    BtAlterar->setAutoDefault(false);
    Label1->setBuddy(Edit1);
    folder->addWidget(Label1);
    folder->addWidget(Edit1, 1);
    folder->addWidget(BtAlterar);
    rows->addWidget(top);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    rows->addWidget(ListView1, 1);
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({TrQ("Model"), TrQ("Modified on")});
    ListView1->setColumnWidth(0, 300);
    ListView1->setColumnWidth(1, 110);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setAllColumnsShowFocus(true);
    // Rows come sorted by name, letter case ignored (ListModelFiles), as the list has always shown
    // them; the view's own sorting would put every upper-case name before the lower-case ones.
    ListView1->header()->setSortIndicatorShown(false);
    // The selection keeps its highlight while the buttons have the focus.
    QPalette p = ListView1->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    ListView1->setPalette(p);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Panel2"));
    auto* buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(8, 4, 5, 4);
    BtAbrir = new QPushButton(TrQ("&Open"), bottom);
    BtAbrir->setObjectName(QStringLiteral("BtAbrir"));
    BtAbrir->setMinimumWidth(78);
    BtAbrir->setDefault(true);
    BtCancelar = new QPushButton(TrQ("&Cancel"), bottom);
    BtCancelar->setObjectName(QStringLiteral("BtCancelar"));
    BtCancelar->setMinimumWidth(78);
    BtCancelar->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(BtAbrir);
    buttons->addWidget(BtCancelar);
    rows->addWidget(bottom);
    // Measured after the layouts are filled. Each dimension takes the larger value, so a hint of
    // 450 x 200 gives a minimum of 450 x 281.
    setMinimumSize(minimumSizeHint().expandedTo(QSize(429, 281)));
    resize(minimumSize());

    connect(BtAbrir, &QPushButton::clicked, this, [this] { BtAbrirClick(); });
    connect(BtCancelar, &QPushButton::clicked, this, [this] { BtCancelarClick(); });
    connect(BtAlterar, &QPushButton::clicked, this, [this] { BtAlterarClick(); });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { BtAbrirClick(); });

    FSettings = ReadModelDialogSettings();
    // FFolder is the folder in use from here on; a later change goes to it and not to FSettings.
    FFolder = FSettings.Folder;
    Edit1->setText(PathText(FFolder));
}

TFmModDlg::~TFmModDlg() = default;

void TFmModDlg::FillList() {
    ListView1->clear();
    for (const TModelFileEntry& e : ListModelFiles(FFolder, FExtension)) {
        // The item adds itself to the tree, which owns it, and clear() deletes it; no pointer to a
        // row may be kept across a refill.
        auto* row = new QTreeWidgetItem(ListView1, {PathText(e.Name), Cp1252ToQString(e.ModifiedText())});
        // The row keeps the file name without its folder apart from the text shown, and
        // BtAbrirClick reads this value, so the visible column can change without affecting what
        // is opened.
        row->setData(0, Qt::UserRole, PathText(std::filesystem::path(e.FileName).filename().string()));
    }
    // Selecting the first row lets Enter open it at once. An empty list has no current row, and
    // Open then acts as Cancel.
    if (ListView1->topLevelItemCount() > 0) ListView1->setCurrentItem(ListView1->topLevelItem(0));
}

bool TFmModDlg::Execute(TLNLayoutType Kind, const QString& Caption, std::string& FileName) {
    // Cleared first because Esc and the close button end the dialog without calling
    // BtCancelarClick.
    FChosen = false;
    setWindowTitle(Caption);
    FExtension = FSettings.Extension(Kind);
    FillList();
    ListView1->setFocus();
    exec();
    if (!FChosen) return false;
    // FFolder is read after exec(), since the user may have changed it while the window was open.
    // FileName is written only when a model was chosen.
    FileName = JoinModelPath(FFolder, FChosenFile);
    return true;
}

void TFmModDlg::BtAbrirClick() {
    QTreeWidgetItem* row = ListView1->currentItem();
    // The current row can be unselected: a Ctrl+click removes the selection but leaves the row
    // current.
    if (!row || !row->isSelected()) {
        BtCancelarClick();
        return;
    }
    FChosenFile = PathBytes(row->data(0, Qt::UserRole).toString());
    FChosen = true;
    accept();
}

void TFmModDlg::BtCancelarClick() {
    FChosen = false;
    reject();
}

void TFmModDlg::BtAlterarClick() {
    // A copy is passed because SelectDirectory writes to its argument; FFolder changes only after
    // the user has accepted.
    std::string folder = FFolder;
    if (!UI().SelectDirectory(Tr("Choose the new default folder for models."), folder)) return;
    Edit1->setText(PathText(folder));
    FFolder = PathBytes(Edit1->text());
    // Saved at once, so the new folder remains even if the dialog is cancelled afterwards.
    SaveModelFolder(FFolder);
    // The list shows the models of the folder in use, so the name returned is always that of a
    // model listed.
    FillList();
}

void RegisterModelDialogForm() {
    RegisterQtForm(ModelDialogFormClass, [](TComponent* Subject) {
        auto* dialog = dynamic_cast<TLayOutDialog*>(Subject);
        // A null subject or one of another type is answered as a cancel; the file name of the
        // subject is set only after a model was opened.
        if (!dialog) return mrCancel;
        TFmModDlg form(DialogParent());
        std::string file;
        if (!form.Execute(dialog->LayoutType(), Utf8ToQString(dialog->Title()), file)) return mrCancel;
        dialog->SetFileName(file);
        return mrOk;
    });
}

}  // namespace linhagrafo
