// The spool server, run as its own program on a private socket and folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <ctime>
#include <sstream>

#include "linhagrafo/printer/spool_client.h"
#include "printer_test_util.h"

using namespace linhagrafo;
namespace fs = std::filesystem;

namespace {

// The path is put together from LG_BINARY_DIR, the build tree the tests were compiled for.
// Fixtures and tests that run the program check it with access(X_OK) first, so a build without the
// server reports skipped tests instead of failed ones.
const std::string ServerBinary = std::string(LG_BINARY_DIR) + "/apps/lnspoold/lnspoold";

// The result is 146 bytes: 11 for the text line and ESC @, 4 for the NUL group, 128 for 0x80 to
// 0xFF, and 3 for CR LF FF. Code that stops at a NUL, translates line ends or recodes characters
// on the way would change them, so the tests compare the whole string.
std::string PrinterBytes() {
    std::string S = "Linha 1\r\n\x1B@";
    // The length is given because a string built from the literal alone would end at its first NUL
    // and add nothing.
    S += std::string("\0\x1Bx\0", 4);
    for (int C = 0x80; C <= 0xFF; ++C) S += static_cast<char>(C);
    return S + "\r\n\f";
}

// The three parts of a GetEntry reply, as DecodeSplResult splits them. File is where the client
// puts the job's bytes, and Seq is what confirms or cancels the entry. Seq also names the record
// that a confirmed job keeps in the spool folder, as Seq + ".job".
struct TGranted {
    std::string Conect, File, Seq;
};

// The server's ports: LPT1 a file standing for a device, LPT2 a device in a folder that does not
// exist yet, LPT3 a device missing from an existing folder, LPT4 a FIFO (made by the tests that
// use it).
class SpoolServer : public ::testing::Test {
protected:
    // LPT1's file has to exist before a job arrives, because the server treats a missing device as
    // a failed delivery. A skip here returns before Start, and GoogleTest then leaves out the test
    // body as well.
    void SetUp() override {
        if (::access(ServerBinary.c_str(), X_OK) != 0) GTEST_SKIP() << "lnspoold not built at " << ServerBinary;
        fs::create_directories(Dir / "cfg");
        lgtest::WriteFile(Dir / "lp0", "");
        Start();
    }
    // Extra options stay for the restarts of the test; Prefix runs the server through a wrapper.
    void Start(const std::vector<std::string>& Extra = {}, const std::vector<std::string>& Prefix = {}) {
        // A non-empty Extra replaces the earlier options as a whole, it does not add to them. A
        // test that wants another option and the short retry interval must therefore repeat
        // "--retry 0.05", while a plain Start() runs with the options used last.
        if (!Extra.empty()) Options = Extra;
        // The wrapper's words come first, so the server's path and arguments become the wrapper's
        // own arguments. With "/bin/sh -c script" the shell sees ServerBinary as $0 and the rest
        // as "$@".
        std::vector<std::string> Argv = Prefix;
        for (const std::string& A : {ServerBinary, std::string("--socket"), Socket(), std::string("--spool-dir"),
                                     Dir / "spool", std::string("--output-dir"), Dir / "out"})
            Argv.push_back(A);
        Argv.insert(Argv.end(), Options.begin(), Options.end());
        Server.Start(Argv, Env(), Dir / "log");
        // One client object makes the whole series of polls.
        // UnfinishedRequestsOfAllConnectionsAreBounded counts on the server having numbered a
        // single connection before its own clients, so a new client for each poll could shift
        // those numbers.
        auto Probe = CoKRVSpool::CreateAt(Socket());
        // The wait also ends when the server exits, and the second Running() check then turns that
        // into a failure with the log attached, without using up the whole waiting time.
        ASSERT_TRUE(lgtest::WaitFor([&] { return Probe->Status() == 1 || !Server.Running(); }) && Server.Running())
            << Log();
    }
    // The paths depend on Dir alone, so a restarted server, or a second one started with Env(),
    // meets the same devices and configuration as the first.
    std::vector<std::string> Env() const {
        return {"LINHAGRAFO_CONFIG_DIR=" + (Dir / "cfg"), "LINHAGRAFO_LPT1=" + (Dir / "lp0"),
                "LINHAGRAFO_LPT2=" + (Dir / "later/lp1"), "LINHAGRAFO_LPT3=" + (Dir / "lp2"),
                "LINHAGRAFO_LPT4=" + (Dir / "fifo")};
    }
    // The old server has to be gone first: one that finds another listening on the same socket
    // gives up. The spool and output folders are kept, so jobs confirmed before the restart are
    // still there for the new run.
    void Restart(const std::vector<std::string>& Extra, const std::vector<std::string>& Prefix = {}) {
        Server.Stop(SIGTERM);
        Start(Extra, Prefix);
    }
    size_t Count(const std::string& Text) const {
        const std::string L = Log();
        size_t N = 0;
        // The search moves on by one character after a match, so overlapping matches count too:
        // "aa" is found twice in "aaa". The log messages looked for here do not overlap
        // themselves.
        for (size_t At = L.find(Text); At != std::string::npos; At = L.find(Text, At + 1)) ++N;
        return N;
    }
    std::string Socket() const { return Dir / "s.sock"; }
    std::string Log() const { return lgtest::ReadFile(Dir / "log"); }
    // Job files and ".job" records both appear, in no particular order. The iterator throws when
    // the folder does not exist, so this is for use after a server has started and made it.
    std::vector<std::string> SpoolFiles() const {
        std::vector<std::string> Out;
        for (const auto& E : fs::directory_iterator(Dir.Path() / "spool")) Out.push_back(E.path().filename().string());
        return Out;
    }
    // Throws ESpoolError when the server refuses the entry. The default document name has a
    // Latin-1 byte and a line break in it, so ordinary tests send such a name too, and
    // WholePrintIsDeliveredToTheLocalPort looks for its escaped form in the log.
    TGranted Entry(IKRVSpool& S, const std::string& Device, const std::string& Doc = "Relat\xF3rio\r\nCONFIRM_ENTRY") {
        TGranted G;
        DecodeSplResult(S.GetEntry(Doc, "VENDAS", Device, "VENDAS140509"), G.Conect, G.File, G.Seq);
        return G;
    }

    // Members are destroyed in reverse order of declaration, so with Dir first the folder object
    // outlives the server process object that works inside it.
    lgtest::TTempDir Dir;
    lgtest::TChild Server;
    // The short retry interval lets tests that wait for a second attempt see it within the limit
    // of WaitFor.
    std::vector<std::string> Options{"--retry", "0.05"};
};

// This is the normal order for a client on the same machine: get an entry, write straight into the
// granted file, then confirm. Confirming is what releases the file for delivery, so the writing
// has to be finished by then.
TEST_F(SpoolServer, WholePrintIsDeliveredToTheLocalPort) {
    auto S = CoKRVSpool::CreateAt(Socket());
    EXPECT_EQ(S->Status(), 1);
    TGranted G = Entry(*S, "LPT1");
    EXPECT_EQ(G.Conect, "VENDAS140509");
    EXPECT_EQ(G.Seq.size(), 4u);
    EXPECT_EQ(fs::path(G.File).parent_path(), Dir.Path() / "spool");
    lgtest::WriteFile(G.File, PrinterBytes());
    S->ConfirmEntry(G.Seq);
    // Delivery goes on apart from the confirm call, so the device is polled until its content
    // equals the job. The job file and record may go a moment later, hence the separate wait for
    // the empty folder.
    ASSERT_TRUE(lgtest::WaitFor([&] { return lgtest::ReadFile(Dir / "lp0") == PrinterBytes(); })) << Log();
    // Delivered jobs leave nothing in the spool folder.
    EXPECT_TRUE(lgtest::WaitFor([&] { return SpoolFiles().empty(); })) << Log();
    EXPECT_NE(Log().find("entry " + G.Seq + " granted to VENDAS140509"), std::string::npos) << Log();
    // The document name is logged with its control bytes escaped: it cannot forge a log line.
    EXPECT_NE(Log().find("Relat\\xF3rio\\x0D\\x0ACONFIRM_ENTRY"), std::string::npos) << Log();
}

// Started by a service manager: the server takes the socket it is handed, serves on it, and leaves
// it in place when it stops, so that the manager starts it again at the next connection.
TEST_F(SpoolServer, ServesTheSocketTheServiceManagerHandsOver) {
    // The fixture's server has to end first, because the next one works on the same spool and
    // output folders.
    Server.Stop(SIGTERM);
    const fs::path Run = Dir / "run";
    fs::create_directories(Run);
    fs::permissions(Run, fs::perms::owner_all);
    const std::string Path = Run / "lnspoold.sock";
    sockaddr_un A{};
    A.sun_family = AF_UNIX;
    // The extra byte copies the terminating NUL. Path with its NUL must fit in sun_path, which
    // holds 108 bytes on Linux.
    std::memcpy(A.sun_path, Path.c_str(), Path.size() + 1);
    const int Fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
    // The socket listens before the server exists, so the kernel can already queue connections for
    // it, as it does when a service manager holds the socket.
    ASSERT_EQ(::listen(Fd, 16), 0);
    // No --socket is given; the listening descriptor goes to Start as its last argument instead.
    // The test closes its own copy right afterwards, which leaves the server's copy as the one in
    // use.
    Server.Start({ServerBinary, "--spool-dir", Dir / "spool", "--output-dir", Dir / "out", "--retry", "0.05"}, Env(),
                 Dir / "log", Fd);
    ::close(Fd);

    auto S = CoKRVSpool::CreateAt(Path);
    ASSERT_TRUE(lgtest::WaitFor([&] { return S->Status() == 1 || !Server.Running(); }) && Server.Running()) << Log();
    TGranted G = Entry(*S, "LPT1");
    lgtest::WriteFile(G.File, PrinterBytes());
    S->ConfirmEntry(G.Seq);
    ASSERT_TRUE(lgtest::WaitFor([&] { return lgtest::ReadFile(Dir / "lp0") == PrinterBytes(); })) << Log();
    EXPECT_NE(Log().find("listening on " + Path + " (socket of the service manager)"), std::string::npos) << Log();
    Server.Stop(SIGTERM);
    struct stat St{};
    // Closing a bound Unix socket does not remove its file, only an unlink does. Finding the name
    // after the stop therefore shows that the server did not delete it.
    EXPECT_EQ(::lstat(Path.c_str(), &St), 0) << "the service manager's socket was removed";
}

// The file checks follow CancelEntry without any waiting: the entry's file has to be gone by the
// time the call returns.
TEST_F(SpoolServer, CancelledEntryDeliversNothingAndLeavesNoFile) {
    auto S = CoKRVSpool::CreateAt(Socket());
    TGranted G = Entry(*S, "LPT1");
    lgtest::WriteFile(G.File, "cancelado\r\n");
    S->CancelEntry(G.Seq);
    EXPECT_FALSE(fs::exists(G.File));
    EXPECT_TRUE(SpoolFiles().empty());
    // A cancelled entry cannot be confirmed afterwards.
    EXPECT_THROW(S->ConfirmEntry(G.Seq), ESpoolError);
    // The queue works in order: the next job's arrival shows that the cancelled one never came.
    TGranted Next = Entry(*S, "LPT1");
    lgtest::WriteFile(Next.File, "segundo\r\n");
    S->ConfirmEntry(Next.Seq);
    ASSERT_TRUE(lgtest::WaitFor([&] { return !lgtest::ReadFile(Dir / "lp0").empty(); })) << Log();
    EXPECT_EQ(lgtest::ReadFile(Dir / "lp0"), "segundo\r\n");
}

// An entry belongs to the connection that asked for it, and knowing its Seq is not enough to act
// on it. The refused attempts must also leave the entry as it was, which the owner's successful
// confirm at the end shows.
TEST_F(SpoolServer, AnotherConnectionCannotConfirmOrCancelAnEntry) {
    auto Owner = CoKRVSpool::CreateAt(Socket());
    auto Other = CoKRVSpool::CreateAt(Socket());
    TGranted G = Entry(*Owner, "LPT1");
    lgtest::WriteFile(G.File, "dono\r\n");
    try {
        Other->ConfirmEntry(G.Seq);
        // FAIL records the failure and returns from the test. It does not throw ESpoolError, so
        // the handler below cannot take a missing refusal for the expected one. The later tests
        // with this pattern rely on the same thing.
        FAIL() << "confirmed from another connection";
    } catch (const ESpoolError& E) {
        EXPECT_NE(std::string(E.what()).find("held by another connection"), std::string::npos) << E.what();
    }
    EXPECT_THROW(Other->CancelEntry(G.Seq), ESpoolError);
    EXPECT_TRUE(fs::exists(G.File));
    Owner->ConfirmEntry(G.Seq);
    EXPECT_TRUE(lgtest::WaitFor([&] { return lgtest::ReadFile(Dir / "lp0") == "dono\r\n"; })) << Log();
}

TEST_F(SpoolServer, ConnectionThatEndsGivesItsEntriesUp) {
    std::string File;
    {
        auto S = CoKRVSpool::CreateAt(Socket());
        TGranted G = Entry(*S, "LPT1");
        // The path is copied out because G ends with the block. The client ends there too, without
        // having confirmed or cancelled.
        File = G.File;
        lgtest::WriteFile(File, "meio");
    }
    // The server notices the closed connection in its own time, so the file's removal has to be
    // polled for.
    EXPECT_TRUE(lgtest::WaitFor([&] { return !fs::exists(File); })) << Log();
}

TEST_F(SpoolServer, ServerKilledBetweenEntryAndConfirmDeliversNoHalfJob) {
    auto S = CoKRVSpool::CreateAt(Socket());
    TGranted G = Entry(*S, "LPT1");
    lgtest::WriteFile(G.File, "metade de um");
    // SIGKILL leaves the server no chance to clean up, so the file of the unconfirmed entry is
    // still there when the next run begins and that run has to remove it. Start returns once the
    // new server answers, which is why the checks after it need no waiting.
    Server.Stop(SIGKILL);
    Start();
    EXPECT_FALSE(fs::exists(G.File));
    EXPECT_TRUE(SpoolFiles().empty());
    EXPECT_EQ(lgtest::ReadFile(Dir / "lp0"), "");
    EXPECT_TRUE(fs::is_empty(Dir.Path() / "out"));
    // The old connection died with the server: its confirm is an error, not a silent success.
    EXPECT_THROW(S->ConfirmEntry(G.Seq), ESpoolError);
}

TEST_F(SpoolServer, ConfirmedJobThatCouldNotBeDeliveredSurvivesARestart) {
    auto S = CoKRVSpool::CreateAt(Socket());
    // LPT2's device is in a folder that does not exist yet: delivery fails and the job waits.
    TGranted G = Entry(*S, "LPT2");
    lgtest::WriteFile(G.File, PrinterBytes());
    S->ConfirmEntry(G.Seq);
    // Waiting for the logged failure makes sure the job has been tried and put back before the
    // stop. Otherwise the test could pass with a job that was merely still in the queue.
    ASSERT_TRUE(lgtest::WaitFor([&] { return Log().find("not delivered") != std::string::npos; })) << Log();
    Server.Stop(SIGTERM);
    // A waiting job consists of two files, the record and the job's bytes. Both have to survive
    // the stop, since the next run has nothing else to rebuild its queue from.
    EXPECT_TRUE(fs::exists(Dir.Path() / "spool" / (G.Seq + ".job")));
    EXPECT_TRUE(fs::exists(G.File));
    fs::create_directories(Dir.Path() / "later");
    // The device is made before Start, so the first attempt of the new run can already succeed.
    lgtest::WriteFile(Dir / "later/lp1", "");
    Start();
    ASSERT_TRUE(lgtest::WaitFor([&] { return lgtest::ReadFile(Dir / "later/lp1") == PrinterBytes(); })) << Log();
    EXPECT_TRUE(lgtest::WaitFor([&] { return SpoolFiles().empty(); })) << Log();
}

TEST_F(SpoolServer, OtherDevicesGoToTheOutputFolderNeverToTheClientsPath) {
    auto S = CoKRVSpool::CreateAt(Socket());
    // The device name is an absolute path in a folder the server could write to. A server that
    // used it as a file name would create Target, and the check below would find it.
    const std::string Target = Dir / "client-chosen.prn";
    TGranted G = Entry(*S, Target);
    lgtest::WriteFile(G.File, "arquivo\r\n");
    S->ConfirmEntry(G.Seq);
    // Only finished jobs carry a visible name there.
    auto Delivered = [&] {
        std::vector<std::string> Out;
        for (const auto& E : fs::directory_iterator(Dir.Path() / "out"))
            if (E.path().filename().string()[0] != '.') Out.push_back(E.path().string());
        return Out;
    };
    ASSERT_TRUE(lgtest::WaitFor([&] { return !Delivered().empty(); })) << Log();
    EXPECT_FALSE(fs::exists(Target));
    ASSERT_EQ(Delivered().size(), 1u);
    EXPECT_EQ(lgtest::ReadFile(Delivered()[0]), "arquivo\r\n");
}

TEST_F(SpoolServer, ConnectionIdThatWouldBreakTheReplyIsRefused) {
    auto S = CoKRVSpool::CreateAt(Socket());
    // The id comes back inside the GetEntry reply, where DecodeSplResult picks out the fields. A
    // "|" or a line break in it could pass for the start of another field, here a second SPLNAME
    // with a path of the client's choosing.
    EXPECT_THROW(S->GetEntry("d", "a", "LPT1", "X|SPLNAME=/etc/passwd"), ESpoolError);
    EXPECT_THROW(S->GetEntry("d", "a", "LPT1", "X\r\nY"), ESpoolError);
    // The refusal has to come before a job file is made, or each refused request would leave one
    // behind.
    EXPECT_TRUE(SpoolFiles().empty());
}

// A connection that speaks frames by hand, for clients that misbehave.
class TRawClient {
public:
    // A TCP connection to Port on 127.0.0.1.
    explicit TRawClient(int Port) {
        sockaddr_in A{};
        A.sin_family = AF_INET;
        A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        A.sin_port = htons(static_cast<uint16_t>(Port));
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(FFd, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0) {
            ::close(FFd);
            FFd = -1;
        }
    }
    explicit TRawClient(const std::string& Path) {
        sockaddr_un A{};
        A.sun_family = AF_UNIX;
        std::memcpy(A.sun_path, Path.c_str(), Path.size() + 1);
        // Not waiting for a server whose backlog is full: such a client is simply not connected.
        FFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (::connect(FFd, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0) {
            ::close(FFd);
            FFd = -1;
            return;
        }
        ::fcntl(FFd, F_SETFL, 0);
    }
    ~TRawClient() { Close(); }
    bool Connected() const { return FFd >= 0; }
    void Close() {
        if (FFd >= 0) ::close(FFd);
        FFd = -1;
    }
    // False once the server has closed the connection.
    bool Send(const std::string& Bytes) {
        size_t Sent = 0;
        while (Sent < Bytes.size()) {
            ssize_t N = ::send(FFd, Bytes.data() + Sent, Bytes.size() - Sent, MSG_NOSIGNAL);
            if (N < 0 && errno == EINTR) continue;
            if (N <= 0) return false;
            Sent += static_cast<size_t>(N);
        }
        return true;
    }
    // Frames received until Count of them came, the server closed (Eof) or 10 s passed.
    std::vector<std::vector<std::string>> Read(size_t Count) {
        std::vector<std::vector<std::string>> Out;
        auto End = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Out.size() < Count) {
            while (auto F = FReader.Next()) {
                Out.push_back(*F);
                if (Out.size() == Count) return Out;
            }
            pollfd P{FFd, POLLIN, 0};
            if (std::chrono::steady_clock::now() > End || ::poll(&P, 1, 100) < 0) break;
            if (!(P.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char Buf[65536];
            ssize_t N = ::recv(FFd, Buf, sizeof Buf, 0);
            if (N <= 0) {
                Eof = true;
                break;
            }
            FReader.Feed(std::string_view(Buf, static_cast<size_t>(N)));
        }
        return Out;
    }
    bool Eof = false;

private:
    int FFd = -1;
    TSpoolFrameReader FReader;
};

TEST_F(SpoolServer, MissingDeviceIsAFailedDeliveryNeverAFileInItsPlace) {
    auto S = CoKRVSpool::CreateAt(Socket());
    TGranted G = Entry(*S, "LPT3");
    lgtest::WriteFile(G.File, "primeiro\r\n");
    S->ConfirmEntry(G.Seq);
    // Two failures show that the job was tried again and not given up after the first attempt.
    ASSERT_TRUE(lgtest::WaitFor([&] { return Count("not delivered") >= 2; })) << Log();
    EXPECT_NE(Log().find("does not exist"), std::string::npos) << Log();
    EXPECT_FALSE(fs::exists(Dir / "lp2"));
    // The device appears: the job kept for another try reaches it, and the next job follows it
    // instead of replacing it.
    lgtest::WriteFile(Dir / "lp2", "");
    ASSERT_TRUE(lgtest::WaitFor([&] { return lgtest::ReadFile(Dir / "lp2") == "primeiro\r\n"; })) << Log();
    TGranted Next = Entry(*S, "LPT3");
    lgtest::WriteFile(Next.File, "segundo\r\n");
    S->ConfirmEntry(Next.Seq);
    EXPECT_TRUE(lgtest::WaitFor([&] { return lgtest::ReadFile(Dir / "lp2") == "primeiro\r\nsegundo\r\n"; })) << Log();
}

TEST_F(SpoolServer, FailingAndBlockedDevicesHoldUpNoOtherDeviceAndStopIsPrompt) {
    // A retry interval far beyond the test's waits: another device's job that had to wait for it
    // would never arrive in time.
    Restart({"--retry", "60"});
    ASSERT_EQ(::mkfifo((Dir / "fifo").c_str(), 0600), 0);
    // A reader that never reads: the device takes the first 64 KiB, then blocks.
    int Reader = ::open((Dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The reader must be open before the job is confirmed, since a FIFO cannot take data from a
    // writer while nobody has it open for reading.
    ASSERT_GE(Reader, 0);
    // A Linux pipe holds 65536 bytes by default, so 234464 of the 300000 are left over and the
    // delivery cannot finish until someone reads.
    const std::string Big(300000, 'B');
    auto S = CoKRVSpool::CreateAt(Socket());
    TGranted Failing = Entry(*S, "LPT2");
    lgtest::WriteFile(Failing.File, "falha\r\n");
    S->ConfirmEntry(Failing.Seq);
    TGranted Blocked = Entry(*S, "LPT4");
    lgtest::WriteFile(Blocked.File, Big);
    S->ConfirmEntry(Blocked.Seq);
    // From here on LPT2's job is in its 60 second pause, so the LPT1 jobs below are sent while one
    // device is waiting and another has a large job under way.
    ASSERT_TRUE(lgtest::WaitFor([&] { return Log().find("entry " + Failing.Seq + " not delivered") != std::string::npos; }))
        << Log();
    for (const char* Job : {"um\r\n", "dois\r\n"}) {
        TGranted G = Entry(*S, "LPT1");
        lgtest::WriteFile(G.File, Job);
        S->ConfirmEntry(G.Seq);
    }
    // The exact text also checks that the jobs for one device arrive in the order of their
    // confirmation.
    EXPECT_TRUE(lgtest::WaitFor([&] { return lgtest::ReadFile(Dir / "lp0") == "um\r\ndois\r\n"; })) << Log();
    // New clients are served meanwhile.
    EXPECT_EQ(CoKRVSpool::CreateAt(Socket())->Status(), 1);

    // SIGTERM ends the server (its own exit, not the SIGKILL that follows a stop ignored), and
    // both undelivered jobs stay queued.
    Server.Stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(Server.Status()) && WEXITSTATUS(Server.Status()) == 0) << Server.Status() << "\n" << Log();
    EXPECT_TRUE(fs::exists(Dir.Path() / "spool" / (Failing.Seq + ".job")));
    EXPECT_TRUE(fs::exists(Dir.Path() / "spool" / (Blocked.Seq + ".job")));

    // A reader that reads: the blocked job arrives whole after the restart.
    ::close(Reader);
    // With the server gone and the old reader closed, the pipe has no open end left and the kernel
    // drops the bytes still in it. What is read from now on comes from the new run alone and has
    // to start at the first byte of the job.
    Reader = ::open((Dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(Reader, 0);
    Start({"--retry", "0.05"});
    std::string Got;
    EXPECT_TRUE(lgtest::WaitFor([&] {
        char Buf[65536];
        ssize_t N;
        while ((N = ::read(Reader, Buf, sizeof Buf)) > 0) Got.append(Buf, static_cast<size_t>(N));
        // The read loop stops when the pipe is empty for the moment, and WaitFor calls again with
        // Got kept. Waiting for the record to disappear as well makes sure the job is finished, so
        // the comparison below would also show bytes sent twice.
        return Got.size() >= Big.size() && !fs::exists(Dir.Path() / "spool" / (Blocked.Seq + ".job"));
    })) << Log();
    EXPECT_EQ(Got, Big);
    ::close(Reader);
}

TEST_F(SpoolServer, RecordWhoseJobFileIsGoneIsFinishedAtStart) {
    auto S = CoKRVSpool::CreateAt(Socket());
    TGranted G = Entry(*S, "LPT2");
    lgtest::WriteFile(G.File, "entregue\r\n");
    S->ConfirmEntry(G.Seq);
    ASSERT_TRUE(lgtest::WaitFor([&] { return Count("not delivered") >= 1; })) << Log();
    Server.Stop(SIGTERM);
    // As a server killed between removing the job file and the record leaves it.
    fs::remove(G.File);
    fs::create_directories(Dir.Path() / "later");
    // The device is made available on purpose: if the job were still tried, the attempt could
    // succeed and leave a trace in this file.
    lgtest::WriteFile(Dir / "later/lp1", "");
    // At least one failure is in the log by now, and the final comparison expects the same number
    // after the restart. That works because the new run's log lines follow the earlier ones
    // instead of replacing them.
    const size_t FailuresBefore = Count("not delivered");
    Start();
    EXPECT_TRUE(lgtest::WaitFor([&] { return SpoolFiles().empty(); })) << Log();
    EXPECT_NE(Log().find("entry " + G.Seq + " confirmed in an earlier run has no job file left"), std::string::npos) << Log();
    // Nothing is retried and nothing reaches the device.
    EXPECT_EQ(Count("not delivered"), FailuresBefore) << Log();
    EXPECT_EQ(lgtest::ReadFile(Dir / "later/lp1"), "");
}

TEST_F(SpoolServer, LinksPlantedUnderTheOutputNamesAreNotWrittenThrough) {
    auto S = CoKRVSpool::CreateAt(Socket());
    const std::string Victim = Dir / "victim";
    lgtest::WriteFile(Victim, "precioso");
    TGranted G = Entry(*S, "arquivo");
    // Every name the job could take in the next seconds, and its hidden temporary names, point
    // at the victim.
    const std::time_t Now = std::time(nullptr);
    // Seven seconds are covered, from one before now to five after, with two names each, so 14
    // links are made. The second before allows for the clock moving on around the call, the later
    // ones for a slow start of the delivery.
    for (std::time_t T = Now - 1; T <= Now + 5; ++T) {
        std::tm Tm{};
        ::localtime_r(&T, &Tm);
        char Stamp[32];
        std::strftime(Stamp, sizeof Stamp, "%Y%m%d-%H%M%S", &Tm);
        // This repeats the pattern the server uses for output names, with the stamp in local time.
        // The two have to be kept in step, or the links stand under names that no job takes.
        const std::string Name = "job-" + G.Seq + "-" + Stamp + "-arquivo.prn";
        for (const std::string& N : {Name, "." + Name + ".tmp"}) fs::create_symlink(Victim, Dir.Path() / "out" / N);
    }
    lgtest::WriteFile(G.File, "trabalho\r\n");
    S->ConfirmEntry(G.Seq);
    ASSERT_TRUE(lgtest::WaitFor([&] { return Log().find("entry " + G.Seq + " delivered") != std::string::npos; })) << Log();
    EXPECT_EQ(lgtest::ReadFile(Victim), "precioso");
    std::vector<std::string> Jobs;
    // is_regular_file follows links, so a link to the victim counts as a regular file too. The
    // is_symlink check is what leaves the planted names out and keeps only what the server made.
    for (const auto& E : fs::directory_iterator(Dir.Path() / "out"))
        if (E.is_regular_file() && !E.is_symlink()) Jobs.push_back(lgtest::ReadFile(E.path().string()));
    EXPECT_EQ(Jobs, std::vector<std::string>{"trabalho\r\n"});
}

TEST_F(SpoolServer, SecondServerOnTheSameFoldersTouchesNoEntryOfTheFirst) {
    auto S = CoKRVSpool::CreateAt(Socket());
    TGranted G = Entry(*S, "LPT1");
    lgtest::WriteFile(G.File, "do primeiro\r\n");
    lgtest::TChild Second({ServerBinary, "--socket", Socket(), "--spool-dir", Dir / "spool", "--output-dir", Dir / "out"},
                          Env(), Dir / "second.log");
    // The second server must find the first one before it tidies the spool folder. A starting
    // server removes the files of unconfirmed entries, and the first server's open entry would
    // look like one of them.
    ASSERT_TRUE(lgtest::WaitFor([&] { return !Second.Running(); }));
    EXPECT_NE(lgtest::ReadFile(Dir / "second.log").find("another server already listens"), std::string::npos)
        << lgtest::ReadFile(Dir / "second.log");
    EXPECT_TRUE(fs::exists(G.File));
    S->ConfirmEntry(G.Seq);
    EXPECT_TRUE(lgtest::WaitFor([&] { return lgtest::ReadFile(Dir / "lp0") == "do primeiro\r\n"; })) << Log();
}

// One folder that the server must refuse to start with. Mode is what the folder is given and also
// what it must still have afterwards, OtherUser hands it to user 65534, and Message is a part of
// the expected log text.
struct TFolderCase {
    const char* Name;
    const char* Folder;  // "sock", "spool", "out", "holder" (the spool folder's) or "deep" (its grandparent)
    mode_t Mode;
    bool OtherUser;
    const char* Message;
};

const TFolderCase FolderCases[] = {
    {"SocketFolderOpenToOthers", "sock", 0755, false, "has mode 0755"},
    {"SocketFolderOfAnotherUser", "sock", 0700, true, "belongs to user 65534"},
    {"SpoolFolderOfAnotherUser", "spool", 0700, true, "belongs to user 65534"},
    {"OutputFolderOfAnotherUser", "out", 0755, true, "belongs to user 65534"},
    // The spool folder is then made inside a folder that another user could change.
    {"SpoolFolderInAFolderOfAnotherUser", "holder", 0755, true, "that holds the spool folder belongs to user 65534"},
    {"SpoolFolderFurtherDownAFolderOfAnotherUser", "deep", 0755, true, "that holds the spool folder belongs to user 65534"},
};

// Not derived from SpoolServer, because that fixture starts a server in SetUp and requires it to
// come up, while here each start has to fail.
class SpoolServerFolders : public ::testing::TestWithParam<TFolderCase> {};

TEST_P(SpoolServerFolders, StartIsRefusedAndTheFolderLeftAsItIs) {
    const TFolderCase& C = GetParam();
    if (::access(ServerBinary.c_str(), X_OK) != 0) GTEST_SKIP() << "lnspoold not built at " << ServerBinary;
    if (C.OtherUser && ::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
    lgtest::TTempDir Dir;
    const std::string Folder = Dir / C.Folder;
    fs::create_directories(Folder);
    // The mode is set with chmod because create_directories applies the process's umask and could
    // give another one.
    ASSERT_EQ(::chmod(Folder.c_str(), C.Mode), 0);
    if (C.OtherUser) {
        ASSERT_EQ(::chown(Folder.c_str(), 65534, 65534), 0);
    }
    // For "holder" the spool folder would be made directly inside the foreign folder. For "deep"
    // even the folder between, state, is missing, so the server has to look further up than the
    // direct parent. The other cases use Dir/spool, which in the "spool" case is the prepared
    // folder itself.
    const std::string Spool = std::string(C.Folder) == "holder" ? Dir / "holder/spool"
                              : std::string(C.Folder) == "deep" ? Dir / "deep/state/spool"
                                                                : Dir / "spool";
    lgtest::TChild Server({ServerBinary, "--socket", Dir / "sock/s.sock", "--spool-dir", Spool, "--output-dir", Dir / "out"},
                          {"LINHAGRAFO_CONFIG_DIR=" + (Dir / "cfg")}, Dir / "log");
    ASSERT_TRUE(lgtest::WaitFor([&] { return !Server.Running(); })) << lgtest::ReadFile(Dir / "log");
    EXPECT_TRUE(WIFEXITED(Server.Status()) && WEXITSTATUS(Server.Status()) == 1);
    EXPECT_NE(lgtest::ReadFile(Dir / "log").find(C.Message), std::string::npos) << lgtest::ReadFile(Dir / "log");
    struct stat St{};
    ASSERT_EQ(::stat(Folder.c_str(), &St), 0);
    // The mask drops the file type bits of st_mode and keeps the permission, set-id and sticky
    // bits, so the value compares directly with C.Mode.
    EXPECT_EQ(St.st_mode & 07777, C.Mode);
    EXPECT_EQ(St.st_uid, C.OtherUser ? 65534u : ::geteuid());
    // Neither the socket nor a missing folder may have been made, so the check has to come before
    // the server creates anything.
    EXPECT_FALSE(fs::exists(Dir / "sock/s.sock"));
    EXPECT_FALSE(fs::exists(Dir / "holder/spool"));
    EXPECT_FALSE(fs::exists(Dir / "deep/state"));
}

INSTANTIATE_TEST_SUITE_P(All, SpoolServerFolders, ::testing::ValuesIn(FolderCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST_F(SpoolServer, ClientSendsNothingToAServerOfAnotherUser) {
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
    // Another user's server on a socket of its own folder, as anyone could set up in /tmp.
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0711), 0);
    const std::string Other = Dir / "other";
    fs::create_directories(Other);
    // The folder meets the server's own rule, private and owned by the user it runs as, so that
    // server starts normally. What is left to refuse it is the client's check of who is at the
    // other end.
    ASSERT_EQ(::chmod(Other.c_str(), 0700), 0);
    ASSERT_EQ(::chown(Other.c_str(), 65534, 65534), 0);
    // The other user may not reach the build tree (under /root, say): the server and the
    // libraries it loads run from a copy that user can read.
    const fs::path Bin = Dir.Path() / "bin";
    fs::create_directories(Bin);
    fs::copy_file(ServerBinary, Bin / "lnspoold");
    // Matching at position 0 with rfind means "begins with". Together with the extension it picks
    // the library files whose name ends in ".0", since extension() returns just the last dotted
    // part.
    for (const auto& E : fs::directory_iterator(fs::path(LG_BINARY_DIR) / "src"))
        if (E.path().filename().string().rfind("liblinhagrafo-", 0) == 0 && E.path().extension() == ".0")
            fs::copy_file(E.path(), Bin / E.path().filename());
    for (const auto& E : fs::directory_iterator(Bin)) fs::permissions(E.path(), fs::perms(0755));
    fs::permissions(Bin, fs::perms(0755));
    lgtest::TChild Foreign({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", Bin / "lnspoold",
                            "--socket", Other + "/s.sock", "--spool-dir", Other + "/spool", "--output-dir", Other + "/out"},
                           {"LINHAGRAFO_CONFIG_DIR=" + Other, "LINHAGRAFO_LPT1=" + Other + "/lp0", "LD_LIBRARY_PATH=" + Bin.string()},
                           Dir / "foreign.log");
    // The socket appears once the server listens. The exit check ends the wait early if it could
    // not start, and the next assertion then shows its log.
    ASSERT_TRUE(lgtest::WaitFor([&] { return fs::exists(Other + "/s.sock") || !Foreign.Running(); }))
        << lgtest::ReadFile(Dir / "foreign.log");
    ASSERT_TRUE(Foreign.Running()) << lgtest::ReadFile(Dir / "foreign.log");
    auto S = CoKRVSpool::CreateAt(Other + "/s.sock");
    try {
        S->Status();
        FAIL() << "a server of user 65534 was used";
    } catch (const ESpoolError& E) {
        EXPECT_NE(std::string(E.what()).find("runs as user 65534"), std::string::npos) << E.what();
    }
    EXPECT_THROW(S->GetEntry("d", "a", "LPT1", "A1"), ESpoolError);
    Foreign.Stop(SIGTERM);
    // The log of the other server is the proof from its side: no entry was granted there, so the
    // GetEntry call was not merely an error after the request had gone through.
    EXPECT_EQ(lgtest::ReadFile(Dir / "foreign.log").find("granted"), std::string::npos) << lgtest::ReadFile(Dir / "foreign.log");
}

// One path that OpenEntry must refuse to write to. Make prepares the file and returns the path,
// and Why is a part of the reason the error has to give, so a refusal for some other cause does
// not pass.
struct TEntryFileCase {
    const char* Name;
    // Makes the file in the private folder Priv (or elsewhere in Dir) and returns its path.
    std::function<std::string(const lgtest::TTempDir& Dir, const std::string& Priv, const std::string& Victim)> Make;
    const char* Why;
};

const TEntryFileCase EntryFileCases[] = {
    {"SymbolicLink",
     [](const lgtest::TTempDir&, const std::string& Priv, const std::string& Victim) {
         fs::create_symlink(Victim, Priv + "/job.prn");
         return Priv + "/job.prn";
     },
     "symbolic link"},
    {"HardLink",
     [](const lgtest::TTempDir&, const std::string& Priv, const std::string& Victim) {
         fs::create_hard_link(Victim, Priv + "/job.prn");
         return Priv + "/job.prn";
     },
     "hard links"},
    {"Fifo",
     [](const lgtest::TTempDir&, const std::string& Priv, const std::string&) {
         ::mkfifo((Priv + "/job.prn").c_str(), 0600);
         // A FIFO opens for writing only with a reader: one is open during the case.
         static int Reader = -1;
         // The descriptor is static because it has to stay open after Make returns, while
         // OpenEntry is tried. A repeated run closes the one left from the run before.
         if (Reader >= 0) ::close(Reader);
         Reader = ::open((Priv + "/job.prn").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         return Priv + "/job.prn";
     },
     "not a regular file"},
    {"FolderOthersMayWrite",
     [](const lgtest::TTempDir& Dir, const std::string&, const std::string&) {
         fs::create_directories(Dir / "shared");
         ::chmod((Dir / "shared").c_str(), 01777);
         // The file itself is new and empty, so the folder's mode is the only thing that can be
         // objected to. The sticky bit, as on /tmp, does not make such a folder acceptable.
         lgtest::WriteFile(Dir / "shared/job.prn", "");
         return Dir / "shared/job.prn";
     },
     "not the server's own private folder"},
    {"FileWithData",
     [](const lgtest::TTempDir&, const std::string& Priv, const std::string&) {
         lgtest::WriteFile(Priv + "/job.prn", "old");
         return Priv + "/job.prn";
     },
     "not a fresh"},
    {"RelativePath", [](const lgtest::TTempDir&, const std::string&, const std::string&) { return std::string("job.prn"); },
     "plain absolute path"},
    {"DotDot",
     [](const lgtest::TTempDir&, const std::string& Priv, const std::string& Victim) {
         // The path leads out of Priv and back to the victim, as in Dir/priv/../victim. It is
         // refused for its form, before the question of what it points to comes up.
         return Priv + "/../" + fs::path(Victim).filename().string();
     },
     "plain absolute path"},
};

// SpoolServer is already a GoogleTest fixture, so only the parameter interface is added.
// TestWithParam would bring in a second Test base class.
class SpoolEntryFile : public SpoolServer, public ::testing::WithParamInterface<TEntryFileCase> {};

TEST_P(SpoolEntryFile, OnlyAFreshPrivateFileOfTheServerIsWritten) {
    const std::string Victim = Dir / "victim";
    lgtest::WriteFile(Victim, "precioso");
    const std::string Priv = Dir / "priv";
    fs::create_directories(Priv);
    ::chmod(Priv.c_str(), 0700);
    const std::string File = GetParam().Make(Dir, Priv, Victim);
    auto S = CoKRVSpool::CreateAt(Socket());
    ASSERT_EQ(S->Status(), 1);
    try {
        // The server did not grant this path: the test hands it over directly, so the refusal has
        // to come from OpenEntry's own checks.
        S->OpenEntry(File, "0001", "Doc");
        FAIL() << "opened " << File;
    } catch (const ESpoolError& E) {
        EXPECT_NE(std::string(E.what()).find(GetParam().Why), std::string::npos) << E.what();
    }
    EXPECT_EQ(lgtest::ReadFile(Victim), "precioso");
}

INSTANTIATE_TEST_SUITE_P(All, SpoolEntryFile, ::testing::ValuesIn(EntryFileCases),
                         [](const auto& I) { return std::string(I.param.Name); });

// The counterpart of the refusals above: a file freshly granted by the server passes the same
// checks. Close comes before ConfirmEntry, because the confirm releases the file for delivery.
TEST_F(SpoolServer, EntryFileTheServerGrantsIsWrittenThroughTheLink) {
    auto S = CoKRVSpool::CreateAt(Socket());
    TGranted G = Entry(*S, "LPT1");
    auto Out = S->OpenEntry(G.File, G.Seq, "Doc");
    ASSERT_TRUE(Out);
    Out->Write(PrinterBytes());
    Out->Close(true);
    S->ConfirmEntry(G.Seq);
    EXPECT_TRUE(lgtest::WaitFor([&] { return lgtest::ReadFile(Dir / "lp0") == PrinterBytes(); })) << Log();
}

TEST_F(SpoolServer, ClientThatDoesNotReadRepliesStallsNoOneAndLosesNothing) {
    const std::string Status = EncodeSpoolFrame({"STATUS"});
    std::string Many;
    for (int I = 0; I < 20000; ++I) Many += Status;
    TRawClient Slow(Socket());
    ASSERT_TRUE(Slow.Connected());
    // This returns only if the server goes on taking requests while their replies are not read. If
    // it stopped reading, the blocking send would hang here once the socket buffers were full.
    ASSERT_TRUE(Slow.Send(Many));
    // The replies of the slow client fill its socket and wait in the server; others are served.
    EXPECT_EQ(CoKRVSpool::CreateAt(Socket())->Status(), 1);
    // The temporary client ends with this statement and its entry is given up with it, so nothing
    // of it is left for the rest of the test.
    TGranted G = Entry(*CoKRVSpool::CreateAt(Socket()), "LPT1");
    EXPECT_EQ(G.Seq.size(), 4u);
    // When it reads at last, every reply is there.
    auto Replies = Slow.Read(20000);
    EXPECT_EQ(Replies.size(), 20000u);
    EXPECT_FALSE(Slow.Eof);
    EXPECT_EQ(Replies.back(), (std::vector<std::string>{"OK", "1"}));

    // A client whose replies pass the bound is dropped.
    TRawClient Hog(Socket());
    std::string More;
    for (int I = 0; I < 150000; ++I) More += Status;
    // The result is ignored because the server may drop the connection while the requests are
    // still being sent, and Send then returns false. At 150000 requests this is seven and a half
    // times what the slow client sent.
    Hog.Send(More);
    EXPECT_TRUE(lgtest::WaitFor([&] { return Log().find("does not read its replies") != std::string::npos; })) << Log();
    EXPECT_EQ(CoKRVSpool::CreateAt(Socket())->Status(), 1);
}

TEST_F(SpoolServer, EntriesOfOneConnectionAreCapped) {
    // A small cap keeps the test short. The retry option is repeated because Restart replaces the
    // whole set of options.
    Restart({"--retry", "0.05", "--max-entries", "3"});
    auto S = CoKRVSpool::CreateAt(Socket());
    std::vector<TGranted> Held;
    for (int I = 0; I < 3; ++I) Held.push_back(Entry(*S, "LPT1"));
    try {
        Entry(*S, "LPT1");
        FAIL() << "a fourth entry was granted";
    } catch (const ESpoolError& E) {
        EXPECT_NE(std::string(E.what()).find("holds 3 entries"), std::string::npos) << E.what();
    }
    // Another connection has entries of its own, and a given-up entry makes room.
    EXPECT_NO_THROW(Entry(*CoKRVSpool::CreateAt(Socket()), "LPT1"));
    // Giving one up brings the connection from three entries back to two, so the next request fits
    // again.
    S->CancelEntry(Held[0].Seq);
    EXPECT_NO_THROW(Entry(*S, "LPT1"));
}

TEST_F(SpoolServer, UnfinishedRequestsOfAllConnectionsAreBounded) {
    Restart({"--retry", "0.05", "--max-buffered", "100000"});
    // The start of a frame with one field of 65536 bytes. With 60000 bytes after these 8, a client
    // has 60008 unfinished bytes, below the bound of 100000, while two of them together make
    // 120016 and pass it.
    const std::string Head = "1:65536:";
    std::vector<std::unique_ptr<TRawClient>> C;
    for (char Fill : {'a', 'b'}) {
        C.push_back(std::make_unique<TRawClient>(Socket()));
        ASSERT_TRUE(C.back()->Send(Head + std::string(60000, Fill)));
    }
    // Both unfinished requests together pass the bound: the connection whose bytes came last is
    // refused with a reason and closed.
    ASSERT_TRUE(lgtest::WaitFor([&] { return Count("too much unfinished data") == 1; })) << Log();
    // The server's first connection was the start's probe: the two clients are its 2 and 3.
    const std::string L = Log();
    // The search runs backwards from the message to the nearest "connection ", whose 11 characters
    // are then skipped to reach the number. A logged connection 3, for instance, is the client at
    // index 1.
    const size_t Line = L.rfind("connection ", L.find("too much unfinished data"));
    const size_t Refused = static_cast<size_t>(std::stoi(L.substr(Line + 11)) - 2);
    // A number below 2 would wrap round to a huge value in the unsigned type, so this one
    // comparison catches it as well as numbers that are too high.
    ASSERT_LT(Refused, 2u) << L;
    auto Refusal = C[Refused]->Read(1);
    ASSERT_EQ(Refusal.size(), 1u) << Log();
    EXPECT_EQ(Refusal[0][0], "ERR");
    EXPECT_NE(Refusal[0][1].find("too much unfinished data"), std::string::npos) << Refusal[0][1];
    // The first Read returned as soon as the refusal had come, without looking for the close. This
    // second call finds no frame and goes on until it sees the end of the connection.
    C[Refused]->Read(1);
    EXPECT_TRUE(C[Refused]->Eof);
    // The other one finishes its request and is answered.
    TRawClient& Kept = *C[1 - Refused];
    // The missing 5536 bytes complete the field, and ",\n" ends the frame. The answer shows that
    // the bytes held back until then were still joined correctly, although the request itself has
    // no meaning to the server.
    ASSERT_TRUE(Kept.Send(std::string(65536 - 60000, 'k') + ",\n"));
    auto Answer = Kept.Read(1);
    ASSERT_EQ(Answer.size(), 1u) << Log();
    EXPECT_EQ(Answer[0], (std::vector<std::string>{"ERR", "unknown request"}));
}

// User and system CPU time of process Pid, in clock ticks.
long CpuTicks(pid_t Pid) {
    std::string Stat = lgtest::ReadFile("/proc/" + std::to_string(Pid) + "/stat");
    // The program name in parentheses is the second field and may itself contain spaces or a
    // parenthesis. Starting two characters after the last ")" therefore lands on field 3, which is
    // where the counting begins.
    std::istringstream In(Stat.substr(Stat.rfind(')') + 2));
    std::string Field;
    long User = 0, System = 0;
    // Fields 14 and 15 are the user and system times. Those before them are read only to get past
    // them, and are not converted because the first one is a letter.
    for (int I = 3; I <= 15 && In >> Field; ++I) {
        if (I == 14) User = std::stol(Field);
        if (I == 15) System = std::stol(Field);
    }
    return User + System;
}

TEST_F(SpoolServer, OutOfDescriptorsTheServerWaitsInsteadOfSpinning) {
    // The limit of 40 descriptors is set in the shell, and exec then replaces the shell by the
    // server. Server.Pid() is thus the server's own process, which the CPU measurement below
    // depends on.
    Restart({"--retry", "0.05"}, {"/bin/sh", "-c", "ulimit -n 40 && exec \"$0\" \"$@\""});
    std::vector<std::unique_ptr<TRawClient>> Clients;
    for (int I = 0; I < 60; ++I) Clients.push_back(std::make_unique<TRawClient>(Socket()));
    ASSERT_TRUE(lgtest::WaitFor([&] { return Log().find("out of file descriptors") != std::string::npos; })) << Log();
    // Spinning on the waiting connections would take the whole of a processor.
    const long Before = CpuTicks(Server.Pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const long Used = CpuTicks(Server.Pid()) - Before;
    // With the usual 100 ticks per second the limit is 30 ticks, while a server busy for the whole
    // 0.6 s would use about 60. The gap leaves room for ordinary work on a loaded machine.
    EXPECT_LT(Used, ::sysconf(_SC_CLK_TCK) * 3 / 10) << "ticks in 0.6 s: " << Used;
    // The message may come once for the whole shortage, not once for each failed accept, or the
    // log would grow as long as it lasts.
    EXPECT_EQ(Count("out of file descriptors"), 1u) << Log();
    // Connections that end make room: the waiting ones and new ones are served.
    Clients.resize(20);
    EXPECT_EQ(CoKRVSpool::CreateAt(Socket())->Status(), 1);
}

class RemoteSpool : public SpoolServer {
protected:
    void SetUp() override {
        SpoolServer::SetUp();
        // A skip in the base SetUp returns from that function only, so it has to be asked for here
        // before going on.
        if (IsSkipped()) return;
        Secret = Dir / "secret";
        // The file is made private right after writing, since both the client and the server
        // refuse a secret file that others may read.
        lgtest::WriteFile(Secret, "segredo-compartilhado-0123456789\n");
        ::chmod(Secret.c_str(), 0600);
    }
    // Sends a job over the link as the channel does and confirms it.
    void Print(IKRVSpool& S, const std::string& Device, const std::string& Bytes) {
        TGranted G = Entry(S, Device);
        auto Out = S.OpenEntry(G.File, G.Seq, "Doc");
        // A failed ASSERT leaves only Print, not the test that called it. The caller then fails at
        // its own wait for the bytes.
        ASSERT_TRUE(Out);
        Out->Write(Bytes);
        Out->Close(true);
        S.ConfirmEntry(G.Seq);
    }
    std::string Secret;
    int Port = lgtest::FreePort();
};

TEST_F(RemoteSpool, JobBytesTravelOverTheConnection) {
    Restart({"--retry", "0.05", "--tcp", std::to_string(Port)});
    // The empty second argument means no secret file. A server that listens on loopback alone
    // serves such a client.
    auto S = CoKRVSpool::CreateRemote("127.0.0.1:" + std::to_string(Port), "");
    TGranted G = Entry(*S, "LPT1");
    // A path of the server's machine would mean nothing to a client on another one.
    EXPECT_EQ(G.File.find('/'), std::string::npos) << G.File;
    S->CancelEntry(G.Seq);
    std::string Big;
    // Each piece ends with its own number, so a lost, repeated or exchanged stretch changes the
    // text. The loop makes 1341 pieces and 200040 bytes, more than one read or write is likely to
    // carry.
    for (int I = 0; Big.size() < 200000; ++I) Big += PrinterBytes() + std::to_string(I);
    Print(*S, "LPT1", Big);
    EXPECT_TRUE(lgtest::WaitFor([&] { return lgtest::ReadFile(Dir / "lp0") == Big; })) << Log();
    // A cancelled remote entry leaves nothing behind.
    EXPECT_TRUE(lgtest::WaitFor([&] { return SpoolFiles().empty(); })) << Log();
}

TEST_F(RemoteSpool, BytesForAnEntryOfAnotherConnectionAreRefused) {
    Restart({"--retry", "0.05", "--tcp", std::to_string(Port)});
    const std::string Where = "127.0.0.1:" + std::to_string(Port);
    auto Owner = CoKRVSpool::CreateRemote(Where, "");
    auto Other = CoKRVSpool::CreateRemote(Where, "");
    TGranted G = Entry(*Owner, "LPT1");
    auto Intruder = Other->OpenEntry(G.File, G.Seq, "Doc");
    // Opening and writing raise no error on the other connection. The refusal arrives at Close, as
    // an EOutputError and not the ESpoolError of the entry calls.
    ASSERT_TRUE(Intruder);
    Intruder->Write("intruso\r\n");
    try {
        Intruder->Close(true);
        FAIL() << "bytes were taken for another connection's entry";
    } catch (const EOutputError& E) {
        EXPECT_NE(std::string(E.what()).find("held by another connection"), std::string::npos) << E.what();
    }
    // The owner still gets its entry written and delivered, and the exact comparison at the end
    // shows that none of the other connection's bytes were kept.
    auto Out = Owner->OpenEntry(G.File, G.Seq, "Doc");
    Out->Write("dono\r\n");
    Out->Close(true);
    Owner->ConfirmEntry(G.Seq);
    EXPECT_TRUE(lgtest::WaitFor([&] { return lgtest::ReadFile(Dir / "lp0") == "dono\r\n"; })) << Log();
}

TEST_F(RemoteSpool, ListeningBeyondLoopbackNeedsAPrivateSecretFile) {
    Server.Stop(SIGTERM);
    const std::vector<std::string> Base = {ServerBinary,  "--socket",     Socket(), "--spool-dir", Dir / "spool",
                                           "--output-dir", Dir / "out", "--tcp",  "0.0.0.0:" + std::to_string(Port)};
    struct TCase {
        std::vector<std::string> Extra;
        mode_t Mode;
        const char* Message;
    };
    for (const TCase& C : {TCase{{}, 0600, "needs a shared secret"}, TCase{{"--secret-file", Secret}, 0644, "other users may read"},
                           TCase{{"--secret-file", Dir / "none"}, 0600, "cannot read the spool secret file"}}) {
        ::chmod(Secret.c_str(), C.Mode);
        auto Argv = Base;
        Argv.insert(Argv.end(), C.Extra.begin(), C.Extra.end());
        lgtest::TChild Refused(Argv, Env(), Dir / "refused.log");
        ASSERT_TRUE(lgtest::WaitFor([&] { return !Refused.Running(); }));
        EXPECT_TRUE(WIFEXITED(Refused.Status()) && WEXITSTATUS(Refused.Status()) == 1);
        EXPECT_NE(lgtest::ReadFile(Dir / "refused.log").find(C.Message), std::string::npos) << lgtest::ReadFile(Dir / "refused.log");
        EXPECT_FALSE(lgtest::CanConnect(Port));
        // Refused before anything was made: no socket file is left, none was announced.
        EXPECT_FALSE(fs::exists(Socket())) << C.Message;
        EXPECT_EQ(lgtest::ReadFile(Dir / "refused.log").find("listening on " + Socket()), std::string::npos)
            << lgtest::ReadFile(Dir / "refused.log");
    }
}

TEST_F(RemoteSpool, OnlyClientsThatKnowTheSecretAreServed) {
    Restart({"--retry", "0.05", "--tcp", "0.0.0.0:" + std::to_string(Port), "--secret-file", Secret});
    const std::string Where = "127.0.0.1:" + std::to_string(Port);
    auto Anonymous = CoKRVSpool::CreateRemote(Where, "");
    try {
        Entry(*Anonymous, "LPT1");
        FAIL() << "an entry without the secret";
    } catch (const ESpoolError& E) {
        EXPECT_NE(std::string(E.what()).find("authentication required"), std::string::npos) << E.what();
    }
    const std::string Wrong = Dir / "wrong";
    lgtest::WriteFile(Wrong, "outro-segredo-qualquer-0123456789");
    ::chmod(Wrong.c_str(), 0600);
    EXPECT_THROW(Entry(*CoKRVSpool::CreateRemote(Where, Wrong), "LPT1"), ESpoolError);
    EXPECT_NE(Log().find("authentication failed"), std::string::npos) << Log();
    // The client refuses a secret file that others may read, before connecting.
    ::chmod(Secret.c_str(), 0644);
    EXPECT_THROW(CoKRVSpool::CreateRemote(Where, Secret)->Status(), ESpoolError);
    ::chmod(Secret.c_str(), 0600);
    auto S = CoKRVSpool::CreateRemote(Where, Secret);
    EXPECT_EQ(S->Status(), 1);
    Print(*S, "LPT1", "com segredo\r\n");
    EXPECT_TRUE(lgtest::WaitFor([&] { return lgtest::ReadFile(Dir / "lp0") == "com segredo\r\n"; })) << Log();
    // The first and the last match are at the same place, so the text occurs once. That one is the
    // entry of the client with the right secret, whose job has just been delivered.
    EXPECT_EQ(Log().find("granted to VENDAS140509 (VENDAS) for LPT1: Relat"), Log().rfind("granted to VENDAS140509 (VENDAS) for LPT1: Relat"))
        << "only the client with the secret got an entry\n" << Log();
}

// A TCP server that answers every request with OK and a value of its own: it plays a server that
// does not know the secret.
TEST_F(RemoteSpool, ClientRefusesAServerThatCannotProveTheSecret) {
    int L = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    A.sin_port = htons(static_cast<uint16_t>(Port));
    int One = 1;
    ::setsockopt(L, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
    ASSERT_EQ(::bind(L, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
    ASSERT_EQ(::listen(L, 4), 0);
    // Filled by the thread and read only after the join, so it needs no lock.
    std::vector<std::string> Seen;
    std::thread Fake([&] {
        int C = ::accept(L, nullptr, nullptr);
        TSpoolFrameReader R;
        char Buf[4096];
        ssize_t N;
        while ((N = ::recv(C, Buf, sizeof Buf, 0)) > 0) {
            R.Feed(std::string_view(Buf, static_cast<size_t>(N)));
            while (auto F = R.Next()) {
                Seen.push_back((*F)[0]);
                // The same answer goes to each request. It looks like success, but it cannot
                // depend on anything the client sent, and that is what the client has to notice.
                const std::string Reply = EncodeSpoolFrame({"OK", std::string(64, '0')});
                ::send(C, Reply.data(), Reply.size(), MSG_NOSIGNAL);
            }
        }
        ::close(C);
    });
    auto S = CoKRVSpool::CreateRemote("127.0.0.1:" + std::to_string(Port), Secret);
    try {
        Entry(*S, "LPT1");
        FAIL() << "a job went to a server without the secret";
    } catch (const ESpoolError& E) {
        EXPECT_NE(std::string(E.what()).find("does not know the shared secret"), std::string::npos) << E.what();
    }
    // Ending the client closes its connection, which makes recv in the thread return 0. Without
    // this the join below would wait for a thread that is itself waiting.
    S.reset();
    Fake.join();
    ::close(L);
    // The exchange stopped after the authentication step: no request for an entry and no job data
    // reached the other side.
    EXPECT_EQ(Seen, (std::vector<std::string>{"HELLO", "AUTH"}));
}

// A piece of a remote job that the disk refuses (a file size limit stands in for a full disk)
// makes its entry one that can never be confirmed: nothing of it is delivered, and the project's
// client reports the failure at the write and at the confirmation.
TEST_F(RemoteSpool, AnEntryWhosePieceFailedIsNeverConfirmed) {
    Restart({"--retry", "0.05", "--tcp", std::to_string(Port)}, {"/bin/sh", "-c", "ulimit -f 8 && trap '' XFSZ && exec \"$0\" \"$@\""});
    auto S = CoKRVSpool::CreateRemote("127.0.0.1:" + std::to_string(Port), "");
    TGranted G = Entry(*S, "LPT1");
    auto Out = S->OpenEntry(G.File, G.Seq, "Doc");
    ASSERT_TRUE(Out);
    Out->Write("primeira parte\r\n");
    // The page goes at its form feed, and the server refuses it.
    EXPECT_THROW(Out->Write(std::string(20000, 'x') + "\f"), EOutputError);
    // The document is not whole: its commit fails too, whatever is left to send.
    Out->Write("resto\r\n");
    EXPECT_THROW(Out->Close(true), EOutputError);
    try {
        S->ConfirmEntry(G.Seq);
        FAIL() << "an entry with a failed piece was confirmed";
    } catch (const ESpoolError& E) {
        EXPECT_NE(std::string(E.what()).find("cannot be confirmed"), std::string::npos) << E.what();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(lgtest::ReadFile(Dir / "lp0"), "") << Log();
    EXPECT_TRUE(lgtest::WaitFor([&] { return SpoolFiles().empty(); })) << Log();
}

// TCP peers that never finish the handshake hold a bounded share of the descriptors for a
// bounded time: at 128 descriptors, 200 of them leave the Unix socket served.
TEST_F(RemoteSpool, SilentTcpPeersLockNoUnixClientOut) {
    Restart({"--retry", "0.05", "--tcp", std::to_string(Port), "--secret-file", Secret, "--handshake-timeout", "0.5"},
            {"/bin/sh", "-c", "ulimit -n 128 && exec \"$0\" \"$@\""});
    std::vector<std::unique_ptr<TRawClient>> Silent;
    for (int I = 0; I < 200; ++I) Silent.push_back(std::make_unique<TRawClient>(Port));
    ASSERT_TRUE(lgtest::WaitFor([&] { return Log().find("are in the handshake already") != std::string::npos; })) << Log();
    auto Local = CoKRVSpool::CreateAt(Socket());
    EXPECT_EQ(Local->Status(), 1) << Log();
    TGranted G = Entry(*Local, "LPT1");
    EXPECT_FALSE(G.Seq.empty());
    Local->CancelEntry(G.Seq);
    // The deadline ends them.
    EXPECT_TRUE(lgtest::WaitFor([&] { return Log().find("did not finish the handshake in time") != std::string::npos; })) << Log();
}

// A client nonce is 32 hexadecimal digits, as the client makes it; anything else ends the
// connection.
TEST_F(RemoteSpool, AHelloNonceIsThirtyTwoHexadecimalDigits) {
    Restart({"--retry", "0.05", "--tcp", std::to_string(Port), "--secret-file", Secret});
    for (const std::string& Nonce : {std::string("0123456789abcdefXYZ0123456789abc"), std::string(16, 'a'),
                                     std::string(33, 'a'), std::string(31, 'a') + " ", std::string(256, 'f')}) {
        TRawClient C(Port);
        ASSERT_TRUE(C.Connected());
        ASSERT_TRUE(C.Send(EncodeSpoolFrame({"HELLO", Nonce})));
        auto Replies = C.Read(1);
        ASSERT_EQ(Replies.size(), 1u) << Nonce;
        EXPECT_EQ(Replies[0][0], "ERR") << Nonce;
    }
    TRawClient Good(Port);
    ASSERT_TRUE(Good.Send(EncodeSpoolFrame({"HELLO", "0123456789abcdef0123456789ABCDEF"})));
    auto Replies = Good.Read(1);
    ASSERT_EQ(Replies.size(), 1u);
    EXPECT_EQ(Replies[0][0], "OK");
}

// Loopback TCP without a secret has the Unix socket's lock: only this user's clients (and
// root's) are served. Another local user's client is refused before any request.
TEST_F(RemoteSpool, AnotherLocalUserIsRefusedOnLoopbackTcpWithoutASecret) {
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
    Restart({"--retry", "0.05", "--tcp", std::to_string(Port)});
    // The request, in a file the other user may read.
    char Tmpl[] = "/tmp/lg-spool-frame.XXXXXX";
    const int Fd = ::mkstemp(Tmpl);
    ASSERT_GE(Fd, 0);
    const std::string Frame = EncodeSpoolFrame({"GET_ENTRY", "Doc", "APP", "LPT1", "OUTRO140509"});
    ASSERT_EQ(::write(Fd, Frame.data(), Frame.size()), static_cast<ssize_t>(Frame.size()));
    ::fchmod(Fd, 0644);
    ::close(Fd);
    const std::string Cmd = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups /bin/bash -c 'exec 3<>/dev/tcp/127.0.0.1/" +
                            std::to_string(Port) + " && cat " + Tmpl + " >&3 && timeout 2 cat <&3 >/dev/null' 2>/dev/null";
    (void)std::system(Cmd.c_str());
    ::unlink(Tmpl);
    EXPECT_TRUE(lgtest::WaitFor([&] { return Log().find("TCP connection of user 65534") != std::string::npos; })) << Log();
    EXPECT_EQ(Log().find("granted to OUTRO140509"), std::string::npos) << Log();
    // This user's own client is served on the same door.
    auto S = CoKRVSpool::CreateRemote("127.0.0.1:" + std::to_string(Port), "");
    EXPECT_EQ(S->Status(), 1) << Log();
}

// A port that is no device must be this user's file, and no link: a file another user made
// under the missing name, or a link planted there, gets nothing.
TEST_F(SpoolServer, APortFileOfAnotherUserOrALinkGetsNoJob) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    auto S = CoKRVSpool::CreateAt(Socket());
    ASSERT_EQ(::chown((Dir / "lp0").c_str(), 65534, 65534), 0);
    TGranted G = Entry(*S, "LPT1");
    lgtest::WriteFile(G.File, "para outro\r\n");
    S->ConfirmEntry(G.Seq);
    EXPECT_TRUE(lgtest::WaitFor([&] { return Log().find("a file of user 65534") != std::string::npos; })) << Log();
    EXPECT_EQ(lgtest::ReadFile(Dir / "lp0"), "");
    // A link planted under the missing name of LPT3, to a file of the server's user.
    lgtest::WriteFile(Dir / "private", "segredo\n");
    ASSERT_EQ(::symlink((Dir / "private").c_str(), (Dir / "lp2").c_str()), 0);
    TGranted L = Entry(*S, "LPT3");
    lgtest::WriteFile(L.File, "anexado\r\n");
    S->ConfirmEntry(L.Seq);
    EXPECT_TRUE(lgtest::WaitFor([&] { return Log().find("a symbolic link to a file that is no device") != std::string::npos; })) << Log();
    EXPECT_EQ(lgtest::ReadFile(Dir / "private"), "segredo\n");
}

// The output folder is checked at every delivery against the one opened at the start: a folder
// swapped for a link gets nothing through it, and the refusal is logged. One inside another
// user's folder is refused at the start.
TEST_F(SpoolServer, AnOutputFolderSwappedForALinkGetsNoDelivery) {
    auto S = CoKRVSpool::CreateAt(Socket());
    fs::create_directories(Dir / "elsewhere");
    fs::rename(Dir / "out", Dir / "out.old");
    ASSERT_EQ(::symlink((Dir / "elsewhere").c_str(), (Dir / "out").c_str()), 0);
    TGranted G = Entry(*S, "relatorio.txt");
    lgtest::WriteFile(G.File, "trocado\r\n");
    S->ConfirmEntry(G.Seq);
    EXPECT_TRUE(lgtest::WaitFor([&] { return Log().find("no longer the folder checked at the start") != std::string::npos; })) << Log();
    EXPECT_TRUE(fs::is_empty(Dir / "elsewhere"));
    EXPECT_TRUE(fs::is_empty(Dir / "out.old"));
    if (::geteuid() != 0) return;
    Server.Stop(SIGTERM);
    fs::create_directories(Dir / "foreign/out");
    ASSERT_EQ(::chown((Dir / "foreign").c_str(), 65534, 65534), 0);
    lgtest::TChild Refused({ServerBinary, "--socket", Socket(), "--spool-dir", Dir / "spool", "--output-dir", Dir / "foreign/out"},
                           Env(), Dir / "refused.log");
    ASSERT_TRUE(lgtest::WaitFor([&] { return !Refused.Running(); }));
    EXPECT_NE(lgtest::ReadFile(Dir / "refused.log").find("that holds the output folder belongs to user 65534"), std::string::npos)
        << lgtest::ReadFile(Dir / "refused.log");
}

// A delivery killed half-way leaves its hidden temporary in the output folder; the next start
// removes it, and only what has the temporaries' form.
TEST_F(SpoolServer, AStartRemovesTheTemporariesOfKilledDeliveries) {
    Server.Stop(SIGKILL);
    lgtest::WriteFile(Dir / "out/.0123456789abcdef.tmp", "meio trabalho");
    lgtest::WriteFile(Dir / "out/.notes.tmp", "do usuario");
    Start();
    EXPECT_FALSE(fs::exists(Dir / "out/.0123456789abcdef.tmp")) << Log();
    EXPECT_TRUE(fs::exists(Dir / "out/.notes.tmp"));
    EXPECT_NE(Log().find("removed 1 unfinished temporary file"), std::string::npos) << Log();
}

TEST(SpoolServerProgram, HelpDescribesTheOptions) {
    if (::access(ServerBinary.c_str(), X_OK) != 0) GTEST_SKIP() << "lnspoold not built at " << ServerBinary;
    lgtest::TTempDir Dir;
    const std::string Out = Dir / "help.txt";
    const std::string Cmd = ServerBinary + " --help > " + Out;
    ASSERT_EQ(std::system(Cmd.c_str()), 0);
    const std::string Text = lgtest::ReadFile(Out);
    for (const char* Opt : {"--socket", "--spool-dir", "--output-dir", "--tcp", "--secret-file", "--retry",
                            "--handshake-timeout", "--max-entries", "--max-buffered", "--help"})
        EXPECT_NE(Text.find(Opt), std::string::npos) << Opt;
}

}  // namespace
