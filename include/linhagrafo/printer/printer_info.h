#pragma once
// One entry of the driver manager's printer list.
#include "linhagrafo/config.h"
#include <string>
#include <utility>

namespace linhagrafo {

class LINHAGRAFO_EXPORT TOxPrinterInfo {
public:
    TOxPrinterInfo(bool AIsValid, std::string ADeviceName, std::string APortName)
        : IsValid(AIsValid), DeviceName(std::move(ADeviceName)), PortName(std::move(APortName)) {}

    bool IsValid;            // the port is usable
    std::string DeviceName;  // printer name as the system lists it
    std::string PortName;    // port, or the output file name for the file entry
};

}  // namespace linhagrafo
