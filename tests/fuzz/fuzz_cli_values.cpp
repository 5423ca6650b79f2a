// The command line's values, each the input's text, through the tool's own parsing: --pages
// (ParsePageRange), --window-size (ParseWindowSize), --copies (CopiesFrom), --align N
// (TakeAlignOption), --param NAME=VALUE (ApplyRunParams on a form's query, and ParamValueOfText of
// every declared kind), --data NAME=FILE (DataFilesFrom), and `drivers set FIELD=VALUE`: the
// driver values (DriverValueError, DriverValueBytes, TDriverValues) and the command texts
// (StrToPrnCommand); `printers set NAME LineOffset=N ColumnOffset=N` (ApplyOffsetWords, the words
// at blanks and line ends) and the offsets as the settings store them (ParseStoredPrinterOffsets);
// a driver table's command texts made into commands (TPrinterDriverManager::Translate).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cli.h"
#include "form_runner.h"
#include "fuzz_support.h"
#include "linhagrafo/core/text_utils.h"
#include "linhagrafo/data/sql_dataset.h"
#include "linhagrafo/data/sqlite_dataset.h"
#include "linhagrafo/platform/exceptions.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/driver_values.h"
#include "page_images.h"

using namespace linhagrafo;
using namespace linhagrafo::cli;
using namespace linhagrafo::fuzz;

// The tool's main.cpp (which holds main) defines these two for the parsing linked in here: the
// run is quiet, and messages stay as they are (they are only caught).
namespace linhagrafo::cli {
bool Quiet() { return true; }
std::string TerminalText(std::string_view Message) { return std::string(Message); }
}  // namespace linhagrafo::cli

namespace {

template <class F>
bool Refused(F&& Run) {
    try {
        Run();
        return false;
    } catch (const TUsageError&) {
        return true;
    } catch (const Exception&) {
        return true;
    }
}

void Options(const std::string& Text) {
    Refused([&] {
        const TPageRange r = ParsePageRange(Text);
        LG_FUZZ_CHECK(r.From >= 1 && r.From <= r.To, "a page range out of order: " + Text);
        const TPageRange again = ParsePageRange(std::to_string(r.From) + "-" + std::to_string(r.To));
        LG_FUZZ_CHECK(again.From == r.From && again.To == r.To, "a page range writes back otherwise: " + Text);
    });
    Refused([&] {
        const TWindowSize s = ParseWindowSize(Text);
        LG_FUZZ_CHECK(s.Width >= 200 && s.Width <= 10000 && s.Height >= 200 && s.Height <= 10000,
                      "a window size out of bounds: " + Text);
    });
    Refused([&] {
        const int n = CopiesFrom(ParseArgs({"--copies", Text}, {"--copies"}, {}));
        LG_FUZZ_CHECK(n >= 1 && n <= 999, "copies out of bounds: " + Text);
    });
    Refused([&] {
        std::vector<std::string> words{"form.lnf", "--align", Text};
        const int n = TakeAlignOption(words);
        LG_FUZZ_CHECK(n >= 0 && n <= 999, "an alignment count out of bounds: " + Text);
        // A count is taken with the option; any other word stays (but a second "--align").
        const size_t left = n == 0 && Text != "--align" ? 2u : 1u;
        LG_FUZZ_CHECK(!words.empty() && words.front() == "form.lnf" && words.size() == left,
                      "--align took other words: " + Text);
    });
    Refused([&] {
        const auto files = DataFilesFrom(ParseArgs({"--data", Text, "--data", "Other=" + Text}, {}, {}, {"--data"}));
        for (const TDataFile& f : files)
            LG_FUZZ_CHECK(!f.DataSet.empty() && !f.File.empty(), "--data without a name or a file: " + Text);
    });
}

void Params(const std::string& Text) {
    static TComponent form(nullptr);
    static TSQLiteQuery* query = [] {
        form.SetName("Form");
        auto* q = new TSQLiteQuery(&form);
        q->SetName("Q");
        q->SQL().SetText("SELECT :A AS A, :B AS B");
        return q;
    }();
    (void)query;
    Refused([&] { ApplyRunParams(form, {Text}); });
    Refused([&] { ApplyRunParams(form, {"A=" + Text, "b=" + Text}); });
    for (int kind = 0; kind <= static_cast<int>(ftLargeint); ++kind)
        Refused([&] { (void)ParamValueOfText("A", static_cast<TFieldType>(kind), Text); });
}

void DriverValues(const std::string& Text) {
    (void)StrToPrnCommand(Text);
    TDriverValues values;
    const size_t eq = Text.find('=');
    const std::string field = eq == std::string::npos ? Text : Text.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : Text.substr(eq + 1);
    if (const TDriverValueInfo* info = FindDriverValue(field)) values.Set(info->Name, value);
    for (const TDriverValueInfo& info : linhagrafo::DriverValues()) {
        if (!DriverValueError(info, Text).empty()) continue;
        for (int count : {0, 1, 66, 255, 256}) (void)DriverValueBytes(info, Text, count);
        values.Set(info.Name, Text);
        LG_FUZZ_CHECK(Text.empty() || values.Get(info.Name) == Text, std::string("a driver value kept otherwise: ") + info.Name);
    }
    for (auto when : {TDriverValueWhen::BeforeStart, TDriverValueWhen::AfterStart, TDriverValueWhen::EndOfDocument})
        for (int count : {0, 66}) (void)values.Commands(when, count);
    (void)values.Language();
    (void)values.DrawerKick();
    // A driver table's command texts as an imported or edited model holds them (each field cut at
    // its 50 bytes), made into the commands the printer receives (Translate).
    TPrinterPage page;
    for (auto* f : {&page.DraftText, &page.Cpp10Text, &page.BoldOnText, &page.BoldOffText}) f->Set(Text);
    page.ItalicOnText.Set(Text.substr(std::min<size_t>(Text.size(), 50)));
    TPrinterDriverManager::Translate(page);
    const auto expected = [](std::string_view T) {
        return T.empty() || T == "*" ? std::string() : StrToPrnCommand(T).substr(0, TPrinterPage::CommandCapacity);
    };
    LG_FUZZ_CHECK(page.DraftCmd.Get() == expected(page.DraftText.View()) && page.BoldOffCmd.Get() == expected(page.BoldOffText.View()) &&
                      page.ItalicOnCmd.Get() == expected(page.ItalicOnText.View()),
                  "a driver's command text made into other bytes: " + Text);
    LG_FUZZ_CHECK(page.RomanCmd.Empty() && page.ItalicOffCmd.Empty(), "an empty command text gave bytes");
}

void PrinterOffsets(const std::string& Text) {
    std::vector<std::string> words;
    for (size_t p = 0; p < Text.size();) {
        const size_t end = std::min(Text.find_first_of(" \n", p), Text.size());
        if (end > p) words.push_back(Text.substr(p, end - p));
        p = end + 1;
    }
    try {
        const TPrinterOffsets o = ApplyOffsetWords({}, words);
        // What the words set is what the settings then store and read back, within the bounds.
        if (o.Line >= 0 && o.Line <= MostPrinterOffset && o.Column >= -MostPrinterOffset && o.Column <= MostPrinterOffset) {
            const auto back = ParseStoredPrinterOffsets(std::to_string(o.Line) + ";" + std::to_string(o.Column));
            LG_FUZZ_CHECK(back && *back == o, "offsets set do not read back as stored: " + Text);
        }
    } catch (const TUsageError&) {
    } catch (const Exception&) {
    }
    if (const auto stored = ParseStoredPrinterOffsets(Text)) {
        LG_FUZZ_CHECK(stored->Line >= 0 && stored->Line <= MostPrinterOffset && stored->Column >= -MostPrinterOffset &&
                          stored->Column <= MostPrinterOffset,
                      "stored offsets read beyond their bounds: " + Text);
        LG_FUZZ_CHECK(Text.find_first_of(" \t+") == std::string::npos, "stored offsets read with a blank or '+': " + Text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static const bool ready = (PrivateEnvironment(), true);
    (void)ready;
    if (Size > 4096) return 0;
    const std::string text(AsText(Data, Size));
    Options(text);
    Params(text);
    DriverValues(text);
    PrinterOffsets(text);
    return 0;
}
