// linhagrafo: runs reports, direct-print jobs and fiscal documents, and manages printer drivers.
#include <cstdio>
#include <exception>
#include <iostream>

#include "cli.h"

namespace linhagrafo::cli {

namespace {
std::vector<TCommand>& Table() {
    static std::vector<TCommand> t;
    return t;
}

void PrintUsage(std::ostream& out) {
    out << "usage: linhagrafo COMMAND [ARGS...]\n\ncommands:\n";
    for (const auto& c : Commands()) {
        out << "  " << c.Name;
        for (size_t i = c.Name.size(); i < 12; ++i) out << ' ';
        out << c.Summary << '\n';
    }
    out << "\n'linhagrafo COMMAND --help' tells more about a command.\n";
}
}  // namespace

TCommandRegistration::TCommandRegistration(TCommand Command) { Table().push_back(std::move(Command)); }

const std::vector<TCommand>& Commands() { return Table(); }

bool WantsHelp(const std::vector<std::string>& Args) {
    for (const auto& a : Args)
        if (a == "--help" || a == "-h") return true;
    return false;
}

}  // namespace linhagrafo::cli

int main(int argc, char** argv) {
    using namespace linhagrafo::cli;
    if (argc < 2) {
        PrintUsage(std::cerr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(std::cout);
        return 0;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& c : Commands()) {
        if (c.Name != name) continue;
        try {
            return c.Run(args);
        } catch (const TUsageError& e) {
            std::cerr << "linhagrafo " << name << ": " << e.Message << " (see 'linhagrafo " << name << " --help')\n";
            return 2;
        } catch (const std::exception& e) {
            std::cerr << "linhagrafo " << name << ": " << e.what() << '\n';
            return 1;
        }
    }
    std::cerr << "linhagrafo: unknown command '" << name << "'\n";
    PrintUsage(std::cerr);
    return 2;
}
