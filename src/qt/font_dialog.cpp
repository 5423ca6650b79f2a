/*
 * Runs a modal window for choosing a printer font by face, style and size, and registers it under
 * a form class. The window edits a TPrinterFont of its own. A row change in a list writes the row
 * into that font, and the font's OnChange redraws the sample; showing the window goes the other
 * way, from the font to the lists. The registered handler loads the caller's font first, and
 * copies the result back only after OK, so a dismissed window leaves the caller's font as it was.
 */
#include "linhagrafo/qt/font_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>
#include <exception>

#include "linhagrafo/platform/ui.h"
#include "linhagrafo/printer/font_dialog_data.h"
#include "linhagrafo/qt/canvas.h"
#include "linhagrafo/qt/convert.h"
#include "linhagrafo/qt/interaction.h"

namespace linhagrafo {

namespace {

// The references bind to the dialog's own pointer members, so the loop in the constructor creates
// the widgets and sets the members in one go. Items refers to an array that lives only as long as
// the table in the constructor, so a TColumn must not be kept beyond it.
struct TColumn {
    QLabel*& Label;
    QLineEdit*& Edit;
    QListWidget*& List;
    const char* ListName;
    const char* Caption;
    std::initializer_list<const char*> Items;
    int X, Width;
};

}  // namespace

TPrnFontFormDlg::TPrnFontFormDlg(QWidget* Parent)
    : QDialog(Parent), FPFont(std::make_unique<TPrinterFont>()) {
    setObjectName(QStringLiteral("PrnFontFormDlg"));
    setWindowTitle(TrQ("Printer Font"));
    setFont(FormFont());
    // The three lists side by side with the buttons at the right and the sample under them, in
    // layouts from the design's 426 x 170 up.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    outer->addWidget(panel);
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(8, 6, 8, 6);
    auto* top = new QHBoxLayout;
    rows->addLayout(top, 1);

    // The three lists; an item's index is the ordinal of its enumeration value.
    const TColumn columns[3] = {
        {Label1, Edit1, ListNames, "ListNames", TrMark("Font:"), {"Draft", "Roman", "Sans Serif", "Letter"}, 8, 110},
        {Label2, Edit2, ListStyle, "ListStyle", TrMark("Font Style:"),
         {TrMark("Regular"), TrMark("Bold"), TrMark("Italic"), TrMark("Bold Italic")}, 126, 118},
        {Label3, Edit3, ListSize, "ListSize", TrMark("Size:"), {"5 Cpp", "8 Cpp", "10 Cpp", "12 Cpp", TrMark("Condensed")}, 252, 84},
    };
    for (int i = 0; i < 3; ++i) {
        const TColumn& c = columns[i];
        auto* column = new QVBoxLayout;
        column->setSpacing(1);
        c.Label = new QLabel(TrQ(c.Caption), panel);
        c.Label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        c.Edit = new QLineEdit(panel);
        c.Edit->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        c.Edit->setReadOnly(true);
        // The edit only mirrors the selected row; with no focus of its own, the Tab key goes from
        // list to list.
        c.Edit->setFocusPolicy(Qt::NoFocus);
        c.List = new QListWidget(panel);
        c.List->setObjectName(QString::fromLatin1(c.ListName));
        // Font names and pitches are the printer's words; styles and "Condensado" are translated.
        for (const char* item : c.Items) c.List->addItem(TrQ(item));
        // The design's size, or as wide as the longest item and as tall as all the items where the
        // font wants more, so that none is cut (a list's own size hint is far larger than either).
        const int frame = 2 * c.List->frameWidth();
        // The items must be in the list before it is measured. With a frame of 2 and a longest
        // item of 120, the first list asks for 120 + 2 + 4 = 126 and gets it, being over 110. Five
        // rows of 17 need 85 + 2 + 2 = 89 and pass the floor of 82, while four rows need 72 and
        // get 82.
        c.List->setFixedSize(std::max({c.Width, c.List->sizeHintForColumn(0) + frame + 4, c.Label->sizeHint().width()}),
                             std::max(82, c.List->sizeHintForRow(0) * c.List->count() + frame + 2));
        c.Edit->setFixedWidth(c.List->width());
        c.Label->setBuddy(c.List);
        column->addWidget(c.Label);
        column->addWidget(c.Edit);
        column->addWidget(c.List);
        column->addStretch(1);
        top->addLayout(column);
    }
    auto* buttons = new QVBoxLayout;
    BitBtn1 = new QPushButton(TrQ("OK"), panel);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setMinimumSize(74, 25);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(TrQ("Dismiss"), panel);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setMinimumSize(74, 25);
    // With auto-default off, this button does not become the default when it gets the focus, so
    // Enter still means OK.
    BitBtn2->setAutoDefault(false);
    buttons->addSpacing(16);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch(1);
    top->addLayout(buttons);
    Panel2 = new QLabel(QStringLiteral("AaBbCcYy"), panel);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setMinimumHeight(34);
    rows->addWidget(Panel2);
    // A fixed border at the size the layout asks for, the design's size at least.
    panel->setMinimumSize(426, 170);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    Panel2->setAlignment(Qt::AlignCenter);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The label fills its background with the Window colour only when auto-fill is on; without it
    // the white set below would not show.
    Panel2->setAutoFillBackground(true);
    QPalette white = Panel2->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel2->setPalette(white);

    // The row change is used rather than a mouse click, so that moving with the arrow keys updates
    // the font too.
    connect(ListNames, &QListWidget::currentRowChanged, this, [this] { ListNamesClick(); });
    connect(ListStyle, &QListWidget::currentRowChanged, this, [this] { ListStyleClick(); });
    connect(ListSize, &QListWidget::currentRowChanged, this, [this] { ListSizeClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });

    // Installed once Panel2 exists, because FontChanged draws on it. The direct call after it
    // gives the sample its first look, before any change has happened.
    FPFont->OnChange = [this](TPersistent*) { FontChanged(); };
    FontChanged();
}

// The callback holds this dialog's pointer, so it is cut before the members are destroyed and no
// late change can reach a half-destroyed window.
TPrnFontFormDlg::~TPrnFontFormDlg() { FPFont->OnChange = nullptr; }

bool TPrnFontFormDlg::Execute() {
    // Esc and the window's close button do not pass through BitBtn2Click, so the answer has to
    // start as false; an earlier OK would otherwise be returned again.
    FResult = false;
    exec();
    return FResult;
}

void TPrnFontFormDlg::SetPFont(const TPrinterFont* Font) {
    // Copies the contents and keeps no pointer to the argument; null leaves the present font. The
    // lists are matched to the font only when the window is shown, so this belongs before Execute.
    if (Font) FPFont->Assign(Font);
}

void TPrnFontFormDlg::FontChanged() {
    FPFont->AssignFont(&FSampleFont);
    try {
        Panel2->setFont(ToQFont(FSampleFont));
    } catch (const std::exception&) {
        // Without a fixed-pitch face the sample keeps the face it had; the choice itself is fine.
    }
    QPalette p = Panel2->palette();
    // Outside the try block, so the colour is applied even when no face could be found.
    p.setColor(QPalette::WindowText, ToQColor(FSampleFont.Color()));
    Panel2->setPalette(p);
}

void TPrnFontFormDlg::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored; they must not load the lists again.
    if (!Event->spontaneous()) FormShow();
}

void TPrnFontFormDlg::FormShow() {
    for (auto [list, ord] : {std::pair{ListNames, FPFont->FontTypeOrd()}, {ListStyle, FPFont->FontStyleOrd()},
                             {ListSize, FPFont->FontSizeOrd()}}) {
        // Signals are blocked so that selecting a row here does not run the handlers halfway
        // through. An ordinal outside the list selects nothing: with five sizes, 4 selects the
        // last row and 5 becomes -1.
        const QSignalBlocker block(list);
        list->setCurrentRow(ord >= 0 && ord < list->count() ? ord : -1);
    }
    // Called by hand because the signals were blocked; this fills the three edits.
    ListNamesClick();
    ListStyleClick();
    ListSizeClick();
}

void TPrnFontFormDlg::ListNamesClick() {
    const int row = ListNames->currentRow();
    // With no row selected, both the font and the edit keep what they had. The cast below relies
    // on the rows being in the order of the enumeration.
    if (row < 0) return;
    FPFont->SetFontType(static_cast<TPrinterFontType>(row));
    Edit1->setText(ListNames->item(row)->text());
}

void TPrnFontFormDlg::ListStyleClick() {
    const int row = ListStyle->currentRow();
    if (row < 0) return;
    FPFont->SetFontStyle(static_cast<TPrinterFontStyle>(row));
    Edit2->setText(ListStyle->item(row)->text());
}

void TPrnFontFormDlg::ListSizeClick() {
    const int row = ListSize->currentRow();
    if (row < 0) return;
    FPFont->SetFontSize(static_cast<TPrinterFontSize>(row));
    Edit3->setText(ListSize->item(row)->text());
}

void TPrnFontFormDlg::BitBtn1Click() {
    // Set before accept(), which ends the exec() that Execute is waiting in.
    FResult = true;
    accept();
}

void TPrnFontFormDlg::BitBtn2Click() {
    FResult = false;
    reject();
}

void RegisterPrinterFontForm() {
    RegisterQtForm(PrinterFontDialogFormClass, [](TComponent* Subject) {
        auto* data = dynamic_cast<TPrinterFontDialogData*>(Subject);
        // A null subject or one of another type is answered like a dismissed window.
        if (!data) return mrCancel;
        TPrnFontFormDlg form(DialogParent());
        form.SetPFont(&data->Font);
        if (!form.Execute()) return mrCancel;
        data->Font.Assign(form.PFont());
        return mrOk;
    });
}

}  // namespace linhagrafo
