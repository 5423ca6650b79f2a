#pragma once
// Transports built only with their optional dependency.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "linhagrafo/printer/transports.h"

namespace linhagrafo {

// Collects the small writes of a document (a line at a time) into pieces of up to Capacity bytes,
// for transports where every write is a system call or a request chunk. The owner flushes before
// closing; a piece that fails is dropped from the buffer, so the error is raised once.
//
// With FlushPages set (a printer's device or socket, a spool entry, a queue) a write that holds a
// form feed also hands on everything up to it: the printer gets each page as it ends, not when the
// next one has filled the buffer.
class LINHAGRAFO_EXPORT TWriteBuffer {
public:
    static constexpr size_t Capacity = 64 * 1024;

    bool FlushPages = false;

    // Adds Data, handing the pending bytes to Send first when they would overflow; Data of the
    // buffer's size or more goes to Send directly, after what was pending.
    template <class TSend>
    void Write(std::string_view Data, TSend&& Send) {
        if (FLength + Data.size() > Capacity) Flush(Send);
        if (Data.size() >= Capacity) {
            Send(Data);
            return;
        }
        // The storage is made once, at its full size; a line is one copy into it.
        if (!FData) FData = std::make_unique<char[]>(Capacity);
        std::memcpy(FData.get() + FLength, Data.data(), Data.size());
        FLength += Data.size();
        if (FlushPages && !Data.empty() && std::memchr(Data.data(), '\f', Data.size())) Flush(Send);
    }
    // Adds Text and End when both fit in the room left, sending nothing; false, adding nothing,
    // when they do not (Write then hands the pending bytes on first), or when a page ends in Text
    // and pages are flushed (Write then sends it).
    bool Append(std::string_view Text, std::string_view End) {
        const size_t n = Text.size() + End.size();
        if (FLength + n > Capacity) return false;
        if (FlushPages && ((!Text.empty() && std::memchr(Text.data(), '\f', Text.size())) ||
                           (!End.empty() && std::memchr(End.data(), '\f', End.size()))))
            return false;
        if (!FData) FData = std::make_unique<char[]>(Capacity);
        char* at = FData.get() + FLength;
        std::memcpy(at, Text.data(), Text.size());
        // A line's end (CR LF) is two bytes: copied as one store, not by a call for two bytes.
        if (End.size() == 2)
            std::memcpy(at + Text.size(), End.data(), 2);
        else
            std::memcpy(at + Text.size(), End.data(), End.size());
        FLength += n;
        return true;
    }
    // Hands the pending bytes to Send; they are gone from the buffer whether Send raises or not.
    template <class TSend>
    void Flush(TSend&& Send) {
        if (FLength == 0) return;
        const std::string_view pending(FData.get(), FLength);
        FLength = 0;
        Send(pending);
    }
    void Discard() { FLength = 0; }
    bool Empty() const { return FLength == 0; }

private:
    std::unique_ptr<char[]> FData;
    size_t FLength = 0;
};

#include "linhagrafo/config.h"
#if defined(LINHAGRAFO_HAVE_CUPS)
// A raw job on queue Queue of the CUPS server Host ("localhost" means the server this process
// is configured for: CUPS_SERVER, client.conf or the local one).
LINHAGRAFO_EXPORT std::unique_ptr<IOutputTransport> CreateCupsTransport(const std::string& Device, const std::string& Host,
                                                      const std::string& Queue, const std::string& DocName);
#endif

}  // namespace linhagrafo
