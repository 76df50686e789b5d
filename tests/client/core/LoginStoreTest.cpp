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

// The last account is kept as "usr" and names compare without regard to case: an account spelt
// "usr" keeps its password elsewhere, so neither value replaces the other, in either order.
TEST(LoginStoreTest, AnAccountNamedUsrKeepsTheLastAccountAndItsPasswordApart)
{
    for (const QString account : {"usr", "USR", "uSr"}) {
        for (const bool passwordFirst : {false, true}) {
            SCOPED_TRACE(account.toStdString() + (passwordFirst ? " password first" : " last account first"));
            zuvi::test::TempHome home{"zuvi-core-login-store-usr-test"};
            {
                LoginStore store;
                ASSERT_TRUE(store.open());
                if (passwordFirst)
                    store.rememberPassword(account, "secret");
                store.rememberLastAccount(account);
                if (!passwordFirst)
                    store.rememberPassword(account, "secret");
                store.rememberPassword("13800000001", "zuvi1234");
            }
            LoginStore store;
            ASSERT_TRUE(store.open());
            EXPECT_EQ(store.lastAccount(), account);
            EXPECT_EQ(store.password(account), "secret");
            EXPECT_EQ(store.password("usr"), "secret");
            EXPECT_EQ(store.password("13800000001"), "zuvi1234");
            // The name the password is kept under is no account's.
            EXPECT_EQ(store.password("usr:password"), "");
            zuvi::os::Registry reg;
            ASSERT_TRUE(reg.openKey(QString::fromLatin1(zuvi::os::kProgramKey), false));
            EXPECT_EQ(reg.readString("usr"), account);
        }
    }
}

// A store written before: the last account under "usr", each password under its account.
TEST(LoginStoreTest, AnEarlierStoreIsReadAsItIs)
{
    zuvi::test::TempHome home{"zuvi-core-login-store-old-test"};
    {
        zuvi::os::Registry reg;
        ASSERT_TRUE(reg.openKey(QString::fromLatin1(zuvi::os::kProgramKey), true));
        reg.writeString("usr", "alice");
        reg.writeString("alice", "pw1");
        reg.writeString("13800000001", "zuvi1234");
    }
    LoginStore store;
    ASSERT_TRUE(store.open());
    EXPECT_EQ(store.lastAccount(), "alice");
    EXPECT_EQ(store.password("ALICE"), "pw1");
    EXPECT_EQ(store.password("13800000001"), "zuvi1234");
}
