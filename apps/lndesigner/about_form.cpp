#include "about_form.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

#include "linhagrafo/design/editors.h"
#include "linhagrafo/qt/canvas.h"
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
        resize(m.horizontalAdvance(Text) + 4, m.height() + 4);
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

}  // namespace

TLNAbb::TLNAbb(QWidget* Parent) : QDialog(Parent) {
    setObjectName("LNAbb");
    setWindowTitle("Sobre");
    setFixedSize(276, 195);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    QFont title("Arial");
    title.setPixelSize(19);  // 14 points at 96 dots per inch
    title.setBold(true);
    title.setItalic(true);
    auto* name = new TShadowLabel("Linhagrafo", title, QColor(0, 0, 0xC0), -1, -2, this);
    name->setObjectName("LbTitle");
    name->move(96, 22);
    auto* sub = new TShadowLabel(QString::fromUtf8("Gerador de Relat\xc3\xb3rios"), FormFont(true), QColor(0xFF, 0xD0, 0), -1, -1, this);
    sub->setObjectName("LbSubtitle");
    sub->move(98, 56);
    auto* line = new QFrame(this);
    line->setObjectName("Bevel1");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(12, 112, 252, 2);
    auto* version = new QLabel(QString::fromUtf8("Vers\xc3\xa3o 1.0"), this);
    version->setObjectName("LbVersion");
    version->setFont(FormFont());
    version->move(16, 124);
    auto* ok = new QPushButton("Ok", this);
    ok->setObjectName("BtOk");
    ok->setDefault(true);
    ok->setGeometry(100, 156, 75, 25);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// The picture: a sheet of continuous paper with its tractor holes and a few printed lines.
void TLNAbb::paintEvent(QPaintEvent* Event) {
    QDialog::paintEvent(Event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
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

void RegisterAboutForm() {
    RegisterQtForm(AboutFormClass, [](TComponent*) -> TModalResult {
        TLNAbb about(DialogParent());
        // Centred on the screen, as the window is.
        if (QScreen* s = about.screen()) about.move(s->availableGeometry().center() - about.rect().center());
        return about.exec() == QDialog::Accepted ? mrOk : mrCancel;
    });
}

}  // namespace linhagrafo
