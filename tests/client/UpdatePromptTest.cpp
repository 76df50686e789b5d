// Start-up update prompt: the check at its creation, its buttons, failed downloads, the way on to the login form.
#include "FormTestMain.h"
#include "UpdateHarness.h"

#include "client/ProgramForms.h"
#include "client/MainWindow.h"
#include "client/LoginForm.h"
#include "client/UpdateDialog.h"
#include "client/UpdatePrompt.h"
#include "client/core/SoftwareUpdate.h"
#include "platform/ui/Layout.h"
#include "skin/SSButton.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

using namespace zuvi::ui;
using namespace zuvi::test;

namespace {

class UpdatePromptTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.running()); }
    void TearDown() override
    {
        DestroyApplicationForms();
        qunsetenv("ZUVI_UPDATE_MAX_BYTES");
    }
    // The prompt as the main routine creates it: no owner, the check runs in its creation.
    void createPrompt() { CreateForm(&Form6, nullptr); }
    QStringList buttons() const { return Shown({Form6->ssSkinButton1, Form6->ssSkinButton2, Form6->ssSkinButton3}); }

    TempHome home{"zuvi-update-test", TempHome::LogDialogs};
    ServiceSim sim{home.path()};
};

TEST_F(UpdatePromptTest, CreationShowsTheOutcomeOfTheVersionCheck)
{
    struct Case {
        const char* name;
        QString u;
        QString fault;
        QString label;
        QStringList buttons;
    };
    const QString url = QStringLiteral("http://dl.test/zuvi_setup.exe");
    const Case cases[] = {
        {"update offered", url, {}, "你的Zuvi不是最新的版本，请更新！！！",
            {"ssSkinButton1", "ssSkinButton2", "ssSkinButton3"}},
        {"up to date", {}, {}, "你的Zuvi已经更新到最新，恭喜！！！", {"ssSkinButton3"}},
        {"no answer", url, "close", {}, {"ssSkinButton1", "ssSkinButton2", "ssSkinButton3"}},
    };
    for (const Case& c : cases) {
        sim.control("/_sim/reset");
        OfferUpdate(sim, c.u);
        if (!c.fault.isEmpty())
            sim.fault("softversion", c.fault);
        createPrompt();
        EXPECT_EQ(Form6->UpdateUrl(), c.fault.isEmpty() ? c.u : QString()) << c.name;
        EXPECT_EQ(Form6->Label1->Caption(), c.label) << c.name;
        EXPECT_EQ(buttons(), c.buttons) << c.name;
        EXPECT_FALSE(Form6->Visible()) << c.name;
        EXPECT_EQ(Form6->Width(), 341);
        EXPECT_EQ(Form6->Height(), 212);
        EXPECT_EQ(sim.actions(), QStringList{"softversion"}) << c.name;
        Form6->Free();
    }
    EXPECT_TRUE(home.messages().isEmpty());
}

TEST_F(UpdatePromptTest, FailedDownloadShowsItsMessageAndStartsNothing)
{
    ServeInstaller(sim, "#!/bin/sh\ntouch '" + home.path().toUtf8() + "/ran'\n");
    struct Case {
        QString url;
        const char* maxBytes;
        QString message;
    };
    const Case cases[] = {
        {InstallerUrl(sim, "partial"), nullptr, "不能够检查服务器数据库，请检查服务器是否连接"},
        {InstallerUrl(sim, "http404"), nullptr, "不能够检查服务器数据库，请检查服务器是否连接"},
        {InstallerUrl(sim), "8", "内存不足，请检查内存"},
        {"ftp://127.0.0.1:9/zuvi_setup.exe", nullptr, "未知错误,错误代码为：0x800c000d"},
    };
    // A file of that name from an earlier download is not started either.
    const QString installer = zuvi::client::installerPath();
    for (const Case& c : cases) {
        OfferDownload(home, sim, c.url, c.maxBytes);
        createPrompt();
        QDir().mkpath(home.dataFolder());
        QFile stale(installer);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("#!/bin/sh\ntouch '" + home.path().toUtf8() + "/ran'\n");
        stale.close();
        stale.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Form6->Show();
        Form6->ssSkinButton1Click(Form6->ssSkinButton1);
        EXPECT_EQ(home.messages(), QStringList{c.message}) << c.url.toStdString();
        EXPECT_FALSE(Application->Terminated());
        EXPECT_TRUE(Form6->Visible());
        Form6->Free();
    }
    QThread::msleep(200);
    EXPECT_FALSE(QFile::exists(home.path() + "/ran"));
}

TEST_F(UpdatePromptTest, DownloadShowsItsProgressWhileTheWindowKeepsRunning)
{
    ServeInstaller(sim, "#!/bin/sh\n" + QByteArray(100000, '#') + "\n");
    // Sent without a length, larger than the bound once half has arrived: it fails after a while.
    OfferDownload(home, sim, InstallerUrl(sim, "slow"), "50000");
    createPrompt();
    Form6->Show();
    const QString offered = Form6->Label1->Caption();
    QStringList seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (seen.isEmpty() || seen.last() != Form6->Label1->Caption())
            seen << Form6->Label1->Caption();
    });
    watch.start(20);
    Form6->ssSkinButton1Click(Form6->ssSkinButton1);
    watch.stop();
    // The UI thread ran during the download and the message line told how far it had got.
    EXPECT_FALSE(seen.filter(QRegularExpression("^正在下载更新：[1-9][0-9]* KB$")).isEmpty())
        << seen.join(" | ").toStdString();
    EXPECT_EQ(Form6->Label1->Caption(), offered);
    EXPECT_EQ(home.messages(), QStringList{"内存不足，请检查内存"});
    EXPECT_FALSE(Application->Terminated());
    Form6->Free();
}

TEST_F(UpdatePromptTest, NoUpgradeShowsTheLoginFormWithoutAModalLoop)
{
    OfferUpdate(sim, InstallerUrl(sim));
    createPrompt();
    Form6->Show();
    Form6->ssSkinButton2Click(Form6->ssSkinButton2);
    ASSERT_NE(Form2, nullptr);
    EXPECT_TRUE(Form2->Visible());
    EXPECT_FALSE(Form2->Modal());
    EXPECT_FALSE(Form6->Visible());
    // The login form's creation made every other window, the update dialog among them.
    EXPECT_NE(Form1, nullptr);
    EXPECT_NE(Form7, nullptr);
    EXPECT_EQ(Application->MainForm(), Form1);
}

TEST_F(UpdatePromptTest, CloseButtonShowsTheLoginFormModally)
{
    OfferUpdate(sim, InstallerUrl(sim));
    createPrompt();
    Form6->Show();
    bool modal = false, promptShown = true;
    QTimer::singleShot(0, [&] {
        modal = Form2 && Form2->Modal();
        promptShown = Form6->Visible(); // the login form's creation hid it
        Form2->Close();
    });
    Form6->ssSkinButton3Click(Form6->ssSkinButton3);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(promptShown);
    EXPECT_FALSE(Form2->Visible());
    EXPECT_FALSE(Form6->Visible());
}

// Last of the suite: the application stays terminated.
TEST_F(UpdatePromptTest, TerminateDuringTheDownloadCancelsItAndStartsNothing)
{
    const QString ran = home.path() + "/ran";
    ServeInstaller(sim, "#!/bin/sh\ntouch '" + ran.toUtf8() + "'\n");
    // Ten pieces two seconds apart: more than twenty seconds unless it is cancelled.
    OfferDownload(home, sim, InstallerUrl(sim, "slow&every=2000"), nullptr);
    createPrompt();
    Form6->Show();
    const auto temporaries
        = [&] { return QDir(home.dataFolder()).entryList({".zuvi_tmp.exe.*"}, QDir::Files | QDir::Hidden); };
    bool underWay = false;
    QTimer::singleShot(2500, [&] {
        underWay = !temporaries().isEmpty();
        Application->Terminate();
    });
    QElapsedTimer clock;
    clock.start();
    Form6->ssSkinButton1Click(Form6->ssSkinButton1);
    EXPECT_TRUE(underWay);
    EXPECT_LT(clock.elapsed(), 6000);
    EXPECT_TRUE(home.messages().isEmpty()) << home.messages().join(" | ").toStdString();
    EXPECT_EQ(temporaries(), QStringList());
    EXPECT_FALSE(QFile::exists(zuvi::client::installerPath()));
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(ran));
}

} // namespace

int main(int argc, char** argv) { return FormTestMain(argc, argv); }
