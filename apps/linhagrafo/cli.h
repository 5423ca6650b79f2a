#pragma once
// The command table of the linhagrafo tool. Each command lives in its own cmd_*.cpp and registers
// itself with a static TCommandRegistration.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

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

// True when Args holds "--help" or "-h".
bool WantsHelp(const std::vector<std::string>& Args);

}  // namespace linhagrafo::cli
