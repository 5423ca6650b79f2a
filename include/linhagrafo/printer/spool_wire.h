#pragma once
// Framing of the spool messages between a client and lnspoold. A message is a list of byte
// strings (fields), each carried with its length, so that no value (a document name holding
// CR LF, a NUL, a "|" or a digit string) can end a message early or add one:
//
//     <field count> ":" { <length> ":" <bytes> "," } "\n"
//
// Counts and lengths are decimal without leading zeros. A request's first field is the command
// word (GET_ENTRY, CONFIRM_ENTRY, CANCEL_ENTRY, STATUS) and the others are its values; a reply is
// "OK" followed by its value, or "ERR" followed by a message. docs/spool-protocol.md has the whole.
#include "linhagrafo/config.h"
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "linhagrafo/printer/printer_error.h"

namespace linhagrafo {

// Any failure of the spool link: a frame that breaks the rules, a server that refuses a request
// (the message is the server's), a connection that fails.
class LINHAGRAFO_EXPORT ESpoolError : public EPrinterError {
public:
    using EPrinterError::EPrinterError;
};

// Limits that a reader enforces, so that a peer cannot make the other side hold unbounded data.
constexpr size_t SpoolMaxFields = 16;
constexpr size_t SpoolMaxFieldSize = 64 * 1024;

LINHAGRAFO_EXPORT std::string EncodeSpoolFrame(const std::vector<std::string>& Fields);

// Reads frames out of a byte stream that arrives in pieces of any size.
class LINHAGRAFO_EXPORT TSpoolFrameReader {
public:
    void Feed(std::string_view Bytes) { FBuffer.append(Bytes); }
    // The next whole frame, or nothing while it is incomplete. Raises ESpoolError for bytes that
    // cannot begin or continue a frame (the connection is then to be dropped).
    std::optional<std::vector<std::string>> Next();
    // Bytes received and not yet taken as frames.
    size_t Pending() const { return FBuffer.size(); }

private:
    std::string FBuffer;
};

}  // namespace linhagrafo
