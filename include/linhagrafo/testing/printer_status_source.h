#pragma once
// Test seams of the library: where the parallel ports' status bytes come from.
// These replace a piece of the system for the process, so that tests force what a real device
// does rarely. Only the library and its tests include this header; it is not installed, and an
// application never needs it.
#include "linhagrafo/config.h"
#include <cstdint>
#include <memory>

namespace linhagrafo {

// Reads the status byte of a local port. Port is the index 0 (LPT1) to 3 (LPT4).
class LINHAGRAFO_EXPORT IPrinterStatusSource {
public:
    virtual ~IPrinterStatusSource() = default;
    // The BIOS status byte of port Port; never raises (a port that cannot be read gives 02,
    // "output does not exist").
    virtual uint8_t ReadStatus(int Port) = 0;
};

// Reads the device file of the port (LocalPortDevicePath) with the LPGETSTATUS ioctl.
// A missing device file reads 02; a device without that register (a plain file or a USB printer
// class device that refuses the query) reads as ready (90).
class LINHAGRAFO_EXPORT TLpStatusSource : public IPrinterStatusSource {
public:
    uint8_t ReadStatus(int Port) override;
};

// The source in use (TLpStatusSource by default).
LINHAGRAFO_EXPORT IPrinterStatusSource& PrinterStatusSource();
// Installs Source (null restores the default) and returns the previous one.
LINHAGRAFO_EXPORT std::shared_ptr<IPrinterStatusSource> SetPrinterStatusSource(std::shared_ptr<IPrinterStatusSource> Source);

// Installs a status source for the lifetime of the object (tests).
class LINHAGRAFO_EXPORT TScopedPrinterStatusSource {
public:
    explicit TScopedPrinterStatusSource(std::shared_ptr<IPrinterStatusSource> Source)
        : FPrevious(SetPrinterStatusSource(std::move(Source))) {}
    ~TScopedPrinterStatusSource() { SetPrinterStatusSource(FPrevious); }
    TScopedPrinterStatusSource(const TScopedPrinterStatusSource&) = delete;
    TScopedPrinterStatusSource& operator=(const TScopedPrinterStatusSource&) = delete;

private:
    std::shared_ptr<IPrinterStatusSource> FPrevious;
};

}  // namespace linhagrafo
