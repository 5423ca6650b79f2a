#pragma once
#include "linhagrafo/platform/registration.h"

namespace linhagrafo {

// The report engine's classes, the printer classes they store, and the platform's.
void RegisterReportClasses();

}  // namespace linhagrafo
