/*
 * Drives a print channel end to end and checks what reaches the device, which dialogs appear and
 * which spool calls are made. The fixture replaces the printer status, the user's answers, the
 * clock and the spool server with scripted objects, and maps LPT1 to a file in a temporary folder.
 * A test scripts these objects, opens the channel, writes, closes, and then reads the file and the
 * recorded calls. Since opening may also read the port status, scripts meant for a write are set
 * after the open. The two tests of a real server start lnspoold as a child process and are skipped
 * when it is not built.
 */
#include "linhagrafo/printer/channel.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>

#include "linhagrafo/platform/ui.h"
#include "linhagrafo/printer/driver_manager.h"
#include "linhagrafo/printer/printer_status.h"
#include "linhagrafo/testing/channel_clock.h"
#include "linhagrafo/testing/printer_status_source.h"
#include "printer_test_util.h"

using namespace linhagrafo;

namespace {

// Status bytes in order; the last one repeats.
class TStatusScript : public IPrinterStatusSource {
public:
    // Must never be set to an empty list, because ReadStatus takes front() without a check. The
    // starting value 0x90 lets a channel open and write with no dialog.
    std::deque<uint8_t> Bytes{0x90};
    int Reads = 0;
    uint8_t ReadStatus(int) override {
        ++Reads;
        uint8_t B = Bytes.front();
        // Keeping the last byte lets a short script serve any number of reads: {0x18, 0x90} gives
        // 0x18 once and 0x90 from then on.
        if (Bytes.size() > 1) Bytes.pop_front();
        return B;
    }
};

// Notes each requested wait in milliseconds and returns at once, so a test can check a two-second
// pause without spending it.
class TFakeClock : public IChannelClock {
public:
    std::vector<long> Slept;
    void Sleep(std::chrono::milliseconds D) override { Slept.push_back(static_cast<long>(D.count())); }
};

// Records the calls of the channel on its server.
class TFakeSpool : public IKRVSpool {
public:
    std::vector<std::string> Calls;
    // With 1 the channel goes on to ask for an entry; with 0 it writes straight to the device.
    int StatusValue = 1;
    std::string File, ReplyId;  // ReplyId empty: the caller's id
    std::string GetEntry(const std::string& Doc, const std::string&, const std::string& Device,
                         const std::string& Id) override {
        Calls.push_back("GetEntry " + Doc + " " + Device);
        // The blanks around the file name and the fifth digit of the number are deliberate: the
        // tests expect the channel to trim the name and to keep 1234 out of 12345.
        return "CONECT=" + (ReplyId.empty() ? Id : ReplyId) + "|SPLNAME= " + File + " |SPLSEQ=12345";
    }
    void ConfirmEntry(const std::string& Seq) override { Calls.push_back("ConfirmEntry " + Seq); }
    void CancelEntry(const std::string& Seq) override { Calls.push_back("CancelEntry " + Seq); }
    int Status() override {
        Calls.push_back("Status");
        return StatusValue;
    }
};

class Channel : public ::testing::Test {
protected:
    Channel()
        : Manager(Dir / "cfg"),
          Status(std::make_shared<TStatusScript>()),
          StatusScope(Status),
          User(std::make_shared<TScriptedInteraction>()),
          UserScope(User),
          Clock(std::make_shared<TFakeClock>()),
          ClockScope(Clock) {
        // Index 0 is the port the tests name LPT1, so what is printed there ends up in the file
        // lp0.
        SetLocalPortDevicePath(0, Port());
        // The member is read at each call, so every connection gets the same fake and its Calls
        // list covers the whole test.
        SetSpoolFactory([this] { return Spool; });
    }
    ~Channel() override {
        // The factory holds a pointer to this fixture and would outlive it, so it is removed while
        // the members still exist.
        SetSpoolFactory(nullptr);
        SetLocalPortDevicePath(0, "");
    }
    std::string Port() const { return Dir / "lp0"; }

    // Members are built in the order declared here, whatever the initializer list says. The folder
    // comes first because the manager's settings path is made from it, and each scripted object
    // comes before the scope that installs it. Destruction runs backwards, so the scopes end
    // before the folder goes.
    lgtest::TTempDir Dir;
    TScopedPrnManager Manager;
    std::shared_ptr<TStatusScript> Status;
    TScopedPrinterStatusSource StatusScope;
    std::shared_ptr<TScriptedInteraction> User;
    TScopedInteraction UserScope;
    std::shared_ptr<TFakeClock> Clock;
    TScopedChannelClock ClockScope;
    std::shared_ptr<TFakeSpool> Spool = std::make_shared<TFakeSpool>();
};

TEST_F(Channel, OpenWithoutDeviceRaisesTheNoPrinterError) {
    TLNCom C;
    C.SetDevice("");
    // Caught by hand rather than with EXPECT_THROW because the exact message is part of what is
    // checked.
    try {
        C.Open("Doc");
        FAIL() << "no error";
    } catch (const EOutputError& E) {
        EXPECT_EQ(std::string(E.what()), "Linhagrafo Erro: Nenhuma impressora selecionada !");
    }
    EXPECT_FALSE(C.Active());
}

TEST_F(Channel, PortNotReadyAtOpenRetriesThenOpens) {
    // The first read brings up the dialog, Retry causes a second read, and that one finds the port
    // ready.
    Status->Bytes = {0x18, 0x90};
    User->BoxAnswers = {mrRetry};
    TLNCom C;
    C.SetUseSpool(false);
    C.SetDevice("LPT1");
    ASSERT_TRUE(C.Open("Doc"));
    EXPECT_TRUE(C.Active());
    ASSERT_EQ(User->Shown.size(), 1u);
    EXPECT_EQ(User->Shown[0].Text, "Erro de Impressão: Impressora Fora de Linha.");
    EXPECT_EQ(User->Shown[0].Flags, unsigned(MB_RETRYCANCEL | MB_ICONWARNING));
    // The length is given because a plain C string would end at the zero byte: A, zero, B, CR and
    // LF make 5.
    EXPECT_TRUE(C.Write(std::string("A\0B\r\n", 5)));
    C.Close(true);
    EXPECT_FALSE(C.Active());
    // A zero byte is sent like any other.
    EXPECT_EQ(lgtest::ReadFile(Port()), std::string("A\0B\r\n", 5));
}

TEST_F(Channel, CancelAtOpenLeavesTheChannelClosed) {
    Status->Bytes = {0x38};
    User->BoxAnswers = {mrCancel};
    TLNCom C;
    C.SetUseSpool(false);
    // Lower case on purpose: the name must still be taken as the local port, or no status would be
    // read and no dialog shown.
    C.SetDevice("lpt1");
    EXPECT_FALSE(C.Open("Doc"));
    EXPECT_FALSE(C.Active());
    ASSERT_EQ(User->Shown.size(), 1u);
    EXPECT_EQ(User->Shown[0].Text, "Erro de Impressão: Impressora sem papel.");
    // The port is tested before the device is opened, so a cancelled open does not even create the
    // file.
    EXPECT_FALSE(lgtest::fs::exists(Port()));
}

TEST_F(Channel, PortNotReadyBeforeALineRetriesOrDropsTheLine) {
    TLNCom C;
    C.SetUseSpool(false);
    C.SetDevice("LPT1");
    ASSERT_TRUE(C.Open("Doc"));
    // Set only now, since Open reads the status too and would have used up the first byte.
    Status->Bytes = {0x30, 0x90};
    User->BoxAnswers = {mrRetry};
    EXPECT_TRUE(C.Write("um\r\n"));
    ASSERT_EQ(User->Shown.size(), 1u);
    EXPECT_EQ(User->Shown[0].Text, "Erro de impressão: \nImpressora não conectada.");
    EXPECT_EQ(User->Shown[0].Caption, "Erro");
    Status->Bytes = {0xD8};
    User->BoxAnswers = {mrCancel};
    EXPECT_FALSE(C.Write("perdida\r\n"));
    // Cancel drops the line and keeps the channel open.
    EXPECT_TRUE(C.Active());
    Status->Bytes = {0x90};
    EXPECT_TRUE(C.Write("tres\r\n"));
    C.Close(true);
    EXPECT_EQ(lgtest::ReadFile(Port()), "um\r\ntres\r\n");
}

TEST_F(Channel, FullBufferWaitsTwoSecondsThenSendsWithoutADialog) {
    TLNCom C;
    C.SetUseSpool(false);
    C.SetDevice("LPT1");
    ASSERT_TRUE(C.Open("Doc"));
    // This status never changes, so the line must go out after a single wait instead of waiting
    // until the buffer is free.
    Status->Bytes = {0x10};
    EXPECT_TRUE(C.Write("linha\r\n"));
    EXPECT_EQ(Clock->Slept, std::vector<long>{2000});
    EXPECT_TRUE(User->Shown.empty());
    C.Close(true);
    EXPECT_EQ(lgtest::ReadFile(Port()), "linha\r\n");
}

TEST_F(Channel, SpoolOnNeverQueriesThePort) {
    Spool->StatusValue = 0;  // no server: straight to the device
    TLNCom C;
    C.SetUseSpool(true);
    C.SetDevice("LPT1");
    // Open still tests the port it is about to write (no entry was granted), once.
    ASSERT_TRUE(C.Open("Doc"));
    EXPECT_EQ(Status->Reads, 1);
    // A status that would raise the out-of-paper dialog if it were read; the write going through
    // shows that it is not.
    Status->Bytes = {0x38};
    EXPECT_TRUE(C.Write("x"));
    C.Close(true);
    EXPECT_EQ(Status->Reads, 1);
    EXPECT_TRUE(User->Shown.empty());
    EXPECT_EQ(Spool->Calls, std::vector<std::string>{"Status"});
    EXPECT_EQ(lgtest::ReadFile(Port()), "x");
}

TEST_F(Channel, WriteFailureOnDevFullRaisesAndLeavesTheChannelClosedAndReusable) {
    TLNCom C;
    C.SetUseSpool(false);
    // On Linux this device opens normally and fails every write with "no space left", so the error
    // can only come from sending data, not from Open.
    C.SetDevice("/dev/full");
    ASSERT_TRUE(C.Open("Doc"));
    EXPECT_TRUE(C.Write("linha\r\n"));  // a device gets its page at the form feed
    try {
        C.Write("\f");
        FAIL() << "no error";
    } catch (const EOutputError& E) {
        EXPECT_EQ(std::string(E.what()), "cannot write /dev/full: No space left on device");
    }
    EXPECT_FALSE(C.Active());
    // A write on the closed channel sends nothing and reports true, as for every closed channel.
    EXPECT_TRUE(C.Write("nada"));
    // The same object is used again, to show that the failure left nothing behind that blocks a
    // new document.
    C.SetDevice(Dir / "depois.txt");
    ASSERT_TRUE(C.Open("Doc"));
    C.Write("ok");
    C.Close(true);
    EXPECT_EQ(lgtest::ReadFile(Dir / "depois.txt"), "ok");
}

TEST_F(Channel, FifoReaderGoneRaisesAndCancelsTheSpoolEntry) {
    const std::string Fifo = Dir / "fifo";
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    // A reader has to exist before the channel opens the pipe for writing, and O_NONBLOCK lets
    // this open return without waiting for a writer. Closing it later leaves the channel writing
    // to a pipe that nobody reads.
    int Reader = ::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK);
    TLNCom C;
    C.SetUseSpool(false);
    C.SetDevice(Fifo);
    ASSERT_TRUE(C.Open("Doc"));
    ::close(Reader);
    EXPECT_TRUE(C.Write("linha"));  // a pipe gets blocks: the failure comes with the commit
    EXPECT_THROW(C.Close(true), EOutputError);
    EXPECT_FALSE(C.Active());
    EXPECT_FALSE(C.Writer().IsOpen());
}

TEST_F(Channel, RegularFileIsRewrittenFromEmpty) {
    // Longer than the new text, so any part of it not cut off would show after "novo".
    lgtest::WriteFile(Dir / "saida.txt", "um documento anterior bem mais longo\r\n");
    TLNCom C;
    C.SetUseSpool(false);
    C.SetDevice(Dir / "saida.txt");
    ASSERT_TRUE(C.Open("Doc"));
    C.Write("novo\r\n");
    C.Close(true);
    EXPECT_EQ(lgtest::ReadFile(Dir / "saida.txt"), "novo\r\n");
}

TEST_F(Channel, SpoolEntryIsWrittenAndConfirmedInTheOrderOfCalls) {
    Spool->File = Dir / "entry.prn";
    TLNCom C;
    C.SetUseSpool(true);
    C.SetDevice("LPT1");
    ASSERT_TRUE(C.Open("Relat"));
    // Once the entry is granted, the device is the file named by the server and no longer LPT1.
    EXPECT_EQ(C.GetDevice(), Dir / "entry.prn");
    EXPECT_EQ(C.SpoolLink().SpoolSeq, "1234");
    C.Write("job\r\n");
    C.Close(true);
    EXPECT_EQ(lgtest::ReadFile(Dir / "entry.prn"), "job\r\n");
    // The list is compared whole, so an added or dropped Status query fails this test as surely as
    // a wrong order does.
    EXPECT_EQ(Spool->Calls, (std::vector<std::string>{"Status", "Status", "Status", "Status", "GetEntry Relat LPT1",
                                                      "ConfirmEntry 1234"}));
    EXPECT_FALSE(C.SpoolLink().Linked);
}

TEST_F(Channel, ReplyForAnotherConnectionRefusesTheOpenAndCancelsLater) {
    Spool->File = Dir / "entry.prn";
    Spool->ReplyId = "OUTRO";
    {
        TLNCom C;
        C.SetUseSpool(true);
        C.SetDevice("LPT1");
        EXPECT_FALSE(C.Open("Relat"));
        // The refused open still holds the entry. The inner block ends the channel here, which
        // makes its destructor send the cancel checked below.
        EXPECT_TRUE(C.SpoolLink().Linked);
    }
    // The channel's end gives the held entry up.
    EXPECT_EQ(Spool->Calls.back(), "CancelEntry 1234");
}

TEST_F(Channel, PreviewFilesAndNetworkDevicesNeverUseTheSpoolLink) {
    TLNCom C;
    C.SetUseSpool(true);
    C.SetDevice(Dir / "page1.pag");
    ASSERT_TRUE(C.Open("Doc", false));
    C.Close(true);
    EXPECT_TRUE(Spool->Calls.empty());
    // A device that is not a local port reads Status once and is written directly.
    lgtest::TTcpSink Sink;
    C.SetDevice("\\\\127.0.0.1:" + std::to_string(Sink.Port()));
    ASSERT_TRUE(C.Open("Doc")) << C.LastError();
    C.Write("rede");
    C.Close(true);
    EXPECT_EQ(Spool->Calls, std::vector<std::string>{"Status"});
    // The data arrives on the sink's side at its own pace, so the test waits for it before looking
    // at the content.
    ASSERT_TRUE(lgtest::WaitFor([&] { return Sink.Received().size() == 1; }));
    EXPECT_EQ(Sink.Received()[0], "rede");
}

// A preview page file is made by the page store and written through the descriptor it gave.
TEST_F(Channel, AFileOpenedByTheCallerIsWrittenThroughItsDescriptor) {
    const std::string page = Dir / "page.001";
    TLNCom C;
    C.SetUseSpool(true);
    // The channel takes over the descriptor. O_EXCL makes the creation fail if the page already
    // exists.
    ASSERT_TRUE(C.OpenFile(::open(page.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600), page, "Doc"));
    EXPECT_EQ(C.Device(), page);
    C.Write("linha\r\n");
    // Open already: a second descriptor is not taken, and is closed rather than leaked.
    const int second = ::open(page.c_str(), O_RDONLY);
    EXPECT_FALSE(C.OpenFile(second, page, "Doc"));
    // Must come right after the refusal: a descriptor opened in between could get the same number
    // and make it look open.
    EXPECT_EQ(::fcntl(second, F_GETFD), -1) << "the refused descriptor is closed";
    C.Close(true);
    EXPECT_FALSE(C.Active());
    EXPECT_EQ(lgtest::ReadFile(page), "linha\r\n");
    EXPECT_TRUE(Spool->Calls.empty()) << "a file of the caller's own never goes through the spool";
}

TEST_F(Channel, DeviceThatCannotBeOpenedReturnsFalseWithTheReason) {
    TLNCom C;
    C.SetUseSpool(false);
    // The folder "sem" does not exist, so the file cannot be created. Open reports this by
    // returning false, whereas an empty device name raises an error.
    C.SetDevice(Dir / "sem/pasta.txt");
    EXPECT_FALSE(C.Open("Doc"));
    EXPECT_FALSE(C.Active());
    EXPECT_NE(C.LastError().find("No such file or directory"), std::string::npos);
}

TEST_F(Channel, WholePrintThroughARealSpoolServer) {
    const std::string Binary = std::string(LG_BINARY_DIR) + "/apps/lnspoold/lnspoold";
    if (::access(Binary.c_str(), X_OK) != 0) GTEST_SKIP() << "lnspoold not built at " << Binary;
    const std::string Sock = Dir / "s.sock";
    // The port's device exists (the server never creates one).
    lgtest::WriteFile(Port(), "");
    lgtest::TChild Server({Binary, "--socket", Sock, "--spool-dir", Dir / "spool", "--output-dir", Dir / "out"},
                          {"LINHAGRAFO_CONFIG_DIR=" + (Dir / "cfg"), "LINHAGRAFO_LPT1=" + Port()});
    // The path is captured by value because the factory stays installed until the fixture's
    // destructor, after this function's locals are gone.
    SetSpoolFactory([Sock] { return CoKRVSpool::CreateAt(Sock); });
    // The child needs time to start listening, so the channel is opened only once the server
    // answers 1.
    ASSERT_TRUE(lgtest::WaitFor([&] { return CoKRVSpool::CreateAt(Sock)->Status() == 1; }));
    TLNCom C;
    C.SetUseSpool(true);
    C.SetDevice("LPT1");
    ASSERT_TRUE(C.Open("Relat\xF3rio"));
    EXPECT_TRUE(C.SpoolLink().Linked);
    // Kept before Close so the test can check that the server removes this file after printing it.
    const std::string Spooled = C.GetDevice();
    C.Write(std::string("\x1B@linha\0\r\n\f", 11));
    C.Close(true);
    ASSERT_TRUE(lgtest::WaitFor([&] { return lgtest::ReadFile(Port()).size() == 11; }));
    EXPECT_EQ(lgtest::ReadFile(Port()), std::string("\x1B@linha\0\r\n\f", 11));
    EXPECT_TRUE(lgtest::WaitFor([&] { return !lgtest::fs::exists(Spooled); }));
}

TEST_F(Channel, WholePrintThroughARemoteSpoolServer) {
    const std::string Binary = std::string(LG_BINARY_DIR) + "/apps/lnspoold/lnspoold";
    if (::access(Binary.c_str(), X_OK) != 0) GTEST_SKIP() << "lnspoold not built at " << Binary;
    lgtest::WriteFile(Port(), "");
    // The server also listens on this TCP port, and the factory below connects through it instead
    // of the local socket.
    const int Tcp = lgtest::FreePort();
    lgtest::TChild Server({Binary, "--socket", Dir / "s.sock", "--spool-dir", Dir / "spool", "--output-dir", Dir / "out",
                           "--tcp", std::to_string(Tcp)},
                          {"LINHAGRAFO_CONFIG_DIR=" + (Dir / "cfg"), "LINHAGRAFO_LPT1=" + Port()});
    const std::string Where = "127.0.0.1:" + std::to_string(Tcp);
    SetSpoolFactory([Where] { return CoKRVSpool::CreateRemote(Where, ""); });
    ASSERT_TRUE(lgtest::WaitFor([&] { return CoKRVSpool::CreateRemote(Where, "")->Status() == 1; }));
    TLNCom C;
    C.SetUseSpool(true);
    C.SetDevice("LPT1");
    ASSERT_TRUE(C.Open("Relat\xF3rio"));
    EXPECT_TRUE(C.SpoolLink().Linked);
    C.Write(std::string("\x1B@remoto\0\r\n\f", 12));
    C.Close(true);
    ASSERT_TRUE(lgtest::WaitFor([&] { return lgtest::ReadFile(Port()).size() == 12; }));
    EXPECT_EQ(lgtest::ReadFile(Port()), std::string("\x1B@remoto\0\r\n\f", 12));
}

TEST_F(Channel, ConstructorAndRefreshTakeTheManagersSettings) {
    // Set before the channel is made, because the constructor copies the manager's settings; the
    // later change is picked up through Refresh.
    Manager.Manager().SetUseSpool(false);
    TLNCom C;
    EXPECT_EQ(C.Device(), Manager.Manager().PrinterPort());
    EXPECT_FALSE(C.UseSpool());
    Manager.Manager().SetUseSpool(true);
    C.Refresh();
    EXPECT_TRUE(C.UseSpool());
    EXPECT_FALSE(C.SpoolLink().ConnectionId.empty());
    // A result of 0 from rfind with start 0 means that the connection id begins with the
    // application name.
    EXPECT_EQ(C.SpoolLink().ConnectionId.rfind(C.SpoolLink().AppName, 0), 0u);
}

}  // namespace
