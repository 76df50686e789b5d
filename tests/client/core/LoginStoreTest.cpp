// Client core tests: the remembered logins in a private per-user store.
#include "TempHome.h"

#include "client/core/LoginStore.h"

#include <gtest/gtest.h>

using zuvi::client::LoginStore;

TEST(LoginStoreTest, RemembersTheLastAccountAndPasswordsAcrossOpenings)
{
    zuvi::test::TempHome home{"zuvi-core-login-store-test"};
    {
        LoginStore store;
        ASSERT_TRUE(store.open());
        EXPECT_EQ(store.lastAccount(), std::nullopt);
        EXPECT_EQ(store.password("13800000001"), "");
        store.rememberLastAccount("13800000001");
        store.rememberPassword("13800000001", "zuvi1234");
        store.rememberPassword("alice", "");
    }
    LoginStore store;
    // Nothing is read before the key is open.
    EXPECT_EQ(store.lastAccount(), std::nullopt);
    ASSERT_TRUE(store.open());
    EXPECT_EQ(store.lastAccount(), "13800000001");
    EXPECT_EQ(store.password("13800000001"), "zuvi1234");
    EXPECT_EQ(store.password("alice"), "");
    EXPECT_EQ(store.password("bob"), "");
}
