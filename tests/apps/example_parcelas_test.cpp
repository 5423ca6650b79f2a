// examples/fiscal/parcelas.lfm: an invoice sold in three instalments and its three billing notes,
// the instalments read from the example database through the published NTFFaturas and Faturas.
#include "cli_fixture.h"

namespace linhagrafo::testing {
namespace {

class ExampleParcelas : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        fs::copy(fs::path(LG_EXAMPLES_DIR) / "fiscal", ex / "fiscal");
    }
    // The document Component printed without printer commands (driver PREVIEW); Status gets
    // what the command said on stderr.
    std::string Printed(const char* Component, std::string* Status = nullptr) {
        const std::string out = Out(Component);
        const TCliRun r = Run({"nota", (ex / "fiscal" / "parcelas.lfm").string(), "--component", Component, "--file",
                               out, "--driver", "PREVIEW", "--no-spool"});
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err.find("warning"), std::string::npos) << r.Err;
        if (Status) *Status = r.Err;
        return Slurp(out);
    }
};

TEST_F(ExampleParcelas, TheInvoicePrintsItsThreeInstalments) {
    const std::string nota = Printed("NotaPrazo");
    // Number (8 columns), due date (10), amount (12) of each, as NOTA.NTF lays them out.
    EXPECT_NE(nota.find("\r\n 000203-1  20/02/2026        126,00          000203-2  22/03/2026        126,00"
                        "          000203-3  21/04/2026        126,00\r\n"),
              std::string::npos)
        << nota;
    EXPECT_NE(nota.find("\r\n" + std::string(123, ' ') + "\r\n"), std::string::npos)
        << "instalments 4 to 6 are blank";
}

TEST_F(ExampleParcelas, EachBillingNotePrintsItsOwnInstalment) {
    const char* const expected[] = {
        "     000203          126,00    000203-1  1/3                 20/02/2026\r\n",
        "     000203          126,00    000203-2  2/3                 22/03/2026\r\n",
        "     000203          126,00    000203-3  3/3                 21/04/2026\r\n",
    };
    for (int n = 1; n <= 3; ++n) {
        const std::string name = "Dup" + std::to_string(n);
        const std::string dup = Printed(name.c_str());
        EXPECT_NE(dup.find(expected[n - 1]), std::string::npos) << name << ":\n" << dup;
        EXPECT_NE(dup.find("(CENTO E VINTE E SEIS REAIS)"), std::string::npos) << name;
    }
}

// The invoice is named as such; a billing note by the number of the instalment it took, which
// the form itself does not give.
TEST_F(ExampleParcelas, TheStatusLineSaysWhichDocumentWasPrinted) {
    std::string status;
    Printed("NotaPrazo", &status);
    EXPECT_EQ(status, "printed Nota Fiscal N\xC2\xBA 000203 (56 lines) through NotaPrazo\n");
    Printed("Dup2", &status);
    EXPECT_EQ(status, "printed billing note 000203-2 (19 lines) through Dup2\n");
}

}  // namespace
}  // namespace linhagrafo::testing
