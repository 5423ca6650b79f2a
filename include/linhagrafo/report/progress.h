#pragma once
// The progress window of a run. The Qt layer and the command-line tool install a factory; without
// one a run shows no window.
#include "linhagrafo/config.h"
#include <functional>
#include <memory>
#include <string>

#include "linhagrafo/core/types.h"

namespace linhagrafo {

class LINHAGRAFO_EXPORT ILNProgressWindow {
public:
    virtual ~ILNProgressWindow() = default;
    virtual void Initialize() = 0;
    virtual void SetTitle(const std::string& Title) = 0;
    virtual void Show() = 0;
    // Percent from 0 to 100.
    virtual void Percent(int Value) = 0;
    // Set when the person pressed the window's cancel button (the window then closed itself).
    virtual bool Canceled() const = 0;
    virtual void Close() = 0;
    // Called when the person presses the cancel button.
    std::function<void()> OnCancel;
};

using TProgressWindowFactory = std::function<std::unique_ptr<ILNProgressWindow>(TLNProgressType Type)>;
// Installs the factory (null removes it) and returns the previous one.
LINHAGRAFO_EXPORT TProgressWindowFactory SetProgressWindowFactory(TProgressWindowFactory Factory);
LINHAGRAFO_EXPORT std::unique_ptr<ILNProgressWindow> CreateProgressWindow(TLNProgressType Type);

}  // namespace linhagrafo
