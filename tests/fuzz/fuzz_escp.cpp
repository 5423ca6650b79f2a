// The test printer (src/escp) on arbitrary bytes: it must never crash, hang or read past its
// input, and a stream fed in two pieces must lay out as the same stream fed whole (a command cut
// between two writes is joined, as a printer's buffer joins it), symbols, cuts and drawer kicks
// included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "linhagrafo/escp/interpreter.h"

using namespace linhagrafo::escp;

namespace {

bool Same(const TDocument& A, const TDocument& B) {
    if (A.Pages.size() != B.Pages.size() || A.Unknown.size() != B.Unknown.size() || !(A.Final == B.Final)) return false;
    for (size_t p = 0; p < A.Pages.size(); ++p) {
        if (A.Pages[p].Lines.size() != B.Pages[p].Lines.size()) return false;
        for (size_t l = 0; l < A.Pages[p].Lines.size(); ++l)
            if (A.Pages[p].Lines[l].Text() != B.Pages[p].Lines[l].Text()) return false;
    }
    if (A.Symbols.size() != B.Symbols.size() || A.Cuts.size() != B.Cuts.size() ||
        A.DrawerKicks.size() != B.DrawerKicks.size())
        return false;
    for (size_t s = 0; s < A.Symbols.size(); ++s)
        if (A.Symbols[s].Data != B.Symbols[s].Data || A.Symbols[s].Offset != B.Symbols[s].Offset) return false;
    for (size_t u = 0; u < A.Unknown.size(); ++u)
        if (A.Unknown[u].Offset != B.Unknown[u].Offset || A.Unknown[u].Message != B.Unknown[u].Message) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size == 0) return 0;
    const std::string_view all(reinterpret_cast<const char*>(Data + 1), Size - 1);
    TOptions o;
    o.Dialect = static_cast<TDialect>(Data[0] % 4);  // ESC/P, ESC/P2, Proprinter, ESC/POS
    const TDocument whole = Interpret(all, o);
    TPrinter split(o);
    const size_t cut = all.empty() ? 0 : Data[0] % all.size();
    split.Feed(all.substr(0, cut));
    split.Feed(all.substr(cut));
    if (!Same(whole, split.Finish())) std::abort();
    return 0;
}
