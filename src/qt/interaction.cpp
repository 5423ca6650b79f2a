/*
 * Puts questions to the user through Qt dialogs and opens the package's windows by class name. The
 * TQtInteraction methods turn UTF-8 text into QString, run a modal dialog and write the answer to
 * the caller's argument only when the user accepts. ShowForm finds its window in a map that
 * RegisterQtForm fills, so InstallQtInteraction, which calls the registration functions, has to
 * run before the package's windows are asked for. Helpers translate message box flags, file
 * filters and Qt's own texts.
 */
#include "linhagrafo/qt/interaction.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>
#include <cstdlib>
#include <map>

#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/qt/convert.h"
#include "linhagrafo/qt/driver_editor.h"
#include "linhagrafo/qt/font_dialog.h"
#include "linhagrafo/qt/model_dialog.h"
#include "linhagrafo/qt/preview_form.h"
#include "linhagrafo/qt/printer_dialog.h"
#include "linhagrafo/qt/progress_form.h"
#include "linhagrafo/report/progress.h"

namespace linhagrafo {

namespace {

// A static inside a function is built on first use, so a registration made during static
// initialisation finds the map ready whatever the order of the source files.
std::map<std::string, TQtFormHandler>& Forms() {
    static std::map<std::string, TQtFormHandler> forms;
    return forms;
}

struct TBoxButton {
    QMessageBox::StandardButton Button;
    TModalResult Result;
};

// The buttons of each MB_ choice, in the order the engine's platform shows them; the last one
// named as escape answers a box closed without a button.
std::vector<TBoxButton> BoxButtons(unsigned Flags, QMessageBox::StandardButton& Escape) {
    // The low four bits choose the buttons and the next four the icon, so the two combine freely:
    // MB_YESNO with MB_ICONQUESTION gives Yes and No here and the question mark in BoxIcon. Each
    // case must set Escape, because MessageBox passes it in without a value.
    switch (Flags & 0x0F) {
        case MB_OKCANCEL:
            Escape = QMessageBox::Cancel;
            return {{QMessageBox::Ok, mrOk}, {QMessageBox::Cancel, mrCancel}};
        case MB_ABORTRETRYIGNORE:
            Escape = QMessageBox::Abort;
            return {{QMessageBox::Abort, mrAbort}, {QMessageBox::Retry, mrRetry}, {QMessageBox::Ignore, mrIgnore}};
        case MB_YESNOCANCEL:
            Escape = QMessageBox::Cancel;
            return {{QMessageBox::Yes, mrYes}, {QMessageBox::No, mrNo}, {QMessageBox::Cancel, mrCancel}};
        case MB_YESNO:
            Escape = QMessageBox::No;
            return {{QMessageBox::Yes, mrYes}, {QMessageBox::No, mrNo}};
        case MB_RETRYCANCEL:
            Escape = QMessageBox::Cancel;
            return {{QMessageBox::Retry, mrRetry}, {QMessageBox::Cancel, mrCancel}};
        default:
            Escape = QMessageBox::Ok;
            return {{QMessageBox::Ok, mrOk}};
    }
}

QMessageBox::Icon BoxIcon(unsigned Flags) {
    switch (Flags & 0xF0) {
        case MB_ICONERROR: return QMessageBox::Critical;
        case MB_ICONQUESTION: return QMessageBox::Question;
        case MB_ICONWARNING: return QMessageBox::Warning;
        case MB_ICONINFORMATION: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

// The buttons in the language of the package's windows.
QString ButtonText(QMessageBox::StandardButton B) {
    // MessageBox puts these texts over Qt's own. A button added to BoxButtons needs a case here as
    // well, or it would be shown with an empty caption.
    switch (B) {
        case QMessageBox::Ok: return TrQ("&OK");
        case QMessageBox::Cancel: return TrQ("Cancel");
        case QMessageBox::Abort: return TrQ("&Abort");
        case QMessageBox::Retry: return TrQ("&Retry");
        case QMessageBox::Ignore: return TrQ("&Ignore");
        case QMessageBox::Yes: return TrQ("&Yes");
        case QMessageBox::No: return TrQ("&No");
        default: return QString();
    }
}

}  // namespace

// Asked anew for each dialog, so one opened from another gets the front window as its parent. It
// is null when none of the program's windows is active, and the dialog then has no parent.
QWidget* DialogParent() { return QApplication::activeWindow(); }

TModalResult TQtInteraction::MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
    QMessageBox box(BoxIcon(Flags), Utf8ToQString(Caption), Utf8ToQString(Text), QMessageBox::NoButton, DialogParent());
    box.setObjectName(QStringLiteral("MessageBox"));
    QMessageBox::StandardButton escape;
    const auto buttons = BoxButtons(Flags, escape);
    for (const auto& b : buttons) box.addButton(b.Button)->setText(ButtonText(b.Button));
    // The first button of the list is the default, so Enter answers Yes in a Yes/No box and Abort
    // in an Abort/Retry/Ignore box.
    box.setDefaultButton(buttons.front().Button);
    // Esc and the window's close button count as this button: a Yes/No box closed that way returns
    // mrNo.
    box.setEscapeButton(escape);
    box.exec();
    QAbstractButton* pressed = box.clickedButton();
    const auto chosen = pressed ? box.standardButton(pressed) : escape;
    for (const auto& b : buttons)
        if (b.Button == chosen) return b.Result;
    // Reached only when the chosen button is not in the list; the answer is then that of the
    // escape button.
    for (const auto& b : buttons)
        if (b.Button == escape) return b.Result;
    return mrCancel;
}

bool TQtInteraction::InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
    bool ok = false;
    const QString answer = QInputDialog::getText(DialogParent(), Utf8ToQString(Caption), Utf8ToQString(Prompt),
                                                 QLineEdit::Normal, Utf8ToQString(Value), &ok);
    // Value serves as the initial text and is replaced only on OK. An empty text confirmed with OK
    // is a real answer and returns true, which is why ok is tested and not the text.
    if (ok) Value = QStringToUtf8(answer);
    return ok;
}

bool TQtInteraction::InputText(const std::string& Caption, const std::string& Prompt, std::string& Value) {
    bool ok = false;
    const QString answer = QInputDialog::getMultiLineText(DialogParent(), Utf8ToQString(Caption), Utf8ToQString(Prompt),
                                                          Utf8ToQString(Value), &ok);
    if (ok) Value = QStringToUtf8(answer);
    return ok;
}

bool TQtInteraction::SelectDirectory(const std::string& Caption, std::string& Directory) {
    const QString dir =
        QFileDialog::getExistingDirectory(DialogParent(), Utf8ToQString(Caption), Utf8ToQString(Directory));
    // This dialog has no separate flag for cancelling; an empty path means it, and Directory, the
    // folder it started in, stays unchanged.
    if (dir.isEmpty()) return false;
    Directory = QStringToUtf8(dir);
    return true;
}

bool TQtInteraction::OpenFile(const std::string& Title, const std::string& Filter, std::string& FileName) {
    const QString file = QFileDialog::getOpenFileName(DialogParent(), Utf8ToQString(Title), Utf8ToQString(FileName),
                                                      Utf8ToQString(QtNameFilter(Filter)));
    if (file.isEmpty()) return false;
    FileName = QStringToUtf8(file);
    return true;
}

bool TQtInteraction::SaveFile(const std::string& Title, const std::string& Filter, std::string& FileName) {
    // Qt itself asks for confirmation when the name belongs to an existing file.
    const QString file = QFileDialog::getSaveFileName(DialogParent(), Utf8ToQString(Title), Utf8ToQString(FileName),
                                                      Utf8ToQString(QtNameFilter(Filter)));
    if (file.isEmpty()) return false;
    FileName = QStringToUtf8(file);
    return true;
}

TModalResult TQtInteraction::ShowForm(const std::string& FormClass, TComponent* Subject) {
    // Uses find() because operator[] would add an empty handler for an unknown name, and
    // QtFormRegistered would then report that name as registered.
    auto it = Forms().find(FormClass);
    if (it == Forms().end()) throw EQtError(TrFormat("no window of class %1 is part of this program", {FormClass}));
    return it->second(Subject);
}

// User input is handled too, so slots may run inside this call; the caller must be ready for its
// windows to change or close meanwhile.
void TQtInteraction::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// Registering a class again replaces its handler.
void RegisterQtForm(const std::string& FormClass, TQtFormHandler Show) { Forms()[FormClass] = std::move(Show); }

bool QtFormRegistered(const std::string& FormClass) { return Forms().count(FormClass) != 0; }

// Turns a filter with bars into Qt's form: "Models (*.ntf)|*.ntf;*.bak|All|*.*" becomes "Models
// (*.ntf *.bak);;All (*.*)". An empty filter stays empty.
std::string QtNameFilter(const std::string& Filter) {
    if (Filter.empty()) return std::string();
    // Pairs of description and patterns; patterns are separated by ";" in both forms.
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t bar = Filter.find('|', start);
        parts.push_back(Filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::string r;
    for (size_t i = 0; i < parts.size(); i += 2) {
        // A last description without patterns serves as its own pattern: "*.txt" alone gives
        // "*.txt (*.txt)".
        std::string patterns = i + 1 < parts.size() ? parts[i + 1] : parts[i];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        std::string description = parts[i];
        // A description that already shows its patterns ("Modelos (*.ntf)") keeps them once.
        const size_t paren = description.find(" (");
        // back() is evaluated only after a parenthesis was found, so the description cannot be
        // empty there.
        if (paren != std::string::npos && description.back() == ')') description.resize(paren);
        if (!r.empty()) r += ";;";
        r += description + " (" + patterns + ")";
    }
    return r;
}

// Loads Qt's own translations for the language given or, if it is empty, for the first of the four
// environment variables that is set and not empty. True means that a translator is now installed.
bool InstallQtTranslations(const std::string& Language) {
    std::string language = Language;
    if (language.empty())
        for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            if (const char* e = std::getenv(v); e && *e) {
                language = e;
                break;
            }
    // Keeps only language and country: "pt_BR.UTF-8" and "pt_BR:en" both become "pt_BR".
    language = language.substr(0, language.find_first_of(":.@"));
    static QTranslator* installed = nullptr;
    // The former translator goes before the new language is looked at, so changing to English also
    // takes effect.
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    // Qt's built-in texts are English, so nothing is loaded for any name that begins with "en",
    // nor for the C and POSIX locales.
    if (language.empty() || language == "C" || language == "POSIX" || language.rfind("en", 0) == 0) return false;
    auto* t = new QTranslator(QCoreApplication::instance());
    // When there is no file for "pt_BR", QTranslator drops the part after the underscore and tries
    // "pt".
    if (!t->load(QStringLiteral("qtbase_") + QString::fromStdString(language),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}

// Call this once the QApplication exists, because the translator is installed in it and owned by
// it.
void InstallQtInteraction() {
    InstallQtTranslations();
    SetUserInteraction(std::make_shared<TQtInteraction>());
    SetProgressWindowFactory(NewQtProgressWindow);
    RegisterPreviewForms();
    RegisterPrinterDialogForm();
    RegisterDriverEditorForm();
    RegisterPrinterFontForm();
    RegisterModelDialogForm();
}

}  // namespace linhagrafo
