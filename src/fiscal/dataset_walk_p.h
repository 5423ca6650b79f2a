#pragma once
// Reading every record of an application's dataset into a fiscal document.
#include "linhagrafo/config.h"
#include <functional>

namespace linhagrafo {

class TDataSet;

// Calls Fn on every record of DS from the first, with DS's controls disabled, and puts DS back on
// the record it was on and its controls enabled again, also when Fn throws. Nothing happens when
// DS is closed or holds no records.
LINHAGRAFO_EXPORT void ForEachRecord(TDataSet& DS, const std::function<void()>& Fn);

}  // namespace linhagrafo
