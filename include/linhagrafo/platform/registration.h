#pragma once
// Classes join the registry when their table is first used. A form reader looks classes up by
// name, so a program that reads forms registers every class first: each module offers one call
// that registers its classes and those of the modules below it.
#include "linhagrafo/config.h"
namespace linhagrafo {

LINHAGRAFO_EXPORT void RegisterPlatformClasses();

}  // namespace linhagrafo
