#pragma once
// The error of the report engine: a run that cannot start or go on (a report already running,
// no output device, a band taller than the page, a total over a value that is not a number).
// The messages the engine gives word for word ("Linhagrafo Erro: ...") keep their text.
#include "linhagrafo/platform/exceptions.h"

namespace linhagrafo {

class LINHAGRAFO_EXPORT EReportError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace linhagrafo
