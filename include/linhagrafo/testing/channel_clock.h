#pragma once
// Test seams of the library: the clock of the output channel's waits.
// These replace a piece of the system for the process, so that tests force what a real device
// does rarely. Only the library and its tests include this header; it is not installed, and an
// application never needs it.
#include "linhagrafo/config.h"
#include <chrono>
#include <memory>

namespace linhagrafo {

// The channel's only wait (2 seconds on a full printer buffer) goes through this clock, so that
// tests pass time without sleeping.
class LINHAGRAFO_EXPORT IChannelClock {
public:
    virtual ~IChannelClock() = default;
    virtual void Sleep(std::chrono::milliseconds Duration) = 0;
};

LINHAGRAFO_EXPORT IChannelClock& ChannelClock();
// Installs Clock (null restores the real one) and returns the previous one.
LINHAGRAFO_EXPORT std::shared_ptr<IChannelClock> SetChannelClock(std::shared_ptr<IChannelClock> Clock);

class LINHAGRAFO_EXPORT TScopedChannelClock {
public:
    explicit TScopedChannelClock(std::shared_ptr<IChannelClock> Clock) : FPrevious(SetChannelClock(std::move(Clock))) {}
    ~TScopedChannelClock() { SetChannelClock(FPrevious); }
    TScopedChannelClock(const TScopedChannelClock&) = delete;
    TScopedChannelClock& operator=(const TScopedChannelClock&) = delete;

private:
    std::shared_ptr<IChannelClock> FPrevious;
};

}  // namespace linhagrafo
