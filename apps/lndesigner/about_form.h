#pragma once
// TLNAbb, the About window: "Sobre", the product name with its shadow, "Gerador de Relatórios",
// the version and the "Ok" button, with a picture of a dot-matrix sheet at the left of the title.
#include <QDialog>

namespace linhagrafo {

class TLNAbb : public QDialog {
    Q_OBJECT
public:
    explicit TLNAbb(QWidget* Parent = nullptr);

protected:
    void paintEvent(QPaintEvent* Event) override;
};

// Registers "TLNAbb" with the Qt interaction, for ShowAboutLinhagrafo.
void RegisterAboutForm();

}  // namespace linhagrafo
