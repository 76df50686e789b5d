// Client core tests: the session's account, its files, and what an account switch keeps.
#include "TempHome.h"

#include "client/core/Session.h"
#include "platform/os/folders.h"

#include <gtest/gtest.h>

using namespace zuvi;
using client::Session;

TEST(SessionTest, AnAccountSwitchLeavesTheDataFolderAndKeepsTheRest)
{
    test::TempHome home{"zuvi-core-session-test"};
    const QString data = os::dataFolder();
    Session s;
    // Before the first login the per-account files are the data folder's own.
    EXPECT_EQ(s.files().folder(), data);

    s.logIn("13800000001");
    s.settingsAccount = "13800000001";
    s.hamc = "h";
    s.vosIp = "127.0.0.1:5060";
    s.balance = "12.50";
    s.vosId = "id";
    s.vosPw = "pw";
    EXPECT_EQ(s.account(), "13800000001");
    EXPECT_EQ(s.files().contacts(), data + "13800000001/contact");

    // The switch: nobody logged in, so every later per-account write goes to the data folder,
    // while the settings' account, the Login state and the credentials stay.
    s.logOut();
    EXPECT_EQ(s.account(), "");
    EXPECT_EQ(s.files().contacts(), data + "contact");
    EXPECT_EQ(s.settingsAccount, "13800000001");
    EXPECT_EQ(s.vosIp, "127.0.0.1:5060");
    EXPECT_EQ(s.vosId, "id");

    s.clearLoginState();
    EXPECT_TRUE(s.hamc.isEmpty() && s.vosIp.isEmpty() && s.balance.isEmpty() && s.balanceMin.isEmpty());
    EXPECT_EQ(s.vosId, "id");
    s.logIn("x");
    s.clearAccount();
    EXPECT_TRUE(s.account().isEmpty() && s.settingsAccount.isEmpty() && s.vosId.isEmpty() && s.vosPw.isEmpty());
}
