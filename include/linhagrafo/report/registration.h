#pragma once
#include "linhagrafo/config.h"
#include "linhagrafo/data/registration.h"

namespace linhagrafo {

// The report engine's classes, the printer classes they store, and those of the datasets and the platform.
LINHAGRAFO_EXPORT void RegisterReportClasses();

}  // namespace linhagrafo
