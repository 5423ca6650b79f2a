#pragma once
#include "linhagrafo/platform/registration.h"

namespace linhagrafo {

// The dataset classes of every backend built in, and those of the platform.
void RegisterDataClasses();

}  // namespace linhagrafo
