// One program, one case of each outcome, as a server test program has them: skipped for want of
// a server, failing, passing, and failing before it skips.
#include <gtest/gtest.h>

TEST(Cases, SkipsForWantOfAServer) { GTEST_SKIP() << "no server here"; }
TEST(Cases, Fails) { EXPECT_EQ(1 + 1, 3); }
TEST(Cases, Passes) { EXPECT_EQ(1 + 1, 2); }
TEST(Cases, FailsAndThenSkips) {
    ADD_FAILURE() << "a check failed";
    GTEST_SKIP() << "and then the server was found missing";
}
