/*
 * Sends messages and questions for the user to one provider that can be swapped at run time.
 * Without a terminal or a user, the non-interactive provider answers at once with the choice that
 * changes nothing. The terminal provider asks on the controlling terminal and falls back on that
 * same answer. The scripted one takes prepared answers from queues and records the boxes and forms
 * it was asked to show.
 */
#include "linhagrafo/platform/ui.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "linhagrafo/platform/strutils.h"

namespace linhagrafo {

namespace {
// Never null: it starts with a provider and SetUserInteraction puts one in for null, so UI can
// dereference it unchecked.
std::shared_ptr<IUserInteraction>& Current() {
    static std::shared_ptr<IUserInteraction> p = std::make_shared<TNonInteractive>();
    return p;
}

// The safe answer for a set of buttons: the one that changes nothing.
TModalResult SafeAnswer(unsigned Flags) {
    // The low four bits choose the set of buttons; other bits in Flags make no difference.
    switch (Flags & 0xF) {
        case MB_OK: return mrOk;
        // This set has no Cancel button, so No is the answer that does nothing.
        case MB_YESNO: return mrNo;
        case MB_ABORTRETRYIGNORE: return mrAbort;
        default: return mrCancel;
    }
}

struct Choice {
    const char* Label;
    // Must be lower case, since answers are lowered before comparing, and unique within its set.
    char Key;
    TModalResult Result;
};

std::vector<Choice> Choices(unsigned Flags) {
    switch (Flags & 0xF) {
        case MB_OKCANCEL: return {{"OK", 'o', mrOk}, {"Cancelar", 'c', mrCancel}};
        case MB_ABORTRETRYIGNORE:
            return {{"Anular", 'a', mrAbort}, {"Repetir", 'r', mrRetry}, {"Ignorar", 'i', mrIgnore}};
        case MB_YESNOCANCEL: return {{"Sim", 's', mrYes}, {"Nao", 'n', mrNo}, {"Cancelar", 'c', mrCancel}};
        case MB_YESNO: return {{"Sim", 's', mrYes}, {"Nao", 'n', mrNo}};
        case MB_RETRYCANCEL: return {{"Repetir", 'r', mrRetry}, {"Cancelar", 'c', mrCancel}};
        default: return {{"OK", 'o', mrOk}};
    }
}
}  // namespace

// The reference is good only while its provider is installed or someone else still holds it.
IUserInteraction& UI() { return *Current(); }

// Returns the provider it replaces, so that the caller can put it back later.
std::shared_ptr<IUserInteraction> SetUserInteraction(std::shared_ptr<IUserInteraction> Provider) {
    auto previous = Current();
    Current() = Provider ? std::move(Provider) : std::make_shared<TNonInteractive>();
    return previous;
}

TModalResult TNonInteractive::MessageBox(const std::string&, const std::string&, unsigned Flags) {
    return SafeAnswer(Flags);
}

TModalResult TTerminalInteraction::MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
    // The terminal is opened by name, so questions still work when standard input and output are
    // redirected.
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty) return TNonInteractive::MessageBox(Text, Caption, Flags);
    const auto choices = Choices(Flags);
    // Set beforehand, so that the end of input leaves the harmless answer.
    TModalResult result = SafeAnswer(Flags);
    std::fprintf(tty, "[%s] %s\n", Caption.c_str(), Text.c_str());
    for (;;) {
        for (size_t i = 0; i < choices.size(); ++i)
            std::fprintf(tty, "%s(%c) %s", i ? "  " : "", choices[i].Key, choices[i].Label);
        std::fprintf(tty, ": ");
        std::fflush(tty);
        char line[64];
        if (!std::fgets(line, sizeof line, tty)) break;
        // Just the first letter counts: "Sim" becomes "sim" and matches 's', giving mrYes. An
        // empty line or an unknown letter asks again.
        const std::string answer = LowerCase(Trim(line));
        bool found = false;
        for (const auto& c : choices)
            if (!answer.empty() && answer[0] == c.Key) {
                result = c.Result;
                found = true;
            }
        if (found) break;
    }
    std::fclose(tty);
    return result;
}

bool TTerminalInteraction::InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty) return false;
    std::fprintf(tty, "[%s] %s [%s]: ", Caption.c_str(), Prompt.c_str(), Value.c_str());
    std::fflush(tty);
    char line[1024];
    // End of input counts as giving up: false is returned and Value stays as it was.
    const bool ok = std::fgets(line, sizeof line, tty) != nullptr;
    std::fclose(tty);
    if (!ok) return false;
    std::string answer = line;
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    // An empty line accepts the value shown in brackets, and the result is still true.
    if (!answer.empty()) Value = answer;
    return true;
}

TModalResult TScriptedInteraction::MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
    // Recorded before an answer is looked for, so a box without a prepared answer is listed too.
    Shown.push_back({Text, Caption, Flags});
    // When the answers run out the box is cancelled instead of waiting.
    if (BoxAnswers.empty()) return mrCancel;
    const TModalResult r = BoxAnswers.front();
    BoxAnswers.pop_front();
    return r;
}

bool TScriptedInteraction::InputQuery(const std::string&, const std::string&, std::string& Value) {
    // With no answer left this acts like a cancelled dialog and leaves Value alone.
    if (InputAnswers.empty()) return false;
    Value = InputAnswers.front();
    InputAnswers.pop_front();
    return true;
}

// Text, folder and file questions all draw on InputAnswers, so answers must be queued in the order
// the questions will come, whatever their kind.
bool TScriptedInteraction::InputText(const std::string& Caption, const std::string& Prompt, std::string& Value) {
    return InputQuery(Caption, Prompt, Value);
}

bool TScriptedInteraction::SelectDirectory(const std::string& Caption, std::string& Directory) {
    return InputQuery(Caption, "", Directory);
}

bool TScriptedInteraction::OpenFile(const std::string& Title, const std::string&, std::string& FileName) {
    return InputQuery(Title, "", FileName);
}

bool TScriptedInteraction::SaveFile(const std::string& Title, const std::string&, std::string& FileName) {
    return InputQuery(Title, "", FileName);
}

TModalResult TScriptedInteraction::ShowForm(const std::string& FormClass, TComponent* Subject) {
    FormsShown.push_back(FormClass);
    auto it = Forms.find(FormClass);
    // The function kept under the form's name plays the user: it gets Subject and returns the
    // result. A form without one is cancelled.
    return it == Forms.end() ? mrCancel : it->second(Subject);
}

void TScriptedInteraction::ProcessMessages() {
    // Counted before the hook runs, so the hook sees a number that includes the current call.
    ++ProcessMessagesCalls;
    if (OnProcessMessages) OnProcessMessages();
}

}  // namespace linhagrafo
