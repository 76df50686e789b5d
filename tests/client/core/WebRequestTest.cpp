// Client core tests: every web API request goes out through one WebClient with the limit of its reply.
#include "FakeWeb.h"
#include "LargeAddressBook.h"

#include "client/core/BalanceRefresh.h"
#include "client/core/ContactMerge.h"
#include "client/core/ContactUpload.h"
#include "client/core/LoginSession.h"
#include "client/core/Notices.h"
#include "client/core/PhoneAccount.h"
#include "client/core/Promotions.h"
#include "client/core/SoftwareUpdate.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zuvi;
using test::FakeWeb;

namespace {

struct Case {
    const char* action; // the query's "r=Pc/..." value
    qint64 limit;
    std::function<void(const client::WebClient&)> send;
};

} // namespace

TEST(WebRequest, EachRequestCarriesTheLimitOfItsReply)
{
    const Case cases[] = {
        {"RandCode", client::kValueReplyLimit,
            [](const client::WebClient& w) { client::LoginSession(w, [](int) {}).fetchToken("a"); }},
        {"Login", client::kValueReplyLimit,
            [](const client::WebClient& w) { client::LoginSession(w, [](int) {}).login("a", "p", "h"); }},
        {"Logout", client::kValueReplyLimit,
            [](const client::WebClient& w) { client::LoginSession(w, [](int) {}).logout("a", "h"); }},
        {"Login", client::kValueReplyLimit,
            [](const client::WebClient& w) { client::refreshBalance(w, "a", "p", "h"); }},
        {"CheckPM", client::kValueReplyLimit,
            [](const client::WebClient& w) { client::checkPhoneAccount(client::mainWindowRules(), w, "a", "h"); }},
        {"CreatePM", client::kValueReplyLimit,
            [](const client::WebClient& w) { client::createPhoneAccount(client::loginFormRules(), w, "a", "h"); }},
        {"Keepalived", client::kValueReplyLimit,
            [](const client::WebClient& w) { client::keepAliveRefused(w, "a", "h"); }},
        {"RandCode", client::kValueReplyLimit, [](const client::WebClient& w) { client::pollService(w); }},
        {"softversion", client::kValueReplyLimit, [](const client::WebClient& w) { client::checkSoftwareVersion(w); }},
        {"UpAddresBook", client::kValueReplyLimit,
            [](const client::WebClient& w) { client::uploadContact(w, "a", "h", "n", "1"); }},
        {"Activity", client::kListReplyLimit, [](const client::WebClient& w) { client::fetchPromotions(w, "a", "h"); }},
        {"RestoreAddresBook", client::kListReplyLimit,
            [](const client::WebClient& w) { client::fetchRestoreReply(w, "a", "h"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        FakeWeb web; // every request fails in transport
        c.send(web.get());
        ASSERT_EQ(web.requests->size(), 1u);
        const client::WebRequest& r = web.requests->front();
        EXPECT_TRUE(r.url.contains(QStringLiteral("?r=Pc/") + c.action + u'&')
            || r.url.endsWith(QStringLiteral("?r=Pc/") + c.action))
            << r.url.toStdString();
        EXPECT_EQ(r.replyLimit, c.limit);
        EXPECT_EQ(r.contentType.startsWith("multipart/form-data; boundary="), QByteArray(c.action) == "UpAddresBook");
    }
}

// A restore of 48 000 contacts: a reply of some MiB, read whole.
TEST(WebRequest, ListRepliesRunToMegabytes)
{
    const QByteArray list = LargeRestoreReply(48000);
    ASSERT_GT(list.size(), 2 * 1024 * 1024);

    FakeWeb web{{list}};
    const client::RestoreReply restored = client::fetchRestoreReply(web.get(), "a", "h");
    ASSERT_EQ(restored.outcome, client::RestoreReply::Outcome::Contacts);
    ASSERT_EQ(restored.contacts.size(), 48000);
    EXPECT_EQ(restored.contacts.back(), (client::RestoredContact{QStringLiteral("联系人47999"), "13910047999"}));
}
