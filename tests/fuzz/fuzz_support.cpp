/*
 * Supports the fuzz targets with a private scratch folder, environment variables that point into
 * it, the cutting of one input into parts, and the stop on a broken property. The environment
 * setup and the file writer both reach the folder through ScratchFolder(), whose first call makes
 * it. Function-local statics make the folder and the setups happen once per process, however many
 * inputs run.
 */
#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace linhagrafo::fuzz {

namespace {
struct TScratch {
    std::string Path;
    // In memory where the system has a tmpfs for it: a target writes and replaces its scratch
    // files for every input, and on a disk's file system replacing a file's content makes the
    // kernel write it out and discard its old blocks, which cost more than the parsing itself.
    TScratch() {
        const char* tmp = getenv("TMPDIR");
        // TMPDIR counts only when /dev/shm cannot be written; an unset or empty one gives /tmp.
        const std::string base = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
        std::string pattern = base + "/lg-fuzz-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable string.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder in " + base);
        Path = pattern;
    }
    ~TScratch() {
        // The error_code form keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
};
}  // namespace

const std::string& ScratchFolder() {
    static const TScratch scratch;
    return scratch.Path;
}

void PrivateEnvironment() {
    static const bool done = [] {
        const std::string& dir = ScratchFolder();
        // The final 1 replaces a value the user already has, so real settings stay untouched.
        setenv("LINHAGRAFO_CONFIG_DIR", (dir + "/config").c_str(), 1);
        setenv("LINHAGRAFO_SYSDIR", (dir + "/sys").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        std::filesystem::create_directories(dir + "/config");
        return true;
    }();
    (void)done;
}

void ReadyForComponents(void (*RegisterClasses)()) {
    // Only the first call's RegisterClasses runs. The environment comes first, so that
    // registration already sees the private folders.
    static const bool done = [RegisterClasses] {
        PrivateEnvironment();
        RegisterClasses();
        return true;
    }();
    (void)done;
}

// Name may hold a subfolder, which must already exist: the stream does not make folders.
std::string WriteScratch(const std::string& Name, std::string_view Bytes) {
    const std::string path = ScratchFolder() + "/" + Name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

// With MaxParts 2, "a\n----\nb" gives "a\n" and "b": a part keeps its line ends, the separator
// line is dropped.
std::vector<std::string> SplitParts(std::string_view Input, size_t MaxParts) {
    std::vector<std::string> parts(1);
    size_t pos = 0;
    while (pos <= Input.size()) {
        size_t end = Input.find('\n', pos);
        const bool last = end == std::string_view::npos;
        if (last) end = Input.size();
        std::string_view line = Input.substr(pos, end - pos);
        std::string_view bare = line;
        if (!bare.empty() && bare.back() == '\r') bare.remove_suffix(1);
        if (bare == "----" && parts.size() < MaxParts) {
            parts.emplace_back();
        } else {
            parts.back().append(line);
            if (!last) parts.back() += '\n';
        }
        if (last) break;
        pos = end + 1;
    }
    // Missing parts are filled with empty texts, so callers get exactly MaxParts.
    parts.resize(MaxParts);
    return parts;
}

void Broken(const std::string& What) {
    std::fprintf(stderr, "fuzz check failed: %s\n", What.c_str());
    std::fflush(stderr);
    abort();
}

}  // namespace linhagrafo::fuzz
