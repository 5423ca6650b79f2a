// The nota command of the linhagrafo tool, run as a user runs it, on the example billing note model.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

using TRun = lgtest::TToolRun;

const fs::path kExamples = fs::path(LG_GOLDEN_DIR) / ".." / ".." / "examples" / "fiscal";

class CmdNota : public ::testing::Test {
protected:
    void SetUp() override {
        FBinary = std::string(LG_BINARY_DIR) + "/apps/linhagrafo/linhagrafo";
        if (!fs::exists(FBinary)) GTEST_SKIP() << "linhagrafo not built at " << FBinary;
        std::string tmpl = (fs::temp_directory_path() / "lg-nota-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        FDir = tmpl;
        for (const char* f : {"DUPLICATA.DUP", "DUPLICATA.DNF"}) fs::copy_file(kExamples / f, FDir / f);
    }
    void TearDown() override {
        if (!FDir.empty()) fs::remove_all(FDir);
    }
    void Write(const std::string& Name, const std::string& Text) {
        std::ofstream(FDir / Name, std::ios::binary) << Text;
    }
    // Settings, the clock and the locale are the test's own.
    TRun Run(const std::vector<std::string>& Args, const std::string& Env = "") {
        const std::string prefix = "cd " + lgtest::ShellQuote(FDir.string()) + " && " + Env +
                                   " LINHAGRAFO_CONFIG_DIR=" + lgtest::ShellQuote((FDir / "cfg").string()) +
                                   " LINHAGRAFO_SYSDIR=" + lgtest::ShellQuote((FDir / "sys").string()) +
                                   " LINHAGRAFO_FIXED_DATE=2026-01-14 LINHAGRAFO_LOCALE=pt_BR ";
        std::vector<std::string> all{"nota"};
        all.insert(all.end(), Args.begin(), Args.end());
        return lgtest::RunTool(prefix, FBinary, all, FDir);
    }
    static std::string Slurp(const fs::path& Path) { return lgtest::SlurpFile(Path); }
    std::string FBinary;
    fs::path FDir;
};

const char* const kCobForm =
    "object Doc: TComponent\n"
    "  object Cob1: TLNCob\n"
    "    Titulo.ValTitulo = 1000.0\n"
    "    Titulo.NumTitulo = '77-1'\n"
    "    Titulo.Vencimento = 46066.0\n"
    "    Titulo.Parcela = '1/2'\n"
    "    Sacado.Razao = 'Jo'#227'o da Concei'#231#227'o'\n"
    "    Sacado.Cidade = 'S'#227'o Paulo'\n"
    "    Sacado.Uf = 'SP'\n"
    "    Ident.NtfNum = '77'\n"
    "    ArquivoModelo = 'DUPLICATA.DUP'\n"
    "  end\n"
    "end\n";

TEST_F(CmdNota, PrintsTheBillingNoteOnItsModel) {
    Write("cob.lfm", kCobForm);
    const TRun r = Run({"cob.lfm", "--file", (FDir / "cob.prn").string()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The status line goes to stderr: stdout carries printer data only.
    EXPECT_EQ(r.Err, "printed billing note 77-1 (19 lines) through Cob1\n");
    EXPECT_EQ(r.Out, "");
    // Issued today (the pinned date) since the form gives no date; names lose their accents;
    // the amount in words fits the first line and closes its parenthesis there.
    // Numbers and the title's number are right-aligned to their widths (10, 14, 10), the
    // instalment left-aligned to 5; a blank form line (LINHAEMBRANCO) prints empty. The model's
    // first line sets the page length of its 33-line form (ESC C 33).
    const std::string expected =
        "\x1B" "C!\r\n"
        "                                                             14/01/2026\r\n"
        "\r\n"
        "         77        1.000,00        77-1  1/2                 13/02/2026\r\n"
        "\r\n"
        " " + std::string(50, ' ') + "\r\n"
        "\r\n"
        "               Joao da Conceicao" + std::string(33, ' ') + "\r\n"
        "               " + std::string(60, ' ') + "\r\n";
    const std::string printed = Slurp(FDir / "cob.prn");
    EXPECT_EQ(printed.substr(0, expected.size()), expected);
    EXPECT_NE(printed.find("               (HUM MIL REAIS)" + std::string(45, ' ') + "\r\n"), std::string::npos);
    EXPECT_EQ(printed.substr(printed.size() - 2), "\r\f");
}

// A billing note is named by its title number, or by the invoice's number when it has none,
// never as an invoice; the status line is translated as one message, in the user's language.
TEST_F(CmdNota, TheStatusLineNamesABillingNoteByItsNumber) {
    struct TCase {
        const char* Name;
        const char* Drop;  // form lines taken out
        const char* Env;
        const char* Status;
    } const cases[] = {
        {"TitleNumber", "", "LANGUAGE=", "printed billing note 77-1 (19 lines) through Cob1\n"},
        {"InvoiceNumberWhenNoTitleNumber", "NumTitulo", "LANGUAGE=", "printed billing note 77 (19 lines) through Cob1\n"},
        {"NoNumberAtAll", "Num", "LANGUAGE=", "printed a billing note (19 lines) through Cob1\n"},
        {"InPortuguese", "", "LANGUAGE=pt_BR", "impressa a duplicata 77-1 (19 linhas) por Cob1\n"},
        {"InPortugueseNoNumber", "Num", "LANGUAGE=pt_BR", "impressa uma duplicata (19 linhas) por Cob1\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string form;
        std::istringstream in(kCobForm);
        for (std::string line; std::getline(in, line);)
            if (*c.Drop == '\0' || line.find(c.Drop) == std::string::npos) form += line + "\n";
        Write("cob.lfm", form);
        const TRun r = Run({"cob.lfm", "--file", (FDir / "cob.prn").string()}, std::string("env ") + c.Env);
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, c.Status);
    }
}

// The billing note's dictionary without the width of the instalment key: --check lists the key
// with its default width of one column and warns; printing says the same on stderr first.
TEST_F(CmdNota, CheckWarnsAboutAKeyWithoutAWidthAndPrintingSaysItToo) {
    std::string dnf = Slurp(FDir / "DUPLICATA.DNF");
    const size_t at = dnf.find("COBRANCAPARCELA=5");
    ASSERT_NE(at, std::string::npos);
    dnf.erase(at, dnf.find('\n', at) + 1 - at);
    Write("DUPLICATA.DNF", dnf);
    const std::string warning =
        "warning: COBRANCAPARCELA (#PARCELA#) has no width in [Comprimentos]: it prints in 1 column\n";

    const TRun check = Run({"--check", "DUPLICATA.DUP"});
    ASSERT_EQ(check.Status, 0) << check.Err;
    EXPECT_EQ(check.Err, warning + "checked DUPLICATA.DUP: 26 tokens, 1 warning\n");
    EXPECT_NE(check.Out.find("TopNota      4  42-42    #PARCELA#        COBRANCAPARCELA                     1?  L\n"),
              std::string::npos)
        << check.Out;
    EXPECT_NE(check.Out.find("TopNota      4  14-27    #VALOR#          COBRANCAVALORDOTITULO               14  N2 R\n"),
              std::string::npos)
        << check.Out;
    EXPECT_NE(check.Out.find("not used by the model: DESTINATARIOBAIRRO #BAIRRO#\n"), std::string::npos) << check.Out;

    Write("cob.lfm", kCobForm);
    const TRun r = Run({"cob.lfm", "--file", (FDir / "cob.prn").string()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, warning + "printed billing note 77-1 (19 lines) through Cob1\n");

    EXPECT_EQ(Run({"--check", "NADA.DUP"}).Status, 1);
    EXPECT_EQ(Run({"--check", "DUPLICATA.DUP", "--columns", "0"}).Status, 2);
    EXPECT_EQ(Run({"cob.lfm", "--columns", "80"}).Status, 2) << "--columns goes with --check";
}

TEST_F(CmdNota, AnInactiveModelIsAnErrorBeforeAnythingIsPrinted) {
    Write("SEM.DUP", "[Especificacoes]\r\nDeviceControlLevel=29\r\nIntegridadeDoModelo=1\r\n");
    std::string form = kCobForm;
    form.replace(form.find("DUPLICATA.DUP"), 13, "SEM.DUP");
    Write("cob.lfm", form);
    const TRun r = Run({"cob.lfm", "--file", (FDir / "cob.prn").string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("Cob1: the model 'SEM.DUP' is missing, below level 30"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(FDir / "cob.prn"));
}

TEST_F(CmdNota, UnknownComponentIsNamed) {
    Write("cob.lfm", kCobForm);
    const TRun r = Run({"cob.lfm", "--component", "Nota9"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("Nota9"), std::string::npos) << r.Err;
}

}  // namespace
