#pragma once
// Every interaction with a person goes through one interface: message boxes, input boxes, file
// and folder choosers, the project's forms (printer setup, driver editor, preview) and the
// processing of pending events. The non-interactive provider gives the safe answer everywhere.
#include "linhagrafo/config.h"
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace linhagrafo {

class TComponent;

// Message box buttons and icons (bit flags) and the answers, numbered as the desktop API numbers
// them, since stored code compares with these numbers.
enum TMessageBoxFlag : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

class LINHAGRAFO_EXPORT IUserInteraction {
public:
    virtual ~IUserInteraction() = default;
    // Text and Caption are UTF-8. Returns the button pressed.
    virtual TModalResult MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) = 0;
    // Asks for a text; false when the person cancels. Value holds the initial and the answer.
    virtual bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) = 0;
    // Asks for a text of several lines (a query's SQL), as InputQuery; a provider that cannot ask
    // answers false.
    virtual bool InputText(const std::string& Caption, const std::string& Prompt, std::string& Value) {
        (void)Caption, (void)Prompt, (void)Value;
        return false;
    }
    virtual bool SelectDirectory(const std::string& Caption, std::string& Directory) = 0;
    virtual bool OpenFile(const std::string& Title, const std::string& Filter, std::string& FileName) = 0;
    // Asks where to write a file (FileName holds the proposed name and the answer); false when the
    // person cancels. A provider that cannot ask answers false.
    virtual bool SaveFile(const std::string& Title, const std::string& Filter, std::string& FileName) {
        (void)Title, (void)Filter, (void)FileName;
        return false;
    }
    // Shows one of the project's forms modally for Subject (the object it edits or runs for) and
    // returns how it was closed. FormClass is the form's class name ("TFOxPrinterDialog", ...).
    virtual TModalResult ShowForm(const std::string& FormClass, TComponent* Subject) = 0;
    // Lets pending events run; a long run calls it after every record.
    virtual void ProcessMessages() = 0;
};

// Answers as no person is there: Cancel, No or false, and nothing shown.
class LINHAGRAFO_EXPORT TNonInteractive : public IUserInteraction {
public:
    TModalResult MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) override;
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    bool SelectDirectory(const std::string&, std::string&) override { return false; }
    bool OpenFile(const std::string&, const std::string&, std::string&) override { return false; }
    TModalResult ShowForm(const std::string&, TComponent*) override { return mrCancel; }
    void ProcessMessages() override {}
};

// A person at a terminal: message boxes and input boxes are prompts on the controlling tty.
// Without a tty it answers as TNonInteractive.
class LINHAGRAFO_EXPORT TTerminalInteraction : public TNonInteractive {
public:
    TModalResult MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) override;
    bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override;
};

// Answers from a script, for tests: queued answers per call kind, and handlers per form class.
// Every message box shown is recorded. An unexpected message box answers Cancel.
class LINHAGRAFO_EXPORT TScriptedInteraction : public IUserInteraction {
public:
    struct TShownBox {
        std::string Text, Caption;
        unsigned Flags;
    };
    std::deque<TModalResult> BoxAnswers;
    std::vector<TShownBox> Shown;
    std::deque<std::string> InputAnswers;  // an empty deque cancels
    std::map<std::string, std::function<TModalResult(TComponent*)>> Forms;
    std::vector<std::string> FormsShown;
    std::function<void()> OnProcessMessages;
    int ProcessMessagesCalls = 0;

    TModalResult MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) override;
    bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override;
    // From InputAnswers, as InputQuery.
    bool InputText(const std::string& Caption, const std::string& Prompt, std::string& Value) override;
    bool SelectDirectory(const std::string& Caption, std::string& Directory) override;
    bool OpenFile(const std::string& Title, const std::string& Filter, std::string& FileName) override;
    // From InputAnswers, as OpenFile.
    bool SaveFile(const std::string& Title, const std::string& Filter, std::string& FileName) override;
    TModalResult ShowForm(const std::string& FormClass, TComponent* Subject) override;
    void ProcessMessages() override;
};

// The provider in use. The default is TNonInteractive.
LINHAGRAFO_EXPORT IUserInteraction& UI();
// Installs Provider (null restores the default) and returns the previous one.
LINHAGRAFO_EXPORT std::shared_ptr<IUserInteraction> SetUserInteraction(std::shared_ptr<IUserInteraction> Provider);

// Installs a provider for the lifetime of the object (tests).
class LINHAGRAFO_EXPORT TScopedInteraction {
public:
    explicit TScopedInteraction(std::shared_ptr<IUserInteraction> Provider)
        : FPrevious(SetUserInteraction(std::move(Provider))) {}
    ~TScopedInteraction() { SetUserInteraction(FPrevious); }
    TScopedInteraction(const TScopedInteraction&) = delete;
    TScopedInteraction& operator=(const TScopedInteraction&) = delete;

private:
    std::shared_ptr<IUserInteraction> FPrevious;
};

}  // namespace linhagrafo
