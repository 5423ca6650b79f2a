#pragma once
// The Qt way of asking a person: message boxes, input boxes, folder and file choosers, the forms
// of the package shown by their class names, and pending events processed while a run goes on.
#include "linhagrafo/config.h"
#include <functional>
#include <string>

#include "linhagrafo/platform/ui.h"

class QWidget;

namespace linhagrafo {

// Message boxes with the buttons, icon and caption the flags ask for, answering the engine's
// numbers (mrOk, mrYes, ...); texts are UTF-8. A box closed without a button answers as its
// cancelling button (Cancel, No, or the only button).
class LINHAGRAFO_EXPORT TQtInteraction : public IUserInteraction {
public:
    TModalResult MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) override;
    bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override;
    // A box of several lines (QInputDialog's multi-line text).
    bool InputText(const std::string& Caption, const std::string& Prompt, std::string& Value) override;
    bool SelectDirectory(const std::string& Caption, std::string& Directory) override;
    // Filter in the engine's form, "Modelos (*.ntf)|*.ntf|Todos|*.*" (description and pattern pairs).
    bool OpenFile(const std::string& Title, const std::string& Filter, std::string& FileName) override;
    bool SaveFile(const std::string& Title, const std::string& Filter, std::string& FileName) override;
    // The form registered for FormClass (RegisterQtForm), shown modally for Subject. Raises
    // EQtError when no form of that class is registered.
    TModalResult ShowForm(const std::string& FormClass, TComponent* Subject) override;
    // Lets Qt handle every pending event (a click on "Cancelar", a repaint).
    void ProcessMessages() override;
};

// The widget new dialogs and message boxes are centred on: the active window, if any.
LINHAGRAFO_EXPORT QWidget* DialogParent();

// Shows the package's form of class FormClass ("TLNPreviewForm", "TFOxPrinterDialog", ...) for
// Subject, modally, and answers how it was closed. A later registration of a class replaces the
// earlier one. Forms of the Qt module register themselves in InstallQtInteraction.
using TQtFormHandler = std::function<TModalResult(TComponent* Subject)>;
LINHAGRAFO_EXPORT void RegisterQtForm(const std::string& FormClass, TQtFormHandler Show);
LINHAGRAFO_EXPORT bool QtFormRegistered(const std::string& FormClass);

// "Modelos (*.ntf)|*.ntf|Todos|*.*" as a Qt name filter, "Modelos (*.ntf);;Todos (*.*)".
LINHAGRAFO_EXPORT std::string QtNameFilter(const std::string& Filter);

// Makes the Qt provider the user interaction of the process (SetUserInteraction) and the Qt
// progress window (TLNBarFormN) the progress window of runs; registers the module's forms. Needs a
// QApplication (EnsureQtApplication).
LINHAGRAFO_EXPORT void InstallQtInteraction();

// Qt's own texts (the file dialogs, the standard buttons) in Language ("pt_BR"; empty: the language
// the environment names for messages, LANGUAGE, LC_ALL, LC_MESSAGES or LANG), from Qt's
// translations when they are installed. InstallQtInteraction calls it. Returns whether a
// translation was loaded (none for C, POSIX or English).
LINHAGRAFO_EXPORT bool InstallQtTranslations(const std::string& Language = {});

}  // namespace linhagrafo
