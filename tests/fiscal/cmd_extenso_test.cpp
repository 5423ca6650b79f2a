// The extenso command of the linhagrafo tool, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

using TRun = lgtest::TToolRun;

class CmdExtenso : public ::testing::Test {
protected:
    void SetUp() override {
        FBinary = std::string(LG_BINARY_DIR) + "/apps/linhagrafo/linhagrafo";
        if (!fs::exists(FBinary)) GTEST_SKIP() << "linhagrafo not built at " << FBinary;
        std::string tmpl = (fs::temp_directory_path() / "lg-extenso-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        FDir = tmpl;
    }
    void TearDown() override {
        if (!FDir.empty()) fs::remove_all(FDir);
    }
    TRun Run(const std::vector<std::string>& Args) {
        std::vector<std::string> all{"extenso"};
        all.insert(all.end(), Args.begin(), Args.end());
        return lgtest::RunTool("", FBinary, all, FDir);
    }
    std::string FBinary;
    fs::path FDir;
};

TEST_F(CmdExtenso, OneLinePerAmount) {
    const TRun r = Run({"1234.56", "21315,17", "-5", "0.001", "1000000000"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "HUM MIL DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA E SEIS CENTAVOS\n"
              "VINTE E UM MIL TREZENTOS E QUINZE REAIS E DEZESETE CENTAVOS\n"
              "CINCO REAIS NEGATIVO\n"
              "\n"  // rounds to nothing, and says so by an empty line
              "Valor Muito Alto....\n");
    EXPECT_EQ(r.Err, "");
}

TEST_F(CmdExtenso, NamesTravelAsUtf8) {
    const TRun r = Run({"1", "2000000.01", "--singular", "D\xC3\x93LAR", "--plural=D\xC3\x93LARES",
                        "--cent-singular", "CENT", "--cent-plural", "CENTS"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "HUM D\xC3\x93LAR\nDOIS MILHOES DE D\xC3\x93LARES E UM CENT\n");
}

TEST_F(CmdExtenso, BadAmountIsNamedAndNothingIsPrinted) {
    const TRun r = Run({"10", "1.234,56"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "linhagrafo extenso: invalid amount '1.234,56'\n");
}

TEST_F(CmdExtenso, UsageErrors) {
    EXPECT_EQ(Run({}).Status, 2);
    EXPECT_EQ(Run({"1", "--plural"}).Status, 2);
    EXPECT_EQ(Run({"1", "--moeda", "X"}).Status, 2);
    // A name with no Windows-1252 form cannot be printed: an error naming the option.
    const TRun r = Run({"1", "--plural", "\xE6\x97\xA5"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("--plural"), std::string::npos) << r.Err;
    const TRun help = Run({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("usage: linhagrafo extenso AMOUNT..."), std::string::npos);
}

}  // namespace
