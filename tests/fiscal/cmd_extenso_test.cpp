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
    const TRun r = Run({"10", "1.234x56"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "linhagrafo extenso: invalid amount '1.234x56'\n");
}

// Thousands separated by the other mark than the decimal one, as Brazilians (1.234,56) and
// English speakers (1,234.56) write amounts; each reads one way only.
TEST_F(CmdExtenso, ThousandsSeparatorsReadWhenUnambiguous) {
    const char* const kMilDuzentos = "HUM MIL DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA E SEIS CENTAVOS\n";
    for (const char* a : {"1.234,56", "1,234.56", "+1.234,56"}) {
        const TRun r = Run({a});
        EXPECT_EQ(r.Status, 0) << a << ": " << r.Err;
        EXPECT_EQ(r.Out, kMilDuzentos) << a;
    }
    // More than one separator of one kind can only be thousands; a single one with a first
    // group that cannot start thousands (0, four digits) or other than three digits after it
    // is the decimal mark.
    const TRun r = Run({"1.234.567", "2,000,000.01", "0,500", "1234.567", "12,5", "--", "-1.000,00"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "HUM MILHAO, DUZENTOS E TRINTA E QUATRO MIL QUINHENTOS E SESSENTA E SETE REAIS\n"
              "DOIS MILHOES DE REAIS E UM CENTAVO\n"
              "CINQUENTA CENTAVOS\n"
              "HUM MIL DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA E SETE CENTAVOS\n"
              "DOZE REAIS E CINQUENTA CENTAVOS\n"
              "HUM MIL REAIS NEGATIVO\n");
}

TEST_F(CmdExtenso, AmbiguousOrMalformedAmountsAreRefusedWithTheReason) {
    struct Case {
        const char* Amount;
        const char* Message;
    };
    const Case cases[] = {
        // One mark before three digits: a thousand, or one and a fraction.
        {"1.234", "ambiguous amount '1.234': '.' may separate thousands (1234) or decimals (1.234): write 1234 or "
                  "1.234,00 for thousands, 1.2340 for decimals"},
        {"1,234", "ambiguous amount '1,234': ',' may separate thousands (1234) or decimals (1,234)"},
        {"1,2.3", "invalid amount '1,2.3': ',' must separate groups of three digits"},
        {"1.234.56", "invalid amount '1.234.56': '.' comes more than once but does not separate groups"},
        {"1.234,5.6", "invalid amount '1.234,5.6': the decimal mark '.' comes more than once"},
        {"1.", "invalid amount '1.'"},
    };
    for (const Case& c : cases) {
        const TRun r = Run({"10", c.Amount});
        EXPECT_EQ(r.Status, 1) << c.Amount;
        EXPECT_EQ(r.Out, "") << c.Amount;
        EXPECT_EQ(r.Err.rfind(std::string("linhagrafo extenso: ") + c.Message, 0), 0u) << r.Err;
    }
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
