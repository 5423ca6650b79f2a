#pragma once
// Transports built only with their optional dependency.
#include <memory>
#include <string>

#include "linhagrafo/printer/transports.h"

namespace linhagrafo {

#if defined(LINHAGRAFO_HAVE_CUPS)
// A raw job on queue Queue of the CUPS server Host ("localhost" means the server this process
// is configured for: CUPS_SERVER, client.conf or the local one).
std::unique_ptr<IOutputTransport> CreateCupsTransport(const std::string& Device, const std::string& Host,
                                                      const std::string& Queue, const std::string& DocName);
#endif

}  // namespace linhagrafo
