/*
 * Turns the words of a command line into a report run: options are parsed, the run's clock and
 * locale are set, a form is read and its datasets are opened, and output is directed to a printer,
 * a file or page files. A form passes through ReadRunFormText, which registers its classes and
 * handlers, then ReadRunForm, after which data files and parameters are applied before the
 * datasets open, masters first. The printer manager, the clock, the format settings and the
 * progress factory are shared by the whole process, so TRunOutput saves the manager's settings and
 * puts them back when the run ends. Wrong words on the command line mostly raise TUsageError,
 * while trouble met in the environment, files or printers raises Exception. Text inside the engine
 * is Windows-1252 and the terminal's is UTF-8, hence the conversions where the two meet.
 */
#include "form_runner.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

#include "cli.h"
#include "linhagrafo/config.h"
#include "linhagrafo/core/types.h"
#include "linhagrafo/data/dataset.h"
#include "linhagrafo/data/sql_dataset.h"
#include "linhagrafo/data/file_dataset.h"
#include "linhagrafo/fiscal/registration.h"
#include "linhagrafo/platform/encoding.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/platform/form_file.h"
#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/replacing_file_set.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/platform/sysutils.h"
#include "linhagrafo/platform/text_file.h"
#include "linhagrafo/platform/typinfo.h"
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/printer/channel.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/transports.h"
#include "linhagrafo/report/bands.h"
#include "linhagrafo/report/direct_print.h"
#include "linhagrafo/report/printable.h"
#include "linhagrafo/report/progress.h"
#include "linhagrafo/report/report.h"
#include "linhagrafo/report/totals.h"
#include "linhagrafo/config.h"
#ifdef LINHAGRAFO_HAVE_SQLITE
#include "linhagrafo/data/sqlite_dataset.h"
#endif

namespace linhagrafo::cli {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- command-line words

std::string TParsedArgs::Get(const std::string& Name, const std::string& Default) const {
    // Default stands in for an option that was not given; one given with an empty value, as in
    // "--file=", still returns the empty text.
    auto it = Values.find(Name);
    return it == Values.end() ? Default : it->second;
}

// Walks the words once and sorts them into positionals, single values, flags and lists. A value
// may be joined or follow as the next word: "--copies=2" and "--copies 2" give the same result.
// ListOptions are looked up first, so a name listed there may repeat, while a second use of
// another option raises TUsageError.
TParsedArgs ParseArgs(const std::vector<std::string>& Args, const std::vector<std::string>& ValueOptions,
                      const std::vector<std::string>& FlagOptions, const std::vector<std::string>& ListOptions) {
    auto listed = [](const std::vector<std::string>& L, const std::string& N) {
        for (const auto& x : L)
            if (x == N) return true;
        return false;
    };
    TParsedArgs r;
    bool options = true;
    for (size_t i = 0; i < Args.size(); ++i) {
        // A lone "-" is shorter than two characters and so counts as positional, as does "-5";
        // after "--" has been met, words such as "--copies" do too.
        const std::string& a = Args[i];
        // A dash before a digit is a negative number, not an option.
        if (!options || a.size() < 2 || a[0] != '-' || (a[1] >= '0' && a[1] <= '9')) {
            r.Positional.push_back(a);
            continue;
        }
        if (a == "--") {
            options = false;
            continue;
        }
        // Only the first '=' splits the word, so "--param=A=B" has the value "A=B". Without one,
        // substr up to npos yields the whole word as the name.
        const size_t eq = a.find('=');
        const std::string name = a.substr(0, eq);
        if (listed(ListOptions, name)) {
            if (eq == std::string::npos && i + 1 >= Args.size()) throw TUsageError{TrFormat("%1 needs a value", {name})};
            // In the separate form the next word is consumed whatever it looks like, even with a
            // leading dash; the ++i keeps the loop from reading it again as an option. The test
            // above ensures that the word exists.
            r.Lists[name].push_back(eq != std::string::npos ? a.substr(eq + 1) : Args[++i]);
            continue;
        }
        if (r.Has(name)) throw TUsageError{TrFormat("%1 is given twice", {name})};
        if (listed(ValueOptions, name)) {
            if (eq != std::string::npos) {
                r.Values[name] = a.substr(eq + 1);
            } else {
                if (i + 1 >= Args.size()) throw TUsageError{TrFormat("%1 needs a value", {name})};
                r.Values[name] = Args[++i];
            }
        } else if (listed(FlagOptions, name)) {
            if (eq != std::string::npos) throw TUsageError{TrFormat("%1 takes no value", {name})};
            r.Flags.insert(name);
        } else {
            throw TUsageError{TrFormat("unknown option '%1'", {name})};
        }
    }
    return r;
}

// Returns a reference into Args, which must therefore outlive the use of the result. What names
// the expected argument in the error and is translated there.
const std::string& SinglePositional(const TParsedArgs& Args, const char* What) {
    if (Args.Positional.empty()) throw TUsageError{TrFormat("missing %1", {Tr(What)})};
    if (Args.Positional.size() > 1) throw TUsageError{TrFormat("unexpected argument '%1'", {Args.Positional[1]})};
    return Args.Positional.front();
}

// Removes "--align" and its count from Words and returns -1 when it is absent, 0 when it has no
// count, or the count itself. For {"--align", "5", "x"} the result is 5 and Words becomes {"x"}.
// When the option is repeated, the last one decides.
int TakeAlignOption(std::vector<std::string>& Words) {
    int align = -1;
    std::vector<std::string> rest;
    for (size_t i = 0; i < Words.size(); ++i) {
        if (Words[i] != "--align") {
            rest.push_back(Words[i]);
            continue;
        }
        align = 0;
        const std::string next = i + 1 < Words.size() ? Words[i + 1] : std::string();
        // A following word is the count only if it is one to three digits, which also keeps stoi
        // in range. Anything else, such as a field word or "1000", stays in Words and leaves the
        // bare form's 0. "--align 0" does look like a count and is refused below.
        if (!next.empty() && next.size() <= 3 && next.find_first_not_of("0123456789") == std::string::npos) {
            align = std::stoi(next);
            if (align < 1) throw TUsageError{TrFormat("--align %1: a number of test prints from 1 to 999", {next})};
            ++i;
        }
    }
    Words = std::move(rest);
    return align;
}

// Returns the total of test prints. A count of 5 gives one Print(5) and the result 5; a bare
// option prints one at a time and asks after each until the answer is yes.
int RunAlignmentTests(int Align, const std::function<void(int)>& Print) {
    // The question needs a person at both ends: standard input to answer and standard error to
    // show it. If either is redirected, one test is printed and the loop ends without waiting for
    // input.
    const bool ask = Align == 0 && ::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO);
    const int each = Align > 0 ? Align : 1;
    int printed = 0;
    for (;;) {
        Print(each);
        printed += each;
        if (!ask) return printed;
        std::cerr << Tr("Aligned? [y/N] ") << std::flush;
        std::string answer;
        // End of input counts as the end of the tests; otherwise a closed input would print
        // without stopping.
        if (!std::getline(std::cin, answer)) return printed;
        if (!answer.empty() && (answer[0] == 'y' || answer[0] == 'Y' || answer[0] == 's' || answer[0] == 'S'))
            return printed;
    }
}

// Works on its own copy of Offsets, so a bad word raises without having changed the caller's
// values. Words are applied in order, and the later of two words for one field wins.
TPrinterOffsets ApplyOffsetWords(TPrinterOffsets Offsets, const std::vector<std::string>& Words) {
    for (const std::string& a : Words) {
        const size_t eq = a.find('=');
        if (eq == std::string::npos) throw TUsageError{TrFormat("'%1' is not FIELD=VALUE", {a})};
        const std::string field = a.substr(0, eq), value = a.substr(eq + 1);
        int* to = SameText(field, "LineOffset")     ? &Offsets.Line
                  : SameText(field, "ColumnOffset") ? &Offsets.Column
                                                    : nullptr;
        if (!to) throw TUsageError{TrFormat("unknown field '%1' (LineOffset or ColumnOffset)", {field})};
        // An empty optional marks text that is not a number, which keeps a real offset of 0
        // distinct from a failure.
        const std::optional<int> n = ParseOffsetNumber(value);
        if (!n) throw Exception(TrFormat("%1: '%2' is not a whole number", {field, value}));
        *to = *n;
    }
    return Offsets;
}

// Gives 1 without the option, else 1 to 999. The limit of three digits is tested before stoi, so a
// long number is refused here and does not overflow; signs and spaces fail the digit test.
int CopiesFrom(const TParsedArgs& Args) {
    if (!Args.Has("--copies")) return 1;
    const std::string& text = Args.Get("--copies");
    const bool digits = !text.empty() && text.size() <= 3 && text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::stoi(text) < 1)
        throw TUsageError{TrFormat("--copies %1: a number of copies from 1 to 999", {text})};
    return std::stoi(text);
}

// Reads "3-7" as {3, 7} and "5" as {5, 5}. Both ends must be present: "3-" leaves an empty end and
// is refused, and so is "1-2-3", whose second part is "2-3". A backward range such as "7-3" fails
// the last check.
TPageRange ParsePageRange(const std::string& Text) {
    const auto bad = [&] {
        return TUsageError{TrFormat("bad page range '%1': expected FROM-TO or N, pages from 1", {Text})};
    };
    const size_t dash = Text.find('-');
    const std::string from = Text.substr(0, dash);
    const std::string to = dash == std::string::npos ? from : Text.substr(dash + 1);
    // Up to six digits fit an int, so the stoi calls below cannot overflow.
    auto digits = [](const std::string& S) {
        if (S.empty() || S.size() > 6) return false;
        for (char c : S)
            if (c < '0' || c > '9') return false;
        return true;
    };
    if (!digits(from) || !digits(to)) throw bad();
    TPageRange r{std::stoi(from), std::stoi(to)};
    if (r.From < 1 || r.To < r.From) throw bad();
    return r;
}

// Takes a list of spans where ParsePageRange takes a single one; a list that ParsePageList rejects
// becomes a usage error quoting the whole text.
std::vector<TPageSpan> ParsePageSpans(const std::string& Text) {
    std::vector<TPageSpan> spans;
    if (!ParsePageList(Text, spans))
        throw TUsageError{TrFormat("bad page list '%1': expected FROM-TO, N or a list such as 1-3,5, pages from 1", {Text})};
    return spans;
}

// Needs the real page count, so it can run only once the report's pages are known. Just the upper
// end is compared, because ParsePageRange already ensures that From is at least 1 and no greater
// than To: 2-9 of a report with 4 pages raises.
void CheckPageRange(const TPageRange& Range, int Pages, const std::string& ReportName) {
    if (Range.All() || Range.To <= Pages) return;
    const std::string asked = Range.From == Range.To ? std::to_string(Range.From)
                                                     : std::to_string(Range.From) + "-" + std::to_string(Range.To);
    const std::string count = std::to_string(Pages);
    // Zero pages has its own message, since the other would suggest choosing pages from 1 to 0.
    if (Pages == 0) throw Exception(TrFormat("--pages %1: %2 has 0 pages", {asked, Cp1252ToUtf8(ReportName)}));
    throw Exception(TrFormatPlural("--pages %1: %2 has %3 page (choose pages from 1 to %3)",
                                   "--pages %1: %2 has %3 pages (choose pages from 1 to %3)",
                                   static_cast<unsigned long>(Pages), {asked, Cp1252ToUtf8(ReportName), count}));
}

// ---------------------------------------------------------------- environment

namespace {

// rfind at position 0 is a prefix test. "pt_BR", "pt_BR.UTF-8" and "pt_BR@euro" match; "pt_PT" and
// "pt_BRX" do not, because a '.' or '@' must follow the name.
bool IsBrazilian(const std::string& Name) {
    return Name == "pt_BR" || Name.rfind("pt_BR.", 0) == 0 || Name.rfind("pt_BR@", 0) == 0;
}

// Asks the C library to build the locale and frees it at once; the process's current locale is not
// changed by the test.
bool LocaleInstalled(const std::string& Name) {
    locale_t loc = newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, Name.c_str(), static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return false;
    freelocale(loc);
    return true;
}

// The locale the environment names for dates or numbers, as the C library picks it: LC_ALL,
// else the category's own variable, else LANG.
std::string EnvironmentLocale(const char* Category) {
    // A variable that is set but empty is passed over like one that is not set. An empty result
    // means that none of them names a locale.
    for (const char* v : {"LC_ALL", Category, "LANG"})
        if (const char* s = std::getenv(v); s && *s) return s;
    return {};
}

}  // namespace

// LINHAGRAFO_LOCALE takes precedence over the environment's own locale: each of its branches
// returns or raises before that one is examined. The fixed date is independent of it and is
// handled first.
void ApplyRunEnvironment() {
    if (const char* fixed = std::getenv("LINHAGRAFO_FIXED_DATE"); fixed && *fixed) {
        const auto moment = ParseIsoDateTime(fixed);
        if (!moment)
            throw Exception(TrFormat(
                "LINHAGRAFO_FIXED_DATE is '%1': write the moment as 2026-01-31T10:20:30 or 2026-01-31", {fixed}));
        SetFixedClock(*moment);
    }
    if (const char* locale = std::getenv("LINHAGRAFO_LOCALE"); locale && *locale) {
        const std::string name = locale;
        // The built-in settings need no installed locale, so a run is the same on every machine.
        if (IsBrazilian(name)) {
            SetFormatSettings(BrazilianFormatSettings());
            return;
        }
        if (!LocaleInstalled(name))
            throw Exception(
                TrFormat("LINHAGRAFO_LOCALE names the locale '%1', which is not installed: use pt_BR (built in) or one "
                         "that 'locale -a' lists",
                         {name}));
        SetFormatSettings(LocaleFormatSettings(name.c_str()));
        return;
    }
    // The user's locale, when it is installed, was read at start. One that is not would give the
    // C library's dates (12/24/26) without a word: a Brazilian one has the built-in settings, any
    // other is an error naming it.
    for (const char* category : {"LC_TIME", "LC_NUMERIC"}) {
        const std::string name = EnvironmentLocale(category);
        // Dates and numbers are checked separately, as LC_TIME and LC_NUMERIC may name different
        // locales. No name, "C" and "POSIX" need no installed locale and are accepted as they are.
        if (name.empty() || name == "C" || name == "POSIX" || LocaleInstalled(name)) continue;
        if (IsBrazilian(name)) {
            SetFormatSettings(BrazilianFormatSettings());
            return;
        }
        throw Exception(
            TrFormat("the locale '%1' of the environment is not installed: install it (locale-gen) or set "
                     "LINHAGRAFO_LOCALE=pt_BR or another installed locale",
                     {name}));
    }
}

namespace {

// A bar on one terminal line: "Vendas [#########           ]  45%". Drawn only after the run has
// lasted half a second (LINHAGRAFO_PROGRESS_DELAY milliseconds), so quick runs leave the
// terminal untouched.
class TTerminalProgress : public ILNProgressWindow {
public:
    explicit TTerminalProgress(std::chrono::milliseconds Delay) : FDelay(Delay) {}
    // Restarts the delay and forgets the last value. The -1 lies outside 0 to 100, so a first
    // report of 0% is still seen as a change.
    void Initialize() override {
        FStart = std::chrono::steady_clock::now();
        FShown = false;
        FLast = -1;
    }
    // The report's title is engine text (Windows-1252); the terminal is UTF-8.
    void SetTitle(const std::string& Title) override { FTitle = Cp1252ToUtf8(Title); }
    void Show() override {}
    void Percent(int Value) override {
        if (Value < 0) Value = 0;
        if (Value > 100) Value = 100;
        // Repeated values are dropped here, so the terminal is written to only when the percentage
        // changes.
        if (Value == FLast) return;
        // The delay matters only until the first drawing. FLast is not yet updated at this point,
        // so a value skipped for being early can still be drawn if it is reported again later.
        if (!FShown && std::chrono::steady_clock::now() - FStart < FDelay) return;
        FShown = true;
        FLast = Value;
        // Integer division rounds the filled part down: 45 gives 45 * 30 / 100 = 13 marks and 17
        // blanks. The bar reaches its full 30 marks only at 100.
        const int width = 30, filled = Value * width / 100;
        std::string bar(static_cast<size_t>(filled), '#');
        bar.append(static_cast<size_t>(width - filled), ' ');
        // The leading \r returns to the start of the line, so the new bar overwrites the old one.
        // With no newline written, the flush below makes it appear at once.
        std::fprintf(stderr, "\r%s [%s] %3d%%", FTitle.empty() ? "linhagrafo" : FTitle.c_str(), bar.c_str(), Value);
        std::fflush(stderr);
    }
    // The bar takes no input, so it has no way to ask for a cancel.
    bool Canceled() const override { return false; }
    void Close() override {
        // Ends the bar's line so that later messages start on a fresh one; if nothing was drawn,
        // nothing is written.
        if (FShown) std::fputs("\n", stderr);
        FShown = false;
    }

private:
    std::chrono::milliseconds FDelay;
    std::chrono::steady_clock::time_point FStart;
    std::string FTitle;
    bool FShown = false;
    // The percentage last drawn, or -1 before the first drawing.
    int FLast = -1;
};

}  // namespace

// Returns false, leaving the current factory alone, when the run is quiet or standard error is not
// a terminal; a redirected log thus receives no bars. The delay variable is read only after that
// test, so a bad value raises only where a bar could be shown.
bool InstallTerminalProgress() {
    if (Quiet() || !::isatty(STDERR_FILENO)) return false;
    std::chrono::milliseconds delay(500);
    if (const char* v = std::getenv("LINHAGRAFO_PROGRESS_DELAY"); v && *v) {
        const auto ms = TryStrToInt(v);
        if (!ms || *ms < 0)
            throw Exception(TrFormat("LINHAGRAFO_PROGRESS_DELAY is '%1': give milliseconds, 0 or more", {v}));
        delay = std::chrono::milliseconds(*ms);
    }
    // The factory outlives this function, so it holds the delay by value. Each window it makes has
    // its own clock and title.
    SetProgressWindowFactory([delay](TLNProgressType) -> std::unique_ptr<ILNProgressWindow> {
        return std::make_unique<TTerminalProgress>(delay);
    });
    return true;
}

// ---------------------------------------------------------------- forms

namespace {

std::string ReadWholeFile(const std::string& FileName) {
    std::error_code ec;
    // On Linux a folder can be opened for reading and fails only at the read, so it is tested for
    // first to give a clear message.
    if (fs::is_directory(FileName, ec)) throw EFormError(FileName, 0, Tr("is a folder, not a form file"));
    std::ifstream in(FileName, std::ios::binary);
    if (!in) throw EFormError(FileName, 0, TrFormat("cannot open: %1", {std::strerror(errno)}));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Opens Data after the chain of masters above it. An active dataset returns at once, so a master
// shared by several details is opened a single time, and a form's datasets may be visited in
// whatever order they are listed.
void OpenDataSet(TDataSet& Data, int Depth) {
    if (Data.Active()) return;
    // A detail reads its master's current record, so the master opens first; the depth bound
    // stops a master chain that loops back on itself.
    if (Depth > 32) throw Exception(TrFormat("dataset %1: its masters form a loop", {Data.Name()}));
    // Both links may be null: a dataset without a master source, or a source not bound to a
    // dataset, simply opens by itself.
    if (TDataSource* src = Data.MasterDataSource())
        if (TDataSet* master = src->DataSet()) OpenDataSet(*master, Depth + 1);
    Data.Open();
}

}  // namespace

void OpenWithMasters(TDataSet& Data) { OpenDataSet(Data, 0); }

void RegisterRunClasses() {
    // A form names classes by name that the tool's own code may never have touched.
    RegisterFiscalClasses();
}

// Prepares what the reader needs and returns the text unparsed. Call it before ReadRunForm on the
// same text, because the generic handlers that the form names are registered from that text here.
std::string ReadRunFormText(const std::string& FileName) {
    RegisterRunClasses();
    std::string text = ReadWholeFile(FileName);
    RegisterGenericHandlers(text);
    return text;
}

// FileName serves for messages and for the folder passed to ReadForm: "forms/a.txt" gives "forms",
// while a bare "a.txt" has an empty parent and gives ".".
std::unique_ptr<TComponent> ReadRunForm(std::string_view Text, const std::string& FileName) {
    std::string dir = fs::path(FileName).parent_path().string();
    if (dir.empty()) dir = ".";
    return ReadForm(Text, FileName, dir);
}

TRunParams RunParamsFrom(const TParsedArgs& Args) {
    auto it = Args.Lists.find("--param");
    return it == Args.Lists.end() ? TRunParams{} : it->second;
}

// Splits each word at its first '=', so "CODE=A=B" sets CODE to "A=B". "CODE=" is accepted and
// sets an empty value, but "=5" has no name and is refused. Call it before the datasets open, as
// LoadRunForm does.
void ApplyRunParams(TComponent& Form, const TRunParams& Params) {
    for (const std::string& word : Params) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos || eq == 0)
            throw TUsageError{TrFormat("--param %1: write NAME=VALUE", {TerminalText(word)})};
        // The value is bound as a value, never put into the statement's text: a quote in it is
        // a quote of the value.
        const std::string name = Utf8ToCp1252(word.substr(0, eq));
        const std::string value = Utf8ToCp1252(word.substr(eq + 1));
        SetFormParam(Form, name, value);
    }
}

// Returns an empty text when no parameter lacks a value. Otherwise just the first missing one is
// named, in the query's place as well as in the suggested --param.
std::string MissingParamMessage(const TDataSet& Data) {
    const std::vector<std::string> missing = MissingParams(Data);
    if (missing.empty()) return {};
    const std::string name = Cp1252ToUtf8(missing.front());
    return TrFormat("query %1 has no value for parameter :%2 (give it with --param %2=VALUE)",
                    {Cp1252ToUtf8(Data.Name()), name});
}

// Splits NAME=FILE at the first '='. Here, unlike with --param, an empty right side is refused
// too, because a dataset needs a file to read. A dataset named twice raises, so one file cannot
// silently replace another.
std::vector<TDataFile> DataFilesFrom(const TParsedArgs& Args) {
    std::vector<TDataFile> r;
    const auto it = Args.Lists.find("--data");
    if (it == Args.Lists.end()) return r;
    for (const std::string& v : it->second) {
        const size_t eq = v.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == v.size())
            throw TUsageError{TrFormat("--data %1: give NAME=FILE (FILE - for standard input)", {v})};
        TDataFile d{v.substr(0, eq), v.substr(eq + 1)};
        for (const TDataFile& o : r)
            if (SameText(o.DataSet, d.DataSet)) throw TUsageError{TrFormat("--data names %1 twice", {d.DataSet})};
        r.push_back(std::move(d));
    }
    return r;
}

// "-" is passed on unchanged, since making it absolute would turn it into a file of that name in
// the current folder. What names the form in the error for a dataset that is not found.
void ApplyDataFiles(TComponent& Form, const std::vector<TDataFile>& Data, const std::string& What) {
    for (const TDataFile& d : Data) {
        auto& ds = FindFormComponent<TFileDataSet>(Form, d.DataSet, What);
        // A path of the command line is the user's, taken against the current folder (not the
        // form's); it reaches the dataset as the form's texts do, in Windows-1252.
        const std::string path = d.File == "-" ? d.File : fs::absolute(d.File).string();
        ds.SetFileName(Utf8ToCp1252Lossy(path));
    }
}

// The order matters: file names and parameters must be in place before the datasets open and use
// them. The returned form owns the result, with its datasets open; an error on the way destroys
// it.
std::unique_ptr<TComponent> LoadRunForm(const std::string& FileName, const std::vector<TDataFile>& Data,
                                        const TRunParams& Params) {
    std::unique_ptr<TComponent> form = ReadRunForm(ReadRunFormText(FileName), FileName);
    ApplyDataFiles(*form, Data, FileName);
    ApplyRunParams(*form, Params);
    // Relative database names were resolved against the form's folder while it was read.
    for (TComponent* c : form->ComponentList())
        if (auto* d = dynamic_cast<TDataSet*>(c)) {
            try {
                // The dataset may already be open as the master of an earlier one in the list, in
                // which case this does nothing.
                OpenWithMasters(*d);
            } catch (const std::exception&) {
                // A parameter without a value is said as such, not as the database's refusal.
                if (const std::string missing = MissingParamMessage(*d); !missing.empty())
                    throw Exception(TerminalText(FileName) + ": " + missing);
                // With no parameter missing, the original error goes on with its own type and
                // text.
                throw;
            }
        }
    return form;
}

// Looks at the form itself first, then at its components in list order, accepting Class and its
// descendants. An empty Name takes the first one that fits. The reference returned belongs to the
// form and is valid only while the form lives.
TComponent& FindFormComponent(TComponent& Form, const std::string& Name, const TClassInfo& Class,
                              const std::string& What) {
    std::vector<TComponent*> all{&Form};
    for (TComponent* c : Form.ComponentList()) all.push_back(c);
    for (TComponent* c : all) {
        if (!c->ClassInfo().InheritsFrom(Class)) continue;
        if (Name.empty() || SameText(c->Name(), Name)) return *c;
    }
    if (Name.empty()) throw Exception(TrFormat("%1 has no %2", {What, Class.Name}));
    throw Exception(TrFormat("%1 has no %2 called '%3'", {What, Class.Name, Name}));
}

// ---------------------------------------------------------------- output

TOutputChoice OutputChoiceFrom(const TParsedArgs& Args) {
    TOutputChoice c;
    c.Printer = Args.Get("--printer");
    c.File = Args.Get("--file");
    c.Driver = Args.Get("--driver");
    // Standard output implies no spooling, even without --no-spool.
    c.NoSpool = Args.Flags.count("--no-spool") != 0 || c.File == "-";
    return c;
}

// Returns an absolute path, so a later change of the current folder does not redirect the output.
// The folder must exist, but the file itself is neither created nor opened here.
std::string OutputFilePath(const std::string& File) {
    if (File == "-") return StandardOutputPath;
    const fs::path path = fs::absolute(File);
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw Exception(TrFormat("--file %1 is a folder; give a file name in it", {File}));
    const fs::path folder = path.parent_path();
    if (!fs::is_directory(folder, ec))
        throw Exception(TrFormat("the folder %1 of --file %2 does not exist: create it first or print to another path",
                                 {folder.string(), File}));
    return path.string();
}

namespace {

// Gives the list position of the entry that stands for printing to a file, or -1 when the list
// lacks it.
int FileEntryIndex(const TPrinterDriverManager& M) {
    for (int i = 0; i < M.PrinterCount(); ++i)
        if (M.PrinterInfo(i)->DeviceName == FileDeviceName) return i;
    return -1;
}

// A word that reads as a number is a list position counted from 0, so with 3 printers 0 to 2 are
// valid and "3" raises. Other words are compared with both the display name and the device name.
// The position holds only for the list as it stands at the call.
int FindPrinter(const TPrinterDriverManager& M, const std::string& Which) {
    if (auto n = TryStrToInt(Which)) {
        if (*n < 0 || *n >= M.PrinterCount())
            throw Exception(TrFormat("no printer number %1 (the list has %2, see 'linhagrafo printers')",
                                     {Which, std::to_string(M.PrinterCount())}));
        return *n;
    }
    for (int i = 0; i < M.PrinterCount(); ++i)
        if (SameText(M.PrinterDisplayName(i), Which) || SameText(M.PrinterInfo(i)->DeviceName, Which)) return i;
    throw Exception(TrFormat("no printer called '%1' (see 'linhagrafo printers')", {Which}));
}

}  // namespace

// Saves the manager's settings before changing them, so that an object of this class scopes the
// choices of one run. Keep it alive until printing is finished: its destructor puts the saved
// settings back.
TRunOutput::TRunOutput(const TOutputChoice& Choice) {
    TPrinterDriverManager& m = PrnManager();
    FOutFile = m.OutFile();
    FDriver = m.DriverName();
    FUseSpool = m.UseSpool();
    FSaveChoices = m.SavesChoices();
    // The choices hold for this run only: kept in memory, so the settings file is neither
    // rewritten for them nor again to put the user's back.
    m.SetSaveChoices(false);
    try {
        if (!Choice.Driver.empty()) {
            if (!m.IsDriver(Choice.Driver))
                throw Exception(TrFormat("no driver called '%1' (see 'linhagrafo drivers list')", {Choice.Driver}));
            m.SetDriverName(Choice.Driver);
        }
        if (Choice.NoSpool) m.SetUseSpool(false);
        if (!Choice.File.empty()) {
            // The file entry's port is the output file. Only a --printer given as well needs the
            // system's list (to tell whether it names the file entry); without it a print to a
            // file never asks the print server for its queues.
            m.SetOutFileName(OutputFilePath(Choice.File));
            if (!Choice.Printer.empty()) {
                m.RefresPrinters();
                // An unknown printer raises inside FindPrinter, with its own message. A known one
                // passes only if it is the file entry itself, since the output cannot go to a file
                // and a queue at once.
                if (FindPrinter(m, Choice.Printer) != FileEntryIndex(m))
                    throw Exception(
                        TrFormat("--file prints to the file entry; it cannot go with --printer %1", {Choice.Printer}));
            }
            m.SelectFileEntry();
        } else if (!Choice.Printer.empty()) {
            m.SetPrinterIndex(FindPrinter(m, Choice.Printer));
        }
    } catch (...) {
        // C++ does not run the destructor of an object whose constructor throws, so the settings
        // changed so far are put back here before the error goes on.
        Restore();
        throw;
    }
}

TRunOutput::~TRunOutput() { Restore(); }

// Runs from the destructor, possibly while another error is unwinding, so a failure is reported on
// standard error and not thrown.
void TRunOutput::Restore() noexcept {
    try {
        TPrinterDriverManager& m = PrnManager();
        m.SetOutFileName(FOutFile);
        m.SetDriverName(FDriver);
        m.SetUseSpool(FUseSpool);
        // Saving is switched back last; done earlier, putting the other values back could itself
        // be written to the settings file.
        m.SetSaveChoices(FSaveChoices);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "linhagrafo: %s\n",
                     TrFormat("could not restore the printer settings: %1", {e.what()}).c_str());
    }
}

// Checks from the general to the particular, so that the first message names the nearest cause: no
// printer chosen, then a printer without a usable port, then a file entry with no file.
void TRunOutput::RequirePrinter() const {
    const TPrinterDriverManager& m = PrnManager();
    if (!m.HasSelectedPrinter())
        throw Exception(Tr("no printer is selected: choose one with --printer or print to a --file"));
    if (!m.ValidPort())
        throw Exception(
            TrFormat("printer '%1' has no usable port (%2)",
                     {Cp1252ToUtf8(m.SelectedDisplayName()), Cp1252ToUtf8(m.PrinterPort())}));
    if (m.PrinterName() == FileDeviceName && m.OutFile().empty())
        throw Exception(Tr("the file entry has no output file: give one with --file"));
}

// Runs the preview and returns the number of pages made, raising if it was cancelled. The report's
// two event handlers are replaced for the duration and put back on success and on failure alike.
int RunPreview(TLinhagrafo& Report) {
    // The pages are read from the store afterwards, so no preview window is asked for; the
    // handler also tells a finished run from a cancelled one, which shows no preview.
    bool finished = false;
    int pages = 0;
    // The temporary handlers refer to local variables of this function, so leaving one installed
    // after the return would make a later event use dead storage.
    const auto showPreview = Report.OnShowPreview.Handler();
    const auto endPage = Report.OnEndPage.Handler();
    Report.OnShowPreview = [&](TPersistent*) { finished = true; };
    Report.OnEndPage = [&](TPersistent* Sender) {
        if (endPage) endPage(Sender);
        // Pages that end while FirstRun is true are left out of the count, though the report's own
        // handler is still called for them.
        if (!Report.FirstRun()) ++pages;
    };
    try {
        Report.Preview();
    } catch (...) {
        Report.OnShowPreview = showPreview;
        Report.OnEndPage = endPage;
        throw;
    }
    Report.OnShowPreview = showPreview;
    Report.OnEndPage = endPage;
    if (!finished) {
        // A page that could not be made cancels the run: its reason is the one to say.
        if (const std::string& why = Report.PageStore()->TempDirTrouble(); !why.empty())
            throw Exception(TrFormat("the preview of %1 was cancelled: %2", {Cp1252ToUtf8(Report.Name()), why}));
        throw Exception(TrFormat("the preview of %1 was cancelled", {Cp1252ToUtf8(Report.Name())}));
    }
    return pages;
}

// Accepts "LNP", at least one digit, a dot and at least three digits: "LNP12.001" passes, while
// "LNP.001" and "LNP1.01" do not. A second dot fails the digit test in the loop. CopyPageFiles
// uses this to tell which files of a folder are earlier pages, so loosening it would let other
// files be replaced.
bool IsPageFileName(std::string_view Name) {
    if (Name.substr(0, 3) != "LNP") return false;
    const size_t dot = Name.find('.');
    if (dot == std::string_view::npos || dot == 3 || Name.size() - dot - 1 < 3) return false;
    for (size_t i = 3; i < Name.size(); ++i)
        if (i != dot && (Name[i] < '0' || Name[i] > '9')) return false;
    return true;
}

// Prefers the reason recorded by the channel and falls back on a message naming the device.
std::string OpenFailure(const TLNCom& Channel) {
    const std::string& why = Channel.LastError();
    return why.empty() ? TrFormat("cannot open %1", {Channel.Device()}) : why;
}

// Places the store's page files in Dir, moving or copying them, and returns the result of the
// set's Commit. After a move, the store's own file is gone from its old path, so ask for it only
// when the store no longer needs its pages.
std::vector<std::string> CopyPageFiles(const TLNViewCtrl& Store, const std::string& Dir, bool Move) {
    std::error_code ec;
    // A folder made here is the user's alone (0700), as the pages' own folder is; one that
    // exists keeps its mode.
    const fs::path parent = fs::path(Dir).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (ec) throw Exception(TrFormat("cannot make folder %1: %2", {parent.string(), ec.message()}));
    // mkdir is tried without a test beforehand, and EEXIST is the answer for a path that is
    // already there. Missing parents were made above with the default mode; the 0700 applies to
    // the last folder alone.
    if (::mkdir(Dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw Exception(TrFormat("cannot make folder %1: %2", {Dir, std::strerror(errno)}));
    // The pages of an earlier run would read as pages of this one: the new pages replace them as
    // a set (a link under a page's name goes too, never followed), and only once every page is
    // there; a failure leaves the earlier pages as they were.
    TReplacingFileSet set(Dir, [](std::string_view Name) { return IsPageFileName(Name); });
    // A StartPage below 1 skips the loop altogether, leaving nothing placed in the set.
    for (int n = Store.StartPage(); n >= 1 && n <= Store.PageCount(); ++n) {
        const std::string page = Store.GetPage(n);
        if (page.empty()) continue;  // a page outside the range has no file
        const std::string name = fs::path(page).filename().string();
        const std::string shown = (fs::path(Dir) / name).string();
        // The page is written under the path the set gives, while messages use the final name, the
        // one the user knows.
        const std::string to = set.NewPath(name);
        // Moved, a page is renamed into place (the store's file is already the user's alone, and
        // a page of its own): no second writing of every page. On another file system, or where
        // the system cannot refuse to replace, it is copied.
        if (Move && ::renameat2(AT_FDCWD, page.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) continue;
        // errno still holds the reason of the rename that has just failed, so no call may come
        // between the two. The three excepted codes fall through to the copy; others, such as a
        // denied permission, end the run.
        if (Move && errno != EXDEV && errno != EINVAL && errno != ENOSYS)
            throw Exception(TrFormat("cannot move page %1 to %2: %3", {std::to_string(n), shown, std::strerror(errno)}));
        // O_EXCL makes the open fail if something already has this name, so an existing file or
        // link is not written through; 0600 keeps the copy readable by its owner alone.
        const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            throw Exception(TrFormat("cannot copy page %1 to %2: %3", {std::to_string(n), shown, std::strerror(errno)}));
        try {
            const std::string bytes = ReadFileBytes(page);
            WriteFully(shown, bytes, [fd](const char* P, size_t N) { return ::write(fd, P, N); });
        } catch (const std::exception& e) {
            ::close(fd);
            throw Exception(TrFormat("cannot copy page %1 to %2: %3", {std::to_string(n), shown, e.what()}));
        }
        // The system may report a failed write only at close, so an error here means that the copy
        // may be incomplete and must stop the commit.
        if (::close(fd) != 0)
            throw Exception(TrFormat("cannot copy page %1 to %2: %3", {std::to_string(n), shown, std::strerror(errno)}));
    }
    // Reached only when no page has raised, which is what keeps a partial set from replacing the
    // earlier pages.
    return set.Commit();
}

}  // namespace linhagrafo::cli
