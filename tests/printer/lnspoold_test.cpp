// The spool server, run as its own program on a private socket and folders.
#include <gtest/gtest.h>

#include "linhagrafo/printer/spool_client.h"
#include "printer_test_util.h"

using namespace linhagrafo;
namespace fs = std::filesystem;

namespace {

const std::string ServerBinary = std::string(LG_BINARY_DIR) + "/apps/lnspoold/lnspoold";

std::string PrinterBytes() {
    std::string S = "Linha 1\r\n\x1B@";
    S += std::string("\0\x1Bx\0", 4);
    for (int C = 0x80; C <= 0xFF; ++C) S += static_cast<char>(C);
    return S + "\r\n\f";
}

struct TGranted {
    std::string Conect, File, Seq;
};

class SpoolServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(ServerBinary.c_str(), X_OK) != 0) GTEST_SKIP() << "lnspoold not built at " << ServerBinary;
        fs::create_directories(Dir / "cfg");
        Start();
    }
    void Start() {
        Server.Start({ServerBinary, "--socket", Socket(), "--spool-dir", Dir / "spool", "--output-dir", Dir / "out"},
                     {"LINHAGRAFO_CONFIG_DIR=" + (Dir / "cfg"), "LINHAGRAFO_LPT1=" + (Dir / "lp0"),
                      "LINHAGRAFO_LPT2=" + (Dir / "later/lp1")},
                     Dir / "log");
        auto Probe = CoKRVSpool::CreateAt(Socket());
        ASSERT_TRUE(lgtest::WaitFor([&] { return Probe->Status() == 1 || !Server.Running(); }) && Server.Running())
            << Log();
    }
    std::string Socket() const { return Dir / "s.sock"; }
    std::string Log() const { return lgtest::ReadFile(Dir / "log"); }
    std::vector<std::string> SpoolFiles() const {
        std::vector<std::string> Out;
        for (const auto& E : fs::directory_iterator(Dir.Path() / "spool")) Out.push_back(E.path().filename().string());
        return Out;
    }
    TGranted Entry(IKRVSpool& S, const std::string& Device, const std::string& Doc = "Relat\xF3rio\r\nCONFIRM_ENTRY") {
        TGranted G;
        DecodeSplResult(S.GetEntry(Doc, "VENDAS", Device, "VENDAS140509"), G.Conect, G.File, G.Seq);
        return G;
    }

    lgtest::TTempDir Dir;
    lgtest::TChild Server;
};

TEST_F(SpoolServer, WholePrintIsDeliveredToTheLocalPort) {
    auto S = CoKRVSpool::CreateAt(Socket());
    EXPECT_EQ(S->Status(), 1);
    TGranted G = Entry(*S, "LPT1");
    EXPECT_EQ(G.Conect, "VENDAS140509");
    EXPECT_EQ(G.Seq.size(), 4u);
    EXPECT_EQ(fs::path(G.File).parent_path(), Dir.Path() / "spool");
    lgtest::WriteFile(G.File, PrinterBytes());
    S->ConfirmEntry(G.Seq);
    ASSERT_TRUE(lgtest::WaitFor([&] { return lgtest::ReadFile(Dir / "lp0") == PrinterBytes(); })) << Log();
    // Delivered jobs leave nothing in the spool folder.
    EXPECT_TRUE(lgtest::WaitFor([&] { return SpoolFiles().empty(); })) << Log();
    EXPECT_NE(Log().find("entry " + G.Seq + " granted to VENDAS140509"), std::string::npos) << Log();
    // The document name is logged with its control bytes escaped: it cannot forge a log line.
    EXPECT_NE(Log().find("Relat\\xF3rio\\x0D\\x0ACONFIRM_ENTRY"), std::string::npos) << Log();
}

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

TEST_F(SpoolServer, AnotherConnectionCannotConfirmOrCancelAnEntry) {
    auto Owner = CoKRVSpool::CreateAt(Socket());
    auto Other = CoKRVSpool::CreateAt(Socket());
    TGranted G = Entry(*Owner, "LPT1");
    lgtest::WriteFile(G.File, "dono\r\n");
    try {
        Other->ConfirmEntry(G.Seq);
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
        File = G.File;
        lgtest::WriteFile(File, "meio");
    }
    EXPECT_TRUE(lgtest::WaitFor([&] { return !fs::exists(File); })) << Log();
}

TEST_F(SpoolServer, ServerKilledBetweenEntryAndConfirmDeliversNoHalfJob) {
    auto S = CoKRVSpool::CreateAt(Socket());
    TGranted G = Entry(*S, "LPT1");
    lgtest::WriteFile(G.File, "metade de um");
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
    ASSERT_TRUE(lgtest::WaitFor([&] { return Log().find("not delivered") != std::string::npos; })) << Log();
    Server.Stop(SIGTERM);
    EXPECT_TRUE(fs::exists(Dir.Path() / "spool" / (G.Seq + ".job")));
    EXPECT_TRUE(fs::exists(G.File));
    fs::create_directories(Dir.Path() / "later");
    Start();
    ASSERT_TRUE(lgtest::WaitFor([&] { return lgtest::ReadFile(Dir / "later/lp1") == PrinterBytes(); })) << Log();
    EXPECT_TRUE(lgtest::WaitFor([&] { return SpoolFiles().empty(); })) << Log();
}

TEST_F(SpoolServer, OtherDevicesGoToTheOutputFolderNeverToTheClientsPath) {
    auto S = CoKRVSpool::CreateAt(Socket());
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
    EXPECT_THROW(S->GetEntry("d", "a", "LPT1", "X|SPLNAME=/etc/passwd"), ESpoolError);
    EXPECT_THROW(S->GetEntry("d", "a", "LPT1", "X\r\nY"), ESpoolError);
    EXPECT_TRUE(SpoolFiles().empty());
}

TEST(SpoolServerProgram, HelpDescribesTheOptions) {
    if (::access(ServerBinary.c_str(), X_OK) != 0) GTEST_SKIP() << "lnspoold not built at " << ServerBinary;
    lgtest::TTempDir Dir;
    const std::string Out = Dir / "help.txt";
    const std::string Cmd = ServerBinary + " --help > " + Out;
    ASSERT_EQ(std::system(Cmd.c_str()), 0);
    const std::string Text = lgtest::ReadFile(Out);
    for (const char* Opt : {"--socket", "--spool-dir", "--output-dir", "--tcp", "--help"})
        EXPECT_NE(Text.find(Opt), std::string::npos) << Opt;
}

}  // namespace
