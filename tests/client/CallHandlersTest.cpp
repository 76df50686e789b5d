// Main window's call and hang-up handlers against a fake SIP set-up: no engine, no SIP port.
#include "FakeSipSetup.h"
#include "FakeWeb.h"
#include "TForm1Access.h"
#include "main_test_env.h"

#include "client/MainWindow.h"
#include "client/SipStack.h"
#include "client/core/AccountFiles.h"
#include "platform/os/textlist.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Handoff.h"
#include "skin/SSButton.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <memory>

using namespace zuvi::ui;
using zuvi::test::FakeSipSetup;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

std::unique_ptr<TemporaryHome> g_home;
FakeSipSetup* g_fake = nullptr;

const QString kServer = QStringLiteral("sip.example:5070");
const QString kNumber = QStringLiteral("13900000001");
const QString kUri = QStringLiteral("<sip:13900000001@sip.example:5070>");
const QString kCalling = QStringLiteral("呼叫中。。。");

// CheckPM answers with the credentials "sipuser"/"sippw"; every other request fails in transport
// (the Login refresh after a call then stops silently).
zuvi::client::WebClient CredentialsWeb()
{
    return [](const zuvi::client::WebRequest& r) -> QByteArray {
        if (r.url.contains(QStringLiteral("CheckPM")))
            return zuvi::test::scrambled(R"({"ret":0,"rd":{"vos_id":"sipuser","vos_pw":"sippw"}})");
        throw zuvi::net::TransportError(QStringLiteral("Socket Error: refused"), 0);
    };
}

// Runs the UI thread's events (timers included) for ms milliseconds.
void RunFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// The call-state changes the fake reported reach the window (through the UI thread's queue, in order).
void Deliver()
{
    bool done = false;
    post([&done] { done = true; });
    serveUntil([&done] { return done; });
}

class CallHandlers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Form1)
            CreateForm(&Form1, nullptr);
        f = Form1;
        f->IdHTTP1 = CredentialsWeb();
        zuvi::client::currentSession().vosIp = kServer;
        TForm1Access::SetInCall(f, false);
        TForm1Access::EndedCalls(f) = {};
        for (TTimer* t : {f->Timer1, f->Timer4, f->Timer7})
            t->SetEnabled(false);
        f->Label13->SetCaption(QString());
        f->Label14->SetCaption(QString());
        f->ListBox1->Items()->SetText(zuvi::client::kNoHistory);
        f->ShowContacts(zuvi::client::ContactList({QStringLiteral("张三=13900000001")}));
        f->Edit1->SetText(kNumber);
        f->TrackBar1->SetPosition(4);
        f->TrackBar2->SetPosition(6);
        *g_fake = FakeSipSetup();
        f->FormCreate(f); // the hooks into the fresh fake
        g_fake->log.clear();
    }

    bool InCall() const { return TForm1Access::InCall(f); }
    bool CallButtonShown() const { return f->ssSkinButton3->Visible() && !f->ssSkinButton8->Visible(); }
    QStringList History() const { return f->ListBox1->Items()->ToList(); }

    TForm1* f = nullptr;
};

TEST_F(CallHandlers, CallButtonRegistersSetsTheVolumesAndDials)
{
    f->ssSkinButton3Click(nullptr);
    EXPECT_EQ(g_fake->log,
        QStringList({"add 0 sipuser", "online 0", "speaker 40", "microphone 60", "call " + kUri + " from 0"}));
    EXPECT_TRUE(InCall());
    EXPECT_FALSE(CallButtonShown());
    EXPECT_EQ(f->Label13->Caption(), kCalling + kNumber);
    EXPECT_EQ(f->Label14->Caption(), "");

    // Pressed again during the call: nothing at all.
    g_fake->log.clear();
    f->ssSkinButton3Click(nullptr);
    EXPECT_TRUE(g_fake->log.isEmpty());

    // The sliders reach the set-up during a call only.
    f->TrackBar1->SetPosition(7);
    EXPECT_EQ(g_fake->log, QStringList{"speaker 70"});
}

TEST_F(CallHandlers, NumbersThatDialNothing)
{
    const struct {
        const char* text;
        const char* line13;
    } cases[] = {
        {"", ""}, // empty: nothing at all
        {"+8613900000001", "无效号码"},
        {"139 0000 0001 ", "无效号码"},
        {"电话", "无效号码"},
    };
    for (const auto& c : cases) {
        f->Edit1->SetText(QString::fromUtf8(c.text));
        f->Label13->SetCaption(QString());
        f->Timer7->SetEnabled(false);
        f->ssSkinButton3Click(nullptr);
        EXPECT_EQ(f->Label13->Caption(), QString::fromUtf8(c.line13)) << c.text;
        EXPECT_EQ(f->Timer7->Enabled(), *c.line13 != 0) << c.text;
        EXPECT_TRUE(g_fake->log.isEmpty()) << c.text << ": " << g_fake->log.join(", ").toStdString();
        EXPECT_FALSE(InCall());
        EXPECT_TRUE(CallButtonShown());
    }
    // A message while the clearing runs does not restart it: both go one period after the first.
    f->Timer7->SetEnabled(false);
    f->Timer7->SetInterval(2000);
    QElapsedTimer since;
    since.start();
    f->Edit1->SetText(QStringLiteral("+86"));
    f->ssSkinButton3Click(nullptr);
    RunFor(1200);
    f->ssSkinButton3Click(nullptr);
    EXPECT_EQ(f->Label13->Caption(), "无效号码");
    while (!f->Label13->Caption().isEmpty() && since.elapsed() < 5000)
        RunFor(20);
    EXPECT_TRUE(f->Label13->Caption().isEmpty());
    EXPECT_LT(since.elapsed(), 2900);
    f->Timer7->SetInterval(5000);

    // Hyphens and blanks between the digits dial the same URI.
    f->Edit1->SetText(QStringLiteral(" 139-0000 0001"));
    f->ssSkinButton3Click(nullptr);
    EXPECT_TRUE(g_fake->log.contains("call " + kUri + " from 0")) << g_fake->log.join(", ").toStdString();
}

// An invalid number pressed while the last call's duration still shows: only the lower line
// changes.
TEST_F(CallHandlers, InvalidNumberLeavesTheUpperLineAlone)
{
    f->ssSkinButton3Click(nullptr);
    g_fake->answered();
    g_fake->ended(200, 12);
    Deliver();
    f->Timer1Timer(f->Timer1);
    ASSERT_EQ(f->Label14->Caption(), "12 秒");

    f->Edit1->SetText(QStringLiteral("+8613900000001"));
    f->ssSkinButton3Click(nullptr);
    EXPECT_EQ(f->Label13->Caption(), "无效号码");
    EXPECT_EQ(f->Label14->Caption(), "12 秒");
    EXPECT_TRUE(f->Timer7->Enabled());
    f->Timer7Timer(f->Timer7);
    EXPECT_EQ(f->Label13->Caption(), "");
    EXPECT_EQ(f->Label14->Caption(), "");
}

TEST_F(CallHandlers, BusyShowsHungUpAndLeavesNoLine)
{
    f->ssSkinButton3Click(nullptr);
    g_fake->ended(486);
    Deliver();
    EXPECT_FALSE(InCall());
    EXPECT_TRUE(CallButtonShown());
    EXPECT_EQ(f->Label13->Caption(), "呼叫挂断");
    EXPECT_EQ(f->Label14->Caption(), "");
    EXPECT_TRUE(f->Timer7->Enabled());
    EXPECT_FALSE(f->Timer1->Enabled());
    f->Timer7Timer(f->Timer7);
    EXPECT_EQ(f->Label13->Caption(), "");
    EXPECT_EQ(History(), QStringList{zuvi::client::kNoHistory});
    // The busy call's account stays registered.
    EXPECT_EQ(g_fake->accountCount(), 1);
}

TEST_F(CallHandlers, HangUpWhileRingingCancelsAndTheEndShowsHungUp)
{
    f->ssSkinButton3Click(nullptr);
    g_fake->log.clear();
    f->ssSkinButton5Click(nullptr);
    EXPECT_EQ(g_fake->log, QStringList({"hangup 1", "offline 0", "del 0", "add 0 sipuser", "online 0"}));
    EXPECT_FALSE(InCall());
    EXPECT_TRUE(CallButtonShown());
    // The status lines wait for the ended call's event.
    EXPECT_EQ(f->Label13->Caption(), kCalling + kNumber);
    g_fake->ended(487);
    Deliver();
    EXPECT_EQ(f->Label13->Caption(), "呼叫挂断");

    // Outside a call the hang-up button does nothing.
    g_fake->log.clear();
    f->ssSkinButton5Click(nullptr);
    EXPECT_TRUE(g_fake->log.isEmpty());
}

TEST_F(CallHandlers, AnsweredCallHungUpKeepsItsClockUntilItsEndThenIsRecorded)
{
    f->ssSkinButton3Click(nullptr);
    const QString start = TForm1Access::CallStartText(f);
    g_fake->answered();
    Deliver();
    EXPECT_TRUE(f->Timer4->Enabled());
    f->Timer4Timer(f->Timer4);
    EXPECT_EQ(f->Label13->Caption(), "通话中 " + kNumber);

    // The hang-up handler leaves the status lines and the elapsed time to the ended call's event.
    f->ssSkinButton5Click(nullptr);
    EXPECT_FALSE(InCall());
    EXPECT_TRUE(CallButtonShown());
    EXPECT_TRUE(f->Timer4->Enabled());
    EXPECT_EQ(f->Label13->Caption(), "通话中 " + kNumber);

    g_fake->ended(200, 65);
    Deliver();
    EXPECT_FALSE(f->Timer4->Enabled());
    EXPECT_EQ(f->Label13->Caption(), "");
    EXPECT_EQ(f->Label14->Caption(), "");
    EXPECT_TRUE(f->Timer1->Enabled());
    f->Timer1Timer(f->Timer1);
    EXPECT_EQ(f->Label13->Caption(), "通话结束");
    EXPECT_EQ(f->Label14->Caption(), "65 秒");
    EXPECT_EQ(History(), QStringList{"张三 65 秒 " + start});
}

// A call placed in the second after a completed call ended, before its line is written: the
// line still names the completed call, with its own start and duration.
TEST_F(CallHandlers, ACallPlacedBeforeTheLineKeepsTheEndedCallsOwnLine)
{
    f->ShowContacts(
        zuvi::client::ContactList({QStringLiteral("张三=13900000001"), QStringLiteral("李四=13900000002")}));
    f->ssSkinButton3Click(nullptr);
    const QString first = TForm1Access::CallStartText(f);
    g_fake->answered();
    g_fake->ended(200, 42);
    Deliver();
    ASSERT_TRUE(f->Timer1->Enabled());

    f->Edit1->SetText(QStringLiteral("13900000002"));
    f->ssSkinButton3Click(nullptr);
    ASSERT_TRUE(InCall());
    TForm1Access::CallStartText(f) = QStringLiteral("2000/01/01 00:00:00"); // the new call's, told apart

    f->Timer1Timer(f->Timer1);
    EXPECT_EQ(History(), QStringList{"张三 42 秒 " + first});
    EXPECT_EQ(f->Label14->Caption(), "42 秒");
    zuvi::os::TextList file;
    ASSERT_TRUE(file.load(zuvi::client::currentSession().files().callHistory()));
    EXPECT_EQ(file.lines, QStringList{"张三 42 秒 " + first});

    // The second call completes too and gets its own line, newest first.
    g_fake->ended(200, 3);
    Deliver();
    f->Timer1Timer(f->Timer1);
    EXPECT_EQ(History().size(), 2);
    EXPECT_EQ(History().at(0), QStringLiteral("李四 3 秒 2000/01/01 00:00:00"));
}

TEST_F(CallHandlers, RefusedCallIsADiallingFailure)
{
    g_fake->refuseCalls = true;
    f->ssSkinButton3Click(nullptr);
    EXPECT_EQ(g_fake->log,
        QStringList({"add 0 sipuser", "online 0", "speaker 40", "microphone 60", "call " + kUri + " from 0", "hangup 0",
            "offline 0", "del 0"}));
    EXPECT_FALSE(InCall());
    EXPECT_TRUE(CallButtonShown());
    EXPECT_EQ(f->Label13->Caption(), "拨号失败");
    EXPECT_EQ(f->Label14->Caption(), "");
    EXPECT_TRUE(f->Timer7->Enabled());
    EXPECT_EQ(g_fake->accountCount(), 0);
}

TEST_F(CallHandlers, AnotherCallsEventsLeaveARunningCallAlone)
{
    f->ssSkinButton3Click(nullptr);
    g_fake->ended(487, 0, 9); // an incoming call its caller abandons
    Deliver();
    EXPECT_TRUE(InCall());
    EXPECT_EQ(f->Label13->Caption(), kCalling + kNumber);
    f->ssSkinButton5Click(nullptr);
    g_fake->ended(487);
    Deliver();
    // Outside a call, an abandoned incoming call shows "呼叫挂断".
    f->Label13->SetCaption(QString());
    g_fake->ended(487, 0, 9);
    Deliver();
    EXPECT_EQ(f->Label13->Caption(), "呼叫挂断");
}

// The accounts the login and the call button leave: the two of the login, one more each press
// (calls the other side ends keep theirs) until the table of 8 is full; then the adds fail
// silently and every press still places its call, on the account added last.
TEST_F(CallHandlers, AccountsAccumulateToEightThenAddsFailSilently)
{
    f->RegisterLoginAccount("13800000001", "pw");
    f->RegisterLoginAccount("sipuser", "sippw");
    EXPECT_EQ(g_fake->log, QStringList({"add 0 13800000001", "online 0", "add 1 sipuser", "online 0"}));
    EXPECT_EQ(g_fake->accountId, 1);
    for (int press = 1; press <= 7; ++press) {
        g_fake->log.clear();
        f->ssSkinButton3Click(nullptr);
        const int id = std::min(press + 1, 7);
        EXPECT_EQ(g_fake->accountId, id) << "press " << press;
        EXPECT_TRUE(g_fake->log.contains(QStringLiteral("call %1 from %2").arg(kUri).arg(id))) << "press " << press;
        EXPECT_EQ(g_fake->log.count("add failed sipuser"), press > 6 ? 3 : 0) << "press " << press;
        g_fake->ended(200, 1);
        Deliver();
        EXPECT_FALSE(InCall());
    }
    EXPECT_EQ(g_fake->accountCount(), 8);

    // The exit's removal: the current account and account 0; the others stay until the end.
    g_fake->log.clear();
    f->UnregisterSipAccounts();
    EXPECT_EQ(g_fake->log, QStringList({"offline 7", "del 7", "del 0"}));
    f->UnregisterSipAccounts(); // the close-choice dialog's second removal deletes nothing
    EXPECT_EQ(g_fake->log.size(), 3);
}

} // namespace

int main(int argc, char** argv)
{
    g_home = std::make_unique<TemporaryHome>();
    qputenv("ZUVI_SITE_ROOT", "http://127.0.0.1:9/site");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto fake = std::make_unique<FakeSipSetup>();
    g_fake = fake.get();
    UseSipSetup(g_fake);
    TApplication app(argc, argv);
    SetResourceDir(QStringLiteral(ZUVI_TEST_BIN_DIR));
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    return rc;
}
