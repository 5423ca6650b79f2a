#include "about_form.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

#include "linhagrafo/design/editors.h"
#include "linhagrafo/qt/canvas.h"
#include "linhagrafo/qt/convert.h"
#include "linhagrafo/qt/interaction.h"

namespace linhagrafo {

namespace {

// A label drawn twice: dark, then in Colour on top of it, offset by (Dx, Dy).
class TShadowLabel : public QWidget {
public:
    TShadowLabel(const QString& Text, const QFont& Font, QColor Colour, int Dx, int Dy, QWidget* Parent)
        : QWidget(Parent), FText(Text), FColour(Colour), FDx(Dx), FDy(Dy) {
        setFont(Font);
        const QFontMetrics m(Font);
        setFixedSize(m.horizontalAdvance(Text) + 4, m.height() + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        const int base = QFontMetrics(font()).ascent() + 2;
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.drawText(2, base, FText);
        p.setPen(FColour);
        p.drawText(2 + FDx, base + FDy, FText);
    }

private:
    QString FText;
    QColor FColour;
    int FDx, FDy;
};

// The picture: a sheet of continuous paper with its tractor holes and a few printed lines.
class TPaperPicture : public QWidget {
public:
    explicit TPaperPicture(QWidget* Parent) : QWidget(Parent) { setFixedSize(66, 92); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Drawn in the window's coordinates of its design, where the picture stood at (19, 13).
        p.translate(-19, -13);
        const QRectF sheet(20, 14, 64, 86);
        p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
        p.setBrush(QColor(0xFF, 0xFF, 0xF4));
        p.drawRect(sheet);
        // Alternate green bands of listing paper.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD8, 0xF0, 0xD8));
        for (int y = 22; y < 96; y += 16) p.drawRect(QRectF(30, y, 44, 8));
        // Tractor holes on both margins.
        p.setBrush(QColor(0xB0, 0xB0, 0xB0));
        for (int y = 20; y < 98; y += 9) {
            p.drawEllipse(QPointF(25, y), 2, 2);
            p.drawEllipse(QPointF(79, y), 2, 2);
        }
        // Printed lines: dots of a nine-pin head.
        p.setBrush(QColor(0x20, 0x20, 0x50));
        const int lengths[] = {40, 28, 36, 22, 38, 30, 16};
        for (int i = 0; i < 7; ++i)
            for (int x = 0; x < lengths[i]; x += 2) p.drawRect(QRectF(32 + x, 24 + i * 10, 1.2, 2.2));
        // A print head at the last line.
        p.setBrush(QColor(0x30, 0x60, 0xB0));
        p.drawRoundedRect(QRectF(46, 92, 14, 12), 2, 2);
    }
};

}  // namespace

TLNAbb::TLNAbb(QWidget* Parent) : QDialog(Parent) {
    setObjectName("LNAbb");
    setWindowTitle(TrQ("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // The picture on the left, the name and what it is beside it, a rule, the version, and Ok
    // centred below: laid out so that a translation or a larger font widens the window instead
    // of cutting a caption.
    auto* picture = new TPaperPicture(this);
    picture->setObjectName("Image1");
    QFont title("Arial");
    title.setPixelSize(19);  // 14 points at 96 dots per inch
    title.setBold(true);
    title.setItalic(true);
    auto* name = new TShadowLabel("Linhagrafo", title, QColor(0, 0, 0xC0), -1, -2, this);
    name->setObjectName("LbTitle");
    auto* sub = new TShadowLabel(TrQ("Report Generator"), FormFont(true), QColor(0xFF, 0xD0, 0), -1, -1, this);
    sub->setObjectName("LbSubtitle");
    auto* line = new QFrame(this);
    line->setObjectName("Bevel1");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* version = new QLabel(TrQ("Version 1.0"), this);
    version->setObjectName("LbVersion");
    version->setFont(FormFont());
    auto* ok = new QPushButton(TrQ("OK"), this);
    ok->setObjectName("BtOk");
    ok->setDefault(true);
    ok->setMinimumSize(75, 25);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    words->addSpacing(8);
    words->addWidget(name, 0, Qt::AlignLeft);
    words->addSpacing(12);
    words->addWidget(sub, 0, Qt::AlignLeft);
    words->addStretch();
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addSpacing(3);
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(words, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(16, 13, 12, 14);
    all->setSpacing(10);
    all->addLayout(top);
    all->addWidget(line);
    all->addWidget(version);
    all->addLayout(buttons);
    // The design's size, or larger where the layout needs it; the window keeps a fixed border.
    setFixedSize(sizeHint().expandedTo(QSize(276, 195)));
}

void RegisterAboutForm() {
    RegisterQtForm(AboutFormClass, [](TComponent*) -> TModalResult {
        TLNAbb about(DialogParent());
        // Centred on the screen, as the window is.
        if (QScreen* s = about.screen()) about.move(s->availableGeometry().center() - about.rect().center());
        return about.exec() == QDialog::Accepted ? mrOk : mrCancel;
    });
}

}  // namespace linhagrafo
