// What a spool peer sends: any bytes, in pieces of any size, give whole frames within the limits
// or an ESpoolError; a frame encodes back to the bytes it came from; replies decode without fault.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "linhagrafo/printer/spool_client.h"
#include "linhagrafo/printer/spool_wire.h"

using namespace linhagrafo;
using namespace linhagrafo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size == 0) return 0;
    // The first byte chooses the size of the pieces the stream arrives in.
    const size_t piece = 1 + Data[0] % 64;
    const std::string_view stream = AsText(Data + 1, Size - 1);
    TSpoolFrameReader whole, pieces;
    whole.Feed(stream);
    std::vector<std::vector<std::string>> a, b;
    bool failedWhole = false, failedPieces = false;
    try {
        while (auto f = whole.Next()) a.push_back(std::move(*f));
    } catch (const ESpoolError&) {
        failedWhole = true;
    }
    try {
        for (size_t at = 0; at < stream.size() && !failedPieces; at += piece) {
            pieces.Feed(stream.substr(at, piece));
            while (auto f = pieces.Next()) b.push_back(std::move(*f));
        }
    } catch (const ESpoolError&) {
        failedPieces = true;
    }
    LG_FUZZ_CHECK(failedWhole == failedPieces && a == b, "frames depend on how the bytes arrive");
    std::string encoded;
    for (const auto& f : a) {
        LG_FUZZ_CHECK(f.size() <= SpoolMaxFields, "too many fields");
        for (const auto& field : f) {
            LG_FUZZ_CHECK(field.size() <= SpoolMaxFieldSize, "a field above the limit");
            std::string conect = "c", name = "n", seq = "s";
            DecodeSplResult(field, conect, name, seq);
            (void)IsSplCallReturn(field, conect);
        }
        encoded += EncodeSpoolFrame(f);
    }
    LG_FUZZ_CHECK(stream.substr(0, encoded.size()) == encoded, "a frame does not encode back to its bytes");
    return 0;
}
