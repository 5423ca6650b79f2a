#pragma once
// Error types of the platform layer. Messages are UTF-8 texts meant for a person.
#include <stdexcept>
#include <string>

#include "linhagrafo/config.h"

namespace linhagrafo {

// Base of every error the library raises.
class LINHAGRAFO_EXPORT Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& Message) : std::runtime_error(Message) {}
    std::string Message() const { return what(); }
};

// A value that cannot be converted or assigned (persistent Assign/AssignTo, text to number, encodings).
class LINHAGRAFO_EXPORT EConvertError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace linhagrafo
