// A run that fails leaves the earlier output file whole, and no temporary beside it.
#include <algorithm>

#include "cli_fixture.h"

namespace linhagrafo::testing {
namespace {

class OutputReplace : public CliFixture {
protected:
    // The hidden files of the run's folder but for Keep: temporaries left behind.
    std::vector<std::string> Leftovers(const std::string& Keep) const {
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file() && e.path().filename() != Keep && e.path().filename().string()[0] == '.')
                left.push_back(e.path().filename().string());
        return left;
    }
};

// Two hundred records; the 150th raises SQLite's integer overflow while the run prints.
constexpr const char* FailingForm =
    "object R: TLinhagrafo\n"
    "  DataSet = Q\n"
    "  PageLines = 20\n"
    "  object Conexao: TSQLiteConnection\n"
    "    DatabaseName = 'data/vendas.db'\n"
    "  end\n"
    "  object Q: TSQLiteQuery\n"
    "    Connection = Conexao\n"
    "    SQL.Strings = (\n"
    "      'WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)'\n"
    "      ' SELECT i, CASE WHEN i = 150 THEN abs(-9223372036854775807 - 1) ELSE i END AS v FROM n')\n"
    "  end\n"
    "  object D: TLNDetailBand\n"
    "    DataSet = Q\n"
    "    object L: TLNDataLine\n"
    "      DataCells = <\n"
    "        item\n"
    "          DataSet = Q\n"
    "          DataType = ctData\n"
    "          FieldName = 'v'\n"
    "          Width = 10\n"
    "        end>\n"
    "    end\n"
    "  end\n"
    "end\n";

TEST_F(OutputReplace, ARunFailingMidWayLeavesTheEarlierFileWhole) {
    std::ofstream(ex / "falha.lfm", std::ios::binary) << FailingForm;
    std::ofstream(Out("saida.prn"), std::ios::binary) << "the earlier run's pages";
    const TCliRun r = Run({"print", (ex / "falha.lfm").string(), "--driver", "PADRAO", "--no-spool", "--file",
                           Out("saida.prn")});
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(r.Err.find("integer overflow"), std::string::npos) << r.Err;
    EXPECT_EQ(Slurp(Out("saida.prn")), "the earlier run's pages");
    EXPECT_EQ(Leftovers("saida.prn"), std::vector<std::string>{});
}

TEST_F(OutputReplace, DriversExportOnAFullDiskNamesTheFileAndTheReason) {
    const TCliRun full = Run({"drivers", "export", "/dev/full"});
    EXPECT_NE(full.Status, 0);
    EXPECT_NE(full.Err.find("/dev/full: No space left on device"), std::string::npos) << full.Err;
    // An earlier export stays until the new one is whole; a whole one replaces it.
    std::ofstream(Out("drivers.reg")) << "earlier";
    ASSERT_EQ(Run({"drivers", "export", Out("drivers.reg")}).Status, 0);
    EXPECT_NE(Slurp(Out("drivers.reg")).find("REGEDIT4"), std::string::npos);
    EXPECT_EQ(Leftovers("drivers.reg"), std::vector<std::string>{});
}

// A page picture the disk cannot take (a file size limit stands in for a full disk) names the
// file and the system's reason, and leaves no temporary. The limit (8 KiB) takes the first
// page's file (under 3 KiB) but not its picture (16 KiB).
TEST_F(OutputReplace, APngTheDiskRefusesNamesTheFileAndTheReason) {
    const fs::path png = dir / "png";
    // The settings of the tool are made first, outside the limit.
    ASSERT_EQ(Run({"preview", Form("vendas.lfm"), "--pages", "1", "--pages-dir", Out("pages")}).Status, 0);
    const TCliRun r = lgtest::RunTool("ulimit -f 8; trap '' XFSZ; " + EnvPrefix(), LG_CLI,
                                      {"preview", Form("vendas.lfm"), "--pages", "1", "--png", png.string()}, dir);
    if (r.Status == 0) GTEST_SKIP() << "every page fitted under the limit";
    if (r.Err.find("without the Qt layer") != std::string::npos) GTEST_SKIP() << r.Err;
    EXPECT_NE(r.Err.find("cannot write " + (png / "page-").string()), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find(": File too large"), std::string::npos) << r.Err;
    for (const auto& e : fs::directory_iterator(png)) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// An HTML export that fails half-way puts the earlier export's pages back as they were.
TEST_F(OutputReplace, AFailedHtmlExportLeavesTheEarlierPages) {
    std::ofstream(ex / "falha.lfm", std::ios::binary) << FailingForm;
    fs::create_directories(dir / "site");
    for (const char* page : {"r.htm", "r2.htm", "r3.htm"}) std::ofstream(dir / "site" / page) << "earlier " << page;
    const TCliRun r = Run({"html", (ex / "falha.lfm").string(), "--out", (dir / "site" / "r.htm").string()});
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(r.Err.find("integer overflow"), std::string::npos) << r.Err;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "site")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"r.htm", "r2.htm", "r3.htm"}));
    for (const char* page : {"r.htm", "r2.htm", "r3.htm"}) EXPECT_EQ(Slurp(dir / "site" / page), std::string("earlier ") + page);
    // A whole export replaces them.
    ASSERT_EQ(Run({"html", Form("vendas.lfm"), "--out", (dir / "site" / "r.htm").string()}).Status, 0);
    EXPECT_NE(Slurp(dir / "site" / "r.htm").find("<html>"), std::string::npos);
    for (const auto& e : fs::directory_iterator(dir / "site")) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// A preview folder that is refused names the folder and the reason, instead of a bare
// "cancelled".
TEST_F(OutputReplace, ARefusedPreviewFolderIsNamedWithItsReason) {
    const fs::path temp = dir / "sys" / "Temp";
    fs::create_directories(temp);
    ASSERT_EQ(::chmod(temp.c_str(), 0777), 0);
    const TCliRun open = Run({"preview", Form("vendas.lfm"), "--pages-dir", Out("pages")});
    EXPECT_EQ(open.Status, 1);
    EXPECT_NE(open.Err.find("the preview folder " + temp.string() + " is refused: its mode 0777 lets other users change it"),
              std::string::npos)
        << open.Err;
    ASSERT_EQ(::chmod(temp.c_str(), 0700), 0);
    fs::remove(temp);
    ASSERT_EQ(::symlink(dir.c_str(), temp.c_str()), 0);
    const TCliRun link = Run({"preview", Form("vendas.lfm"), "--pages-dir", Out("pages")});
    EXPECT_NE(link.Err.find("is refused: it is a symbolic link"), std::string::npos) << link.Err;
}

}  // namespace
}  // namespace linhagrafo::testing
