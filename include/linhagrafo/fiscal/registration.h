#pragma once
#include "linhagrafo/config.h"
#include "linhagrafo/html/registration.h"

namespace linhagrafo {

// The fiscal classes that forms store (the two document components, their records, the item list
// and the currency), after the HTML export's and everything below it.
LINHAGRAFO_EXPORT void RegisterFiscalClasses();

}  // namespace linhagrafo
