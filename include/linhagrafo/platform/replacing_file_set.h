#pragma once
// A set of output files in a folder (the page files of a run, its page pictures) that replaces
// the earlier set only when the new one is whole.
//
// The new files are written into a private folder inside the target folder (".lg-new-XXXXXX",
// 0700, so every rename stays on one file system); Commit renames them into the target folder one
// by one, then removes the files of the earlier set that no new file replaced. A run that fails
// before Commit (or a Commit that fails) leaves the earlier set as it was and nothing of the new
// one behind; only a kill can leave the private folder behind.
//
// What a reader of the folder can see during Commit: every file it finds is whole (an earlier or
// a new one, never half of one); for the few renames that Commit takes, new files can stand beside
// earlier ones that are still to be replaced or removed. (On a file system without hard links,
// such as vfat, a name that a new file takes over is missing for the moment between two renames.)
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "linhagrafo/config.h"

namespace linhagrafo {

class LINHAGRAFO_EXPORT TReplacingFileSet {
public:
    // Which names of the folder belong to the earlier set (regular files and symbolic links of
    // those names are replaced or removed; a link is never followed).
    using TMemberFn = std::function<bool(std::string_view Name)>;

    // Dir must exist. Throws EInOutError naming the folder and the reason when the private
    // folder cannot be made there.
    TReplacingFileSet(std::string Dir, TMemberFn IsMember);
    // Not committed: the private folder goes, with every new file in it.
    ~TReplacingFileSet();
    TReplacingFileSet(const TReplacingFileSet&) = delete;
    TReplacingFileSet& operator=(const TReplacingFileSet&) = delete;

    // Where the new file Name (a name of the set, no folder in it) is to be made by the caller.
    std::string NewPath(const std::string& Name);
    // Makes the new file Name with Bytes (Mode less the umask), flushed to disk. Throws
    // EInOutError naming the file and the reason.
    void Write(const std::string& Name, std::string_view Bytes, mode_t Mode = 0666);
    // Puts the new files in place of the earlier set and gives their paths in the folder, in the
    // order they were added. Throws EInOutError naming the file and the reason: the earlier set
    // is then as it was, but where only an earlier file could not be removed at the end.
    std::vector<std::string> Commit();

    const std::string& Folder() const { return FDir; }

private:
    std::string FDir;
    TMemberFn FIsMember;
    std::string FStaging;
    std::vector<std::string> FNames;
};

}  // namespace linhagrafo
