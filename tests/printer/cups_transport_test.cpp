// Raw jobs on a CUPS queue of a private scheduler.
#include <gtest/gtest.h>

#include "cups_server_util.h"
#include "linhagrafo/printer/transports.h"

using namespace linhagrafo;

#include "linhagrafo/config.h"
#if defined(LINHAGRAFO_HAVE_CUPS)

namespace {

std::string PrinterBytes() {
    std::string S = "Linha 1\r\n\x1B@\x1Bx0";
    S += std::string("\0\0", 2);
    for (int C = 0x80; C <= 0xFF; ++C) S += static_cast<char>(C);
    S += "\r\n\f\x1B" "E" "fim\r\n\f";
    return S;
}

// One scheduler for the suite: the client library keeps the server it first reads for the whole
// process, and a program changes its CUPS server no more often than that.
class CupsQueue : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!lgtest::TCupsServer::Available()) return;
        FCups = new lgtest::TCupsServer();
        ::setenv("CUPS_SERVER", FCups->Server().c_str(), 1);
    }
    static void TearDownTestSuite() {
        ::unsetenv("CUPS_SERVER");
        delete FCups;
        FCups = nullptr;
    }
    void SetUp() override {
        if (!FCups) GTEST_SKIP() << "cupsd is not installed: CUPS queue tests skipped";
        ASSERT_TRUE(FCups->Started()) << FCups->ErrorLog();
        const std::string Name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        FOutput = FCups->Root() + "/" + Name + ".bin";
        ASSERT_TRUE(FCups->AddRawQueue(Name, FOutput)) << FCups->ErrorLog();
        FDevice = "\\\\localhost\\" + Name;
    }
    static lgtest::TCupsServer* FCups;
    std::string FOutput, FDevice;
};

lgtest::TCupsServer* CupsQueue::FCups = nullptr;

TEST_F(CupsQueue, ReceivesExactlyTheBytesWritten) {
    TIOWriter W;
    W.SetFileName(FDevice);
    W.SetDocName("Relat\xF3rio");
    ASSERT_TRUE(W.Open()) << W.LastError();
    const std::string Data = PrinterBytes();
    W.Write(Data.substr(0, 7));
    W.Write(Data.substr(7));
    EXPECT_TRUE(W.Close(true));
    ASSERT_TRUE(lgtest::WaitFor([&] { return lgtest::ReadFile(FOutput).size() >= Data.size(); }))
        << FCups->ErrorLog();
    EXPECT_EQ(lgtest::ReadFile(FOutput), Data);
}

TEST_F(CupsQueue, CancelledDocumentDeliversNothing) {
    TIOWriter W;
    W.SetFileName(FDevice);
    ASSERT_TRUE(W.Open()) << W.LastError();
    W.Write("parte de um documento\r\n");
    EXPECT_TRUE(W.Close(false));
    // The queue works in order: once a committed document after it has arrived, the cancelled
    // one would have arrived before it.
    W.SetFileName(FDevice);
    ASSERT_TRUE(W.Open()) << W.LastError();
    W.Write("segundo\r\n");
    W.Close(true);
    ASSERT_TRUE(lgtest::WaitFor([&] { return lgtest::ReadFile(FOutput).find("segundo") != std::string::npos; }))
        << FCups->ErrorLog();
    EXPECT_EQ(lgtest::ReadFile(FOutput), "segundo\r\n");
}

TEST_F(CupsQueue, UnknownQueueFailsToOpenWithTheServerReason) {
    TIOWriter W;
    W.SetFileName("\\\\localhost\\nao-existe");
    EXPECT_FALSE(W.Open());
    EXPECT_EQ(W.LastError().rfind("cannot open \\\\localhost\\nao-existe: ", 0), 0u) << W.LastError();
    // Said as what it is, not as a file error.
    EXPECT_NE(W.LastError().find("has no queue nao-existe"), std::string::npos) << W.LastError();
}

}  // namespace

#endif
