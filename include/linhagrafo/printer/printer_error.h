#pragma once
// The error of the printer module. Every error the module raises is an EPrinterError or one of
// its kinds (the output, the printer list, the spool link), so that a caller catches the module's
// errors with one handler and still tells them apart when it needs to.
#include "linhagrafo/platform/exceptions.h"

namespace linhagrafo {

class LINHAGRAFO_EXPORT EPrinterError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace linhagrafo
