/*
 * Packs string lists into length-prefixed frames and unpacks them from a byte stream that may
 * arrive in arbitrary pieces. Both directions apply the same limits on field count and field size.
 */
#include "linhagrafo/printer/spool_wire.h"

#include "linhagrafo/platform/i18n.h"

namespace linhagrafo {

namespace {

// Reads a decimal number ending at ':' from Buf starting at Pos. Returns false while the
// number is incomplete; raises for anything that cannot be one.
bool ReadNumber(const std::string& Buf, size_t& Pos, size_t Max, size_t& Value) {
    size_t Start = Pos;
    Value = 0;
    while (Pos < Buf.size() && Buf[Pos] != ':') {
        char C = Buf[Pos];
        if (C < '0' || C > '9') throw ESpoolError(Tr("malformed spool message: a length holds a non-digit"));
        // Gives each number one spelling: "0" passes, "07" does not.
        if (Pos > Start && Buf[Start] == '0')
            throw ESpoolError(Tr("malformed spool message: a length has a leading zero"));
        Value = Value * 10 + static_cast<size_t>(C - '0');
        // Checked after each digit, so a long run of digits is stopped before Value can overflow.
        if (Value > Max) throw ESpoolError(Tr("malformed spool message: a length exceeds the limit"));
        ++Pos;
    }
    if (Pos >= Buf.size()) return false;
    if (Pos == Start) throw ESpoolError(Tr("malformed spool message: an empty length"));
    ++Pos;  // the ':'
    return true;
}

}  // namespace

// {"STATUS"} becomes "1:6:STATUS," and a newline. Lengths count bytes, so a field may itself
// contain commas or newlines.
std::string EncodeSpoolFrame(const std::vector<std::string>& Fields) {
    if (Fields.size() > SpoolMaxFields) throw ESpoolError(Tr("spool message has too many fields"));
    std::string Out = std::to_string(Fields.size()) + ":";
    for (const auto& F : Fields) {
        if (F.size() > SpoolMaxFieldSize) throw ESpoolError(Tr("spool message field is too long"));
        Out += std::to_string(F.size());
        Out += ':';
        Out += F;
        Out += ',';
    }
    Out += '\n';
    return Out;
}

// Parses from the start of FBuffer on each call and removes nothing until a whole frame is there;
// nullopt means more bytes are needed.
std::optional<std::vector<std::string>> TSpoolFrameReader::Next() {
    size_t Pos = 0, Count = 0;
    if (!ReadNumber(FBuffer, Pos, SpoolMaxFields, Count)) return std::nullopt;
    std::vector<std::string> Fields;
    Fields.reserve(Count);
    for (size_t I = 0; I < Count; ++I) {
        size_t Len = 0;
        if (!ReadNumber(FBuffer, Pos, SpoolMaxFieldSize, Len)) return std::nullopt;
        // The extra byte is the comma, which must have arrived before it is examined.
        if (FBuffer.size() < Pos + Len + 1) return std::nullopt;
        if (FBuffer[Pos + Len] != ',')
            throw ESpoolError(Tr("malformed spool message: a field does not end where its length says"));
        Fields.push_back(FBuffer.substr(Pos, Len));
        Pos += Len + 1;
    }
    if (Pos >= FBuffer.size()) return std::nullopt;
    if (FBuffer[Pos] != '\n') throw ESpoolError(Tr("malformed spool message: no end of message after the last field"));
    // Bytes after the newline belong to the next frame and stay.
    FBuffer.erase(0, Pos + 1);
    return Fields;
}

}  // namespace linhagrafo
