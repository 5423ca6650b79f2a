#pragma once
#include "linhagrafo/config.h"
#include "linhagrafo/platform/registration.h"

namespace linhagrafo {

// The dataset classes of every backend built in, and those of the platform.
LINHAGRAFO_EXPORT void RegisterDataClasses();

}  // namespace linhagrafo
