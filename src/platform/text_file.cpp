/*
 * Reads whole files, splits text into lines and writes files, using POSIX calls directly. Output
 * goes one of two ways: OpenRegularOutput empties the file in place and hands over a descriptor,
 * while ReplaceFile writes a temporary and renames it over the old file, which stays whole until
 * then. Failures are thrown as EInOutError with the system's reason.
 */
#include "linhagrafo/platform/text_file.h"

#include "linhagrafo/platform/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace linhagrafo {

namespace {
// Err is passed in because later calls, such as close, may change errno.
std::string Failure(const char* What, const std::string& FileName, int Err) {
    return std::string("cannot ") + What + " " + FileName + ": " + std::strerror(Err);
}

// The folder part of a path, for the temporary file beside it.
std::string FolderOf(const std::string& FileName) {
    // "a.txt" gives ".", "/a.txt" gives "/" and "/tmp/a.txt" gives "/tmp".
    const auto slash = FileName.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return FileName.substr(0, slash);
}
}  // namespace

bool TextFileExists(const std::string& FileName) {
    // stat follows links, so a link to a regular file counts; a folder, or a path that cannot be
    // examined, does not.
    struct stat st {};
    return ::stat(FileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ReadFileBytes(const std::string& FileName) {
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EInOutError(Failure("open", FileName, errno));
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            data.append(buf, static_cast<size_t>(n));
        } else if (n == 0) {
            // Zero is the end of the file; a read interrupted by a signal is simply tried again.
            break;
        } else if (errno != EINTR) {
            const int err = errno;
            ::close(fd);
            throw EInOutError(Failure("read", FileName, err));
        }
    }
    ::close(fd);
    return data;
}

// CR, LF and CRLF each end a line: "a\r\nb\n\nc" gives "a", "b", "" and "c". An ending at the very
// end adds no empty line, and empty text gives none.
std::vector<std::string> SplitTextLines(std::string_view Text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != '\r' && Text[i] != '\n') continue;
        lines.emplace_back(Text.substr(start, i - start));
        if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < Text.size()) lines.emplace_back(Text.substr(start));
    return lines;
}

// The caller owns the descriptor returned and must close it.
int OpenRegularOutput(const std::string& FileName) {
    const std::string notRegular = "cannot write " + FileName + ": it is not a regular file";
    struct stat st {};
    // Looked at before opening, since merely opening a device can have effects.
    if (::lstat(FileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw EInOutError(notRegular);
    // No link is followed and no FIFO waits for a reader; what stands there is checked once open.
    const int fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        const int err = errno;
        // These are how open reports a link, a FIFO without a reader and a folder.
        if (err == ELOOP || err == ENXIO || err == EISDIR) throw EInOutError(notRegular);
        throw EInOutError(Failure("write", FileName, err));
    }
    // The path may have changed since lstat; fstat examines what was really opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EInOutError(notRegular);
    }
    // Emptied here and not with O_TRUNC, so that nothing is cut before the check above.
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        throw EInOutError(Failure("write", FileName, err));
    }
    return fd;
}

void ReplaceFile(const std::string& FileName, std::string_view Bytes) {
    // The temporary beside the file keeps the mode of the file being replaced; a new file gets
    // the usual 0666 less umask instead of a temporary's private 0600.
    TReplacingFile replacing(FileName);
    const int fd = replacing.Open();
    if (fd < 0) throw EInOutError(Failure("write", FileName, errno));
    size_t done = 0;
    while (done < Bytes.size()) {
        // write may take fewer bytes than asked, so the loop goes on from done.
        const ssize_t n = ::write(fd, Bytes.data() + done, Bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            throw EInOutError(Failure("write", FileName, err));
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete contents. The first error is the one reported.
    int err = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) throw EInOutError(Failure("write", FileName, err));
    if (const int renamed = replacing.Commit(); renamed != 0) throw EInOutError(Failure("replace", FileName, renamed));
    // The rename reaches the disk only with the folder.
    const int dfd = ::open(FolderOf(FileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Not being able to sync the folder is no failure: the file has already been replaced.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace linhagrafo
