#pragma once
// Whole-file reading and replacing for the engine's own 8-bit text files (model files, INI and
// dictionary files). Bytes pass unchanged: these files are Windows-1252 and are never decoded.
#include <string>
#include <string_view>
#include <vector>

#include "linhagrafo/platform/exceptions.h"

namespace linhagrafo {

// A file that cannot be opened, read or written. The message names the file and the reason
// ("cannot read /x/NOTA.NTF: Permission denied").
class LINHAGRAFO_EXPORT EInOutError : public Exception {
public:
    using Exception::Exception;
};

// True when FileName names an existing regular file (or a link to one).
LINHAGRAFO_EXPORT bool TextFileExists(const std::string& FileName);

// The whole contents of a file. Throws EInOutError when it cannot be opened or read.
LINHAGRAFO_EXPORT std::string ReadFileBytes(const std::string& FileName);

// Text cut into lines at CR LF, a lone CR or a lone LF; the line ends are dropped and a final
// line end adds no empty line.
LINHAGRAFO_EXPORT std::vector<std::string> SplitTextLines(std::string_view Text);

// Replaces the file with Bytes in one step: a temporary file in the same folder, flushed to disk
// and renamed over the old one, so a reader sees either the old or the new file, never half of
// one. Throws EInOutError when the folder cannot be written; the old file then stays as it was.
LINHAGRAFO_EXPORT void ReplaceFile(const std::string& FileName, std::string_view Bytes);

// Opens FileName for writing a document from empty and gives the descriptor: a missing file is
// made (0666 less the umask), an existing regular file is emptied. Anything else standing there
// (a device, a FIFO, a folder, a symbolic link) is refused and left as it is: EInOutError
// "cannot write FILE: it is not a regular file". Other failures are EInOutError with the reason.
LINHAGRAFO_EXPORT int OpenRegularOutput(const std::string& FileName);

}  // namespace linhagrafo
