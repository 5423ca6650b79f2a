#pragma once
// The package's dialogs from the command line: the printer dialog (linhagrafo setup) and the
// driver editor (linhagrafo drivers edit / add). They need the Qt layer and a display.
#include <string>

namespace linhagrafo::cli {

// Raises Exception unless dialogs can be shown: the tool has the Qt layer and a display is
// named (DISPLAY or WAYLAND_DISPLAY). What names the command for the message.
void RequireDialogs(const std::string& What);

// Opens the driver editor over every model, starting at Name (letter case ignored; empty: the
// selected driver). Raises Exception for a name that is not a model. Returns the exit status:
// 0 when the person applied, 1 when nothing was changed.
int EditDrivers(const std::string& Name);
// Opens the driver editor on a new model; 0 when it was created, 1 when not.
int AddDriver();

}  // namespace linhagrafo::cli
