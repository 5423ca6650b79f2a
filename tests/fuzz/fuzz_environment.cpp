// The environment the tools read, and `direct` from standard input. Input: a locale name
// (LINHAGRAFO_LOCALE through ApplyRunEnvironment, and LocaleFormatSettings), "----", a moment
// (LINHAGRAFO_FIXED_DATE), "----", a folder name (LINHAGRAFO_CONFIG_DIR and LINHAGRAFO_SYSDIR, a
// folder of that name inside the private scratch folder), "----", the text `direct` reads: its
// lines printed through a direct-print component to a file in the scratch folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "form_runner.h"
#include "fuzz_support.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/settings.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/report/direct_print.h"

using namespace linhagrafo;
using namespace linhagrafo::fuzz;

// The tool's main.cpp (which holds main) defines these two for the run code linked in here: the
// run is quiet, and messages stay as they are (they are only caught).
namespace linhagrafo::cli {
bool Quiet() { return true; }
std::string TerminalText(std::string_view Message) { return std::string(Message); }
}  // namespace linhagrafo::cli

namespace {

// The text up to its first NUL byte: all an environment variable can hold.
std::string AsVariable(const std::string& S) { return S.substr(0, S.find('\0')); }

void SetVariable(const char* Name, const std::string& Value) {
    if (Value.empty()) unsetenv(Name);
    else setenv(Name, Value.c_str(), 1);
}

void Locale(const std::string& Name, const std::string& Moment) {
    SetVariable("LINHAGRAFO_LOCALE", Name);
    SetVariable("LINHAGRAFO_FIXED_DATE", Moment);
    try {
        cli::ApplyRunEnvironment();
        if (!Moment.empty()) {
            const auto fixed = ParseIsoDateTime(Moment);
            LG_FUZZ_CHECK(fixed && Now() == *fixed, "LINHAGRAFO_FIXED_DATE accepted but not the clock: " + Moment);
        }
        (void)FormatDateTime("c", Now());
        (void)FormatFloat("#,##0.00", -1234.5);
    } catch (const Exception&) {
    }
    if (!Name.empty()) {
        try {
            const TFormatSettings s = LocaleFormatSettings(Name.c_str());
            TFormatSettingsPin pin(s);
            (void)FormatDateTime("c", 46000.5);
            (void)FormatFloat("#,##0.00", 1234.5);
        } catch (const Exception&) {
        }
    }
    ClearFixedClock();
    SetFormatSettings(BrazilianFormatSettings());
    unsetenv("LINHAGRAFO_LOCALE");
    unsetenv("LINHAGRAFO_FIXED_DATE");
}

// A folder name of the input, as one name inside the scratch folder ("/" cannot leave it).
std::string FolderOf(const std::string& Name) {
    std::string n;
    for (char c : Name.substr(0, 64)) n += (c == '/' || c == '\0') ? '_' : c;
    if (n.empty() || n == "." || n == "..") n = "_" + n;
    return ScratchFolder() + "/env-" + n;
}

void Direct(const std::string& Folder, const std::string& Text) {
    setenv("LINHAGRAFO_CONFIG_DIR", Folder.c_str(), 1);
    setenv("LINHAGRAFO_SYSDIR", Folder.c_str(), 1);
    try {
        LG_FUZZ_CHECK(SettingsFolder() == Folder, "the settings folder is not LINHAGRAFO_CONFIG_DIR");
        (void)FWinDir();
        const std::string out = ScratchFolder() + "/direct.prn";
        std::error_code gone;
        std::filesystem::remove(out, gone);
        auto form = std::make_unique<TComponent>(nullptr);
        auto* p = new TLNDirectPrint(form.get());
        p->SetFileName(out);
        p->SetPrintToFile(true);
        if (p->Open()) {
            try {
                size_t start = 0;
                while (start < Text.size()) {
                    size_t end = Text.find('\n', start);
                    if (end == std::string::npos) end = Text.size();
                    std::string line = Text.substr(start, end - start);
                    start = end + 1;
                    if (!line.empty() && line.back() == '\r') line.pop_back();
                    try {
                        line = Utf8ToCp1252(line);
                    } catch (const std::exception&) {
                        // `direct` refuses it (or takes it with --cp1252, as the bytes are)
                    }
                    p->InsertFont(line);
                    p->PrintLine(line);
                }
                if (p->CurrentLine() > 1) p->Eject();
                p->Close(true);
                LG_FUZZ_CHECK(std::filesystem::exists(out), "direct printed to no file");
            } catch (const Exception&) {
                p->DiscardOutput();
            }
        }
    } catch (const Exception&) {
    }
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
    PrivateEnvironment();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static const bool ready = (PrivateEnvironment(), true);
    (void)ready;
    if (Size > 8192) return 0;
    const auto parts = SplitParts(AsText(Data, Size), 4);
    const auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string(); };
    Locale(AsVariable(part(0)), AsVariable(part(1)));
    Direct(FolderOf(part(2)), part(3));
    return 0;
}
