#pragma once
// What the parts of sysutils.h (sysutils_settings.cpp, sysutils_dates.cpp, sysutils_numbers.cpp)
// share. Everything here is inline: it is used on every cell a report writes, and each part keeps
// it as close as when it was one file.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#include "linhagrafo/platform/sysutils.h"

namespace linhagrafo::sysutils_internal {

constexpr int64_t kMSecsPerDay = 86400000;

inline char Up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The process-wide settings (FormatSettings), read from the user's locale on first use.
// The settings SetFormatSettings is putting in place, while it does: when they are the first the
// process has, the environment's locale is never read for them (reading it costs a tenth of a
// millisecond, the time of a short print's whole setup).
inline const TFormatSettings*& PendingFormatSettings() {
    static const TFormatSettings* pending = nullptr;
    return pending;
}

inline TFormatSettings& GlobalSettings() {
    static TFormatSettings s = PendingFormatSettings() ? *PendingFormatSettings() : LocaleFormatSettings("");
    return s;
}

// Bumped by SetFormatSettings: plans read with the process-wide settings are good while it stays.
inline std::atomic<uint64_t>& SettingsGeneration() {
    static std::atomic<uint64_t> generation{1};
    return generation;
}

// The two digits of every number below 100, for writing numbers two digits at a time.
inline constexpr char kTwoDigits[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

inline void PutTwoDigits(char* Out, unsigned Value) { std::memcpy(Out, kTwoDigits + 2 * Value, 2); }

// Value's digits, two at a time, ending just before End; returns where they start.
inline char* DigitsBefore(char* End, int64_t Value) {
    char* p = End;
    uint64_t u = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
    while (u >= 100) {
        const uint64_t q = u / 100;
        p -= 2;
        PutTwoDigits(p, static_cast<unsigned>(u - q * 100));
        u = q;
    }
    if (u >= 10) {
        p -= 2;
        PutTwoDigits(p, static_cast<unsigned>(u));
    } else {
        *--p = static_cast<char>('0' + u);
    }
    if (Value < 0) *--p = '-';
    return p;
}

// Value in decimal, zero-padded to Digits ("%0*d") up to 14 places, written so that it ends at
// End (16 bytes before it are room for any int); returns where it starts. Dates print several of
// these per cell, so this stays clear of the printf machinery.
inline char* WriteNumberBefore(char* End, int Value, int Digits) {
    char* p = End;
    const bool negative = Value < 0;
    unsigned v = negative ? 0u - static_cast<unsigned>(Value) : static_cast<unsigned>(Value);
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    const int width = std::min(Digits, 14) - (negative ? 1 : 0);
    while (End - p < width) *--p = '0';
    if (negative) *--p = '-';
    return p;
}

inline void AppendNumber(std::string& Out, int Value, int Digits) {
    char buf[16];
    const char* p = WriteNumberBefore(buf + sizeof buf, Value, Digits);
    Out.append(p, static_cast<size_t>(buf + sizeof buf - p));
}

}  // namespace linhagrafo::sysutils_internal
