/*
 * Tries OpenRegularOutput on real entries in a scratch folder and checks what it agrees to open
 * for writing. A missing name and an existing regular file must give a descriptor onto an empty
 * file, while links, a fifo, a folder and a device node must raise EInOutError and stay as they
 * were. The fixture's precious.txt serves first as the file to be emptied and then, refilled, as
 * the link target that must survive.
 */
#include "linhagrafo/platform/text_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "linhagrafo/platform/exceptions.h"

namespace linhagrafo {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& P) {
    std::ifstream in(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OpenRegularOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lg-output-XXXXXX";
        // mkdtemp writes the final name over the X's, so the template has to be a writable array.
        dir = mkdtemp(tmpl);
        std::ofstream(dir / "precious.txt") << "keep me";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(OpenRegularOutputTest, WritesRegularFilesFromEmptyAndRefusesEverythingElse) {
    // What may be written: a new file, and a regular file, emptied first.
    for (const char* name : {"new.pdf", "precious.txt"}) {
        const std::string path = dir / name;
        const int fd = OpenRegularOutput(path);
        ASSERT_GE(fd, 0) << name;
        // One byte over the seven of "keep me" shows the emptying: without it the file would read
        // "xeep me".
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
        EXPECT_EQ(Contents(path), "x") << name;
    }
    // The loop left "x" here; the link case below looks for "keep me".
    std::ofstream(dir / "precious.txt") << "keep me";

    // What is refused, and stays as it was.
    struct TCase {
        const char* Name;
        std::function<void(const fs::path&)> Make;
        std::function<bool(const fs::path&)> Intact;
    } cases[] = {
        {"link to a file", [&](const fs::path& P) { fs::create_symlink(dir / "precious.txt", P); },
         [&](const fs::path& P) { return fs::is_symlink(P) && Contents(dir / "precious.txt") == "keep me"; }},
        {"link to nowhere", [&](const fs::path& P) { fs::create_symlink(dir / "nowhere", P); },
         [&](const fs::path& P) { return fs::is_symlink(P) && !fs::exists(dir / "nowhere"); }},
        {"fifo", [](const fs::path& P) { ASSERT_EQ(::mkfifo(P.c_str(), 0600), 0); },
         [](const fs::path& P) { return fs::is_fifo(fs::symlink_status(P)); }},
        {"folder", [](const fs::path& P) { fs::create_directory(P); }, [](const fs::path& P) { return fs::is_directory(P); }},
    };
    for (const auto& c : cases) {
        const fs::path p = dir / "out.pdf";
        c.Make(p);
        try {
            ::close(OpenRegularOutput(p));
            ADD_FAILURE() << c.Name << ": opened";
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), "cannot write " + p.string() + ": it is not a regular file") << c.Name;
        }
        EXPECT_TRUE(c.Intact(p)) << c.Name;
        // The cases share one name, so the entry must go before the next is made; a link is
        // removed without its target.
        fs::remove(p);
    }
    // A device node: /dev/null is a character device on every machine, and stays one.
    EXPECT_THROW(::close(OpenRegularOutput("/dev/null")), EInOutError);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace
}  // namespace linhagrafo
