#include "linhagrafo/platform/replacing_file_set.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "linhagrafo/platform/replacing_file.h"
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "linhagrafo/platform/text_file.h"

namespace linhagrafo {
namespace {

namespace fs = std::filesystem;

class ReplacingFileSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lg-fileset-XXXXXX";
        dir = mkdtemp(tmpl);
        // An earlier set of three, a file of the user's, a link of the set's name to the user's.
        for (const char* n : {"p1.set", "p2.set", "p3.set"}) std::ofstream(dir / n) << "earlier " << n;
        std::ofstream(dir / "notes.txt") << "mine";
        fs::create_symlink(dir / "notes.txt", dir / "p4.set");
    }
    void TearDown() override { fs::remove_all(dir); }

    static bool IsMember(std::string_view Name) { return Name.size() > 4 && Name.substr(Name.size() - 4) == ".set"; }

    // Every entry: name, and the content of a regular file or where a link points.
    std::vector<std::string> Entries() const {
        std::vector<std::string> r;
        for (const auto& e : fs::directory_iterator(dir)) {
            std::string what;
            if (e.is_symlink()) what = "-> " + fs::read_symlink(e.path()).filename().string();
            else if (e.is_regular_file()) {
                std::ifstream in(e.path(), std::ios::binary);
                what.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            } else what = "(folder)";
            r.push_back(e.path().filename().string() + ": " + what);
        }
        std::sort(r.begin(), r.end());
        return r;
    }
    fs::path dir;
};

// The permission bits of what a replacing file leaves: a new file 0666 less the umask, as any new
// file; a replacement the earlier file's own, whatever the umask.
TEST_F(ReplacingFileSetTest, ANewFileTakesTheUmaskAndAReplacementTheEarlierBits) {
    struct TCase {
        const char* Name;
        mode_t Earlier;  // 0: no earlier file
        mode_t Umask, Expected;
    } const cases[] = {
        {"new-022", 0, 022, 0644},
        {"new-077", 0, 077, 0600},
        {"new-002", 0, 002, 0664},
        {"earlier-0604", 0604, 077, 0604},
        {"earlier-0640", 0640, 000, 0640},
    };
    for (const TCase& c : cases) {
        const fs::path path = dir / c.Name;
        if (c.Earlier) {
            std::ofstream(path) << "earlier";
            ASSERT_EQ(::chmod(path.c_str(), c.Earlier), 0);
        }
        const mode_t was = ::umask(c.Umask);
        TReplacingFile f(path.string());
        const int fd = f.Open();
        ::umask(was);
        ASSERT_GE(fd, 0) << c.Name;
        ASSERT_EQ(::write(fd, "new", 3), 3);
        ASSERT_EQ(::close(fd), 0);
        ASSERT_EQ(f.Commit(), 0) << c.Name;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.Expected) << c.Name;
    }
}

TEST_F(ReplacingFileSetTest, AFailedSetLeavesTheEarlierOneAndAWholeOneReplacesIt) {
    const auto earlier = Entries();
    struct {
        const char* why;
        // What happens to the new set after its first file: abandoned, or put in place over a
        // folder that appeared under a new name (the earlier file p1.set is put back).
        bool commit;
        bool plantFolder;
    } failures[] = {
        {"the run fails after its first file", false, false},
        {"a folder stands under the name of a new file", true, true},
    };
    for (const auto& c : failures) {
        if (c.plantFolder) fs::create_directory(dir / "p9.set");
        {
            TReplacingFileSet set(dir.string(), IsMember);
            set.Write("p1.set", "new p1.set");
            set.Write("p9.set", "new p9.set");
            if (c.commit) {
                EXPECT_THROW(set.Commit(), EInOutError) << c.why;
            }
        }
        if (c.plantFolder) fs::remove(dir / "p9.set");
        EXPECT_EQ(Entries(), earlier) << c.why;
    }
    // A whole set: two new files, one of them under an earlier name; the earlier files it does
    // not replace go (the link too, never followed), the user's file stays.
    TReplacingFileSet set(dir.string(), IsMember);
    set.Write("p2.set", "new p2.set");
    std::ofstream(set.NewPath("p5.set")) << "new p5.set";
    EXPECT_EQ(set.Commit(), (std::vector<std::string>{(dir / "p2.set").string(), (dir / "p5.set").string()}));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"notes.txt: mine", "p2.set: new p2.set", "p5.set: new p5.set"}));
}

TEST_F(ReplacingFileSetTest, AFileThatCannotBeWrittenIsNamedWithTheReason) {
    TReplacingFileSet set(dir.string(), IsMember);
    set.Write("p1.set", "x");
    try {
        set.Write("p1.set", "again");
        FAIL() << "a name given twice was written";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write " + (dir / "p1.set").string() + ": File exists");
    }
    EXPECT_THROW(TReplacingFileSet((dir / "missing").string(), IsMember), EInOutError);
}

}  // namespace
}  // namespace linhagrafo
