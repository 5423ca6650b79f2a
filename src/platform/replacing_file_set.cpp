#include "linhagrafo/platform/replacing_file_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "linhagrafo/platform/i18n.h"
#include "linhagrafo/platform/text_file.h"

namespace linhagrafo {

namespace {

std::string Reason(const char* What, const std::string& Path, int Err) {
    return TrFormat(What, {Path, std::strerror(Err)});
}

// The names of the folder's entries that are regular files or links, of the set.
std::vector<std::string> Members(const std::string& Dir, const TReplacingFileSet::TMemberFn& IsMember) {
    std::vector<std::string> names;
    DIR* d = ::opendir(Dir.c_str());
    if (!d) throw EInOutError(Reason(TrMark("cannot read folder %1: %2"), Dir, errno));
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (!IsMember(name)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            names.push_back(name);
    }
    ::closedir(d);
    return names;
}

void SyncFolder(const std::string& Dir) {
    const int fd = ::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

TReplacingFileSet::TReplacingFileSet(std::string Dir, TMemberFn IsMember) : FDir(std::move(Dir)), FIsMember(std::move(IsMember)) {
    std::string pattern = FDir + "/.lg-new-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw EInOutError(Reason(TrMark("cannot write in folder %1: %2"), FDir, errno));
    FStaging = pattern;
}

TReplacingFileSet::~TReplacingFileSet() {
    std::error_code ec;
    std::filesystem::remove_all(FStaging, ec);
}

std::string TReplacingFileSet::NewPath(const std::string& Name) {
    FNames.push_back(Name);
    return FStaging + "/" + Name;
}

void TReplacingFileSet::Write(const std::string& Name, std::string_view Bytes, mode_t Mode) {
    const std::string path = NewPath(Name);
    const std::string shown = FDir + "/" + Name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Mode);
    if (fd < 0) throw EInOutError(Reason(TrMark("cannot write %1: %2"), shown, errno));
    size_t done = 0;
    while (done < Bytes.size()) {
        const ssize_t n = ::write(fd, Bytes.data() + done, Bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            throw EInOutError(Reason(TrMark("cannot write %1: %2"), shown, err));
        }
        done += static_cast<size_t>(n);
    }
    // Synced once here; Commit only renames it, and syncs the folder once for the whole set.
    int err = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) throw EInOutError(Reason(TrMark("cannot write %1: %2"), shown, err));
}

std::vector<std::string> TReplacingFileSet::Commit() {
    const std::vector<std::string> earlier = Members(FDir, FIsMember);
    const auto isEarlier = [&](const std::string& N) { return std::find(earlier.begin(), earlier.end(), N) != earlier.end(); };
    // An earlier file that a new one replaces is kept in the private folder first (a second
    // name of the same file), so that a failure half-way can put it back.
    const std::string kept = FStaging + "/.earlier";
    if (::mkdir(kept.c_str(), 0700) != 0) throw EInOutError(Reason(TrMark("cannot write in folder %1: %2"), FDir, errno));
    std::vector<std::string> placed;
    std::vector<std::string> paths;
    const auto undo = [&] {
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
            const std::string to = FDir + "/" + *it;
            if (isEarlier(*it)) ::rename((kept + "/" + *it).c_str(), to.c_str());
            else ::unlink(to.c_str());
        }
    };
    for (const auto& name : FNames) {
        const std::string to = FDir + "/" + name;
        const std::string from = FStaging + "/" + name;
        int done;
        if (isEarlier(name)) {
            // A file system without second names (vfat) has the earlier file moved aside
            // instead: the name is then missing for the moment between the two renames.
            const std::string aside = kept + "/" + name;
            done = ::link(to.c_str(), aside.c_str()) == 0 || ::rename(to.c_str(), aside.c_str()) == 0
                       ? ::rename(from.c_str(), to.c_str())
                       : -1;
        } else {
            // Never over whatever else appeared under the name since (a link, a folder).
            done = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        }
        if (done != 0) {
            const int err = errno;
            if (isEarlier(name)) {
                // Its second name goes; a file moved aside goes back.
                struct stat st {};
                const std::string aside = kept + "/" + name;
                if (::lstat(to.c_str(), &st) == 0) ::unlink(aside.c_str());
                else ::rename(aside.c_str(), to.c_str());
            }
            undo();
            throw EInOutError(Reason(TrMark("cannot put %1 in place: %2"), to, err));
        }
        placed.push_back(name);
        paths.push_back(to);
    }
    int gone = 0;
    std::string left;
    for (const auto& name : earlier)
        if (std::find(FNames.begin(), FNames.end(), name) == FNames.end() && ::unlink((FDir + "/" + name).c_str()) != 0 &&
            errno != ENOENT && left.empty()) {
            gone = errno;
            left = FDir + "/" + name;
        }
    // The private folder holds only second names of the replaced files now.
    std::error_code ec;
    std::filesystem::remove_all(FStaging, ec);
    SyncFolder(FDir);
    if (!left.empty()) throw EInOutError(Reason(TrMark("cannot remove the earlier %1: %2"), left, gone));
    return paths;
}

}  // namespace linhagrafo
