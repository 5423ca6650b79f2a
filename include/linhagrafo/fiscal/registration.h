#pragma once
#include "linhagrafo/report/registration.h"

namespace linhagrafo {

// The fiscal classes that forms store (the two document components, their records, the item list
// and the currency), after the report engine's and everything below it.
void RegisterFiscalClasses();

}  // namespace linhagrafo
