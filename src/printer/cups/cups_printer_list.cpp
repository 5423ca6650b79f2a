// The system's printer list from a CUPS server.
#include "cups_library_p.h"

#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "linhagrafo/printer/printer_list.h"

namespace linhagrafo {

namespace {

const TCupsApi& Cups() {
    std::string why;
    if (const TCupsApi* api = CupsApi(&why)) return *api;
    throw EPrinterListError(why);
}

http_t* ConnectServer(const TCupsApi& C, int TimeoutMs) {
    return C.httpConnect2(C.cupsServer(), C.ippPort(), nullptr, AF_UNSPEC, C.cupsEncryption(), 1, TimeoutMs, nullptr);
}

// The host part of the ports of this server's queues: "localhost" when the server is this
// machine (its socket or a loopback address), which the queue transport maps back to the server
// libcups is configured for; the server's name otherwise.
std::string QueueHost(const TCupsApi& C) {
    std::string server = C.cupsServer();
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
        const TCupsApi& C = Cups();
        http_t* http = ConnectServer(C, 5000);
        if (!http)
            throw EPrinterListError(
                TrFormat("cannot reach the CUPS server %1: %2", {C.cupsServer(), C.cupsLastErrorString()}));
        cups_dest_t* dests = nullptr;
        int n = C.cupsGetDests2(http, &dests);
        if (n == 0 && C.cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE && C.cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
            std::string why = C.cupsLastErrorString();
            C.httpClose(http);
            throw EPrinterListError(TrFormat("cannot list the queues of %1: %2", {C.cupsServer(), why}));
        }
        const std::string host = QueueHost(C);
        TSystemPrinterList list;
        for (int i = 0; i < n; ++i) {
            const cups_dest_t& d = dests[i];
            // Instances are option sets of a queue, not printers of their own.
            if (d.instance) continue;
            const char* uri = C.cupsGetOption("device-uri", d.num_options, d.options);
            if (d.is_default) list.Current = static_cast<int>(list.Printers.size());
            list.Printers.push_back({d.name, CupsQueuePort(uri ? uri : "", host, d.name)});
        }
        C.cupsFreeDests(n, dests);
        C.httpClose(http);
        return list;
    }
};

}  // namespace

bool CupsAvailable() { return true; }

bool CupsServerAnswers(int TimeoutMs) {
    const TCupsApi* C = CupsApi();
    if (!C) return false;  // no client library: no server to reach through it
    http_t* http = ConnectServer(*C, TimeoutMs);
    if (!http) return false;
    C->httpClose(http);
    return true;
}

std::unique_ptr<IPrinterListSource> CreateCupsPrinterList() { return std::make_unique<TCupsPrinterList>(); }

}  // namespace linhagrafo
