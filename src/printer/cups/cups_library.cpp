/*
 * Opens libcups at run time and fills one table with its functions, which later callers then
 * share. A mutex covers the whole attempt, so threads that call together wait for one load, and
 * only a complete table is kept.
 */
#include "cups_library_p.h"

#include <dlfcn.h>

#include <mutex>

#include "linhagrafo/platform/i18n.h"

namespace linhagrafo {

const TCupsApi* CupsApi(std::string* Why) {
    static std::mutex Lock;
    static TCupsApi Api;
    static bool Loaded = false;
    std::lock_guard<std::mutex> guard(Lock);
    if (Loaded) return &Api;
    const char* SoName = LINHAGRAFO_SONAME_CUPS;
    // Never closed: the library's connections and its own state live as long as the process.
    void* h = ::dlopen(SoName, RTLD_NOW | RTLD_GLOBAL);
    if (!h) {
        const char* why = ::dlerror();
        if (Why) *Why = TrFormat("cannot load the library %1: %2", {SoName, why ? why : "?"});
        return nullptr;
    }
    TCupsApi a;
    bool complete = true;
#define LG_CUPS_FILL(f)                                                            \
    a.f = reinterpret_cast<decltype(&::f)>(::dlsym(h, #f));                        \
    if (!a.f && complete) {                                                        \
        complete = false;                                                          \
        if (Why) *Why = TrFormat("the library %1 has no function %2", {SoName, #f}); \
    }
    LG_CUPS_FUNCTIONS(LG_CUPS_FILL)
#undef LG_CUPS_FILL
    if (!complete) return nullptr;
    // Reached with every pointer set. The filling is done on a local copy, so a failed call leaves
    // the shared table and Loaded as they were.
    Api = a;
    Loaded = true;
    return &Api;
}

}  // namespace linhagrafo
