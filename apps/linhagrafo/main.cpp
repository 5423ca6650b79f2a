// linhagrafo: runs reports, direct-print jobs and fiscal documents, and manages printer drivers.
#include <cstdio>
#include <exception>
#include <iostream>
#include <streambuf>

#include "cli.h"
#include "page_images.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/i18n.h"

namespace linhagrafo::cli {

namespace {
// The list is created on the first call, so a TCommandRegistration built during static
// initialisation finds it ready, whatever order the source files are initialised in.
std::vector<TCommand>& Table() {
    static std::vector<TCommand> t;
    return t;
}

void PrintUsage(std::ostream& out) {
    out << Tr("usage: linhagrafo [--quiet] COMMAND [ARGS...]\n"
              "       linhagrafo --version\n\ncommands:\n");
    for (const auto& c : Commands()) {
        out << "  " << c.Name;
        // Pads the name to 12 columns so that the summaries line up: "printers" has 8 letters and
        // gets 4 spaces.
        for (size_t i = c.Name.size(); i < 12; ++i) out << ' ';
        out << Tr(c.Summary.c_str()) << '\n';
    }
    out << '\n'
        << Tr("Every command takes --quiet (-q), which drops its status lines; they go to standard error,\n"
              "so standard output holds only what the command produces. '--' ends the options.\n"
              "'linhagrafo COMMAND --help' tells more about a command.\n");
}

// A stream buffer that takes everything and keeps nothing, behind --quiet.
class TNullBuffer : public std::streambuf {
protected:
    // not_eof never yields the end-of-file value, which the stream would take as a failed write
    // and answer by setting its error state.
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

bool& QuietFlag() {
    static bool quiet = false;
    return quiet;
}
}  // namespace

TCommandRegistration::TCommandRegistration(TCommand Command) { Table().push_back(std::move(Command)); }

const std::vector<TCommand>& Commands() { return Table(); }

bool WantsHelp(const std::vector<std::string>& Args) {
    for (const auto& a : Args) {
        // Words after "--" are plain arguments, so a "--help" there does not ask for help.
        if (a == "--") return false;
        if (a == "--help" || a == "-h") return true;
    }
    return false;
}

// The flag is read on each call, so callers should ask again rather than keep the reference across
// SetQuiet. The buffer is declared before the stream that points to it and so outlives it.
std::ostream& Status() {
    static TNullBuffer nothing;
    static std::ostream none(&nothing);
    return QuietFlag() ? none : std::cerr;
}

void SetQuiet(bool Quiet) { QuietFlag() = Quiet; }
bool Quiet() { return QuietFlag(); }

}  // namespace linhagrafo::cli

int main(int argc, char** argv) {
    using namespace linhagrafo;
    using namespace linhagrafo::cli;
    // Comes before the first Tr text, the usage included, so that messages follow the user's
    // language.
    linhagrafo::UseEnvironmentLanguage();
    // The windows' Qt application ends while main is still running, whichever way it returns.
    struct TEndWindows {
        ~TEndWindows() { EndToolQt(); }
    } endWindows;
    // --quiet may stand before the command or among its options (not after "--").
    std::vector<std::string> words;
    bool options = true;
    // The "--" itself stays in the words, because the command needs it to end its own options: "-q
    // run -- -q" turns quiet on and passes on "run", "--" and "-q".
    for (int i = 1; i < argc; ++i) {
        const std::string w = argv[i];
        if (w == "--") options = false;
        if (options && (w == "--quiet" || w == "-q"))
            SetQuiet(true);
        else
            words.push_back(w);
    }
    // Also reached by "--quiet" alone, since the loop has taken that word out.
    if (words.empty()) {
        PrintUsage(std::cerr);
        return 2;
    }
    const std::string name = words.front();
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(std::cout);
        return 0;
    }
    if (name == "--version") {
        std::cout << "linhagrafo " << LINHAGRAFO_VERSION << '\n';
        return 0;
    }
    std::vector<std::string> args(words.begin() + 1, words.end());
    for (const auto& c : Commands()) {
        if (c.Name != name) continue;
        try {
            // The command's own result becomes the exit status; a usage error gives 2 and another
            // failure 1.
            return c.Run(args);
        } catch (const TUsageError& e) {
            std::cerr << "linhagrafo " << name << ": "
                      << TrFormat("%1 (see 'linhagrafo %2 --help')", {TerminalText(e.Message), name}) << '\n';
            return 2;
        } catch (const std::exception& e) {
            std::cerr << "linhagrafo " << name << ": " << TerminalText(e.what()) << '\n';
            return 1;
        }
    }
    std::cerr << "linhagrafo: " << TrFormat("unknown command '%1'", {TerminalText(name)}) << '\n';
    PrintUsage(std::cerr);
    return 2;
}
