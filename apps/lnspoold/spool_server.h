#pragma once
// The spool server's state and its delivery queue. One thread serves the connections (poll); a
// second one delivers confirmed jobs, so a slow printer never holds up a client.
//
// On disk, in the private spool folder (mode 0700):
//   job-<seq>-<random>.prn  the bytes of an entry, written by its client
//   <seq>.entry             an entry granted and not confirmed: removed with its job file when the
//                           connection that holds it ends, and at start (its client is gone)
//   <seq>.job               a confirmed entry: delivered, then removed with its job file; at
//                           start every one is delivered again, so a stop loses no confirmed job
// Both record files are written to a temporary name, synced and renamed, so a crash leaves either
// the old state or the new one.
#include <condition_variable>
#include <deque>
#include <map>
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
    int RetrySeconds = 10;
};

struct TEntry {
    std::string Seq;        // four digits
    std::string JobFile;    // full path in the spool folder
    std::string Device, DocName, AppName, ConnectionId;
    long Connection = 0;    // the server's number of the connection that holds it; 0 once confirmed
};

class TSpoolServer {
public:
    explicit TSpoolServer(TOptions Options);
    ~TSpoolServer();
    // Serves until StopFd becomes readable. Raises std::runtime_error when it cannot start.
    void Run(int StopFd);

private:
    struct TClient {
        int Fd = -1;
        long Number = 0;
        linhagrafo::TSpoolFrameReader Reader;
    };

    void Recover();
    void Listen();
    void Accept(int ListenFd, bool Unix);
    bool Serve(TClient& Client);  // false: drop the connection
    std::vector<std::string> Handle(TClient& Client, const std::vector<std::string>& Request);
    void DropClient(TClient& Client);
    std::string NextSeq();

    void Deliver(const TEntry& E);
    void DeliveryLoop();
    void Enqueue(const std::string& Seq);
    void RemoveEntryFiles(const TEntry& E, const char* Record);

    TOptions FOptions;
    std::vector<int> FListen;
    std::vector<bool> FListenUnix;
    std::map<int, TClient> FClients;
    long FNextClient = 1;
    int FNextSeq = 1;

    std::mutex FMutex;  // guards FEntries and FQueue between the two threads
    std::map<std::string, TEntry> FEntries;
    std::deque<std::string> FQueue;
    std::condition_variable FWake;
    bool FStopping = false;
    std::thread FDelivery;
};

// A text for the log: bytes outside printable ASCII as \xNN, so a client's value cannot forge
// log lines.
std::string LogText(const std::string& S);

}  // namespace lnspoold
