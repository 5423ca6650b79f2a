// Pages drawn by the tool as PNG pictures and PDF documents, on a machine without a display.
// Sizes follow from the screen face of 12-point Courier New, Liberation Mono at 16 pixels: cells
// 10 pixels wide, a character height of 18, so a line pitch L of 18 + 18 div 3 = 24; a page of
// `lines` × `columns` is a sheet of (columns + 6) × 10 by (lines + 2) × 24 pixels.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "cli_fixture.h"
#include "linhagrafo/config.h"

namespace linhagrafo::testing {
namespace {

struct TPngSize {
    int Width = -1, Height = -1;
    bool operator==(const TPngSize&) const = default;
};

// The size in a PNG's header (IHDR, big-endian width and height at bytes 16 and 20).
TPngSize PngSize(const fs::path& File) {
    const std::string png = Slurp(File);
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {};
    auto be32 = [&](size_t At) {
        return (static_cast<unsigned char>(png[At]) << 24) | (static_cast<unsigned char>(png[At + 1]) << 16) |
               (static_cast<unsigned char>(png[At + 2]) << 8) | static_cast<unsigned char>(png[At + 3]);
    };
    return {static_cast<int>(be32(16)), static_cast<int>(be32(20))};
}

TPngSize Sheet(int Lines, int Columns) { return {(Columns + 6) * 10, (Lines + 2) * 24}; }

// The page objects of a PDF: "/Type", blanks, "/Page" and then anything but the "s" of "/Pages".
int PdfPages(const std::string& Pdf) {
    int pages = 0;
    for (size_t at = Pdf.find("/Type"); at != std::string::npos; at = Pdf.find("/Type", at + 1)) {
        size_t p = at + 5;
        while (p < Pdf.size() && std::isspace(static_cast<unsigned char>(Pdf[p]))) ++p;
        if (Pdf.compare(p, 5, "/Page") == 0 && p + 5 < Pdf.size() && Pdf[p + 5] != 's') ++pages;
    }
    return pages;
}

class RenderCommand : public CliFixture {
protected:
    // The tool as run on a machine without a display: no DISPLAY, no WAYLAND_DISPLAY and no
    // platform chosen for Qt.
    TCliRun RunHeadless(const std::vector<std::string>& Args) {
        return lgtest::RunTool("unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM; " + EnvPrefix(), LG_CLI, Args, dir);
    }
    // A command line that fails, with its exit status and a piece of its message.
    struct TErrorCase {
        const char* Name;
        std::vector<std::string> Args;
        int Status;
        std::string Message;
    };
    template <size_t N>
    void ExpectErrors(const TErrorCase (&Cases)[N]) {
        for (const auto& c : Cases) {
            const TCliRun r = RunHeadless(c.Args);
            EXPECT_EQ(r.Status, c.Status) << c.Name << ": " << r.Err;
            EXPECT_NE(r.Err.find(c.Message), std::string::npos) << c.Name << ": " << r.Err;
        }
    }
    std::string PageFile(const std::string& Name, const std::string& Content) {
        const std::string path = Out(Name.c_str());
        std::ofstream(path, std::ios::binary) << Content;
        return path;
    }
};

#ifdef LINHAGRAFO_HAVE_QT

TEST_F(RenderCommand, PreviewWritesAPngPerPageAndOnePdfWithoutADisplay) {
    fs::create_directories(dir / "png");
    std::ofstream(dir / "png" / "page-009.png") << "from an earlier run";
    std::ofstream(dir / "png" / "notes.txt") << "mine";
    const TCliRun r = RunHeadless({"preview", Form("vendas.lfm"), "--png", Out("png"), "--pdf", Out("vendas.pdf"),
                                   "--pages-dir", Out("pages")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find("wrote 4 PNG pages of RelVendas to " + Out("png") + " (page-001.png first)"), std::string::npos)
        << r.Err;
    EXPECT_EQ(r.Out, "");
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(PngSize(dir / "png" / ("page-00" + std::to_string(n) + ".png")), Sheet(66, 80)) << n;
    EXPECT_FALSE(fs::exists(dir / "png" / "page-009.png")) << "the PNGs of an earlier run go";
    EXPECT_TRUE(fs::exists(dir / "png" / "notes.txt")) << "other files stay";

    const std::string pdf = Slurp(dir / "vendas.pdf");
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_EQ(PdfPages(pdf), 4);
    // Text is text: glyphs of the embedded face with a map back to their characters.
    EXPECT_NE(pdf.find("/FontFile2"), std::string::npos);
    EXPECT_NE(pdf.find("/ToUnicode"), std::string::npos);
    EXPECT_NE(pdf.find("LiberationMono"), std::string::npos);

    // The page files the run kept draw into the same pictures, byte for byte.
    const TCliRun again = RunHeadless({"render", (dir / "pages" / "LNP102030.002").string(), "--png", Out("again")});
    ASSERT_EQ(again.Status, 0) << again.Err;
    EXPECT_TRUE(Slurp(dir / "again" / "page-001.png") == Slurp(dir / "png" / "page-002.png"));
}

TEST_F(RenderCommand, PagesOfARangeKeepTheReportsNumbers) {
    const TCliRun r = RunHeadless({"preview", Form("vendas.lfm"), "--pages", "3-4", "--png", Out("png")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_FALSE(fs::exists(dir / "png" / "page-001.png"));
    EXPECT_TRUE(fs::exists(dir / "png" / "page-003.png"));
    EXPECT_TRUE(fs::exists(dir / "png" / "page-004.png"));
}

TEST_F(RenderCommand, ForeignAndDamagedPageFilesGiveAPictureOrAClearError) {
    const std::string header = "#!LinhagrafoFile!#";
    struct Case {
        const char* Name;
        std::string Content;
        TPngSize Size;  // {-1, -1}: an error naming the file
    } cases[] = {
        {"a foreign header", "#!OtherFile!##!Page(66,80)!#\r\nHELLO\r\n", {}},
        {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), {}},
        {"an empty file", "", {}},
        {"no page part: 60 by 80", header + "\r\nHELLO\r\n", Sheet(60, 80)},
        {"0 lines and 0 columns: 60 by 80", header + "#!Page(0,0)!#\r\nHELLO\r\n", Sheet(60, 80)},
        {"negative sizes: 60 by 80", header + "#!Page(-66,-80)!#\r\nHELLO\r\n", Sheet(60, 80)},
        {"huge sizes stop at 250 by 300", header + "#!Page(2147483647,2147483647)!#\r\nX\r\n", Sheet(250, 300)},
        {"a line of a million characters", header + "#!Page(5,20)!#\r\n" + std::string(1000000, 'x') + "\r\n",
         Sheet(5, 20)},
        {"a marker with huge numbers", header + "#!Page(5,20)!#\r\n#!FontDef(99999999999,-7,4096)!#A\r\n", Sheet(5, 20)},
    };
    for (const auto& c : cases) {
        const std::string file = PageFile("page.txt", c.Content);
        fs::remove_all(dir / "png");
        const TCliRun r = RunHeadless({"render", file, "--png", Out("png")});
        if (c.Size == TPngSize{}) {
            EXPECT_EQ(r.Status, 1) << c.Name;
            EXPECT_NE(r.Err.find(file + " is not a page file"), std::string::npos) << c.Name << ": " << r.Err;
            EXPECT_FALSE(fs::exists(dir / "png" / "page-001.png")) << c.Name;
        } else {
            EXPECT_EQ(r.Status, 0) << c.Name << ": " << r.Err;
            EXPECT_EQ(PngSize(dir / "png" / "page-001.png"), c.Size) << c.Name;
        }
    }
}

TEST_F(RenderCommand, ErrorsNameWhatIsWrong) {
    const std::string page = PageFile("p.001", "#!LinhagrafoFile!##!Page(3,10)!#\r\nA\r\n");
    const TErrorCase cases[] = {
        {"no page files", {"render", "--png", Out("png")}, 2, "name the page files to draw"},
        {"no output", {"render", page}, 2, "say where the pages go"},
        {"a missing file", {"render", Out("missing.001"), "--png", Out("png")}, 1, "cannot read " + Out("missing.001")},
        {"a folder", {"render", dir.string(), "--png", Out("png")}, 1, "cannot read " + dir.string()},
        {"a PDF into a missing folder", {"render", page, "--pdf", Out("no/such/x.pdf")}, 1,
         "cannot write " + Out("no/such/x.pdf")},
        {"a paper without a PDF", {"render", page, "--png", Out("png"), "--paper", "a4"}, 2, "--paper is the paper of the PDF"},
        {"a paper of no known size", {"render", page, "--pdf", Out("p.pdf"), "--paper", "legal"}, 1,
         "unknown paper legal (letter, a4 or continuous)"},
    };
    ExpectErrors(cases);
    // A bad page among good ones: no PDF is left behind.
    const std::string junk = PageFile("junk", "junk\r\n");
    EXPECT_EQ(RunHeadless({"render", page, junk, "--pdf", Out("x.pdf")}).Status, 1);
    EXPECT_FALSE(fs::exists(dir / "x.pdf"));
    const TCliRun two = RunHeadless({"render", page, page, "--pdf", Out("two.pdf")});
    ASSERT_EQ(two.Status, 0) << two.Err;
    EXPECT_EQ(PdfPages(Slurp(dir / "two.pdf")), 2);
    EXPECT_NE(Slurp(dir / "two.pdf").find("/MediaBox [0 0 612 792]"), std::string::npos) << "the continuous form";
    const TCliRun a4 = RunHeadless({"render", page, "--pdf", Out("a4.pdf"), "--paper", "A4"});
    ASSERT_EQ(a4.Status, 0) << a4.Err;
    EXPECT_NE(Slurp(dir / "a4.pdf").find("/MediaBox [0 0 595.28 841.89]"), std::string::npos);
}

TEST_F(RenderCommand, PicturesGoOnlyToRegularFiles) {
    // A link (to a file that keeps its bytes) and a FIFO where the PDF or a PNG goes are refused,
    // and stay; nothing is written through them.
    const std::string page = PageFile("p.001", "#!LinhagrafoFile!##!Page(3,10)!#\r\nA\r\n");
    std::ofstream(dir / "precious.txt") << "keep me";
    fs::create_symlink(dir / "precious.txt", dir / "link.pdf");
    ASSERT_EQ(::mkfifo((dir / "fifo.pdf").c_str(), 0600), 0);
    fs::create_directories(dir / "png");
    fs::create_symlink(dir / "precious.txt", dir / "png" / "page-001.png");
    for (const char* out : {"link.pdf", "fifo.pdf"}) {
        const TCliRun r = RunHeadless({"render", page, "--pdf", Out(out)});
        EXPECT_EQ(r.Status, 1) << out;
        EXPECT_NE(r.Err.find("cannot write " + Out(out) + ": it is not a regular file"), std::string::npos) << r.Err;
    }
    const TCliRun png = RunHeadless({"render", page, "--png", Out("png")});
    EXPECT_EQ(Slurp(dir / "precious.txt"), "keep me");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "fifo.pdf")));
    EXPECT_TRUE(fs::is_symlink(dir / "link.pdf"));
    // An earlier run's pictures are removed first: the link goes, and a picture takes its place.
    EXPECT_EQ(png.Status, 0) << png.Err;
    EXPECT_FALSE(fs::is_symlink(dir / "png" / "page-001.png"));
}

// The pictures of a run replace an earlier run's as a set: a run that fails half-way (its second
// page is no page file) leaves the earlier pictures as they were, with nothing new beside them.
TEST_F(RenderCommand, ARunFailingHalfWayLeavesTheEarlierPicturesAsTheyWere) {
    const std::string page = PageFile("p.001", "#!LinhagrafoFile!##!Page(3,10)!#\r\nA\r\n");
    const std::string broken = PageFile("p.002", "no page header\r\n");
    fs::create_directories(dir / "png");
    for (const char* name : {"page-001.png", "page-002.png", "page-003.png", "notes.txt"})
        std::ofstream(dir / "png" / name) << "earlier " << name;
    const auto folder = [&] {
        std::vector<std::string> entries;
        for (const auto& e : fs::directory_iterator(dir / "png"))
            entries.push_back(e.path().filename().string() + "=" + (e.is_regular_file() ? Slurp(e.path()).substr(0, 8) : "?"));
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    const auto earlier = folder();
    const TCliRun failed = RunHeadless({"render", page, broken, "--png", Out("png")});
    EXPECT_EQ(failed.Status, 1) << failed.Err;
    EXPECT_NE(failed.Err.find(broken), std::string::npos) << failed.Err;
    EXPECT_EQ(folder(), earlier) << "no picture replaced, none added, no temporary left";
    // A whole run replaces the set: two pictures now, the third of the earlier run gone.
    const TCliRun whole = RunHeadless({"render", page, page, "--png", Out("png")});
    ASSERT_EQ(whole.Status, 0) << whole.Err;
    EXPECT_EQ(folder(), (std::vector<std::string>{"notes.txt=earlier ", "page-001.png=\x89PNG\r\n\x1a\n",
                                                  "page-002.png=\x89PNG\r\n\x1a\n"}));
}

TEST_F(RenderCommand, NoFixedPitchFaceIsAnErrorNotProportionalText) {
    // A fontconfig that knows no font at all.
    const std::string conf = PageFile("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + Out("no-fonts") +
                                                        "</dir><cachedir>" + Out("font-cache") + "</cachedir></fontconfig>\n");
    const std::string page = PageFile("p.001", "#!LinhagrafoFile!##!Page(5,20)!#\r\nHELLO\r\n");
    const TCliRun r = lgtest::RunTool("unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM; FONTCONFIG_FILE=" +
                                          lgtest::ShellQuote(conf) + " " + EnvPrefix(),
                                      LG_CLI, {"render", page, "--png", Out("png")}, dir);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("no fixed-pitch screen face stands for \"Courier New\" (Liberation Mono comes with the package "
                         "fonts-liberation)"),
              std::string::npos)
        << r.Err;
    EXPECT_FALSE(fs::exists(dir / "png" / "page-001.png"));
}

TEST_F(RenderCommand, WindowsWithoutADisplaySayWhatToUseInstead) {
    ASSERT_EQ(RunHeadless({"preview", Form("vendas.lfm"), "--pages-dir", Out("pages")}).Status, 0);
    const TErrorCase cases[] = {
        {"preview --window", {"preview", Form("vendas.lfm"), "--window"}, 1,
         "neither DISPLAY nor WAYLAND_DISPLAY is set (draw the pages without one with --png DIR or --pdf FILE)"},
        {"show --window", {"show", Out("pages"), "--window"}, 1, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"show without --window", {"show", Out("pages")}, 2, "--window is needed"},
        {"a bad window size", {"show", Out("pages"), "--window", "--window-size", "100x50000"}, 2,
         "bad window size '100x50000'"},
        {"printer choices without --window", {"preview", Form("vendas.lfm"), "--png", Out("png"), "--file", Out("x.prn")}, 2,
         "--file is about the preview window: it needs --window"},
    };
    ExpectErrors(cases);
    // With a display named, show still checks its folder first.
    const TCliRun empty = lgtest::RunTool("DISPLAY=:12345 " + EnvPrefix(), LG_CLI, {"show", Out("png-none"), "--window"}, dir);
    EXPECT_EQ(empty.Status, 1);
    EXPECT_NE(empty.Err.find("cannot read the folder " + Out("png-none")), std::string::npos) << empty.Err;
    fs::create_directories(dir / "nothing");
    const TCliRun none = lgtest::RunTool("DISPLAY=:12345 " + EnvPrefix(), LG_CLI, {"show", Out("nothing"), "--window"}, dir);
    EXPECT_EQ(none.Status, 1);
    EXPECT_NE(none.Err.find("no page files (LNP<time>.<page>) in " + Out("nothing")), std::string::npos) << none.Err;
}

#else

TEST_F(RenderCommand, WithoutTheQtLayerPicturesAreAnErrorThatSaysWhy) {
    const TCliRun r = RunHeadless({"preview", Form("vendas.lfm"), "--png", Out("png")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("built without the Qt layer"), std::string::npos) << r.Err;
}

#endif

}  // namespace
}  // namespace linhagrafo::testing
