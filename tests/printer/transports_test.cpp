#include "linhagrafo/printer/transports.h"
#include "linhagrafo/testing/system_io.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "linhagrafo/printer/printer_status.h"
#include "printer_test_util.h"

using namespace linhagrafo;

namespace {

// Bytes that a printer stream carries and a text path would mangle: NUL, ESC sequences, the
// upper half of the code page, CR LF and form feeds.
std::string PrinterBytes() {
    std::string S = "Linha 1\r\n\x1B@\x1Bx0";
    S += std::string("\0\0", 2);
    for (int C = 0x80; C <= 0xFF; ++C) S += static_cast<char>(C);
    S += "\r\n\f\x1B" "E" "fim\r\n\f";
    return S;
}

// Forwards to the real calls, except for writes, which follow a script: a positive number lets
// at most that many bytes through, a negative one fails the call with that errno.
class TScriptedIO : public TPosixIO {
public:
    std::deque<int> Script;
    int WriteCalls = 0;
    ssize_t Write(int Fd, const void* Data, size_t Size) override {
        ++WriteCalls;
        if (Script.empty()) return TPosixIO::Write(Fd, Data, Size);
        int Step = Script.front();
        Script.pop_front();
        if (Step < 0) {
            errno = -Step;
            return -1;
        }
        return TPosixIO::Write(Fd, Data, std::min(Size, static_cast<size_t>(Step)));
    }
};

TEST(WriteFully, ShortWritesAndInterruptionsDeliverEverything) {
    lgtest::TTempDir Dir;
    auto IO = std::make_shared<TScriptedIO>();
    // One byte, an interruption, three bytes, another interruption, then the rest.
    IO->Script = {1, -EINTR, 3, -EINTR};
    TScopedSystemIO Scope(IO);
    TIOWriter W;
    W.SetFileName(Dir / "out.prn");
    ASSERT_TRUE(W.Open());
    const std::string Data = PrinterBytes();
    EXPECT_EQ(W.Write(Data), static_cast<int>(Data.size()));
    EXPECT_TRUE(W.Close());
    EXPECT_EQ(lgtest::ReadFile(Dir / "out.prn"), Data);
    EXPECT_EQ(IO->WriteCalls, 5);
}

TEST(WriteFully, ChunkThatAcceptsNothingIsAnError) {
    // A device that keeps taking zero bytes would otherwise loop for ever.
    try {
        WriteFully("dev", "abc", [](const char*, size_t) -> ssize_t { return 0; });
        FAIL() << "no error";
    } catch (const EOutputError& E) {
        EXPECT_EQ(std::string(E.what()), "cannot write dev: the device accepted no data");
    }
}

TEST(TIOWriter, FailedWriteNamesDeviceAndReasonAndLeavesWriterClosed) {
    lgtest::TTempDir Dir;
    auto IO = std::make_shared<TScriptedIO>();
    IO->Script = {2, -EIO};
    TScopedSystemIO Scope(IO);
    TIOWriter W;
    const std::string Name = Dir / "out.prn";
    W.SetFileName(Name);
    ASSERT_TRUE(W.Open());
    // A regular file is buffered: the write is taken, and the failure comes with the flush.
    EXPECT_EQ(W.Write("abcdef"), 6);
    try {
        W.Flush();
        FAIL() << "no error";
    } catch (const EOutputError& E) {
        EXPECT_EQ(std::string(E.what()), "cannot write " + Name + ": Input/output error");
    }
    EXPECT_FALSE(W.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(Name)) << "the partial document does not stay as if printed";
    EXPECT_EQ(W.Write("x"), -1);
    // Reusable: the next document opens afresh and starts from empty.
    ASSERT_TRUE(W.Open());
    EXPECT_EQ(W.Write("ok"), 2);
    W.Close();
    EXPECT_EQ(lgtest::ReadFile(Name), "ok");
}

TEST(TIOWriter, RegularFileGathersLinesIntoFewWritesAndLosesNothing) {
    lgtest::TTempDir Dir;
    auto IO = std::make_shared<TScriptedIO>();
    TScopedSystemIO Scope(IO);
    TIOWriter W;
    W.SetFileName(Dir / "out.prn");
    ASSERT_TRUE(W.Open());
    std::string Expected;
    for (int I = 0; I < 1000; ++I) {
        const std::string Line = "linha " + std::to_string(I) + "\r\n";
        W.Write(Line);
        Expected += Line;
    }
    // Far less than the 64 KiB piece: nothing has reached the file before the close.
    EXPECT_EQ(IO->WriteCalls, 0);
    EXPECT_TRUE(W.Close());
    EXPECT_EQ(IO->WriteCalls, 1);
    EXPECT_EQ(lgtest::ReadFile(Dir / "out.prn"), Expected);
}

TEST(TIOWriter, LinesAppendedWithTheirEndGoWhereWritesWouldAndStopAtAFullBuffer) {
    lgtest::TTempDir Dir;
    auto IO = std::make_shared<TScriptedIO>();
    TScopedSystemIO Scope(IO);
    TIOWriter W;
    EXPECT_FALSE(W.Append("closed", "\r\n")) << "a closed writer takes nothing";
    W.SetFileName(Dir / "out.prn");
    ASSERT_TRUE(W.Open());
    std::string Expected;
    int Appended = 0;
    // Ends of every length a caller may give (a line's CR LF most), the empty one included.
    const std::string Ends[] = {"\r\n", "\n", "", "\r\n\f"};
    for (int I = 0;; ++I) {
        const std::string Line = "linha " + std::to_string(I);
        const std::string& End = Ends[I % 4];
        if (!W.Append(Line, End)) {
            // No room: nothing of it was taken, and a write of the whole line goes on after
            // what the buffer holds.
            EXPECT_EQ(IO->WriteCalls, 0);
            W.Write(Line + End);
            Expected += Line + End;
            break;
        }
        Expected += Line + End;
        ++Appended;
    }
    EXPECT_GT(Appended, 1000) << "a 64 KiB buffer holds many short lines";
    EXPECT_EQ(IO->WriteCalls, 1) << "the full buffer went out before the line that did not fit";
    EXPECT_TRUE(W.Close());
    EXPECT_EQ(lgtest::ReadFile(Dir / "out.prn"), Expected);
}

// Every kind of output is written a block at a time; a printer's side (a device, a terminal, a
// socket, a spool entry) also gets each page at its form feed, the rest at the close, while a
// file and a pipe get one block. Lines go in as the channel gives them (appended with their end
// when there is room, else written), the form feed as a write of its own.
TEST(TIOWriter, EveryKindIsWrittenInBlocksAndAPrintersSideGetsEachPageAtItsFormFeed) {
    lgtest::TTempDir Dir;
    const std::string Fifo = Dir / "fifo";
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    const int FifoReader = ::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(FifoReader, 0);
    // A terminal: the master side of a pseudo-terminal reads what the device named by its slave
    // side was given, byte for byte once the line discipline is raw.
    const int Master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(Master, 0);
    ASSERT_EQ(::grantpt(Master), 0);
    ASSERT_EQ(::unlockpt(Master), 0);
    const std::string Terminal = ::ptsname(Master);
    const int Slave = ::open(Terminal.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(Slave, 0);
    termios Raw{};
    ASSERT_EQ(::tcgetattr(Slave, &Raw), 0);
    ::cfmakeraw(&Raw);
    ASSERT_EQ(::tcsetattr(Slave, TCSANOW, &Raw), 0);
    ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);
    auto Drain = [](int Fd) {
        std::string Got;
        char B[4096];
        for (ssize_t N; (N = ::read(Fd, B, sizeof B)) > 0;) Got.append(B, static_cast<size_t>(N));
        return Got;
    };
    lgtest::TTcpSink Sink;
    const std::string Entry = Dir / "entry.prn";
    size_t EntrySeen = 0;

    const std::string Line = "linha de um relat\xF3rio";
    std::string Page;
    for (int I = 0; I < 3; ++I) Page += Line + "\r\n";
    struct Case {
        const char* Why;
        std::function<void(TIOWriter&)> Open;
        bool PageAtItsFormFeed;
        std::function<std::string()> Received;  // what the other side got so far; null: nothing to read
    } Cases[] = {
        {"a regular file", [&](TIOWriter& W) { W.SetFileName(Dir / "out.prn"); ASSERT_TRUE(W.Open()); }, false,
         [&] { return lgtest::ReadFile(Dir / "out.prn"); }},
        {"a FIFO", [&](TIOWriter& W) { W.SetFileName(Fifo); ASSERT_TRUE(W.Open()); }, false,
         [&] { return Drain(FifoReader); }},
        {"a terminal", [&](TIOWriter& W) { W.SetFileName(Terminal); ASSERT_TRUE(W.Open()) << W.LastError(); }, true,
         [&] { return Drain(Master); }},
        {"/dev/null", [&](TIOWriter& W) { W.SetFileName("/dev/null"); ASSERT_TRUE(W.Open()); }, true, nullptr},
        {"a printer's TCP port",
         [&](TIOWriter& W) {
             W.SetFileName("\\\\127.0.0.1:" + std::to_string(Sink.Port()));
             ASSERT_TRUE(W.Open()) << W.LastError();
         },
         true, nullptr},
        {"a spool entry's file",
         [&](TIOWriter& W) {
             W.Adopt(AdoptFdTransport(Entry, ::open(Entry.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600), true,
                                      true));
         },
         true,
         [&] {
             // What the file gained since the last look, as the spool server reads it.
             const std::string All = lgtest::ReadFile(Entry);
             const std::string New = All.substr(EntrySeen);
             EntrySeen = All.size();
             return New;
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Why);
        auto IO = std::make_shared<TScriptedIO>();
        TScopedSystemIO Scope(IO);
        TIOWriter W;
        C.Open(W);
        ASSERT_TRUE(W.IsOpen());
        std::string Sent;
        auto PrintPage = [&] {
            for (int I = 0; I < 3; ++I)
                if (!W.Append(Line, "\r\n")) W.Write(Line + "\r\n");
            W.Write("\f");
            Sent += Page + "\f";
        };
        PrintPage();
        EXPECT_EQ(IO->WriteCalls, C.PageAtItsFormFeed ? 1 : 0) << "after the first page";
        if (C.Received && C.PageAtItsFormFeed) {
            EXPECT_EQ(C.Received(), Page + "\f");
        }
        // A line with a form feed of its own ends a page too.
        if (!W.Append("\f" + Line, "\r\n")) W.Write("\f" + Line + "\r\n");
        Sent += "\f" + Line + "\r\n";
        EXPECT_EQ(IO->WriteCalls, C.PageAtItsFormFeed ? 2 : 0) << "after a line that starts a page";
        if (!W.Append(Line, "\r\n")) W.Write(Line + "\r\n");
        Sent += Line + "\r\n";
        EXPECT_EQ(IO->WriteCalls, C.PageAtItsFormFeed ? 2 : 0) << "a line that ends no page stays in the buffer";
        EXPECT_TRUE(W.Close());
        EXPECT_EQ(IO->WriteCalls, C.PageAtItsFormFeed ? 3 : 1) << "after the close";
        if (C.Received) {
            const std::string Got = C.Received();
            EXPECT_EQ(Got, C.PageAtItsFormFeed ? "\f" + Line + "\r\n" + Line + "\r\n" : Sent) << "what came last";
        }
    }
    ASSERT_TRUE(lgtest::WaitFor([&] { return Sink.Received().size() == 1; }));
    EXPECT_EQ(Sink.Received()[0], Page + "\f\f" + Line + "\r\n" + Line + "\r\n") << "the TCP port got every byte";
    ::close(Slave);
    ::close(Master);
    ::close(FifoReader);
}

TEST(TIOWriter, BufferedBytesThatCannotBeWrittenFailTheCommit) {
    lgtest::TTempDir Dir;
    auto IO = std::make_shared<TScriptedIO>();
    IO->Script = {-ENOSPC};
    TScopedSystemIO Scope(IO);
    TIOWriter W;
    const std::string Name = Dir / "out.prn";
    W.SetFileName(Name);
    ASSERT_TRUE(W.Open());
    EXPECT_EQ(W.Write("linha\r\n"), 7);
    try {
        W.Close(true);
        FAIL() << "a lost document was reported as written";
    } catch (const EOutputError& E) {
        EXPECT_EQ(std::string(E.what()), "cannot write " + Name + ": No space left on device");
    }
    EXPECT_FALSE(W.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(Name)) << "a document the full disk cut short is removed";
}

// The files of a folder, but for Keep: what a document left behind.
std::vector<std::string> OtherFiles(const std::string& Folder, const std::string& Keep) {
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(Folder))
        if (e.path().filename() != Keep) left.push_back(e.path().filename().string());
    return left;
}

// A document replaces the earlier file only when it is whole: a full disk, a failed run
// (Discard) or a cancelled one leave either the earlier bytes or the new whole ones, never a
// half, and no temporary stays beside the file.
TEST(TIOWriter, TheEarlierFileStaysUntilTheDocumentIsWhole) {
    struct TCase {
        const char* Name;
        bool FullDisk;
        bool Discard;
        bool Commit;
        const char* After;  // the file's bytes afterwards
    };
    const TCase Cases[] = {
        {"whole", false, false, true, "nova\r\n"},
        {"full disk at the commit", true, false, true, "antiga"},
        {"a failed run", false, true, false, "antiga"},
        // A cancelled run keeps what it wrote, as a file written in place did.
        {"a cancelled run", false, false, false, "nova\r\n"},
    };
    for (const TCase& C : Cases) {
        lgtest::TTempDir Dir;
        const std::string Name = Dir / "out.prn";
        { std::ofstream(Name) << "antiga"; }
        ASSERT_EQ(::chmod(Name.c_str(), 0640), 0);
        auto IO = std::make_shared<TScriptedIO>();
        if (C.FullDisk) IO->Script = {-ENOSPC};
        TScopedSystemIO Scope(IO);
        TIOWriter W;
        W.SetFileName(Name);
        ASSERT_TRUE(W.Open()) << C.Name;
        W.Write("nova\r\n");
        EXPECT_EQ(lgtest::ReadFile(Name), "antiga") << C.Name << ": nothing replaced while the document is written";
        if (C.Discard) {
            W.Discard();
        } else if (C.FullDisk) {
            EXPECT_THROW(W.Close(C.Commit), EOutputError) << C.Name;
        } else {
            W.Close(C.Commit);
        }
        EXPECT_EQ(lgtest::ReadFile(Name), C.After) << C.Name;
        EXPECT_EQ(OtherFiles(Dir / "", "out.prn"), std::vector<std::string>{}) << C.Name;
        struct stat St{};
        ASSERT_EQ(::stat(Name.c_str(), &St), 0);
        EXPECT_EQ(St.st_mode & 0777, 0640u) << C.Name << ": the replacement keeps the earlier file's mode";
    }
}

// A link to the output file stays a link: its file is what is replaced.
TEST(TIOWriter, ALinkToTheOutputFileStaysALink) {
    lgtest::TTempDir Dir;
    const std::string Real = Dir / "real.prn", Link = Dir / "link.prn";
    { std::ofstream(Real) << "antiga"; }
    ASSERT_EQ(::symlink(Real.c_str(), Link.c_str()), 0);
    TIOWriter W;
    W.SetFileName(Link);
    ASSERT_TRUE(W.Open());
    W.Write("nova");
    W.Close(true);
    struct stat St{};
    ASSERT_EQ(::lstat(Link.c_str(), &St), 0);
    EXPECT_TRUE(S_ISLNK(St.st_mode));
    EXPECT_EQ(lgtest::ReadFile(Real), "nova");
}

TEST(TIOWriter, AFileAnotherProgramPutInPlaceOfTheFailedOneStays) {
    // Only the file the writer opened goes: one that replaced it meanwhile is someone else's.
    lgtest::TTempDir Dir;
    auto IO = std::make_shared<TScriptedIO>();
    IO->Script = {-ENOSPC};
    TScopedSystemIO Scope(IO);
    TIOWriter W;
    const std::string Name = Dir / "out.prn";
    W.SetFileName(Name);
    ASSERT_TRUE(W.Open());
    W.Write("linha\r\n");
    // The document is written beside the name until it is whole: the name is free meanwhile.
    { std::ofstream(Name) << "other"; }
    EXPECT_THROW(W.Close(true), EOutputError);
    EXPECT_EQ(lgtest::ReadFile(Name), "other");
}

TEST(TIOWriter, AbandonedDocumentStillGetsItsBufferedBytes) {
    // A cancelled or failed run leaves in a file what it had written, as an unbuffered one did.
    lgtest::TTempDir Dir;
    TIOWriter W;
    W.SetFileName(Dir / "out.prn");
    ASSERT_TRUE(W.Open());
    W.Write("meia p\xE1gina\r\n");
    EXPECT_TRUE(W.Close(false));
    EXPECT_EQ(lgtest::ReadFile(Dir / "out.prn"), "meia p\xE1gina\r\n");
}

TEST(TIOWriter, LargeWritesKeepTheirOrderAroundTheBuffer) {
    lgtest::TTempDir Dir;
    TIOWriter W;
    W.SetFileName(Dir / "out.prn");
    ASSERT_TRUE(W.Open());
    // Small, larger than the buffer (sent directly after what was pending), small again.
    const std::string Big(100 * 1024, 'x');
    W.Write("a");
    W.Write(Big);
    W.Write("b");
    W.Close();
    EXPECT_EQ(lgtest::ReadFile(Dir / "out.prn"), "a" + Big + "b");
}

TEST(TIOWriter, DevFullRaisesTheWriteErrorAtTheEndOfThePage) {
    TIOWriter W;
    W.SetFileName("/dev/full");
    ASSERT_TRUE(W.Open()) << W.LastError();
    W.Write("linha\r\n");  // a device gets its page at the form feed
    try {
        W.Write("\f");
        FAIL() << "no error";
    } catch (const EOutputError& E) {
        EXPECT_EQ(std::string(E.what()), "cannot write /dev/full: No space left on device");
    }
    EXPECT_FALSE(W.IsOpen());
}

TEST(TIOWriter, FifoWhoseReaderWentAwayRaisesTheWriteErrorOnCommit) {
    lgtest::TTempDir Dir;
    const std::string Fifo = Dir / "fifo";
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    // The reader must exist while the writer opens, then leaves before the write.
    int Reader = ::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(Reader, 0);
    TIOWriter W;
    W.SetFileName(Fifo);
    ASSERT_TRUE(W.Open()) << W.LastError();
    ::close(Reader);
    W.Write("linha\r\n");  // buffered: a pipe gets blocks
    try {
        W.Close(true);
        FAIL() << "no error";
    } catch (const EOutputError& E) {
        EXPECT_EQ(std::string(E.what()), "cannot write " + Fifo + ": Broken pipe");
    }
    EXPECT_FALSE(W.IsOpen());
    // The broken pipe did not end the program and left no signal pending.
    sigset_t Pending;
    sigpending(&Pending);
    EXPECT_EQ(sigismember(&Pending, SIGPIPE), 0);
}

// Forwards to the real calls and notes, for every write, whether SIGPIPE was held back.
class TSigPipeWatch : public TPosixIO {
public:
    std::vector<bool> Held;
    ssize_t Write(int Fd, const void* Data, size_t Size) override {
        sigset_t Mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &Mask);
        Held.push_back(sigismember(&Mask, SIGPIPE) == 1);
        return TPosixIO::Write(Fd, Data, Size);
    }
};

// Only a pipe or a socket can raise SIGPIPE: their writes hold it back, a regular file's go
// without the guard's signal calls, and every one of them delivers its bytes.
TEST(TIOWriter, OnlyPipesAndSocketsAreWrittenWithSigPipeHeldBack) {
    lgtest::TTempDir Dir;
    // The FIFO has a reader while it is written.
    const std::string Fifo = Dir / "fifo";
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    const int Reader = ::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(Reader, 0);
    struct Case {
        const char* Why;
        std::function<std::unique_ptr<IOutputTransport>(std::string& Read)> Make;
        bool Held;
    } Cases[] = {
        {"a regular file opened by name",
         [&](std::string& Read) {
             Read = Dir / "named.prn";
             auto T = CreateTransport(Read, "doc");
             T->Open();
             return T;
         },
         false},
        {"a regular file made by the caller",
         [&](std::string& Read) {
             Read = Dir / "made.prn";
             return AdoptFileTransport(Read, ::open(Read.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
         },
         false},
        {"a descriptor of unknown kind",
         [&](std::string& Read) {
             Read = Dir / "adopted.prn";
             return AdoptFdTransport(Read, ::open(Read.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600), true);
         },
         true},
        {"a FIFO opened by name",
         [&](std::string& Read) {
             Read.clear();
             auto T = CreateTransport(Fifo, "doc");
             T->Open();
             return T;
         },
         true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Why);
        auto IO = std::make_shared<TSigPipeWatch>();
        TScopedSystemIO Scope(IO);
        std::string Read;
        auto T = C.Make(Read);
        ASSERT_TRUE(T->IsOpen());
        T->Write("linha\r\n");
        T->Close(true);
        ASSERT_FALSE(IO->Held.empty());
        for (bool H : IO->Held) EXPECT_EQ(H, C.Held);
        if (!Read.empty()) {
            EXPECT_EQ(lgtest::ReadFile(Read), "linha\r\n");
        }
    }
    char Got[16];
    EXPECT_EQ(::read(Reader, Got, sizeof Got), 7) << "the FIFO's reader got its line";
    ::close(Reader);
    sigset_t Mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &Mask);
    EXPECT_EQ(sigismember(&Mask, SIGPIPE), 0) << "the mask is as it was";
}

TEST(TIOWriter, AFileMadeByTheCallerReportsAFullDiskOnCommit) {
    lgtest::TTempDir Dir;
    auto IO = std::make_shared<TScriptedIO>();
    IO->Script = {-ENOSPC};
    TScopedSystemIO Scope(IO);
    const std::string Name = Dir / "page.001";
    auto T = AdoptFileTransport(Name, ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    T->Write("linha\r\n");
    try {
        T->Close(true);
        FAIL() << "a lost page was reported as written";
    } catch (const EOutputError& E) {
        EXPECT_EQ(std::string(E.what()), "cannot write " + Name + ": No space left on device");
    }
    EXPECT_FALSE(T->IsOpen());
}

TEST(TIOWriter, RegularFileIsWrittenFromEmpty) {
    lgtest::TTempDir Dir;
    const std::string Name = Dir / "out.txt";
    lgtest::WriteFile(Name, "a much longer older document\r\n");
    TIOWriter W;
    W.SetFileName(Name);
    ASSERT_TRUE(W.Open());
    W.Write("new\r\n");
    W.Close();
    EXPECT_EQ(lgtest::ReadFile(Name), "new\r\n");
}

TEST(TIOWriter, MissingFileIsCreatedAndEmptyNameFails) {
    lgtest::TTempDir Dir;
    TIOWriter W;
    EXPECT_FALSE(W.Open());
    W.SetFileName(Dir / "new.prn");
    ASSERT_TRUE(W.Open());
    // The name is fixed while open.
    W.SetFileName(Dir / "other.prn");
    EXPECT_EQ(W.FileName(), Dir / "new.prn");
    W.Close();
    EXPECT_TRUE(lgtest::fs::exists(Dir / "new.prn"));
}

TEST(TIOWriter, UnopenableFileReturnsFalseWithTheReason) {
    lgtest::TTempDir Dir;
    TIOWriter W;
    W.SetFileName(Dir / "no-such-folder/out.prn");
    EXPECT_FALSE(W.Open());
    EXPECT_EQ(W.LastError(), "cannot open " + (Dir / "no-such-folder/out.prn") + ": No such file or directory");
    EXPECT_FALSE(W.IsOpen());
}

TEST(TIOWriter, LocalPortWritesItsMappedDeviceFile) {
    lgtest::TTempDir Dir;
    SetLocalPortDevicePath(1, Dir / "lp1");
    TIOWriter W;
    W.SetFileName("lpt2");
    bool Opened = W.Open();
    if (Opened) {
        W.Write(PrinterBytes());
        W.Close();
    }
    SetLocalPortDevicePath(1, "");
    ASSERT_TRUE(Opened) << W.LastError();
    EXPECT_EQ(lgtest::ReadFile(Dir / "lp1"), PrinterBytes());
}

TEST(TIOWriter, TcpPortReceivesExactlyTheBytes) {
    lgtest::TTcpSink Sink;
    TIOWriter W;
    W.SetFileName("\\\\127.0.0.1:" + std::to_string(Sink.Port()));
    ASSERT_TRUE(W.Open()) << W.LastError();
    const std::string Data = PrinterBytes();
    W.Write(Data.substr(0, 10));
    W.Write(Data.substr(10));
    W.Close();
    ASSERT_TRUE(lgtest::WaitFor([&] { return Sink.Received().size() == 1; }));
    EXPECT_EQ(Sink.Received()[0], Data);
}

TEST(TIOWriter, TcpPortNobodyListensOnFailsToOpen) {
    TIOWriter W;
    const std::string Dev = "\\\\127.0.0.1:" + std::to_string(lgtest::FreePort());
    W.SetFileName(Dev);
    EXPECT_FALSE(W.Open());
    EXPECT_EQ(W.LastError(), "cannot open " + Dev + ": Connection refused");
}

struct TParseCase {
    const char* Name;
    const char* Device;
    TDeviceKind Kind;
    const char* Host;
    const char* Queue;
    int Port;
};

const TParseCase ParseCases[] = {
    {"Queue", "\\\\localhost\\matricial", dkCupsQueue, "localhost", "matricial", -1},
    {"TcpPort", "\\\\10.0.0.5:9100", dkTcpPort, "10.0.0.5", "", 9100},
    // Brackets keep the colons of an IPv6 address apart from the port.
    {"TcpIpv6", "\\\\[::1]:9100", dkTcpPort, "::1", "", 9100},
    {"LocalPort", "LPT1", dkLocalPort, "", "", 0},
    // A single backslash is a path, not a network name.
    {"PlainPath", "/tmp/out.prn", dkFile, "", "", -1},
    {"LptLookalike", "LPT1.PRN", dkFile, "", "", -1},
};

class ParseDeviceTable : public ::testing::TestWithParam<TParseCase> {};

TEST_P(ParseDeviceTable, Reads) {
    const auto& C = GetParam();
    TDeviceAddress A = ParseDevice(C.Device);
    EXPECT_EQ(A.Kind, C.Kind);
    EXPECT_EQ(A.Host, C.Host);
    EXPECT_EQ(A.Queue, C.Queue);
    EXPECT_EQ(A.Port, C.Port);
}

INSTANTIATE_TEST_SUITE_P(All, ParseDeviceTable, ::testing::ValuesIn(ParseCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(ParseDevice, MalformedNetworkNamesAreErrors) {
    for (const char* Bad : {"\\\\host", "\\\\host:", "\\\\host:99999", "\\\\host:0", "\\\\host\\", "\\\\:9100", ""})
        EXPECT_THROW(ParseDevice(Bad), EOutputError) << Bad;
}

#include "linhagrafo/config.h"
#if !defined(LINHAGRAFO_HAVE_CUPS)
TEST(TIOWriter, QueueWithoutCupsSupportIsAnError) {
    TIOWriter W;
    W.SetFileName("\\\\localhost\\q");
    try {
        W.Open();
        FAIL() << "no error";
    } catch (const EOutputError& E) {
        EXPECT_NE(std::string(E.what()).find("CUPS support is not built"), std::string::npos);
    }
}
#endif

}  // namespace
