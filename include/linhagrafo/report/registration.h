#pragma once
#include "linhagrafo/data/registration.h"

namespace linhagrafo {

// The report engine's classes, the printer classes they store, and those of the datasets and the platform.
void RegisterReportClasses();

}  // namespace linhagrafo
