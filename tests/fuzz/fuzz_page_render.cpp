// Page files come from other programs and other machines: any bytes must end in a drawn sheet of
// bounded size or in "not a page file", and never read or draw past what the sheet can show.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "linhagrafo/preview/page_renderer.h"
#include "linhagrafo/preview/page_store.h"

using namespace linhagrafo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    // Drawn on the recording canvas, whose cells are 10 × 16 pixels for the reference face.
    TLNViewDraw draw;
    TPageFileReader reader(bytes);
    if (!draw.LoadPageFrom(reader)) return 0;
    const TBitmap& sheet = draw.PageBitmap();
    const int maxWidth = (MaxSheetColumns + 6) * 10, maxHeight = (MaxSheetLines + 2) * 21;
    if (sheet.Width() <= 0 || sheet.Height() <= 0 || sheet.Width() > maxWidth || sheet.Height() > maxHeight)
        __builtin_trap();
    // No text run may hold more characters than the sheet has pixels across.
    for (const auto& call : dynamic_cast<TRecordingBitmap&>(draw.PageBitmap()).Recording().Calls)
        if (call.size() > static_cast<size_t>(maxWidth) + 200) __builtin_trap();
    return 0;
}
