/*
 * Checks a store that keeps a report's preview pages as files in a folder of its own, and the
 * header line that opens a page file, by running both against real files. The fixture points
 * LINHAGRAFO_SYSDIR at a fresh folder, so a store must be made after SetUp and destroyed before
 * TearDown. A run goes in a fixed order: SetStartPage, StartPreview, then a file for the next page
 * and PostPage to count it, until ClearPreview or the store's end deletes the files. The remaining
 * tests cover the order in which the system folder is chosen and the writing and reading of the
 * page size.
 */
#include "linhagrafo/preview/page_store.h"
#include "linhagrafo/platform/sysutils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

using namespace linhagrafo;
namespace fs = std::filesystem;

namespace {

// Sets or unsets an environment variable for the life of the object.
class TEnvPin {
public:
    TEnvPin(const char* Name, const char* Value) : FName(Name) {
        // The old value is copied before setenv runs, because the pointer from getenv may not
        // outlive a change to the environment. FOld stays empty only for a variable that was not
        // set, so "unset" and "set to an empty string" are told apart.
        if (const char* old = std::getenv(Name)) FOld = old;
        if (Value) setenv(Name, Value, 1);
        else unsetenv(Name);
    }
    // Restores exactly the state found, unsetting a variable that did not exist before. Pins on
    // the same name must end in reverse order of their making, as block scope ensures.
    ~TEnvPin() {
        if (FOld) setenv(FName.c_str(), FOld->c_str(), 1);
        else unsetenv(FName.c_str());
    }

private:
    std::string FName;
    std::optional<std::string> FOld;
};

// Returns the file's bytes unchanged; binary mode keeps the CR LF line ends. A file that cannot be
// opened gives an empty string, so a comparison with expected text fails in that case too.
std::string ReadAll(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the file's content and closes it on return, so the bytes can be seen by the next call.
// It opens by plain name and therefore writes through a link.
void WriteAll(const std::string& Path, const std::string& Data) {
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out << Data;
}

// Each test gets its own system folder.
class PageStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X characters, so it needs a buffer it may
        // change; the finished path is then read back from the same string.
        std::string tmpl = (fs::temp_directory_path() / "lgpages.XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        Root = tmpl;
        // SysDir is only named here and not created, which lets a test see whether, and with which
        // permissions, the store makes it.
        SysDir = Root + "/sys";
        Pin.emplace("LINHAGRAFO_SYSDIR", SysDir.c_str());
    }
    void TearDown() override {
        // The environment is put back before the folder it points to is deleted. Stores local to a
        // test body are already destroyed by now.
        Pin.reset();
        fs::remove_all(Root);
    }
    // Writes page PageCount + 1 the way the output channel will (a plain write to the given name)
    // and posts it.
    static void WritePage(TLNViewCtrl& Store, const std::string& Text) {
        // The file must be complete under its name before PostPage runs, since PostPage looks for
        // it there. Once counted, the next GetNewPage gives the following number.
        WriteAll(Store.GetNewPage(), Text);
        Store.PostPage();
    }
    std::string Root, SysDir;
    // Optional because the value to pin is known only once SetUp has made the folder, and because
    // TearDown must end the pin at a chosen moment.
    std::optional<TEnvPin> Pin;
};

TEST(SystemFolderTest, ComesFromTheEnvironmentInOrder) {
    struct Case {
        const char* Why;
        const char* SysDir;
        const char* Cache;
        const char* Home;
        const char* Expected;
    };
    // A null pointer unsets the variable and "" sets it to empty; the last case shows that both
    // are passed over. The fourth case gives "/home/u/.cache/linhagrafo" because "rel/cache" does
    // not start at the root.
    const Case cases[] = {
        {"own variable wins, trailing slash removed", "/srv/lg/", "/c", "/h", "/srv/lg"},
        {"the root keeps its slash", "/", "/c", "/h", "/"},
        {"XDG cache home next", nullptr, "/var/cache/u", "/h", "/var/cache/u/linhagrafo"},
        {"a relative XDG cache home is invalid and ignored", nullptr, "rel/cache", "/home/u", "/home/u/.cache/linhagrafo"},
        {"empty variables count as unset", "", "", "/home/v", "/home/v/.cache/linhagrafo"},
    };
    for (const Case& c : cases) {
        // All three variables are pinned in each round, so nothing from the caller's environment
        // reaches FWinDir. The pins end with the round.
        TEnvPin a("LINHAGRAFO_SYSDIR", c.SysDir), b("XDG_CACHE_HOME", c.Cache), h("HOME", c.Home);
        EXPECT_EQ(FWinDir(), c.Expected) << c.Why;
    }
}

TEST_F(PageStoreTest, StoreGetsAPrivateFolderUnderTemp) {
    TFormatSettingsPin pin;  // long time hh:nn:ss
    TLNViewCtrl store;
    EXPECT_EQ(store.BaseName().substr(0, 3), "LNP");
    EXPECT_EQ(store.BaseName().size(), 9u) << "LNP and six digits of hh mm ss";
    // The search starts at index 3, just after "LNP", and finding nothing means that the remaining
    // six characters are digits.
    EXPECT_EQ(store.BaseName().find_first_not_of("0123456789", 3), std::string::npos);
    EXPECT_EQ(store.FileName(), store.BaseName());
    EXPECT_EQ(fs::path(store.TempDir()).parent_path().string(), SysDir + "/Temp");
    struct stat st {};
    // lstat describes the name itself, so a link to a folder would fail the S_ISDIR check below.
    ASSERT_EQ(lstat(store.TempDir().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(SysDir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a missing system folder is created private";
    EXPECT_FALSE(store.Active());
    EXPECT_EQ(store.StartPage(), 0);
    EXPECT_EQ(store.PageCount(), 0);
}

// A store whose report only prints (no page is ever named) makes no folder: making one costs a
// print run an inode of the file system and its removal.
TEST_F(PageStoreTest, TheFolderIsMadeWhenAPageIsFirstNamed) {
    TLNViewCtrl store;
    store.ClearPreview();
    EXPECT_EQ(store.GetPage(1), "") << "no page yet";
    // The path is built from SysDir so that this check does not ask the store for its folder.
    EXPECT_FALSE(fs::exists(SysDir + "/Temp")) << "nothing made before a page is named";
    // Naming a page needs no StartPreview: PageCount is 0, so this is page 1, and the folder
    // exists once the name is returned.
    const std::string first = store.GetNewPage();
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(fs::is_directory(fs::path(first).parent_path()));
    EXPECT_EQ(fs::path(first).parent_path().string(), store.TempDir());
}

TEST_F(PageStoreTest, TwoStoresOfTheSameSecondNeverShareAPage) {
    TLNViewCtrl a, b;
    ASSERT_FALSE(a.TempDir().empty());
    EXPECT_NE(a.TempDir(), b.TempDir());
    a.SetStartPage(1);
    b.SetStartPage(1);
    a.StartPreview();
    b.StartPreview();
    EXPECT_NE(a.GetNewPage(), b.GetNewPage());
    WritePage(a, "A\r\n");
    WritePage(b, "B\r\n");
    EXPECT_EQ(ReadAll(a.GetPage(1)), "A\r\n");
    EXPECT_EQ(ReadAll(b.GetPage(1)), "B\r\n");
}

TEST_F(PageStoreTest, PageFileNames) {
    TLNViewCtrl store;
    struct Case {
        int Page;
        const char* Ext;
        const char* Why;
    };
    const Case cases[] = {
        {1, "001", "below 100: zero-padded to three digits"},
        {7, "007", "one digit"},
        {99, "099", "two digits"},
        {999, "999", "three digits need no padding"},
        {1000, "1000", "four digits keep all of them"},
        {12345, "12345", "five digits"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.PageFileName(c.Page), store.TempDir() + "/" + store.BaseName() + "." + c.Ext) << c.Why;
    // The number is written as "%3.3d" writes it, the limits of an int included.
    for (int n : {0, -1, -5, -99, -100, -1234, 2147483647, -2147483647 - 1}) {
        // The longest result, "-2147483648", takes 11 characters and the terminating null.
        char ext[16];
        std::snprintf(ext, sizeof ext, "%3.3d", n);
        EXPECT_EQ(store.PageFileName(n), store.TempDir() + "/" + store.BaseName() + "." + ext) << n;
    }
    store.SetStartPage(1);
    store.StartPreview();
    EXPECT_EQ(store.GetNewPage(), store.PageFileName(1));
}

TEST_F(PageStoreTest, RangeThreeToFiveOfASevenPageRun) {
    TLNViewCtrl store;
    store.ClearPreview();
    store.SetStartPage(3);
    store.StartPreview();
    // StartPreview sets PageCount to StartPage - 1, here 3 - 1 = 2, so the next page to be named
    // is the first of the range.
    EXPECT_EQ(store.PageCount(), 2);
    // The report's pages 1..7; only those in the range get a file, the others are posted unwritten.
    for (int page = 1; page <= 7; ++page) {
        // Traced: posts 1 and 2 look for page 3, find no file and leave PageCount at 2. Posts 3, 4
        // and 5 each find a file and raise it to 5. Posts 6 and 7 look for page 6, which was not
        // written, so it stays 5.
        if (page >= 3 && page <= 5) {
            // GetNewPage only names the page and does not advance, so asking twice before PostPage
            // gives the same file.
            EXPECT_EQ(store.GetNewPage(), store.PageFileName(page)) << "a file carries the report's page number";
            WriteAll(store.GetNewPage(), "page " + std::to_string(page) + "\r\n");
        }
        store.PostPage();
    }
    EXPECT_EQ(store.StartPage(), 3);
    EXPECT_EQ(store.PageCount(), 5);
    EXPECT_FALSE(store.ValidPage(2));
    EXPECT_TRUE(store.ValidPage(3));
    EXPECT_TRUE(store.ValidPage(5));
    EXPECT_FALSE(store.ValidPage(6));
    EXPECT_EQ(ReadAll(store.GetPage(4)), "page 4\r\n");
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(store.TempDir())) files.push_back(e.path().extension().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{".003", ".004", ".005"}));

    store.ClearPreview();
    EXPECT_TRUE(fs::is_empty(store.TempDir()));
    EXPECT_FALSE(store.Active());
    EXPECT_EQ(store.StartPage(), 0);
    EXPECT_EQ(store.PageCount(), 0);
}

TEST_F(PageStoreTest, PageZeroAndNegativePagesHaveNoName) {
    TLNViewCtrl store;
    store.SetStartPage(1);
    store.StartPreview();
    WritePage(store, "x\r\n");
    // A file of page 0's name exists, yet page 0 is never a page.
    WriteAll(store.PageFileName(0), "zero\r\n");
    EXPECT_EQ(store.GetPage(0), "");
    EXPECT_EQ(store.GetPage(-1), "");
    EXPECT_FALSE(store.ValidPage(0));
    EXPECT_EQ(store.GetPage(1), store.PageFileName(1));
    EXPECT_EQ(store.GetPage(2), "") << "beyond PageCount";
    // Page 0 is outside the run that started at 1, and clearing a run leaves files outside it
    // alone, so the test removes this one itself.
    fs::remove(store.PageFileName(0));
}

TEST_F(PageStoreTest, LifecycleRules) {
    TLNViewCtrl store;
    // Clearing with nothing posted deletes nothing and still resets.
    store.SetStartPage(4);
    store.StartPreview();
    // With a start at 4, PageCount 3 means that nothing has been posted yet.
    EXPECT_EQ(store.PageCount(), 3);
    store.ClearPreview();
    EXPECT_EQ(store.StartPage(), 0);
    EXPECT_EQ(store.PageCount(), 0);
    EXPECT_FALSE(store.Active());

    store.SetStartPage(1);
    store.StartPreview();
    store.SetStartPage(9);
    EXPECT_EQ(store.StartPage(), 1) << "ignored while active";

    // A page whose file is missing when posted is not counted.
    store.PostPage();
    // The failed post leaves the number free: the WritePage below writes page 1 again and brings
    // the count to 1.
    EXPECT_EQ(store.PageCount(), 0);
    WritePage(store, "p1\r\n");
    EXPECT_EQ(store.PageCount(), 1);

    // A page removed later is simply gone.
    fs::remove(store.GetPage(1));
    // ValidPage goes by the file on disk as well as by the range, so a page already counted can
    // stop being valid.
    EXPECT_FALSE(store.ValidPage(1));

    // PostPage while idle does nothing.
    store.ClearPreview();
    // PageCount is 0, so page 1 is the very file a post would look at. It exists here, which
    // leaves the idle state as the only reason it is not counted.
    WriteAll(store.PageFileName(1), "idle\r\n");
    store.PostPage();
    EXPECT_EQ(store.PageCount(), 0);
    fs::remove(store.PageFileName(1));

    // StartPreview on an active store clears first, which also resets StartPage.
    store.SetStartPage(2);
    store.StartPreview();
    WriteAll(store.GetNewPage(), "p2\r\n");
    store.PostPage();
    const std::string p2 = store.GetPage(2);
    ASSERT_FALSE(p2.empty());
    store.StartPreview();
    EXPECT_FALSE(fs::exists(p2));
    // The clear inside StartPreview sets StartPage to 0 before PageCount is worked out, giving 0 -
    // 1 = -1. To begin another run at a given page, call ClearPreview, then SetStartPage, then
    // StartPreview.
    EXPECT_EQ(store.PageCount(), -1);
    EXPECT_EQ(store.StartPage(), 0);
}

TEST_F(PageStoreTest, DestroyingAnActiveStoreDeletesItsFilesAndFolder) {
    // Declared outside the block so that the paths can still be checked after the store is
    // destroyed.
    std::string dir, page;
    {
        TLNViewCtrl store;
        store.SetStartPage(1);
        store.StartPreview();
        WritePage(store, "p\r\n");
        dir = store.TempDir();
        page = store.GetPage(1);
        ASSERT_TRUE(fs::exists(page));
    }
    EXPECT_FALSE(fs::exists(page));
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(PageStoreTest, CreateNewPageStartsFromEmptyOverAStaleFile) {
    TLNViewCtrl store;
    store.SetStartPage(1);
    store.StartPreview();
    WriteAll(store.GetNewPage(), "stale line that must not survive\r\n");
    // CreateNewPage returns an open descriptor that the caller must close. The page's old content
    // is gone by then, so the write starts at an empty file.
    const int fd = store.CreateNewPage();
    ASSERT_GE(fd, 0);
    const std::string fresh = "#!LinhagrafoFile!##!Page(66,80)!#\r\n";
    ASSERT_EQ(write(fd, fresh.data(), fresh.size()), static_cast<ssize_t>(fresh.size()));
    close(fd);
    store.PostPage();
    EXPECT_EQ(ReadAll(store.GetPage(1)), fresh);
    struct stat st {};
    ASSERT_EQ(stat(store.GetPage(1).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PageStoreTest, APlantedLinkAtAPageNameIsNotFollowed) {
    TLNViewCtrl store;
    store.SetStartPage(1);
    store.StartPreview();
    const std::string target = Root + "/victim.txt";
    WriteAll(target, "precious");
    // The link sits at page 1's name. The post below refuses it and PageCount stays 0, so
    // CreateNewPage works on that same name and replaces the link instead of writing through it.
    fs::create_symlink(target, store.GetNewPage());
    // A link is no page of this store.
    store.PostPage();
    EXPECT_EQ(store.PageCount(), 0);
    const int fd = store.CreateNewPage();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "new\r\n", 5), 5);
    close(fd);
    EXPECT_EQ(ReadAll(target), "precious");
    EXPECT_FALSE(fs::is_symlink(store.GetNewPage()));
    EXPECT_EQ(ReadAll(store.GetNewPage()), "new\r\n");
}

// Whatever was left at a page's name, the page is a new file of the store's own and nothing
// outside the folder changes; what cannot be removed fails the page, naming the file.
TEST_F(PageStoreTest, CreateNewPageOverEveryKindOfLeftover) {
    const std::string outside = Root + "/outside.txt";
    struct Case {
        const char* Why;
        // Puts the leftover at the page's name before CreateNewPage runs. An ASSERT inside one of
        // these functions leaves only that function, not the test.
        std::function<void(const std::string& Name)> Plant;
        const char* Error;  // the start of the error, or null when the page is made
    } cases[] = {
        {"nothing there", [](const std::string&) {}, nullptr},
        {"an older page, readable by others",
         [](const std::string& Name) {
             WriteAll(Name, "old page\r\n");
             chmod(Name.c_str(), 0644);
         },
         nullptr},
        {"a link to a file outside", [&](const std::string& Name) { fs::create_symlink(outside, Name); }, nullptr},
        {"a dangling link", [&](const std::string& Name) { fs::create_symlink(Root + "/nowhere", Name); }, nullptr},
        {"a second name (hard link) of a file outside",
         [&](const std::string& Name) { fs::create_hard_link(outside, Name); }, nullptr},
        {"a FIFO", [](const std::string& Name) { ASSERT_EQ(mkfifo(Name.c_str(), 0600), 0); }, nullptr},
        {"a folder", [](const std::string& Name) { fs::create_directory(Name); }, "Cannot remove the old page file \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        // Rewritten in each round, so the check at the end of the round speaks for that round's
        // leftover alone.
        WriteAll(outside, "precious");
        TLNViewCtrl store;
        store.SetStartPage(1);
        store.StartPreview();
        const std::string name = store.GetNewPage();
        c.Plant(name);
        int fd = -1;
        std::string error;
        try {
            fd = store.CreateNewPage();
        } catch (const EPageFileError& e) {
            error = e.what();
        }
        if (c.Error) {
            // rfind with position 0 can match only at the start, so this is a prefix test. The
            // expected text ends in an opening quote, the name and closing quote follow, and the
            // system's reason after them is left open.
            EXPECT_EQ(error.rfind(c.Error + name + "\"", 0), 0u) << error;
            store.PostPage();
            EXPECT_EQ(store.PageCount(), 0) << "a page that was not made is not counted";
            // The leftover folder was not the store's to remove, so the test deletes it before the
            // store ends.
            fs::remove_all(name);
        } else {
            ASSERT_GE(fd, 0) << error;
            ASSERT_EQ(write(fd, "new\r\n", 5), 5);
            close(fd);
            store.PostPage();
            EXPECT_EQ(store.PageCount(), 1);
            struct stat st {};
            // lstat, not stat, so that a link left at the name would show as a link instead of as
            // its target.
            ASSERT_EQ(lstat(name.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            // One name means the page is a file of its own. Had the hard link case written into
            // the existing file, the count would be 2 and the outside text would have changed.
            EXPECT_EQ(st.st_nlink, 1u);
            EXPECT_EQ(ReadAll(store.GetPage(1)), "new\r\n");
        }
        EXPECT_EQ(ReadAll(outside), "precious");
    }
}

TEST_F(PageStoreTest, APageWhoseFolderWentFailsNamingTheFile) {
    TLNViewCtrl store;
    store.SetStartPage(1);
    store.StartPreview();
    const std::string name = store.GetNewPage();
    // rmdir removes only an empty folder. It works here because GetNewPage named the page without
    // creating its file.
    ASSERT_EQ(rmdir(store.TempDir().c_str()), 0);
    try {
        // If no error came, the descriptor is closed first and FAIL then ends the test.
        close(store.CreateNewPage());
        FAIL() << "no error";
    } catch (const EPageFileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create the page file \"" + name + "\": No such file or directory");
    }
    store.PostPage();
    EXPECT_EQ(store.PageCount(), 0);
}

// PostPage counts the page CreateNewPage has just made without looking again; any other page
// (written by name, or made before the last post or clear) is looked at as before.
TEST_F(PageStoreTest, PostPageCountsTheMadePageAndLooksAtOthers) {
    TLNViewCtrl store;
    store.SetStartPage(1);
    store.StartPreview();
    close(store.CreateNewPage());
    store.PostPage();
    EXPECT_EQ(store.PageCount(), 1);
    EXPECT_TRUE(store.ValidPage(1));

    // Made, then counted once: the next post is of page 3, never made, whose name is a link.
    close(store.CreateNewPage());
    store.PostPage();
    EXPECT_EQ(store.PageCount(), 2);
    fs::create_symlink(store.GetPage(1), store.GetNewPage());
    store.PostPage();
    EXPECT_EQ(store.PageCount(), 2) << "a link is no page of this store";
    fs::remove(store.PageFileName(3));

    // A page made while idle, or before a new run starts, is looked at, not trusted.
    store.ClearPreview();
    close(store.CreateNewPage());
    // The file goes but the count of 0 still points at page 1. If the mark left by CreateNewPage
    // outlived the start of the new run, the post below would count a missing file and give 1.
    fs::remove(store.PageFileName(1));
    store.SetStartPage(1);
    store.StartPreview();
    store.PostPage();
    EXPECT_EQ(store.PageCount(), 0);

    // A run from page 0: a made page 0 is still no page.
    store.ClearPreview();
    store.SetStartPage(0);
    store.StartPreview();
    close(store.CreateNewPage());
    store.PostPage();
    // Starting at 0 sets PageCount to -1, so the page made is page 0. It is refused although it
    // was just made, and the count does not move.
    EXPECT_EQ(store.PageCount(), -1);
    fs::remove(store.PageFileName(0));
}

TEST_F(PageStoreTest, APageMadeAndNeverPostedIsRemovedWithTheRun) {
    std::string dir, unposted;
    {
        TLNViewCtrl store;
        dir = store.TempDir();
        store.SetStartPage(1);
        store.StartPreview();
        close(store.CreateNewPage());
        store.PostPage();
        close(store.CreateNewPage());  // the run ends before this page is posted
        // PageCount is 1 while page 2's file is already on disk, so clearing has to reach one page
        // beyond the count.
        unposted = store.PageFileName(2);
        ASSERT_TRUE(fs::exists(unposted));
        EXPECT_EQ(store.PageCount(), 1);
        store.ClearPreview();
        EXPECT_TRUE(fs::is_empty(dir));

        // And at the end of the store's life.
        store.SetStartPage(1);
        store.StartPreview();
        close(store.CreateNewPage());
        ASSERT_TRUE(fs::exists(store.PageFileName(1)));
    }
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(PageStoreTest, ClearPreviewRemovesThePageNamesOfTheRunOnly) {
    TLNViewCtrl store;
    const std::string outside = Root + "/outside.txt";
    WriteAll(outside, "precious");
    // Files of pages 1 and 6 exist but are outside the run of pages 2 to 5.
    WriteAll(store.PageFileName(1), "1");
    WriteAll(store.PageFileName(6), "6");
    store.SetStartPage(2);
    store.StartPreview();
    for (int page = 2; page <= 5; ++page) {
        close(store.CreateNewPage());
        store.PostPage();
    }
    ASSERT_EQ(store.PageCount(), 5);
    // Replaced after the run: page 3 by a link, page 4 by a folder.
    fs::remove(store.PageFileName(3));
    fs::create_symlink(outside, store.PageFileName(3));
    fs::remove(store.PageFileName(4));
    fs::create_directory(store.PageFileName(4));
    store.ClearPreview();
    // symlink_status looks at the name itself. Plain fs::exists follows links and would report a
    // dangling one as absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(store.PageFileName(2))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(store.PageFileName(3)))) << "the link goes";
    EXPECT_EQ(ReadAll(outside), "precious") << "its target stays";
    EXPECT_TRUE(fs::is_directory(store.PageFileName(4))) << "a folder is not removed, and stops nothing";
    EXPECT_FALSE(fs::exists(fs::symlink_status(store.PageFileName(5))));
    EXPECT_EQ(ReadAll(store.PageFileName(1)), "1");
    EXPECT_EQ(ReadAll(store.PageFileName(6)), "6");
    EXPECT_FALSE(store.Active());
    // The three leftovers are removed by hand: the clear has already passed over them, and the run
    // that named page 4 is over.
    fs::remove(store.PageFileName(4));
    fs::remove(store.PageFileName(1));
    fs::remove(store.PageFileName(6));
}

TEST_F(PageStoreTest, ATempFolderThatIsALinkIsNotUsed) {
    const std::string elsewhere = Root + "/elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(SysDir);
    fs::create_directory_symlink(elsewhere, SysDir + "/Temp");
    TLNViewCtrl store;
    EXPECT_EQ(store.TempDir(), "") << "failure is not reported at creation";
    // Naming a page reports the failure only as an empty string. CreateNewPage is the call that
    // throws, so code that writes by name has to check for the empty name.
    EXPECT_EQ(store.GetNewPage(), "");
    store.SetStartPage(1);
    store.StartPreview();
    EXPECT_THROW(store.CreateNewPage(), EPageFileError);
    store.PostPage();
    EXPECT_EQ(store.PageCount(), 0);
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(PageStoreTest, ATempFolderOthersCanRenameInIsNotUsed) {
    // Writable by the group or by everyone without the sticky bit: another user could move the store's
    // private folder aside and put one of theirs in its place. With the sticky bit (as /tmp) it is safe.
    struct TCase {
        mode_t Mode;
        bool Used;
    };
    // The deciding bits are write for group or others, and the sticky bit. 0755 gives neither
    // group nor others write and is used; 0722 gives it to both and is refused; 01770 gives it to
    // the group but has the sticky bit and is used.
    for (const TCase c : {TCase{0700, true}, TCase{0755, true}, TCase{0770, false}, TCase{0777, false},
                          TCase{0722, false}, TCase{01777, true}, TCase{01770, true}}) {
        fs::create_directories(SysDir + "/Temp");
        // The mode is set by chmod because the one given at creation is cut by the umask. The
        // folder stays from round to round, so each round must set it anew.
        ASSERT_EQ(chmod((SysDir + "/Temp").c_str(), c.Mode), 0);
        {
            // The store lives in an inner block so that it is destroyed, and its own folder
            // deleted, before Temp is checked to be empty.
            TLNViewCtrl store;
            EXPECT_EQ(!store.TempDir().empty(), c.Used) << std::oct << c.Mode;
            if (!c.Used) {
                store.SetStartPage(1);
                store.StartPreview();
                EXPECT_THROW(store.CreateNewPage(), EPageFileError) << std::oct << c.Mode;
            }
        }
        EXPECT_TRUE(fs::is_empty(SysDir + "/Temp")) << std::oct << c.Mode;
    }
}

TEST(PageHeaderTest, WriterFormsTheHeaderLine) {
    EXPECT_EQ(FormatPageHeader(66, 132), "#!LinhagrafoFile!##!Page(66,132)!#");
    EXPECT_EQ(FormatPageHeader(0, 80), "#!LinhagrafoFile!##!Page(60,80)!#") << "PageLines 0 is drawn as 60";
    EXPECT_EQ(FormatPageHeader(1, 1), "#!LinhagrafoFile!##!Page(1,1)!#");
    EXPECT_EQ(FormatPageHeader(2147483647, -2147483647 - 1), "#!LinhagrafoFile!##!Page(2147483647,-2147483648)!#");
}

TEST_F(PageStoreTest, HeaderLineFollowsThePageSize) {
    TLNViewCtrl store;
    struct Case {
        // The order matters: a repeat, a change of lines alone, a change of width alone and a
        // return to an earlier size, all on one store. A line kept from a previous call would show
        // as a mismatch. Sizes 0 and 60 give the same text, "Page(60,80)".
        int Lines, Width;
    } cases[] = {{66, 80}, {66, 80}, {0, 80}, {60, 80}, {66, 132}, {66, 80}};
    for (const Case& c : cases)
        EXPECT_EQ(store.HeaderLine(c.Lines, c.Width), FormatPageHeader(c.Lines, c.Width) + "\r\n")
            << c.Lines << "x" << c.Width;
}

TEST(PageHeaderTest, ReaderRules) {
    struct Case {
        const char* Line;
        bool Header;
        int Lines;
        int Columns;
        const char* Why;
    };
    // Each number falls back on its own, 60 for lines and 80 for columns, but only when a comma
    // splits them. "66,132,9" gives 66 and then "132,9", which is no integer, hence 80; "66"
    // without a comma gives 60 and 80, not 66.
    const Case cases[] = {
        {"#!LinhagrafoFile!##!Page(66,132)!#", true, 66, 132, "as written"},
        {"#!LINHAGRAFOFILE!##!PAGE(66,132)!#", true, 66, 132, "prefix and page part in any letter case"},
        {"#!linhagrafofile!##!page(66,132)!#", true, 66, 132, "lower case too"},
        {"#!LinhagrafoFile!#", true, 60, 80, "the prefix alone: no comma, both defaults"},
        {"#!LinhagrafoFile!##!Page(,)!#", true, 60, 80, "empty numbers take their defaults"},
        {"#!LinhagrafoFile!##!Page(x,132)!#", true, 60, 132, "a bad first number only"},
        {"#!LinhagrafoFile!##!Page(66,y)!#", true, 66, 80, "a bad second number only"},
        {"#!LinhagrafoFile!##!Page(66,132", true, 66, 132, "no closing mark: up to the end"},
        {"#!LinhagrafoFile!##!Page(66)!#", true, 60, 80, "no comma"},
        {"#!LinhagrafoFile!##!Page(66,132,9)!#", true, 66, 80, "split at the first comma: '132,9' is no integer"},
        {"#!LinhagrafoFile!##!Page( 66,132)!#", true, 60, 132, "a blank is not part of a decimal integer"},
        {"#!LinhagrafoFile!##!Page(66,132)!#(1,2)", true, 66, 132, "text after the closing mark is ignored"},
        {"#!LinhagrafoFil!##!Page(66,132)!#", false, 66, 132, "prefix misspelt: not a header"},
        {"", false, 60, 80, "an empty first line"},
        {"#!LinhagrafoFile!", false, 60, 80, "shorter than 18 characters"},
    };
    for (const Case& c : cases) {
        // The two functions are independent: the misspelt prefix is refused as a header, yet
        // ReadPageSize still reads 66 and 132 from it. A caller must test the header before
        // relying on the size.
        EXPECT_EQ(IsPageFileHeader(c.Line), c.Header) << c.Why;
        const TPageSize s = ReadPageSize(c.Line);
        EXPECT_EQ(s.Lines, c.Lines) << c.Why;
        EXPECT_EQ(s.Columns, c.Columns) << c.Why;
    }
}

TEST_F(PageStoreTest, ReadPageFileGivesTheSizeAndTheLines) {
    fs::create_directories(Root);
    const std::string good = Root + "/good.001", bad = Root + "/bad.001";
    WriteAll(good, "#!LinhagrafoFile!##!Page(66,132)!#\r\n#!FontDef(1,2,3)!#Total\r\n \r\nEnd\r\n");
    WriteAll(bad, "Page(66,132)\r\nText\r\n");
    auto page = ReadPageFile(good);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->Size.Lines, 66);
    EXPECT_EQ(page->Size.Columns, 132);
    // The header line is not among the lines and the CR LF ends are gone. Markers inside a line
    // are kept as they are, and so is a line of a single blank.
    EXPECT_EQ(page->Lines, (std::vector<std::string>{"#!FontDef(1,2,3)!#Total", " ", "End"}));
    // A missing file and a file without the header give the same empty result, so the caller
    // cannot tell them apart from it.
    EXPECT_FALSE(ReadPageFile(bad).has_value()) << "a file without the header is not drawn";
    EXPECT_FALSE(ReadPageFile(Root + "/missing.001").has_value());
}

}  // namespace
