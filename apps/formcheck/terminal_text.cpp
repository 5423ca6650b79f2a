/*
 * Builds UTF-8 from a message of mixed encoding in one pass from left to right. A well-formed
 * sequence is copied whole, and a byte that starts none is converted alone from Windows-1252.
 */
#include "terminal_text.h"

#include "linhagrafo/platform/encoding.h"

namespace linhagrafo::cli {

std::string TerminalText(std::string_view Message) {
    std::string out;
    out.reserve(Message.size());
    size_t i = 0;
    while (i < Message.size()) {
        const auto b = static_cast<unsigned char>(Message[i]);
        // The length of a well-formed UTF-8 sequence starting here, 0 when there is none.
        size_t n = b < 0x80                  ? 1
                   : b >= 0xC2 && b <= 0xDF ? 2
                   : b >= 0xE0 && b <= 0xEF ? 3
                   : b >= 0xF0 && b <= 0xF4 ? 4
                                            : 0;
        // A sequence cut off by the end of the message counts as malformed. This test comes first
        // because n = 0 also stops the loop below, which would otherwise read past the end.
        if (n > 1) {
            if (i + n > Message.size()) n = 0;
            for (size_t k = 1; n && k < n; ++k)
                if ((static_cast<unsigned char>(Message[i + k]) & 0xC0) != 0x80) n = 0;
            if (n == 3) {
                const auto c = static_cast<unsigned char>(Message[i + 1]);
                if ((b == 0xE0 && c < 0xA0) || (b == 0xED && c >= 0xA0)) n = 0;  // overlong, surrogate
            } else if (n == 4) {
                const auto c = static_cast<unsigned char>(Message[i + 1]);
                if ((b == 0xF0 && c < 0x90) || (b == 0xF4 && c >= 0x90)) n = 0;  // overlong, beyond U+10FFFF
            }
        }
        // Only one byte is consumed, so those after a bad lead byte are judged afresh: E9 41 42
        // gives "é", then "AB".
        if (n == 0) {
            out += Cp1252ToUtf8(Message.substr(i, 1));
            ++i;
        } else {
            out.append(Message.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace linhagrafo::cli
