// Printer command texts ("27;120;48") are typed by users into driver tables and forms: any text
// gives at most one byte per number, and a driver page holding it stores and reads back whole.
#include <string>

#include "fuzz_support.h"
#include "linhagrafo/core/text_utils.h"
#include "linhagrafo/printer/printer_page.h"

using namespace linhagrafo;
using namespace linhagrafo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view text = AsText(Data, Size);
    const std::string bytes = StrToPrnCommand(text);
    size_t tokens = 1;
    for (char c : text) tokens += c == ';';
    LG_FUZZ_CHECK(bytes.size() <= tokens, "more command bytes than numbers");

    // Stored driver values of any content: exactly one record size reads, and writes back the same.
    TPrinterPage page;
    if (page.FromBytes(text)) {
        TPrinterPage back;
        LG_FUZZ_CHECK(back.FromBytes(page.ToBytes()) && back == page, "a driver page reads back");
    }
    // The driver editor's way: each field set from the text, cut at its capacity.
    TPrinterPage edited;
    for (size_t i = 0; i < PrinterPageFieldCount; ++i) {
        SetPrinterPageField(edited, i, text);
        const std::string got = GetPrinterPageField(edited, i);
        LG_FUZZ_CHECK(got == text.substr(0, PrinterPageFieldInfo(i).Capacity), "a field keeps what fits");
    }
    TPrinterPage stored;
    LG_FUZZ_CHECK(stored.FromBytes(edited.ToBytes()) && stored == edited, "an edited page reads back");
    return 0;
}
