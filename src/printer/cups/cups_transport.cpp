// A CUPS queue as a printer device: one raw job per document, its bytes streamed as they are
// written, so the queue receives exactly what the engine produced (no filter touches them).
#include "cups_library_p.h"

#include <cerrno>

#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/strutils.h"
#include "transports_p.h"

namespace linhagrafo {

namespace {

bool IsThisMachine(const std::string& Host) {
    return SameText(Host, "localhost") || Host == "127.0.0.1" || Host == "::1" || Host == ".";
}

class TCupsTransport : public IOutputTransport {
public:
    TCupsTransport(std::string Device, std::string Host, std::string Queue, std::string DocName)
        : FDevice(std::move(Device)), FHost(std::move(Host)), FQueue(std::move(Queue)), FDocName(std::move(DocName)) {
        if (FDocName.empty()) FDocName = "Linhagrafo";
        FBuffer.FlushPages = true;  // the queue's printer gets each page as it ends
    }
    ~TCupsTransport() override {
        try {
            Close(false);  // cancels the job
        } catch (...) {
            // A server that fails now keeps the job it never got whole; nothing may leave a
            // destructor.
        }
    }

    const std::string& Device() const override { return FDevice; }
    bool IsOpen() const override { return FJob > 0; }

    void Open() override {
        if (FJob > 0) return;
        std::string NoLibrary;
        if (!FApi && !(FApi = CupsApi(&NoLibrary)))
            throw EOutputError(TrFormat("cannot open %1: %2", {FDevice, NoLibrary}));
        FHttp = Connect();
        if (!FHttp)
            throw EOutputError(TrFormat("cannot open %1: cannot reach the print server %2", {FDevice, ServerName()}));
        int Job = FApi->cupsCreateJob(FHttp, FQueue.c_str(), FDocName.c_str(), 0, nullptr);
        if (Job <= 0) {
            // A queue the server does not have is said so: libcups reports it as the text of a
            // file error ("No such file or directory").
            std::string Why = ServerReason();  // before another request replaces it
            if (!HasQueue()) Why = TrFormat("the print server %1 has no queue %2", {ServerName(), FQueue});
            Disconnect();
            throw EOutputError(TrFormat("cannot open %1: %2", {FDevice, Why}));
        }
        if (FApi->cupsStartDocument(FHttp, FQueue.c_str(), Job, FDocName.c_str(), CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
            std::string Why = ServerReason();
            FJob = Job;
            Cancel();
            throw EOutputError(TrFormat("cannot open %1: %2", {FDevice, Why}));
        }
        FJob = Job;
    }

    void Write(std::string_view Data) override {
        if (FJob <= 0) throw EOutputError(TrFormat("cannot write %1: not open", {FDevice}));
        // Lines are gathered into large request chunks: one chunk per line would cost a chunk
        // header and a send for every few dozen bytes.
        FBuffer.Write(Data, [this](std::string_view Piece) { Send(Piece); });
    }

    void Flush() override {
        if (FJob > 0) FBuffer.Flush([this](std::string_view Piece) { Send(Piece); });
    }

    void Close(bool Commit) override {
        if (FJob <= 0) {
            FBuffer.Discard();
            Disconnect();
            return;
        }
        if (!Commit) {
            // The job is cancelled: what is still buffered would only be thrown away by the server.
            FBuffer.Discard();
            Cancel();
            return;
        }
        try {
            Flush();
        } catch (const EOutputError&) {
            // An incomplete document must not print.
            Cancel();
            throw;
        }
        ipp_status_t St = FApi->cupsFinishDocument(FHttp, FQueue.c_str());
        std::string Why = St > IPP_STATUS_OK_CONFLICTING ? std::string(FApi->cupsLastErrorString()) : std::string();
        FJob = 0;
        Disconnect();
        if (!Why.empty()) throw EOutputError(TrFormat("cannot print to %1: %2", {FDevice, Why}));
    }

private:
    void Send(std::string_view Data) {
        // The request body goes in one call per piece; the library loops over the socket itself,
        // so a piece is either accepted whole or the request has failed.
        WriteFully(FDevice, Data, [this](const char* P, size_t N) -> ssize_t {
            if (FApi->cupsWriteRequestData(FHttp, P, N) != HTTP_STATUS_CONTINUE)
                throw EOutputError(TrFormat("cannot write %1: %2", {FDevice, ServerReason()}));
            return static_cast<ssize_t>(N);
        });
    }

    std::string ServerName() const { return IsThisMachine(FHost) ? std::string(FApi->cupsServer()) : FHost; }

    bool HasQueue() const {
        cups_dest_t* Dest = FApi->cupsGetNamedDest(FHttp, FQueue.c_str(), nullptr);
        if (!Dest) return false;
        FApi->cupsFreeDests(1, Dest);
        return true;
    }

    std::string ServerReason() const {
        const char* Why = FApi->cupsLastErrorString();
        return (Why && *Why) ? Why : "the print server closed the connection";
    }

    http_t* Connect() const {
        // A job left open while the printer is slow must not time out on our side.
        if (IsThisMachine(FHost))
            return FApi->httpConnect2(FApi->cupsServer(), FApi->ippPort(), nullptr, AF_UNSPEC, FApi->cupsEncryption(), 1, 30000, nullptr);
        return FApi->httpConnect2(FHost.c_str(), FApi->ippPort(), nullptr, AF_UNSPEC, FApi->cupsEncryption(), 1, 30000, nullptr);
    }

    void Disconnect() {
        if (FHttp) FApi->httpClose(FHttp);
        FHttp = nullptr;
    }

    // The request in progress cannot carry another one; the job is cancelled on a connection of
    // its own, after the streaming one is dropped (which already aborts the document).
    void Cancel() {
        int Job = FJob;
        FJob = 0;
        Disconnect();
        if (Job <= 0) return;
        if (http_t* H = Connect()) {
            FApi->cupsCancelJob2(H, FQueue.c_str(), Job, 0);
            FApi->httpClose(H);
        }
    }

    std::string FDevice, FHost, FQueue, FDocName;
    const TCupsApi* FApi = nullptr;  // from the first Open; every other call follows one
    http_t* FHttp = nullptr;
    int FJob = 0;
    TWriteBuffer FBuffer;
};

}  // namespace

std::unique_ptr<IOutputTransport> CreateCupsTransport(const std::string& Device, const std::string& Host,
                                                      const std::string& Queue, const std::string& DocName) {
    return std::make_unique<TCupsTransport>(Device, Host, Queue, DocName);
}

}  // namespace linhagrafo
