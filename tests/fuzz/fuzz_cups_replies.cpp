// What a CUPS server replies for its destinations: a queue name and its device-uri, turned into
// the port of a printer entry, which the transports read back as that queue (or the parallel port
// it names), or refuse with an EOutputError.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "linhagrafo/printer/printer_list.h"
#include "linhagrafo/printer/transports.h"

using namespace linhagrafo;
using namespace linhagrafo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // The queue name, its device-uri, and the server's host.
    const auto parts = SplitParts(AsText(Data, Size), 3);
    const std::string name = parts.empty() ? std::string() : parts[0];
    const std::string uri = parts.size() > 1 ? parts[1] : std::string();
    const std::string host = parts.size() > 2 ? parts[2] : std::string("localhost");
    const std::string port = CupsQueuePort(uri, host, name);
    TDeviceAddress a;
    try {
        a = ParseDevice(port);
    } catch (const EOutputError&) {
        LG_FUZZ_CHECK(port.rfind("\\\\", 0) == 0, "a parallel port refused: " + port);
        return 0;
    }
    if (port.rfind("LPT", 0) == 0) {
        LG_FUZZ_CHECK(a.Kind == dkLocalPort && a.Port >= 0 && a.Port <= 3 &&
                          uri == "parallel:/dev/lp" + std::to_string(a.Port),
                      "a parallel device-uri names another port: " + uri + " -> " + port);
        return 0;
    }
    // A queue is printed to on the server it came from, under its own name, never to a file or
    // a TCP port that a name chosen by the server's administrator spells.
    LG_FUZZ_CHECK(a.Kind == dkCupsQueue, "a queue's port reads as another device: " + port);
    LG_FUZZ_CHECK(a.Host == host && a.Queue == name, "a queue's port names another queue: " + port);
    return 0;
}
