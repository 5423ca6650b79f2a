#pragma once
// Helpers of the dialog tests: a private settings folder with a driver manager over it, a scripted
// person who also keeps the prompts of input boxes, and the settings files' bytes.
#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "linhagrafo/platform/ui.h"
#include "linhagrafo/printer/driver_manager.h"

namespace lgqt {

namespace fs = std::filesystem;

class TTempFolder {
public:
    TTempFolder() {
        std::string t = (fs::temp_directory_path() / "lgdlg-XXXXXX").string();
        if (!::mkdtemp(t.data())) std::abort();
        FPath = t;
    }
    ~TTempFolder() {
        std::error_code ec;
        fs::remove_all(FPath, ec);
    }
    std::string operator/(const std::string& Name) const { return (FPath / Name).string(); }
    std::string Path() const { return FPath.string(); }

private:
    fs::path FPath;
};

inline std::string FileBytes(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const std::string& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

// A scripted person who also keeps the caption and prompt of every input box asked.
class TRecordingInteraction : public linhagrafo::TScriptedInteraction {
public:
    struct TAsked {
        std::string Caption, Prompt, Initial;
    };
    std::vector<TAsked> Asked;
    bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override {
        Asked.push_back({Caption, Prompt, Value});
        return TScriptedInteraction::InputQuery(Caption, Prompt, Value);
    }
};

// A driver manager over a private settings folder (the process-wide one while it lives) and a
// scripted person, for the dialogs' tests.
struct TDialogFixture {
    TTempFolder Folder;
    std::shared_ptr<TRecordingInteraction> Person = std::make_shared<TRecordingInteraction>();
    linhagrafo::TScopedInteraction UseScript{Person};
    std::unique_ptr<linhagrafo::TScopedPrnManager> Manager;

    explicit TDialogFixture(linhagrafo::TSystemPrinterList Printers = {}) {
        Manager = std::make_unique<linhagrafo::TScopedPrnManager>(Folder.Path(), std::move(Printers));
    }
    linhagrafo::TPrinterDriverManager& M() const { return Manager->Manager(); }
    std::string MachineSettings() const { return FileBytes(Folder / "machine.reg"); }
};

// The named child of W, of class T.
template <class T>
T* Child(QWidget* W, const char* Name) {
    return W->findChild<T*>(QString::fromLatin1(Name));
}

}  // namespace lgqt
