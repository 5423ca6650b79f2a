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
    EXPECT_EQ(FirstLine(en.Err), c.English);
    const TCliRun pt = RunIn("pt_BR.UTF-8", args);
    EXPECT_EQ(pt.Status, c.Status);
    EXPECT_EQ(FirstLine(pt.Err), c.Portuguese);
    EXPECT_EQ(pt.Out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliLanguageCases,
    ::testing::Values(
        TLanguageCase{"UnknownCommand", {"imprima"}, 2, "linhagrafo: unknown command 'imprima'\n",
                      "linhagrafo: comando desconhecido 'imprima'\n"},
        TLanguageCase{"UsageErrorHint", {"print", "@/examples/vendas.lfm", "--cor"}, 2,
                      "linhagrafo print: unknown option '--cor' (see 'linhagrafo print --help')\n",
                      "linhagrafo print: opção desconhecida '--cor' (veja 'linhagrafo print --help')\n"}),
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

// The language list LANGUAGE chooses too, as gettext has it, and a language without a
// catalogue gives English.
TEST_F(CliLanguage, LanguageListAndLanguagesWithoutACatalogue) {
    EXPECT_EQ(FirstLine(RunWithEnv("LANGUAGE=pt_BR", {"imprima"}).Err), "linhagrafo: comando desconhecido 'imprima'\n");
    EXPECT_EQ(FirstLine(RunIn("de_DE.UTF-8", {"imprima"}).Err), "linhagrafo: unknown command 'imprima'\n");
}

}  // namespace
}  // namespace linhagrafo::testing
