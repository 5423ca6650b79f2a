#pragma once
// Test seams of the library: the system calls of the descriptor-based printer transports.
// These replace a piece of the system for the process, so that tests force what a real device
// does rarely. Only the library and its tests include this header; it is not installed, and an
// application never needs it.
#include "linhagrafo/config.h"
#include <sys/types.h>

#include <memory>

namespace linhagrafo {

// Thin seam over the system calls of the descriptor-based transports, so that tests force short
// writes, EINTR, a closed peer or a full disk. The calls follow the POSIX ones (-1 and errno).
class LINHAGRAFO_EXPORT ISystemIO {
public:
    virtual ~ISystemIO() = default;
    virtual int Open(const char* Path, int Flags, mode_t Mode) = 0;
    virtual ssize_t Write(int Fd, const void* Data, size_t Size) = 0;
    virtual int Close(int Fd) = 0;
};

// The real system calls.
class LINHAGRAFO_EXPORT TPosixIO : public ISystemIO {
public:
    int Open(const char* Path, int Flags, mode_t Mode) override;
    ssize_t Write(int Fd, const void* Data, size_t Size) override;
    int Close(int Fd) override;
};

LINHAGRAFO_EXPORT ISystemIO& SystemIO();
// Installs IO (null restores TPosixIO) and returns the previous one.
LINHAGRAFO_EXPORT std::shared_ptr<ISystemIO> SetSystemIO(std::shared_ptr<ISystemIO> IO);

class LINHAGRAFO_EXPORT TScopedSystemIO {
public:
    explicit TScopedSystemIO(std::shared_ptr<ISystemIO> IO) : FPrevious(SetSystemIO(std::move(IO))) {}
    ~TScopedSystemIO() { SetSystemIO(FPrevious); }
    TScopedSystemIO(const TScopedSystemIO&) = delete;
    TScopedSystemIO& operator=(const TScopedSystemIO&) = delete;

private:
    std::shared_ptr<ISystemIO> FPrevious;
};

}  // namespace linhagrafo
