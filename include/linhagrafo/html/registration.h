#pragma once
// Makes the classes of the HTML export known by name (form files, the designer's palette), with
// every class of the modules below.
#include "linhagrafo/config.h"

namespace linhagrafo {

LINHAGRAFO_EXPORT void RegisterHtmlClasses();

}  // namespace linhagrafo
