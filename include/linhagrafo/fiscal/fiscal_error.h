#pragma once
// The error of the fiscal documents. ENtfModelError (translator.h), a model that cannot print the
// document as it stands, is one kind of it.
#include "linhagrafo/platform/exceptions.h"

namespace linhagrafo {

class LINHAGRAFO_EXPORT ENtfError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace linhagrafo
