#pragma once
// TLNAbb, the About window: "About", the product name with its shadow, "Report Generator", the
// version and the "OK" button (in the person's language: "Sobre", "Gerador de Relatórios",
// "Versão 1.0", "Ok" in Portuguese), with a picture of a dot-matrix sheet at the left of the title.
#include <QDialog>

namespace linhagrafo {

class TLNAbb : public QDialog {
    Q_OBJECT
public:
    explicit TLNAbb(QWidget* Parent = nullptr);
};

// Registers "TLNAbb" with the Qt interaction, for ShowAboutLinhagrafo.
void RegisterAboutForm();

}  // namespace linhagrafo
