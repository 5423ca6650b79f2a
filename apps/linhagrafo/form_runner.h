#pragma once
// What the commands that run stored forms share: reading their words, loading a form with the
// generic handlers bound and its data opened, finding a component in it, applying the output
// choices of the command line to the driver manager for one run, and the terminal progress bar.
#include <map>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "linhagrafo/platform/classes.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/report/generic_handlers.h"
#include "linhagrafo/report/report.h"

namespace linhagrafo {
class TDataSet;
class TLinhagrafo;
class TLNCom;
class TLNViewCtrl;
}  // namespace linhagrafo

namespace linhagrafo::cli {

// ---------------------------------------------------------------- command-line words

// The words of a command split into positional words, options with a value ("--file PATH" or
// "--file=PATH") and flags ("--no-spool"). "--" ends the options.
struct TParsedArgs {
    std::vector<std::string> Positional;
    std::map<std::string, std::string> Values;  // by option name with its dashes
    std::set<std::string> Flags;
    // The values of the options that may be given again ("--data A=x --data B=y"), in order.
    std::map<std::string, std::vector<std::string>> Lists;

    bool Has(const std::string& Name) const { return Values.count(Name) != 0 || Flags.count(Name) != 0; }
    // The option's value, or Default when it was not given.
    std::string Get(const std::string& Name, const std::string& Default = {}) const;
};

// Raises TUsageError for an unknown option, an option given twice (but ListOptions), a value
// missing, or a value given to a flag.
TParsedArgs ParseArgs(const std::vector<std::string>& Args, const std::vector<std::string>& ValueOptions,
                      const std::vector<std::string>& FlagOptions, const std::vector<std::string>& ListOptions = {});

// "--data NAME=FILE": the file (a path, "-" for standard input) a CSV or JSON dataset of the form
// reads instead of its own. TUsageError for a value without "=" and for a name given twice.
struct TDataFile {
    std::string DataSet;
    std::string File;
};
std::vector<TDataFile> DataFilesFrom(const TParsedArgs& Args);

// The only positional word (What, marked with TrMark, names it in the message), or TUsageError.
const std::string& SinglePositional(const TParsedArgs& Args, const char* What);

// Pages FROM-TO (or one page N), counted from 1. 0-0 stands for every page.
struct TPageRange {
    int From = 0;
    int To = 0;
    bool All() const { return From == 0 && To == 0; }
};
// "3-5" or "4"; TUsageError for anything else, for 0 and for FROM above TO.
TPageRange ParsePageRange(const std::string& Text);
// "3-5", "4" or a list "1-3,5" (ParsePageList); TUsageError for anything else.
std::vector<TPageSpan> ParsePageSpans(const std::string& Text);
// The number of copies of --copies N (1 to 999); 1 without it. Raises TUsageError for another text.
int CopiesFrom(const TParsedArgs& Args);
// Takes "--align [N]" out of Words (its count is optional, so it is taken before ParseArgs):
// -1 without it, 0 alone, N with a count (1 to 999).
int TakeAlignOption(std::vector<std::string>& Words);
// The alignment test's prints: Print(N) prints N tests in one job; with Align 0 on a terminal it
// prints one at a time and asks "Aligned? [y/N]" until the answer is y (or s). Returns the count.
int RunAlignmentTests(int Align, const std::function<void(int)>& Print);

// The FIELD=VALUE words of 'printers set' (LineOffset=N, ColumnOffset=N, field names in any
// letter case) applied in order to Offsets; a field left out keeps its value. TUsageError for a
// word without "=" or an unknown field; Exception "FIELD: 'VALUE' is not a whole number" for a
// value that is not digits with an optional '-' first. The bounds are SetPrinterOffsets' to keep.
TPrinterOffsets ApplyOffsetWords(TPrinterOffsets Offsets, const std::vector<std::string>& Words);

// Raises Exception when Range asks for pages a report of Pages pages does not have, naming the
// count ("--pages 5-9: RelVendas has 4 pages").
void CheckPageRange(const TPageRange& Range, int Pages, const std::string& ReportName);

// ---------------------------------------------------------------- the run's environment

// Settings every run command takes from the environment before it loads anything:
//   LINHAGRAFO_LOCALE  "pt_BR" (the built-in Brazilian format settings) or a locale name whose
//                      format settings replace the user's locale for dates and numbers.
// A locale that is not installed, named there or by LC_ALL, LC_TIME, LC_NUMERIC or LANG, raises
// Exception naming it, except a pt_BR one, which takes the built-in Brazilian settings.
//   LINHAGRAFO_FIXED_DATE  "2026-01-31T10:20:30" or "2026-01-31": the moment every printed date
//                      shows (SetFixedClock); any other value raises Exception naming it.
void ApplyRunEnvironment();

// When stderr is a terminal and --quiet was not given: installs the progress window factory that draws a bar with the
// percentage on stderr, shown once a run has lasted half a second (LINHAGRAFO_PROGRESS_DELAY
// milliseconds; 0 shows it at once). Returns whether it did.
bool InstallTerminalProgress();

// ---------------------------------------------------------------- forms

// Steps of LoadRunForm, for a loader that goes on where it stops (check): the text of the form
// file with the run classes and its generic handlers registered (EFormError naming the file when
// it cannot be read); the form read from it, datasets closed; one dataset opened, its masters
// first (raises as LoadRunForm does).
std::string ReadRunFormText(const std::string& FileName);
std::unique_ptr<TComponent> ReadRunForm(std::string_view Text, const std::string& FileName);
void OpenWithMasters(TDataSet& Data);

// The generic handlers a stored form may bind without code: report/generic_handlers.h.

// Puts in the class registry every class a form run by the tool may name: the report, its bands
// and lines, direct print, data sources and datasets. Commands that run forms of further classes
// (HTML export, fiscal documents) register theirs the same way before loading. Called by
// LoadRunForm.
void RegisterRunClasses();

// A loaded form ready to run: its file's generic handlers registered, then read (EFormError with
// the file name and line on a bad form), then every SQLite connection with a relative database
// name pointed at the form's folder, then every dataset opened, masters before their details.
// A database that cannot be opened raises EDatabaseError naming it. Each of Data sets the file of
// the form's CSV or JSON dataset of that name before anything opens (Exception naming the form
// when it has none of that name). The parameters of the form's queries get the values of Params
// before any query opens (SetFormParam: typed as a query declares the parameter, else text):
// TUsageError for a word without "=", Exception naming the parameter for a value that is none of
// its type or a parameter no query has, and, for a query that still lacks one, Exception naming
// the query and the parameter (instead of the database's own message).
using TRunParams = std::vector<std::string>;  // the --param words ("NAME=VALUE", UTF-8), in order
std::unique_ptr<TComponent> LoadRunForm(const std::string& FileName, const std::vector<TDataFile>& Data = {},
                                        const TRunParams& Params = {});
// Sets the files of Data on Form's datasets (what LoadRunForm does before it opens them).
void ApplyDataFiles(TComponent& Form, const std::vector<TDataFile>& Data, const std::string& What);

TRunParams RunParamsFrom(const TParsedArgs& Args);
// The parameters of Params given to Form (the part of LoadRunForm above; check uses it).
void ApplyRunParams(TComponent& Form, const TRunParams& Params);
// "query Q has no value for parameter :NAME (give it with --param NAME=VALUE)" for the first
// parameter Data lacks; empty when it lacks none.
std::string MissingParamMessage(const TDataSet& Data);

// The component called Name (letter case ignored; the root counts) that is a Class, or with an
// empty Name the first component of that class in creation order (the root first). Raises
// Exception "FORM has no TClass called 'Name'" / "FORM has no TClass" (What names the form).
TComponent& FindFormComponent(TComponent& Form, const std::string& Name, const TClassInfo& Class,
                              const std::string& What);
template <class T>
T& FindFormComponent(TComponent& Form, const std::string& Name, const std::string& What) {
    return static_cast<T&>(FindFormComponent(Form, Name, T::StaticClassInfo(), What));
}

// ---------------------------------------------------------------- output

// The printer, file, driver and spool choices of a command line.
struct TOutputChoice {
    std::string Printer;  // index in the printer list or a printer's name; empty: the current one
    std::string File;     // output file through the file entry "Arquivo"; empty: none; "-": stdout
    std::string Driver;   // driver model; empty: the current one
    bool NoSpool = false;
};
// The choice of the command line; --file - goes without the spool server, which would write
// the job somewhere else than this process's standard output.
TOutputChoice OutputChoiceFrom(const TParsedArgs& Args);

// The device path a --file value prints to: "-" is the standard output (StandardOutputPath),
// anything else the absolute path. Raises Exception naming the path when its folder is missing,
// before a run has sent anything.
std::string OutputFilePath(const std::string& File);

// Why Channel did not open, as one message: its own error when it has one (which names the
// device already), else "cannot open DEVICE".
std::string OpenFailure(const TLNCom& Channel);

// Applies a choice to PrnManager() for its lifetime, in memory only (the settings file is not
// written for it), and puts the manager's choices (output file, driver, spool) back when it
// ends, so that a run of the tool leaves the user's settings as they were. Raises Exception for
// an unknown printer or driver and for --file with
// --printer that names another printer.
class TRunOutput {
public:
    explicit TRunOutput(const TOutputChoice& Choice);
    ~TRunOutput();
    TRunOutput(const TRunOutput&) = delete;
    TRunOutput& operator=(const TRunOutput&) = delete;

    // Raises Exception when no printer with a usable port is selected, instead of a run that
    // would print nowhere.
    void RequirePrinter() const;

private:
    void Restore() noexcept;
    std::string FOutFile, FDriver;
    bool FUseSpool;
    bool FSaveChoices;
};

// Runs Report as a preview (its page range as set), with no window shown, and returns how many
// pages the whole report has, those outside the range included. Raises Exception when the run
// was cancelled.
int RunPreview(TLinhagrafo& Report);

// Copies the page files of the report's last preview run into Dir (created when missing) under
// their own names; returns the copies' paths in page order. They replace the page files of an
// earlier run in Dir (IsPageFileName) as a set (TReplacingFileSet), so Dir holds this run's pages
// only, and a failure leaves the earlier ones as they were; other files stay.
// Move: the store's files are renamed into Dir where they can be (the same file system), so the
// store no longer has them; the caller reads the pages from the returned paths afterwards.
// Raises Exception naming a file that cannot be copied, moved or removed.
std::vector<std::string> CopyPageFiles(const TLNViewCtrl& Store, const std::string& Dir, bool Move = false);

// True for the name of a page file of the page store: "LNP", the digits of a time of day, a
// point and a page number of three digits or more ("LNP102030.004").
bool IsPageFileName(std::string_view Name);

}  // namespace linhagrafo::cli
