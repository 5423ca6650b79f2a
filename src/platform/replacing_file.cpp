#include "linhagrafo/platform/replacing_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>

namespace linhagrafo {

TReplacingFile::TReplacingFile(std::string Path) : FPath(std::move(Path)) {}

TReplacingFile::~TReplacingFile() { Discard(); }

bool TReplacingFile::Replaces(const std::string& Path) {
    struct stat st {};
    if (::stat(Path.c_str(), &st) == 0) return S_ISREG(st.st_mode);
    if (errno != ENOENT) return false;
    // A dangling link is not a missing name: what it points to is not ours to create.
    if (::lstat(Path.c_str(), &st) == 0) return false;
    const size_t slash = Path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : Path.substr(0, slash);
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int TReplacingFile::Open(const TOpenFn& OpenFile) {
    Discard();
    // A link's file is what is replaced; the link stays.
    struct stat link {};
    if (::lstat(FPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char real[PATH_MAX];
        if (::realpath(FPath.c_str(), real)) FPath = real;
    }
    struct stat earlier {};
    const bool exists = ::stat(FPath.c_str(), &earlier) == 0;
    // A device, a FIFO or a folder is never replaced by a file of its name.
    if (exists && !S_ISREG(earlier.st_mode)) {
        errno = S_ISDIR(earlier.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // A new file is made as any new file is, 0666 less the umask (applied by the kernel, so
    // nothing has to read it: reading it from /proc cost each of a thousand HTML pages as much as
    // writing it); a replacement takes the earlier file's bits.
    const mode_t mode = exists ? (earlier.st_mode & 0777) : 0666;
    const size_t slash = FPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : FPath.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? FPath : FPath.substr(slash + 1);
    // Seeded by getrandom(2): std::random_device asks the processor first, which costs a short
    // run tens of microseconds where the processor's instructions are trapped (a virtual machine).
    static thread_local std::mt19937_64 random{[] {
        uint64_t seed = 0;
        if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed))
            seed = static_cast<uint64_t>(::getpid()) ^ static_cast<uint64_t>(::time(nullptr)) ^
                   reinterpret_cast<uintptr_t>(&seed);
        return seed;
    }()};
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = folder + "." + base + ".";
        for (int i = 0; i < 6; ++i) name += digits[random() % 36];
        // O_EXCL with O_NOFOLLOW: a name that someone made meanwhile (a planted link) is another try.
        const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        const mode_t made = exists ? 0600 : mode;
        const int fd = OpenFile ? OpenFile(name.c_str(), flags, made) : ::open(name.c_str(), flags, made);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // The earlier file's bits (made at 0600, so that nobody else opens it meanwhile), and
        // its group where the user may give it.
        if (exists && ::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid) != 0) {
            // Not a member of that group: the file takes the user's group, as a new one would.
        }
        if (exists) ::fchmod(fd, mode);
        FTemporary = name;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

int TReplacingFile::Commit() {
    if (FTemporary.empty()) return ENOENT;
    if (::rename(FTemporary.c_str(), FPath.c_str()) != 0) {
        const int err = errno;
        Discard();
        return err;
    }
    FTemporary.clear();
    return 0;
}

void TReplacingFile::Discard() {
    if (FTemporary.empty()) return;
    ::unlink(FTemporary.c_str());
    FTemporary.clear();
}

}  // namespace linhagrafo
