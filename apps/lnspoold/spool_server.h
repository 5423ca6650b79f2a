#pragma once
// The spool server's state and its delivery queues. One thread serves the connections (poll, no
// call in it waits for a client); every device has a worker thread of its own, so a printer that
// fails or blocks holds up only its own jobs, never a client or another printer.
//
// On disk, in the private spool folder (mode 0700):
//   job-<seq>-<random>.prn  the bytes of an entry, written by its client (or by the server, for a
//                           remote client); created O_EXCL under a name nobody can predict
//   <seq>.entry             an entry granted and not confirmed: removed with its job file when the
//                           connection that holds it ends, and at start (its client is gone)
//   <seq>.job               a confirmed entry: delivered, then removed (record first, then job
//                           file); at start every one is delivered again, so a stop loses no
//                           confirmed job, and one whose job file is gone is finished
// Both record files are written to a temporary name, synced and renamed, so a crash leaves either
// the old state or the new one.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "linhagrafo/printer/spool_wire.h"

namespace lnspoold {

struct TOptions {
    std::string SocketPath;
    std::string SpoolDir;
    std::string OutputDir;
    std::string TcpAddress = "127.0.0.1";
    int TcpPort = 0;  // 0: no TCP listener
    // The shared secret of TCP clients; required when TCP listens beyond loopback.
    std::string SecretFile;
    std::chrono::milliseconds Retry{10000};
    // Time a TCP client has to finish the handshake (HELLO, AUTH) before it is dropped.
    std::chrono::milliseconds HandshakeTimeout{5000};
    // Bytes held for all connections together: unfinished requests and unsent replies.
    size_t MaxBuffered = 64u << 20;
    // Unsent replies of one connection (a client that does not read them is dropped).
    size_t MaxReplyQueue = 256u << 10;
    // Entries one connection may hold at a time.
    size_t MaxEntries = 64;
    // A listening Unix socket handed over by the service manager, served instead of making one at
    // SocketPath (which then names it); -1: none. The manager keeps the socket's file.
    int ListenFd = -1;
};

struct TEntry {
    std::string Seq;        // four digits
    std::string JobFile;    // full path in the spool folder
    std::string Device, DocName, AppName, ConnectionId;
    long Connection = 0;    // the server's number of the connection that holds it; 0 once confirmed
    bool WriteFailed = false;  // a piece of its job could not be written: it can never be confirmed
};

class TSpoolServer {
    // The fuzz target of what the server reads (tests/fuzz/fuzz_spool_server.cpp).
    friend struct TSpoolServerProbe;

public:
    explicit TSpoolServer(TOptions Options);
    ~TSpoolServer();
    // Serves until StopFd becomes readable. Raises std::runtime_error when it cannot start.
    // Returns false when a delivery was still running after the stop (a device call that does not
    // return): the caller then ends the process without destroying the server; the job stays
    // queued on disk for the next start.
    bool Run(int StopFd);

private:
    struct TClient {
        int Fd = -1;
        long Number = 0;
        bool Tcp = false;
        bool Authenticated = false;
        std::string ServerNonce, ClientNonce;  // of a HELLO
        std::string Peer;                      // for the log
        std::chrono::steady_clock::time_point Deadline{};  // of the handshake, while not authenticated
        linhagrafo::TSpoolFrameReader Reader;
        std::string Out;                       // replies not sent yet
    };
    // The jobs of one device, delivered in order by one thread.
    struct TWorker {
        std::string Key;
        std::deque<std::string> Queue;
        std::chrono::steady_clock::time_point NotBefore{};
        std::thread Thread;
        bool Ended = false;
    };

    void CheckTcpAddress();
    void PrepareFolders();
    void RemoveOwnTemporaries();
    // The output folder as opened at the start, still as it was checked; empty when it is,
    // else why a delivery there is refused.
    std::string OutputFolderTrouble() const;
    bool PeerIsThisUser(int Fd, std::string& Who) const;
    size_t Unauthenticated() const;
    void DropLateHandshakes();
    void Recover();
    void Listen();
    void Accept(int ListenFd, bool Unix);
    bool Serve(TClient& Client);  // false: drop the connection
    bool Flush(TClient& Client);  // false: drop the connection
    std::vector<std::string> Handle(TClient& Client, const std::vector<std::string>& Request, bool& Drop);
    std::vector<std::string> Authenticate(TClient& Client, const std::vector<std::string>& Request, bool& Drop);
    void DropClient(TClient& Client);
    void Refuse(TClient& Client, const std::string& Why);
    size_t Buffered() const;
    std::string NextSeq();
    size_t EntriesHeldBy(long Connection);

    void Deliver(const TEntry& E);
    void WorkerLoop(TWorker& W);
    void Enqueue(const std::string& Seq);
    void RemoveEntryFiles(const TEntry& E, const char* Record);
    bool StopWorkers();

    TOptions FOptions;
    std::string FSecret;
    int FOutputFd = -1;         // the output folder, opened once at the start and checked
    dev_t FOutputDev = 0;
    ino_t FOutputIno = 0;
    size_t FMaxUnauthenticated = 32;  // a share of the descriptors for TCP peers still in the handshake
    std::vector<int> FListen;
    std::vector<bool> FListenUnix;
    std::map<int, TClient> FClients;
    long FNextClient = 1;
    int FNextSeq = 1;
    bool FAcceptPaused = false;
    std::chrono::steady_clock::time_point FAcceptAgain{};

    std::mutex FMutex;  // guards FEntries, FWorkers and FStopping between the threads
    std::map<std::string, TEntry> FEntries;
    std::map<std::string, std::unique_ptr<TWorker>> FWorkers;
    std::condition_variable FWake;
    bool FStopping = false;
    int FStopEvent = -1;  // readable once the server stops: ends a delivery waiting on its device
};

// A text for the log: bytes outside printable ASCII as \xNN, so a client's value cannot forge
// log lines.
std::string LogText(const std::string& S);

}  // namespace lnspoold
