// The client libraries that the data module opens when a connection first needs them
// (loaded_library_p.h), tried on the C library, which every process has, and on one that no
// machine has.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "data/dataset_test_util.h"
#include "loaded_library_p.h"

namespace {

using lgtest::ErrorOf;

#define LG_TEST_LIBC_FUNCTIONS(X) X(strlen) X(atoi)
LG_LOADED_FUNCTIONS(TLibc, Libc, "libc.so.6", LG_TEST_LIBC_FUNCTIONS)

TEST(LoadedLibrary, ItsFunctionsAreCalledThroughTheTable) {
    EXPECT_EQ(Libc().strlen("linhagrafo"), 10u);
    EXPECT_EQ(Libc().atoi("-42"), -42);
    EXPECT_EQ(&Libc(), &Libc()) << "filled once";
}

TEST(LoadedLibrary, AMissingLibraryOrFunctionIsAnErrorNamingIt) {
    const std::string missing = ErrorOf([] { linhagrafo::OpenLoadedLibrary("liblinhagrafo-nosuch.so.9"); });
    EXPECT_EQ(missing.rfind("cannot load the library liblinhagrafo-nosuch.so.9: ", 0), 0u) << missing;
    void* libc = linhagrafo::OpenLoadedLibrary("libc.so.6");
    EXPECT_EQ(ErrorOf([&] { linhagrafo::LoadedSymbol(libc, "libc.so.6", "linhagrafo_no_such_function"); }),
              "the library libc.so.6 has no function linhagrafo_no_such_function");
}

}  // namespace
