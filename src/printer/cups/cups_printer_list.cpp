// The system's printer list from a CUPS server.
#include <cups/cups.h>

#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/printer/printer_list.h"

namespace linhagrafo {

namespace {

http_t* ConnectServer(int TimeoutMs) {
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, TimeoutMs, nullptr);
}

// The host part of the ports of this server's queues: "localhost" when the server is this
// machine (its socket or a loopback address), which the queue transport maps back to the server
// libcups is configured for; the server's name otherwise.
std::string QueueHost() {
    std::string server = cupsServer();
    if (server.empty() || server[0] == '/') return "localhost";
    if (size_t colon = server.rfind(':'); colon != std::string::npos && server.find(':') == colon)
        server = server.substr(0, colon);  // a port given with the name
    if (SameText(server, "localhost") || server.rfind("127.", 0) == 0 || server == "::1" || server == "[::1]")
        return "localhost";
    return server;
}

class TCupsPrinterList : public IPrinterListSource {
public:
    std::string Name() const override { return "cups"; }
    TSystemPrinterList Read() override {
        // An explicit connection keeps libcups from browsing the network for temporary queues:
        // the list is what this server has.
        http_t* http = ConnectServer(5000);
        if (!http)
            throw EPrinterListError(
                TrFormat("cannot reach the CUPS server %1: %2", {cupsServer(), cupsLastErrorString()}));
        cups_dest_t* dests = nullptr;
        int n = cupsGetDests2(http, &dests);
        if (n == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
            std::string why = cupsLastErrorString();
            httpClose(http);
            throw EPrinterListError(TrFormat("cannot list the queues of %1: %2", {cupsServer(), why}));
        }
        const std::string host = QueueHost();
        TSystemPrinterList list;
        for (int i = 0; i < n; ++i) {
            const cups_dest_t& d = dests[i];
            // Instances are option sets of a queue, not printers of their own.
            if (d.instance) continue;
            const char* uri = cupsGetOption("device-uri", d.num_options, d.options);
            if (d.is_default) list.Current = static_cast<int>(list.Printers.size());
            list.Printers.push_back({d.name, CupsQueuePort(uri ? uri : "", host, d.name)});
        }
        cupsFreeDests(n, dests);
        httpClose(http);
        return list;
    }
};

}  // namespace

bool CupsAvailable() { return true; }

bool CupsServerAnswers(int TimeoutMs) {
    http_t* http = ConnectServer(TimeoutMs);
    if (!http) return false;
    httpClose(http);
    return true;
}

std::unique_ptr<IPrinterListSource> CreateCupsPrinterList() { return std::make_unique<TCupsPrinterList>(); }

}  // namespace linhagrafo
