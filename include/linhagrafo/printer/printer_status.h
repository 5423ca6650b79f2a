#pragma once
// Status of the local parallel ports LPT1 to LPT4 as the engine reads it: the PC BIOS printer
// status byte (bit 0 time-out, 3 I/O error, 4 selected, 5 out of paper, 6 acknowledge, 7 not busy).
// On Linux the byte comes from the LPGETSTATUS register of the port's device file; the register
// source is replaceable so that tests (and machines without a port) give the values they need.
#include "linhagrafo/config.h"
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace linhagrafo {

// The BIOS byte for an LPGETSTATUS register value: the five status lines (bits 3 to 7) kept, with
// the acknowledge and error lines inverted because the register reports them as the wires carry
// them, and bit 0 set when the query timed out. A ready printer reads D8 and gives 90.
LINHAGRAFO_EXPORT uint8_t BiosStatusFromLpStatus(int LpStatus, bool TimedOut);

// The status byte of port index Port (0 = LPT1) from the installed source; 02 for an index outside 0..3.
LINHAGRAFO_EXPORT uint8_t PrnStatus(int Port);
// The code of PrnStatus(Port): 0 ready (90), 1 off line (18), 2 not connected (30), 3 no such
// output (02), 5 switched off (D8), 6 out of paper (38), 7 buffer full (10), 4 anything else.
// Msg gets the message of the code (UTF-8), empty for 0.
LINHAGRAFO_EXPORT int PrnState(int Port, std::string& Msg);
// The message of a status byte, as PrnState gives it; Code receives the code.
LINHAGRAFO_EXPORT std::string PrnStateMessage(uint8_t Status, int& Code);
// 2 to the power N for N from 0 to 7; 0 otherwise.
LINHAGRAFO_EXPORT int BitVal(int N);
// Bit N of Value for N from 0 to 7; false otherwise.
LINHAGRAFO_EXPORT bool BitState(uint8_t Value, int N);

// A device name is a local port when it is 4 or 5 characters long, its fourth character is a
// digit 1 to 4 and its first three are "LPT" in any case: LPT1, lpt3, LPT2: and LPT10 are; LPT5,
// LPT and LPT1.PRN are not.
LINHAGRAFO_EXPORT bool IsLocalPort(std::string_view Name);
// The port index (0 for LPT1) of a local port name; -1 for any other name.
LINHAGRAFO_EXPORT int LocalPortIndex(std::string_view Name);
// The device file of port index Port: the mapping set by SetLocalPortDevicePath, else the
// environment variable LINHAGRAFO_LPT<n> (n = Port + 1), else the string value LPT<n> of the
// user's settings key Software\Linhagrafo\Ports, else /dev/lp<Port>. Empty outside 0..3.
LINHAGRAFO_EXPORT std::string LocalPortDevicePath(int Port);
// Maps port index Port to Path for this process (an empty Path removes the mapping).
LINHAGRAFO_EXPORT void SetLocalPortDevicePath(int Port, const std::string& Path);

}  // namespace linhagrafo
