// What every command of the tool does alike, run as a user runs it: printer data alone on
// stdout, status lines on stderr (or none with --quiet), UTF-8 to the person, --version, "--",
// and errors that say what to do.
#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "cli_fixture.h"

namespace linhagrafo::testing {
namespace {

class CliConventions : public CliFixture {
protected:
    // A shell line run with the test's settings; its status.
    int Shell(const std::string& Line) {
        return WEXITSTATUS(std::system(("cd " + lgtest::ShellQuote(dir.string()) + " && " + Line).c_str()));
    }
    std::string Tool() const { return EnvPrefix() + lgtest::ShellQuote(LG_CLI); }
    static bool LocaleInstalledHere(const char* Name) {
        locale_t l = ::newlocale(LC_ALL_MASK, Name, static_cast<locale_t>(0));
        if (l) ::freelocale(l);
        return l != static_cast<locale_t>(0);
    }
};

TEST_F(CliConventions, PrintToStandardOutputIsThePrinterStreamAlone) {
    const TCliRun r = Run({"print", Form("vendas.lfm"), "--file", "-", "--driver", "PADRAO"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string want = Expected("vendas.prn");
    EXPECT_TRUE(r.Out == want) << FirstDifference(r.Out, want);
    // The status line, then what the data holds that PADRAO's printer prints otherwise ("Nº").
    EXPECT_EQ(r.Err, "printed 4 pages of RelVendas to Arquivo (/dev/stdout) with driver PADRAO\n"
                     "linhagrafo print: warning: 60 characters of the data do not print as written through the "
                     "printer's table PC437: '\xC2\xBA' as '\xE2\x95\x91' (60)\n");
    EXPECT_FALSE(fs::exists(dir / "-")) << "'-' is standard output, not a file of that name";
}

TEST_F(CliConventions, PrintIntoAPipeAndOntoTheEndOfAFile) {
    const std::string expected = (fs::path(LG_GOLDEN_DIR) / "apps" / "vendas.prn").string();
    // Through a pipe, as into lp -o raw or nc: cmp reads exactly the expected bytes.
    EXPECT_EQ(Shell(Tool() + " print examples/vendas.lfm --file - --driver PADRAO 2>err | cmp - " +
                    lgtest::ShellQuote(expected)),
              0);
    // Appended with >>: the descriptor the shell opened is written as it is, not reopened and
    // truncated, so what the file held stays in front.
    { std::ofstream(dir / "both.prn", std::ios::binary) << "HEAD\n"; }
    ASSERT_EQ(Shell(Tool() + " print examples/vendas.lfm --file - --driver PADRAO >>both.prn 2>err"), 0);
    EXPECT_TRUE(Slurp(dir / "both.prn") == "HEAD\n" + Slurp(expected));
}

struct TStatusCase {
    const char* Name;
    std::vector<std::string> Args;  // "@" is replaced by the test's folder
    const char* Stdin;              // relative to the examples folder, or null
    const char* Status;             // the start of the status line on stderr
};

class CliStatus : public CliFixture, public ::testing::WithParamInterface<TStatusCase> {
protected:
    std::vector<std::string> Args() const {
        std::vector<std::string> args;
        for (std::string a : GetParam().Args) {
            if (const size_t at = a.find('@'); at != std::string::npos) a.replace(at, 1, dir.string());
            args.push_back(a);
        }
        return args;
    }
    std::string Input() const { return GetParam().Stdin ? (ex / GetParam().Stdin).string() : "/dev/null"; }
};

// Every command that reports what it did says so on stderr, keeps stdout empty, and says
// nothing with --quiet (before the command or among its options) while doing the same work.
TEST_P(CliStatus, GoesToStderrOrNowhere) {
    const TCliRun r = Run(Args(), Input());
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err.rfind(GetParam().Status, 0), 0u) << r.Err;

    std::vector<std::string> quiet = Args();
    quiet.insert(quiet.begin() + 1, "--quiet");
    const TCliRun q = Run(quiet, Input());
    ASSERT_EQ(q.Status, 0) << q.Err;
    EXPECT_EQ(q.Out, "");
    EXPECT_EQ(q.Err, "");
    std::vector<std::string> first = Args();
    first.insert(first.begin(), "-q");
    const TCliRun f = Run(first, Input());
    ASSERT_EQ(f.Status, 0) << f.Err;
    EXPECT_EQ(f.Out + f.Err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CliStatus,
    ::testing::Values(
        TStatusCase{
            "Print", {"print", "@/examples/vendas.lfm", "--file", "@/v.prn", "--no-spool"}, nullptr, "printed 4 pages"},
        TStatusCase{
            "Preview", {"preview", "@/examples/vendas.lfm", "--pages-dir", "@/p"}, nullptr, "wrote 4 page files"},
        TStatusCase{"Direct",
                    {"direct", "@/examples/direto.lfm", "--file", "@/d.prn", "--no-spool"},
                    "data/direto.txt",
                    "printed 12 lines"},
        TStatusCase{"Html", {"html", "@/examples/vendas.lfm", "--out", "@/h/v.htm"}, nullptr, "wrote 4 pages"}),
    [](const ::testing::TestParamInfo<TStatusCase>& I) { return std::string(I.param.Name); });

// The bar draws the report's title, which the engine keeps in Windows-1252, as UTF-8 on the
// terminal: "Relatório" is R e l a t C3 B3 r i o there, never the lone byte F3.
TEST_F(CliConventions, ProgressBarTitleIsUtf8OnATerminal) {
    std::string form = Slurp(ex / "vendas.lfm");
    const std::string title = "ReportTitle = 'Vendas por cliente'";
    ASSERT_NE(form.find(title), std::string::npos);
    form.replace(form.find(title), title.size(), "ReportTitle = 'Relat'#243'rio'");
    { std::ofstream(ex / "titulo.lfm", std::ios::binary) << form; }

    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0) << std::strerror(errno);
    if (pid == 0) {
        // stderr (the bar) stays on the terminal; stdout goes to a file.
        const int out = ::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::setenv("LINHAGRAFO_CONFIG_DIR", (dir / "config").c_str(), 1);
        ::setenv("LINHAGRAFO_SYSDIR", (dir / "sys").c_str(), 1);
        ::setenv("LINHAGRAFO_LOCALE", "pt_BR", 1);
        ::setenv("LINHAGRAFO_PROGRESS_DELAY", "0", 1);  // drawn at once, however fast the run
        const std::string formFile = (ex / "titulo.lfm").string(), outFile = (dir / "t.prn").string();
        ::execl(LG_CLI, LG_CLI, "print", formFile.c_str(), "--file", outFile.c_str(), "--no-spool",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string screen;
    char buf[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) break;
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;  // EIO once the child has gone
        screen.append(buf, static_cast<size_t>(n));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
    EXPECT_NE(screen.find("\rRelat\xC3\xB3rio ["), std::string::npos) << screen;
    EXPECT_NE(screen.find("] 100%"), std::string::npos) << screen;
    EXPECT_EQ(screen.find('\xF3'), std::string::npos) << "a raw Windows-1252 byte reached the terminal";
    EXPECT_EQ(Slurp(dir / "stdout"), "");
}

TEST_F(CliConventions, VersionOfTheToolAndTheSpoolServer) {
    const TCliRun tool = Run({"--version"});
    EXPECT_EQ(tool.Status, 0);
    EXPECT_EQ(tool.Out, std::string("linhagrafo ") + LG_VERSION + "\n");
    const TCliRun spool = lgtest::RunTool("", LG_LNSPOOLD, {"--version"}, dir);
    EXPECT_EQ(spool.Status, 0);
    EXPECT_EQ(spool.Out, std::string("lnspoold ") + LG_VERSION + "\n");
    // The usage names it.
    EXPECT_NE(Run({"--help"}).Out.find("linhagrafo --version"), std::string::npos);
}

// "--" ends the options of every command: what follows is taken as words, even when it looks
// like an option.
TEST_F(CliConventions, DoubleDashEndsTheOptions) {
    const TCliRun negative = Run({"extenso", "--", "-3"});
    EXPECT_EQ(negative.Status, 0) << negative.Err;
    EXPECT_EQ(negative.Out, "TRES REAIS NEGATIVO\n");
    // A form file whose name starts with a dash.
    fs::copy_file(ex / "vendas.lfm", ex / "-vendas.lfm");
    const TCliRun print = RunWithEnv("", {"print", "--file", Out("d.prn"), "--no-spool", "--", Form("-vendas.lfm")});
    EXPECT_EQ(print.Status, 0) << print.Err;
    const TCliRun help = Run({"preview", "--pages-dir", Out("p"), "--", "--help"});
    EXPECT_EQ(help.Status, 1) << "--help after -- is a form file name, not a request for help";
    EXPECT_NE(help.Err.find("--help"), std::string::npos) << help.Err;
    EXPECT_EQ(Run({"drivers", "--", "list"}).Status, 0);
    EXPECT_EQ(Run({"printers", "--"}).Status, 0);
    EXPECT_EQ(Run({"printers", "--", "x"}).Status, 2);
    EXPECT_EQ(lgtest::RunTool("", LG_LNSPOOLD, {"--", "x"}, dir).Status, 2);
}

struct TFailCase {
    const char* Name;
    std::string Env;                // further settings for env
    std::vector<std::string> Args;  // "@" is replaced by the test's folder
    int Status;
    std::vector<std::string> Message;  // every piece expected on stderr
    const char* NotMade;               // a path (under the test's folder) that must not exist after
};

class CliFailures : public CliFixture, public ::testing::WithParamInterface<TFailCase> {};

TEST_P(CliFailures, SayWhatToDo) {
    const TFailCase& c = GetParam();
    std::vector<std::string> args;
    for (std::string a : c.Args) {
        if (const size_t at = a.find('@'); at != std::string::npos) a.replace(at, 1, dir.string());
        args.push_back(a);
    }
    const TCliRun r = RunWithEnv(c.Env, args);
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    for (const auto& m : c.Message) EXPECT_NE(r.Err.find(m), std::string::npos) << m << "\nin: " << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_EQ(r.Out, "");
    if (c.NotMade) {
        EXPECT_FALSE(fs::exists(dir / c.NotMade)) << c.NotMade;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailures,
    ::testing::Values(
        // The folder is named, with what to do; nothing is printed.
        TFailCase{"MissingOutputFolder", "", {"print", "@/examples/vendas.lfm", "--file", "@/nope/v.prn"}, 1,
                  {"the folder ", "/nope of --file ", "does not exist: create it"}, "nope"},
        TFailCase{"MissingOutputFolderOfDirect", "", {"direct", "@/examples/direto.lfm", "--file", "@/nope/d.prn"}, 1,
                  {"/nope of --file"}, "nope"},
        // The sales report has 4 pages: 5-9 is refused before the printer gets a byte (not even
        // the form feed of the end of a run).
        TFailCase{"PagesBeyondTheReport", "", {"print", "@/examples/vendas.lfm", "--file", "@/r.prn", "--pages", "5-9"},
                  1, {"--pages 5-9: RelVendas has 4 pages (choose pages from 1 to 4)"}, "r.prn"},
        TFailCase{"RangeRunningPastTheEnd", "", {"print", "@/examples/vendas.lfm", "--file", "@/r.prn", "--pages", "3-5"},
                  1, {"--pages 3-5: RelVendas has 4 pages"}, "r.prn"},
        TFailCase{"PreviewPagesBeyondTheReport", "",
                  {"preview", "@/examples/vendas.lfm", "--pages-dir", "@/p", "--pages", "7"}, 1,
                  {"--pages 7: RelVendas has 4 pages"}, "p"},
        // A clock pin that cannot be read would print today's date where the expected file has another.
        TFailCase{"MalformedFixedDate", "LINHAGRAFO_FIXED_DATE=2026-02-30", {"print", "@/examples/vendas.lfm", "--file", "@/l.prn"},
                  1, {"LINHAGRAFO_FIXED_DATE is '2026-02-30'", "2026-01-31T10:20:30"}, "l.prn"},
        TFailCase{"UnknownLocaleSetting", "LINHAGRAFO_LOCALE=xx_YY", {"print", "@/examples/vendas.lfm", "--file", "@/l.prn"},
                  1, {"LINHAGRAFO_LOCALE names the locale 'xx_YY', which is not installed", "pt_BR"}, "l.prn"},
        // No LINHAGRAFO_LOCALE: the environment's locale counts, and one that is not installed
        // would give the C library's dates without a word.
        TFailCase{"LocaleOfLangNotInstalled", "LINHAGRAFO_LOCALE= LC_ALL= LC_TIME= LANG=xx_YY.UTF-8",
                  {"print", "@/examples/vendas.lfm", "--file", "@/l.prn"}, 1,
                  {"the locale 'xx_YY.UTF-8' of the environment is not installed", "LINHAGRAFO_LOCALE=pt_BR"}, "l.prn"}),
    [](const ::testing::TestParamInfo<TFailCase>& I) { return std::string(I.param.Name); });

// A Brazilian LANG whose locale is not installed here still prints Brazilian dates: the
// built-in settings stand in, rather than the C library's 01/31/26.
TEST_F(CliConventions, UninstalledBrazilianLocaleTakesTheBuiltInSettings) {
    if (LocaleInstalledHere("pt_BR.UTF-8"))
        GTEST_SKIP() << "pt_BR.UTF-8 is installed; the built-in settings are not needed";
    const TCliRun r = RunWithEnv("LINHAGRAFO_LOCALE= LC_ALL= LC_TIME= LC_NUMERIC= LANG=pt_BR.UTF-8",
                                 {"print", Form("vendas.lfm"), "--file", "-", "--driver", "PADRAO"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(r.Out == Expected("vendas.prn")) << FirstDifference(r.Out, Expected("vendas.prn"));
}

// --pages-dir holds the run's pages only: page files of an earlier run go, anything else stays.
TEST_F(CliConventions, PagesDirHoldsOnlyThisRunsPages) {
    fs::create_directories(dir / "p");
    for (const char* f : {"LNP090000.001", "LNP090000.012", "LNP102030.004", "notas.txt", "LNPx.001", "LNP1.01"})
        std::ofstream(dir / "p" / f) << "old";
    const TCliRun r = Run({"preview", Form("vendas.lfm"), "--pages-dir", Out("p"), "--pages", "2"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "p")) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"LNP102030.002", "notas.txt", "LNPx.001", "LNP1.01"}));
    EXPECT_NE(Run({"preview", "--help"}).Out.find("earlier"), std::string::npos) << "help says so";
}

// --pages-dir made by the tool is the user's alone, and a link planted under the name a page
// will get (the clock is pinned, so the name is known) is not written through.
TEST_F(CliConventions, PagesDirIsPrivateAndNoPageIsCopiedThroughALink) {
    const fs::path target = dir / "precious.txt";
    std::ofstream(target) << "keep me";
    const TCliRun fresh = Run({"preview", Form("vendas.lfm"), "--pages-dir", Out("new/p"), "--pages", "1"});
    ASSERT_EQ(fresh.Status, 0) << fresh.Err;
    EXPECT_EQ(fs::status(dir / "new" / "p").permissions() & fs::perms::all, fs::perms::owner_all);

    // A link to a file that does not exist yet (it would be created through the link) and a
    // link to one that does.
    const fs::path nowhere = dir / "created-through-the-link.txt";
    fs::create_directories(dir / "q");
    fs::create_symlink(nowhere, dir / "q" / "LNP102030.001");
    fs::create_symlink(target, dir / "q" / "LNP102030.002");
    const TCliRun r = Run({"preview", Form("vendas.lfm"), "--pages-dir", Out("q"), "--pages", "1-2"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_FALSE(fs::exists(nowhere));
    std::ifstream in(target);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "keep me");
    for (const char* page : {"LNP102030.001", "LNP102030.002"}) {
        EXPECT_FALSE(fs::is_symlink(dir / "q" / page)) << page;
        EXPECT_TRUE(fs::is_regular_file(dir / "q" / page)) << page;
    }
}

// A device that does not open is said once: "cannot open X: why", not "cannot open X: cannot
// open X: why".
TEST_F(CliConventions, AnOutputThatDoesNotOpenIsNamedOnce) {
    fs::create_symlink(dir / "loop.prn", dir / "loop.prn");  // a link to itself never opens
    const TCliRun r = Run({"direct", Form("direto.lfm"), "--file", Out("loop.prn"), "--no-spool"});
    EXPECT_EQ(r.Status, 1);
    const std::string once = "cannot open " + Out("loop.prn") + ": ";
    ASSERT_NE(r.Err.find(once), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find(once, r.Err.find(once) + 1), std::string::npos) << r.Err;
}

}  // namespace
}  // namespace linhagrafo::testing
