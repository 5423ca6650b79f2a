#pragma once
// An output file that replaces its earlier self only when the document is whole.
//
// The bytes go to a temporary file beside the target (".NAME.XXXXXX", same folder, so the rename
// stays on one file system), and Commit renames it onto the target in one step: a run that fails
// half-way, a full disk, a kill, leave the earlier file as it was and, but for a kill, no
// temporary behind. The temporary takes the earlier file's permission bits (a new file: 0666 less
// the umask), so that the replacement is readable by whoever could read the earlier one. A target
// that is a symbolic link to a regular file has that file replaced, the link left as it is.
#include <sys/types.h>

#include <functional>
#include <string>

#include "linhagrafo/config.h"

namespace linhagrafo {

class LINHAGRAFO_EXPORT TReplacingFile {
public:
    // The open call used for the temporary (POSIX open's signature, -1 and errno on failure).
    using TOpenFn = std::function<int(const char* Path, int Flags, mode_t Mode)>;

    explicit TReplacingFile(std::string Path);
    // Removes the temporary when it was neither committed nor discarded.
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    // Whether Path is written this way: it names a regular file, a link to one, or nothing (a
    // missing name in an existing folder). A device, a FIFO, a socket or a folder is not.
    static bool Replaces(const std::string& Path);

    // Makes the temporary and returns its descriptor (write-only, close-on-exec), which the
    // caller writes and closes before Commit; -1 with errno when it cannot be made (EACCES: the
    // folder takes no new file; EISDIR or EINVAL: the target is a folder or no regular file,
    // which is never replaced).
    int Open(const TOpenFn& OpenFile = nullptr);
    // Renames the temporary onto the target. 0, or the errno of the failure (the temporary is
    // then removed and the target left as it was).
    int Commit();
    // Removes the temporary; the target stays as it was.
    void Discard();

    // The target (a link's file, once opened) and the temporary's name (empty when none).
    const std::string& Path() const { return FPath; }
    const std::string& TemporaryPath() const { return FTemporary; }

private:
    std::string FPath;
    std::string FTemporary;
};

}  // namespace linhagrafo
