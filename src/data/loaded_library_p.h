#pragma once
// Client libraries of database servers (libpq, unixODBC) that the data module opens the first time
// a connection needs them, instead of linking them: a program that never connects to such a server
// starts without them and the libraries they bring (Kerberos, LDAP, TLS). A part's functions are
// called through a table of pointers filled from the library (LG_LOADED_FUNCTIONS), with the
// prototypes of its own headers.
#include <dlfcn.h>

#include <string>

#include "linhagrafo/data/dataset.h"
#include "linhagrafo/platform/i18n.h"

namespace linhagrafo {

// The library SoName, opened once for the process (and never closed: its handles may outlive any
// one connection); an EDatabaseError names it when it cannot be.
inline void* OpenLoadedLibrary(const char* SoName) {
    void* handle = ::dlopen(SoName, RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        const char* why = ::dlerror();
        throw EDatabaseError(TrFormat("cannot load the library %1: %2", {SoName, why ? why : "?"}));
    }
    return handle;
}

inline void* LoadedSymbol(void* Handle, const char* SoName, const char* Name) {
    void* f = ::dlsym(Handle, Name);
    if (!f) throw EDatabaseError(TrFormat("the library %1 has no function %2", {SoName, Name}));
    return f;
}

}  // namespace linhagrafo

// A table type Api with a member per function of the list (each typed as its declaration), and
// the function Fn() giving the table, filled on its first call from the library SoName. A first
// call that fails raises, and the next one tries again.
#define LG_LOADED_MEMBER(f) decltype(&::f) f;
#define LG_LOADED_FILL(f) a.f = reinterpret_cast<decltype(&::f)>(::linhagrafo::LoadedSymbol(h, SoName, #f));
#define LG_LOADED_FUNCTIONS(Api, Fn, SoName_, LIST) struct Api {     \
        LIST(LG_LOADED_MEMBER)                                        \
    };                                                                \
    inline const Api& Fn() {                                          \
        static const Api api = [] {                                   \
            const char* SoName = SoName_;                             \
            void* h = ::linhagrafo::OpenLoadedLibrary(SoName);        \
            Api a;                                                    \
            LIST(LG_LOADED_FILL)                                      \
            return a;                                                 \
        }();                                                          \
        return api;                                                   \
    }
