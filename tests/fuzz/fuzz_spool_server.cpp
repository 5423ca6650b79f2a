// What the spool server reads from others: the requests of a client (the TCP handshake, the
// fields of GET_ENTRY, WRITE_ENTRY and CONFIRM_ENTRY frames) arriving on its socket, and the job
// records it reads back from its queue folder at a start. Any bytes end in replies of the
// protocol's shape or a dropped connection; nothing is made, read or removed outside the
// server's private folders, a TCP peer gets nothing before it proves the secret, and no record of
// an unconfirmed entry survives a start.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "linhagrafo/printer/spool_auth.h"
#include "linhagrafo/printer/spool_wire.h"
#include "spool_server.h"

using namespace linhagrafo;
using namespace linhagrafo::fuzz;
namespace fs = std::filesystem;

namespace lnspoold {

struct TSpoolServerProbe {
    using TClient = TSpoolServer::TClient;
    // No delivery ever starts: a fuzzed device name is never opened.
    static void NeverDeliver(TSpoolServer& S) { S.FStopping = true; }
    static void SetSecret(TSpoolServer& S, const std::string& Secret) { S.FSecret = Secret; }
    static void Recover(TSpoolServer& S) { S.Recover(); }
    static bool Serve(TSpoolServer& S, TClient& C) { return S.Serve(C); }
    static void DropClient(TSpoolServer& S, TClient& C) { S.DropClient(C); }
    static std::vector<std::string> Handle(TSpoolServer& S, TClient& C, const std::vector<std::string>& Req, bool& Drop) {
        return S.Handle(C, Req, Drop);
    }
    static std::vector<TEntry> Entries(TSpoolServer& S) {
        std::vector<TEntry> Out;
        for (const auto& [Seq, E] : S.FEntries) Out.push_back(E);
        return Out;
    }
};

}  // namespace lnspoold

namespace {

using Probe = lnspoold::TSpoolServerProbe;
const std::string Secret = "a shared secret of the fuzz target";

void FreshFolder(const std::string& Path) {
    fs::remove_all(Path);
    fs::create_directories(Path);
    fs::permissions(Path, fs::perms::owner_all, fs::perm_options::replace);
}

// Reads every reply the server sent to the peer's end so far; each must be a frame "OK"/"ERR".
void DrainReplies(int Fd, TSpoolFrameReader& Replies, std::vector<std::vector<std::string>>& Got) {
    char Buf[8192];
    for (;;) {
        ssize_t N = ::recv(Fd, Buf, sizeof Buf, MSG_DONTWAIT);
        if (N <= 0) break;
        Replies.Feed(std::string_view(Buf, static_cast<size_t>(N)));
    }
    try {
        while (auto F = Replies.Next()) {
            LG_FUZZ_CHECK(F->size() == 2 && ((*F)[0] == "OK" || (*F)[0] == "ERR"), "a reply of another shape");
            Got.push_back(std::move(*F));
        }
    } catch (const ESpoolError& E) {
        Broken(std::string("the server sent a malformed frame: ") + E.what());
    }
}

bool ReadableRecord(const std::string& Record) {
    try {
        TSpoolFrameReader R;
        R.Feed(Record);
        const auto F = R.Next();
        if (!F || F->size() != 6) return false;
        const std::string &Seq = (*F)[0], &Job = (*F)[1];
        const auto Digit = [](char Ch) { return Ch >= '0' && Ch <= '9'; };
        const auto Named = [](char Ch) { return std::isalnum(static_cast<unsigned char>(Ch)) || Ch == '-' || Ch == '.'; };
        return Seq.size() == 4 && std::all_of(Seq.begin(), Seq.end(), Digit) && Job.size() >= 12 &&
               Job.rfind("job-", 0) == 0 && Job.substr(Job.size() - 4) == ".prn" && std::all_of(Job.begin(), Job.end(), Named);
    } catch (const ESpoolError&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size == 0) return 0;
    // The first byte: the client (bit 0: over TCP; bit 1: a TCP client that first passes the
    // handshake), and the record's kind (bit 2: a confirmed .job, else an .entry; bit 3: its job
    // file is there). Then the record's bytes and, after a line "----", the client's stream.
    const uint8_t Mode = Data[0];
    const auto Parts = SplitParts(AsText(Data + 1, Size - 1), 2);
    const std::string Record = Parts.empty() ? std::string() : Parts[0];
    const std::string Stream = Parts.size() > 1 ? Parts[1] : std::string();

    const std::string Root = ScratchFolder() + "/spool_server";
    const std::string SpoolDir = Root + "/spool", OutputDir = Root + "/out";
    FreshFolder(Root);
    FreshFolder(SpoolDir);
    FreshFolder(OutputDir);
    const std::string JobName = "job-0007-fuzzfuzz.prn";
    if (Mode & 8) WriteScratch("spool_server/spool/" + JobName, "bytes of an earlier job");
    const std::string RecordFile = SpoolDir + ((Mode & 4) ? "/0007.job" : "/0007.entry");
    WriteScratch(fs::relative(RecordFile, ScratchFolder()).string(), Record);

    lnspoold::TOptions O;
    O.SocketPath = Root + "/socket/lnspoold";
    O.SpoolDir = SpoolDir;
    O.OutputDir = OutputDir;
    O.MaxBuffered = 1u << 20;
    lnspoold::TSpoolServer S(O);
    Probe::NeverDeliver(S);
    Probe::SetSecret(S, Secret);

    // The start: the record read back.
    Probe::Recover(S);
    // A record the server can read (a frame of six fields: a four-digit sequence and a job file
    // name of the folder's own form first) is never left as an unconfirmed entry; one it cannot
    // read is left alone, with the files around it.
    if (!(Mode & 4)) {
        const bool Readable = ReadableRecord(Record);
        LG_FUZZ_CHECK(fs::exists(RecordFile) != Readable, Readable ? "an unconfirmed entry of an earlier run survived a start"
                                                                  : "an unreadable record was removed");
        LG_FUZZ_CHECK(Probe::Entries(S).empty(), "an unconfirmed entry of an earlier run was queued");
    }
    for (const auto& E : Probe::Entries(S)) {
        LG_FUZZ_CHECK(fs::path(E.JobFile).parent_path() == SpoolDir, "a record names a job outside the spool folder");
        LG_FUZZ_CHECK(E.Seq.size() == 4 && E.Connection == 0, "a recovered entry of another form");
    }

    // A client.
    int Pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Pair) != 0) Broken("socketpair");
    Probe::TClient C;
    C.Fd = Pair[0];
    C.Number = 1;
    C.Tcp = (Mode & 1) != 0;
    C.Authenticated = !C.Tcp;
    C.Peer = "fuzz";
    if (C.Tcp && (Mode & 2)) {
        // The handshake of a client that knows the secret.
        const std::string ClientNonce = SpoolNonce();
        bool Drop = false;
        auto R = Probe::Handle(S, C, {"HELLO", ClientNonce}, Drop);
        LG_FUZZ_CHECK(!Drop && R.size() == 2 && R[0] == "OK" && R[1].size() == 32, "HELLO refused");
        const std::string ServerNonce = R[1];
        R = Probe::Handle(S, C, {"AUTH", SpoolAuthProof(Secret, "client", ServerNonce, ClientNonce)}, Drop);
        LG_FUZZ_CHECK(!Drop && C.Authenticated && R.size() == 2 && R[0] == "OK" &&
                          R[1] == SpoolAuthProof(Secret, "server", ServerNonce, ClientNonce),
                      "the proof of the secret refused");
    }
    const bool Unproven = !C.Authenticated;
    TSpoolFrameReader Replies;
    std::vector<std::vector<std::string>> Got;
    size_t Sent = 0;
    bool Open = true;
    while (Open) {
        while (Sent < Stream.size()) {
            ssize_t N = ::send(Pair[1], Stream.data() + Sent, Stream.size() - Sent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (N <= 0) break;
            Sent += static_cast<size_t>(N);
        }
        if (Sent == Stream.size()) ::shutdown(Pair[1], SHUT_WR);
        Open = Probe::Serve(S, C);
        DrainReplies(Pair[1], Replies, Got);
    }
    // The connection ends: what it held and never confirmed goes with it.
    Probe::DropClient(S, C);
    ::close(Pair[1]);
    for (const auto& E : fs::directory_iterator(SpoolDir))
        LG_FUZZ_CHECK(E.path().extension() != ".entry" || E.path().string() == RecordFile,
                      "an entry of a closed connection survived it: " + E.path().filename().string());
    if (Unproven && !C.Authenticated)
        for (const auto& R : Got)
            LG_FUZZ_CHECK(R[0] == "ERR" || (R[1].size() == 32 && R[1].find_first_not_of("0123456789abcdefABCDEF") == std::string::npos),
                          "a TCP peer without the secret got an answer: " + R[1]);
    // What the server made stays in its folders: job files and records of its own naming.
    for (const auto& E : fs::directory_iterator(SpoolDir)) {
        const std::string N = E.path().filename().string();
        LG_FUZZ_CHECK(E.is_regular_file() && !E.is_symlink(), "the spool folder holds a non-file: " + N);
        LG_FUZZ_CHECK(N.rfind("job-", 0) == 0 || (N.size() == 8 && N.substr(4) == ".job") ||
                          (N.size() == 10 && N.substr(4) == ".entry"),
                      "a file of another name in the spool folder: " + N);
    }
    LG_FUZZ_CHECK(fs::is_empty(OutputDir), "something was delivered");
    for (const auto& E : fs::directory_iterator(Root)) {
        const std::string N = E.path().filename().string();
        LG_FUZZ_CHECK(N == "spool" || N == "out", "the server made " + N + " beside its folders");
    }
    return 0;
}
