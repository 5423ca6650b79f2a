// Preview page files live in a folder a user can write: any bytes read as a page or as nothing,
// and a page that was read holds no line ends inside its lines.
#include <string>

#include "fuzz_support.h"
#include "linhagrafo/preview/page_store.h"

using namespace linhagrafo;
using namespace linhagrafo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view text = AsText(Data, Size);
    const std::string header(text.substr(0, text.find_first_of("\r\n")));
    const TPageSize size = ReadPageSize(header);
    (void)IsPageFileHeader(header);
    const auto page = ReadPageFile(WriteScratch("page.001", text));
    if (!page) return 0;
    LG_FUZZ_CHECK(IsPageFileHeader(header), "a page was read without a header");
    LG_FUZZ_CHECK(page->Size.Lines == size.Lines && page->Size.Columns == size.Columns, "the header's size");
    for (const auto& line : page->Lines)
        LG_FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos, "a line end inside a line");
    return 0;
}
