// The tool speaks the person's language through its gettext catalogues: English as written in
// the code, Brazilian Portuguese under LANG=pt_BR.UTF-8 (installed locale or not), and the
// messages the engine gives word for word stay as they are in both.
#include "cli_fixture.h"

namespace linhagrafo::testing {
namespace {

// The message, without the usage that follows an unknown command.
std::string FirstLine(const std::string& S) { return S.substr(0, S.find('\n') + 1); }

class CliLanguage : public CliFixture {
protected:
    // LANG alone names the language, as on a desktop whose locale may not even be installed.
    TCliRun RunIn(const char* Lang, const std::vector<std::string>& Args) {
        return RunWithEnv(std::string("LC_ALL= LANG=") + Lang, Args);
    }
};

struct TLanguageCase {
    const char* Name;
    std::vector<std::string> Args;  // "@" is replaced by the test's folder
    int Status;
    const char* English;     // stderr under C.UTF-8
    const char* Portuguese;  // stderr under pt_BR.UTF-8
};

class CliLanguageCases : public CliLanguage, public ::testing::WithParamInterface<TLanguageCase> {};

TEST_P(CliLanguageCases, FailingCommandsSpeakTheLanguage) {
    const TLanguageCase& c = GetParam();
    std::vector<std::string> args;
    for (std::string a : c.Args) {
        if (const size_t at = a.find('@'); at != std::string::npos) a.replace(at, 1, dir.string());
        args.push_back(a);
    }
    const TCliRun en = RunIn("C.UTF-8", args);
    EXPECT_EQ(en.Status, c.Status);
    const TCliRun pt = RunIn("pt_BR.UTF-8", args);
    EXPECT_EQ(pt.Status, c.Status);
    EXPECT_EQ(pt.Out, "");
    if (!c.English) return;
    EXPECT_EQ(FirstLine(en.Err), c.English);
    EXPECT_EQ(FirstLine(pt.Err), c.Portuguese);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliLanguageCases,
    ::testing::Values(
        TLanguageCase{"UnknownCommand",
                      {"imprima"},
                      2,
                      "linhagrafo: unknown command 'imprima'\n",
                      "linhagrafo: comando desconhecido 'imprima'\n"},
        TLanguageCase{"UsageErrorHint",
                      {"print", "@/examples/vendas.lfm", "--cor"},
                      2,
                      "linhagrafo print: unknown option '--cor' (see 'linhagrafo print --help')\n",
                      "linhagrafo print: opção desconhecida '--cor' (veja 'linhagrafo print --help')\n"},
        // A message of the tool with values and a plural.
        TLanguageCase{
            "PagesBeyondTheReport",
            {"print", "@/examples/vendas.lfm", "--file", "@/r.prn", "--pages", "7"},
            1,
            "linhagrafo print: --pages 7: RelVendas has 4 pages (choose pages from 1 to 4)\n",
            "linhagrafo print: --pages 7: RelVendas tem 4 p\xC3\xA1ginas (escolha p\xC3\xA1ginas de 1 a 4)\n"},
        // A message of the engine: the form reader's, with the file and line in front.
        TLanguageCase{"EngineMessage", {"print", "@/examples/nada.lfm", "--file", "@/r.prn"}, 1, nullptr, nullptr},
        TLanguageCase{"AmountInWords",
                      {"extenso", "1.234"},
                      1,
                      "linhagrafo extenso: ambiguous amount '1.234': '.' may separate thousands (1234) or decimals "
                      "(1.234): write 1234 or 1.234,00 for thousands, 1.2340 for decimals\n",
                      "linhagrafo extenso: valor amb\xC3\xADguo '1.234': '.' pode separar milhares (1234) ou decimais "
                      "(1.234): escreva 1234 ou 1.234,00 para milhares, 1.2340 para decimais\n"}),
    [](const ::testing::TestParamInfo<TLanguageCase>& I) { return std::string(I.param.Name); });

// A message that the engine gives word for word ("Dispositivo de saida não encontrado [...] !")
// is the same in both languages: a file entry whose path leads nowhere (a link into a missing
// folder) cannot be opened.
TEST_F(CliLanguage, TheEnginesOwnMessagesStayAsTheyAre) {
    fs::create_symlink(dir / "nowhere" / "v.prn", dir / "link.prn");
    const std::string expected =
        "linhagrafo print: Dispositivo de saida n\xC3\xA3o encontrado [" + (dir / "link.prn").string() + "] !\n";
    for (const char* lang : {"C.UTF-8", "pt_BR.UTF-8"}) {
        const TCliRun r = RunIn(lang, {"print", Form("vendas.lfm"), "--file", Out("link.prn"), "--no-spool"});
        EXPECT_EQ(r.Status, 1) << lang;
        EXPECT_EQ(r.Err, expected) << lang;
    }
}

// A form file that is not there: the reason comes from the engine's reader in the person's
// language, its file name as given.
TEST_F(CliLanguage, EngineMessagesSpeakTheLanguageToo) {
    const std::string form = (ex / "nada.lfm").string();
    EXPECT_EQ(RunIn("C.UTF-8", {"print", form, "--file", Out("r.prn")}).Err,
              "linhagrafo print: " + form + ": cannot open: No such file or directory\n");
    const std::string pt = RunIn("pt_BR.UTF-8", {"print", form, "--file", Out("r.prn")}).Err;
    EXPECT_EQ(pt.rfind("linhagrafo print: " + form + ": n\xC3\xA3o foi poss\xC3\xADvel abrir: ", 0), 0u) << pt;
}

// Help and findings of check in Portuguese: the options stay as typed.
TEST_F(CliLanguage, HelpAndCheckInPortuguese) {
    const TCliRun help = RunIn("pt_BR.UTF-8", {"print", "--help"});
    EXPECT_EQ(help.Out.rfind("uso: linhagrafo print FORMUL\xC3\x81RIO [--report NOME]", 0), 0u) << help.Out;
    std::ofstream(ex / "bad.lfm") << "object R: TLinhagrafo\n  PageWidth = 10\n  object B: TLNTextBand\n"
                                     "    object L: TLNTextLine\n      TextCells = <\n        item\n"
                                     "          Width = 12\n        end>\n    end\n  end\nend\n";
    const TCliRun check = RunIn("pt_BR.UTF-8", {"check", (ex / "bad.lfm").string(), "--driver", "PADRAO"});
    EXPECT_EQ(check.Status, 0);
    EXPECT_EQ(check.Out,
              (ex / "bad.lfm").string() +
                  ": aviso: R.B.L: a linha tem 12 colunas, 2 a mais que o PageWidth de 10 do relat\xC3\xB3rio\n");
    EXPECT_EQ(check.Err, (ex / "bad.lfm").string() + ": 0 erros, 1 aviso\n");
}

// The language list LANGUAGE chooses too, as gettext has it, and a language without a
// catalogue gives English.
TEST_F(CliLanguage, LanguageListAndLanguagesWithoutACatalogue) {
    EXPECT_EQ(FirstLine(RunWithEnv("LANGUAGE=pt_BR", {"imprima"}).Err), "linhagrafo: comando desconhecido 'imprima'\n");
    EXPECT_EQ(FirstLine(RunIn("de_DE.UTF-8", {"imprima"}).Err), "linhagrafo: unknown command 'imprima'\n");
}

}  // namespace
}  // namespace linhagrafo::testing
