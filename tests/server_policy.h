#pragma once
// What a server test does when its server cannot be had. By hand, without the server's packages,
// it skips and says why. Under the test command, which installs every server it needs and sets
// LINHAGRAFO_REQUIRE_SERVERS, a server that does not come up is a failure: a skip there would hide
// a broken fixture (or a machine too busy for it) behind a green run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace lgtest {

inline bool ServersRequired() {
    const char* v = std::getenv("LINHAGRAFO_REQUIRE_SERVERS");
    return v && *v && std::string(v) != "0";
}

}  // namespace lgtest

// Ends the current test for want of its server: failed when servers are required, else skipped.
#define LG_SKIP_WITHOUT_SERVER(Why)                                                   \
    do {                                                                              \
        if (::lgtest::ServersRequired()) {                                            \
            GTEST_FAIL() << (Why) << " (LINHAGRAFO_REQUIRE_SERVERS is set)";          \
        }                                                                             \
        GTEST_SKIP() << (Why);                                                        \
    } while (false)
