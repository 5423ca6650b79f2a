// The page files of preview runs: made afresh over whatever a page's name holds, the same bytes
// run after run, and a header that follows the page size.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "report_fixture.h"

namespace linhagrafo {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::ReadFile;

class PreviewRun : public testing::ReportFixture {
protected:
    // Three-line pages: a page header with the page number, two records, the last page filled.
    TLNDetailBand* FivePages() {
        report->SetPageLines(3);
        auto* data = Rows(9);
        report->SetDataSet(data);
        AddTextBand(btPageHeader, {"P"}, /*PageNumber=*/true);
        report->OnShowPreview = [](TPersistent*) {};
        return AddDetailField(data, "N", 4);
    }
    TLNViewCtrl& Store() const { return *report->PageStore(); }
};

TEST_F(PreviewRun, LeftoversAtThePageNamesNeverReachThePages) {
    FivePages();
    report->Preview();
    const std::vector<std::string> clean = PreviewPages();
    ASSERT_EQ(clean.size(), 5u);
    EXPECT_EQ(Bytes(clean[0]), Bytes("#!LinhagrafoFile!##!Page(3,80)!#\r\n"
                                     "#!FontDef(0,0,2)!#P1\r\n#!FontDef(0,0,2)!#1   \r\n#!FontDef(0,0,2)!#2   \r\n"));

    // Left at the names of the next run's pages: a link to a file outside, a longer older page
    // that others may read, a dangling link, a FIFO.
    Store().ClearPreview();
    const std::string outside = dir + "/outside.txt";
    { std::ofstream(outside) << "precious"; }
    fs::create_symlink(outside, Store().PageFileName(1));
    { std::ofstream(Store().PageFileName(2)) << std::string(5000, 'x'); }
    ::chmod(Store().PageFileName(2).c_str(), 0644);
    fs::create_symlink(dir + "/nowhere", Store().PageFileName(3));
    ASSERT_EQ(::mkfifo(Store().PageFileName(4).c_str(), 0600), 0);
    report->Preview();
    EXPECT_EQ(PreviewPages(), clean);
    EXPECT_EQ(ReadFile(outside), "precious");
    EXPECT_FALSE(fs::exists(dir + "/nowhere"));
    for (int n = 1; n <= 5; ++n) {
        struct stat st {};
        ASSERT_EQ(::lstat(Store().PageFileName(n).c_str(), &st), 0) << n;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << n;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << n;
    }

    // A run over the run before it (its pages are removed by the run) gives the same pages.
    report->Preview();
    EXPECT_EQ(PreviewPages(), clean);
}

TEST_F(PreviewRun, AFolderAtAPageNameStopsTheRunAfterTheWholePagesBeforeIt) {
    FivePages();
    fs::create_directory(Store().PageFileName(3));
    try {
        report->Preview();
    } catch (const Exception&) {
        // Whether the cancelled run reports is not what is looked at here.
    }
    EXPECT_EQ(report->State(), stNone);
    const auto pages = PreviewPages();
    ASSERT_EQ(pages.size(), 2u) << "the pages made before the one that could not be";
    EXPECT_EQ(pages[1].substr(0, 34), "#!LinhagrafoFile!##!Page(3,80)!#\r\n");
    EXPECT_TRUE(fs::is_directory(Store().PageFileName(3)));
    fs::remove(Store().PageFileName(3));
}

// A run cancelled while a page is being written (a handler, or the progress window's button)
// leaves that page unposted; it is removed with the others, so nothing of the run stays behind.
TEST_F(PreviewRun, APageOfACancelledRunGoesWithTheRest) {
    FivePages()->AfterPrint = [&](TPersistent*) {
        if (report->PageNumber() == 3) report->Cancel();
    };
    report->Preview();
    EXPECT_EQ(PreviewPages().size(), 2u) << "the pages before the cancelled one";
    const std::string folder = Store().TempDir();
    ASSERT_TRUE(fs::exists(Store().PageFileName(3))) << "the cancelled page was begun";
    Store().ClearPreview();
    EXPECT_TRUE(fs::is_empty(folder));
    // Destroyed after a cancelled run, the store leaves neither pages nor its folder.
    report->Preview();
    Reset();
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(PreviewRun, TheHeaderFollowsThePageSizeFromRunToRunAndWithinOne) {
    FivePages();
    report->Preview();
    EXPECT_EQ(PreviewPages()[4].substr(0, 34), "#!LinhagrafoFile!##!Page(3,80)!#\r\n");
    report->SetPageWidth(132);
    report->Preview();
    for (const auto& page : PreviewPages()) EXPECT_EQ(page.substr(0, 35), "#!LinhagrafoFile!##!Page(3,132)!#\r\n");
    // A handler that widens every page as it starts: each header states its own page's width.
    int started = 0;
    report->OnStartPage = [&](TPersistent*) { report->SetPageWidth(100 + ++started); };
    report->Preview();
    const auto pages = PreviewPages();
    ASSERT_EQ(pages.size(), 5u);
    for (size_t n = 0; n < pages.size(); ++n)
        EXPECT_EQ(pages[n].substr(0, 35), "#!LinhagrafoFile!##!Page(3," + std::to_string(101 + n) + ")!#\r\n") << n;
}

}  // namespace
}  // namespace linhagrafo
