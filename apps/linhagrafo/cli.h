#pragma once
// The command table of the linhagrafo tool. Each command lives in its own cmd_*.cpp and registers
// itself with a static TCommandRegistration.
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "terminal_text.h"

namespace linhagrafo::cli {

struct TCommand {
    std::string Name;     // first word on the command line ("printers", "drivers", ...)
    std::string Summary;  // one line for the command list
    // Runs with the words after the command name; returns the exit status. Errors are thrown
    // as exceptions, which the tool prints as one line on stderr with status 1.
    std::function<int(const std::vector<std::string>& Args)> Run;
};

struct TCommandRegistration {
    explicit TCommandRegistration(TCommand Command);
};

const std::vector<TCommand>& Commands();

// An error in the command line itself: printed with a hint to --help, status 2.
struct TUsageError {
    std::string Message;
};

// True when Args holds "--help" or "-h" before a "--".
bool WantsHelp(const std::vector<std::string>& Args);

// Where status lines go ("printed 4 pages of ...", "wrote ..."): standard error, or nowhere
// after SetQuiet(true) (--quiet). Standard output carries only what a command produces (the
// printer stream with --file -, listings, amounts in words), so any command can be piped into a
// printer queue or a socket.
std::ostream& Status();
void SetQuiet(bool Quiet);
bool Quiet();

// TerminalText: terminal_text.h, shared with the designer through the check library.

}  // namespace linhagrafo::cli
