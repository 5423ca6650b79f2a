#include "linhagrafo/printer/printer_status.h"
#include "linhagrafo/testing/printer_status_source.h"

#include <gtest/gtest.h>

#include <map>

#include "printer_test_util.h"

using namespace linhagrafo;

namespace {

class TFixedStatus : public IPrinterStatusSource {
public:
    std::map<int, uint8_t> Values;
    std::vector<int> Asked;
    uint8_t ReadStatus(int Port) override {
        Asked.push_back(Port);
        return Values.count(Port) ? Values[Port] : 0x90;
    }
};

struct TStateCase {
    const char* Name;
    uint8_t Status;
    int Code;
    const char* Msg;
};

// Each fixed byte of the status table, and bytes next to them that must fall into "any other".
const TStateCase StateCases[] = {
    {"Ready", 0x90, 0, ""},
    {"OffLine", 0x18, 1, "Impressora Fora de Linha."},
    {"NotConnected", 0x30, 2, "Impressora não conectada."},
    {"NoSuchOutput", 0x02, 3, "Saida de impressora inexistente."},
    {"SwitchedOff", 0xD8, 5, "Impressora Desligada."},
    {"OutOfPaper", 0x38, 6, "Impressora sem papel."},
    {"BufferFull", 0x10, 7, "Buffer cheio, aguardando..."},
    // 50 hex is 80 decimal: the message shows the byte in decimal.
    {"OtherShowsDecimal", 0x50, 4, "Erro indeterminado [#80]"},
    // Ready plus the time-out bit is no longer the exact ready byte.
    {"ReadyWithTimeout", 0x91, 4, "Erro indeterminado [#145]"},
    {"Zero", 0x00, 4, "Erro indeterminado [#0]"},
    {"AllBits", 0xFF, 4, "Erro indeterminado [#255]"},
};

class PrnStateTable : public ::testing::TestWithParam<TStateCase> {};

TEST_P(PrnStateTable, GivesCodeAndMessage) {
    const auto& C = GetParam();
    auto Src = std::make_shared<TFixedStatus>();
    Src->Values[2] = C.Status;
    TScopedPrinterStatusSource Scope(Src);
    std::string Msg = "left over";
    EXPECT_EQ(PrnState(2, Msg), C.Code);
    EXPECT_EQ(Msg, C.Msg);
    ASSERT_EQ(Src->Asked.size(), 1u);
    EXPECT_EQ(Src->Asked[0], 2);
}

INSTANTIATE_TEST_SUITE_P(All, PrnStateTable, ::testing::ValuesIn(StateCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(PrnStatus, PortOutsideTheFourReadsNoSuchOutputWithoutAskingTheSource) {
    auto Src = std::make_shared<TFixedStatus>();
    TScopedPrinterStatusSource Scope(Src);
    EXPECT_EQ(PrnStatus(4), 0x02);
    EXPECT_EQ(PrnStatus(-1), 0x02);
    EXPECT_TRUE(Src->Asked.empty());
}

struct TLpCase {
    const char* Name;
    int Register;
    bool TimedOut;
    uint8_t Bios;
};

// LP_PBUSY 80, LP_PACK 40, LP_POUTPA 20, LP_PSELECD 10, LP_PERRORP 08 as the register reads them.
const TLpCase LpCases[] = {
    // Not busy, ack high, selected, no error: the ready printer of the BIOS table.
    {"ReadyPrinter", 0xD8, false, 0x90},
    // Busy, selected, ack high, no error: the BIOS "buffer full" byte.
    {"BusySelected", 0x58, false, 0x10},
    // Busy, paper out, selected, no error: the ack inversion clears 40 and the error inversion
    // clears 08, leaving 20 + 10.
    {"PaperOutBusy", 0x78, false, 0x30},
    // Bits 0 to 2 of the register carry nothing and are dropped.
    {"LowBitsDropped", 0xDF, false, 0x90},
    // A timed-out query adds bit 0 to whatever the lines say.
    {"TimedOut", 0xD8, true, 0x91},
    // Every line low: ack and error are reported as set after the inversion.
    {"AllLow", 0x00, false, 0x48},
};

class LpConversion : public ::testing::TestWithParam<TLpCase> {};

TEST_P(LpConversion, GivesBiosByte) {
    const auto& C = GetParam();
    EXPECT_EQ(BiosStatusFromLpStatus(C.Register, C.TimedOut), C.Bios);
}

INSTANTIATE_TEST_SUITE_P(All, LpConversion, ::testing::ValuesIn(LpCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(LpStatusSource, MissingDeviceFileReadsNoSuchOutput) {
    lgtest::TTempDir Dir;
    SetLocalPortDevicePath(1, Dir / "no-such-lp");
    std::string Msg;
    TLpStatusSource Src;
    uint8_t B = Src.ReadStatus(1);
    SetLocalPortDevicePath(1, "");
    EXPECT_EQ(B, 0x02);
    int Code = -1;
    EXPECT_EQ(PrnStateMessage(B, Code), "Saida de impressora inexistente.");
    EXPECT_EQ(Code, 3);
}

TEST(LpStatusSource, DeviceWithoutStatusRegisterReadsReady) {
    // A port mapped to a plain file (a capture of the output) has nothing to report.
    lgtest::TTempDir Dir;
    lgtest::WriteFile(Dir / "capture", "");
    SetLocalPortDevicePath(0, Dir / "capture");
    uint8_t B = TLpStatusSource().ReadStatus(0);
    SetLocalPortDevicePath(0, "");
    EXPECT_EQ(B, 0x90);
}

TEST(Bits, BitValAndBitStateCoverEightBitsOnly) {
    for (int N = 0; N <= 7; ++N) {
        EXPECT_EQ(BitVal(N), 1 << N);
        EXPECT_TRUE(BitState(static_cast<uint8_t>(1 << N), N));
        EXPECT_FALSE(BitState(static_cast<uint8_t>(~(1 << N)), N));
    }
    EXPECT_EQ(BitVal(8), 0);
    EXPECT_EQ(BitVal(-1), 0);
    EXPECT_FALSE(BitState(0xFF, 8));
    EXPECT_FALSE(BitState(0xFF, -1));
}

struct TPortCase {
    const char* Name;
    const char* Device;
    int Index;
};

const TPortCase PortCases[] = {
    {"Lpt1", "LPT1", 0},
    {"LowerCase", "lpt3", 2},
    {"WithColon", "LPT2:", 1},
    {"Lpt4", "LPT4", 3},
    // The rule looks at length, fourth character and prefix only, so LPT10 is port 1.
    {"Lpt10", "LPT10", 0},
    {"Lpt5", "LPT5", -1},
    {"NoDigit", "LPT", -1},
    {"FileNameWithExtension", "LPT1.PRN", -1},
    {"Lpt0", "LPT0", -1},
    {"NetworkPath", "\\\\server\\printer", -1},
    {"OtherPrefix", "COM1", -1},
};

class LocalPortRule : public ::testing::TestWithParam<TPortCase> {};

TEST_P(LocalPortRule, Classifies) {
    const auto& C = GetParam();
    EXPECT_EQ(IsLocalPort(C.Device), C.Index >= 0);
    EXPECT_EQ(LocalPortIndex(C.Device), C.Index);
}

INSTANTIATE_TEST_SUITE_P(All, LocalPortRule, ::testing::ValuesIn(PortCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(LocalPortDevicePath, DefaultMappingAndOverride) {
    ::unsetenv("LINHAGRAFO_LPT3");
    EXPECT_EQ(LocalPortDevicePath(2), "/dev/lp2");
    ::setenv("LINHAGRAFO_LPT3", "/dev/usb/lp0", 1);
    EXPECT_EQ(LocalPortDevicePath(2), "/dev/usb/lp0");
    SetLocalPortDevicePath(2, "/tmp/x");
    EXPECT_EQ(LocalPortDevicePath(2), "/tmp/x");
    SetLocalPortDevicePath(2, "");
    ::unsetenv("LINHAGRAFO_LPT3");
    EXPECT_EQ(LocalPortDevicePath(4), "");
}

}  // namespace
