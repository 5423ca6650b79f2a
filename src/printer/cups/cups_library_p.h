#pragma once
// libcups, opened the first time a queue is listed or printed to instead of linked: a program that
// prints to a file, a port or a printer's socket starts without it and the libraries it brings
// (GnuTLS, Kerberos, Avahi and more). The functions are called through this table, typed by the
// library's own header.
#include <cups/cups.h>

#include <string>

#include "linhagrafo/config.h"

namespace linhagrafo {

#define LG_CUPS_FUNCTIONS(X)                                                                               \
    X(cupsServer) X(ippPort) X(cupsEncryption) X(cupsLastError) X(cupsLastErrorString) X(httpConnect2)     \
    X(httpClose) X(cupsGetDests2) X(cupsGetNamedDest) X(cupsGetOption) X(cupsFreeDests) X(cupsCreateJob)  \
    X(cupsStartDocument) X(cupsWriteRequestData) X(cupsFinishDocument) X(cupsCancelJob2)

#define LG_CUPS_MEMBER(f) decltype(&::f) f = nullptr;
struct LINHAGRAFO_EXPORT TCupsApi {
    LG_CUPS_FUNCTIONS(LG_CUPS_MEMBER)
};
#undef LG_CUPS_MEMBER

// The table, filled on the first call that finds the library; null when it cannot be opened, Why
// then saying why ("cannot load the library libcups.so.2: ..."). A failed call tries again the next
// time.
LINHAGRAFO_EXPORT const TCupsApi* CupsApi(std::string* Why = nullptr);

}  // namespace linhagrafo
