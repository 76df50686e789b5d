// UI layer test: Terminate ends a running modal loop with mrCancel and the message loop at once;
// after a session signal a message box is a line on standard error.
#include "Forms.h"
#include "SessionSignals.h"
#include "TempHome.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace zuvi::ui;

TEST(UiTerminate, EndsModalLoopWithCancelAndMessageLoopAtOnce)
{
    TForm* outer = nullptr;
    Application->CreateForm(&outer);
    EXPECT_EQ(Application->MainForm(), outer);
    TForm* inner = CreateForm<TForm>(nullptr, Application);
    bool innerReturned = false;
    TModalResult innerResult = mrNone;
    QTimer::singleShot(10, [&] {
        QTimer::singleShot(10, [] { Application->Terminate(); });
        innerResult = inner->ShowModal();
        innerReturned = true;
    });
    TModalResult r = outer->ShowModal();
    EXPECT_TRUE(innerReturned);
    EXPECT_EQ(innerResult, mrCancel);
    EXPECT_EQ(r, mrCancel);
    EXPECT_TRUE(Application->Terminated());
    bool ranAfter = false;
    QObject pending; // drops the call below at the end of the test, should it never run
    QTimer::singleShot(0, &pending, [&] { ranAfter = true; });
    Application->Run(); // returns at once
    EXPECT_FALSE(ranAfter);
    EXPECT_EQ(outer->ShowModal(), mrCancel);
}

// After the first one the application stays terminated: this runs last.
TEST(UiTerminate, AfterASessionSignalMessageBoxesGoToStandardError)
{
    int handled = 0;
    OnSessionSignal([&] { ++handled; });
    EXPECT_FALSE(SessionEnding());
    // Standard error into a file for the rest of the test.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    FILE* captured = std::tmpfile();
    ASSERT_NE(captured, nullptr);
    dup2(fileno(captured), STDERR_FILENO);
    raise(SIGTERM);
    QElapsedTimer clock;
    clock.start();
    while (handled == 0 && clock.elapsed() < 5000)
        Application->ProcessMessages();
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(SessionEnding());
    // A box that were shown would wait: the timer ends each one (and the checks below fail).
    QTimer breaker;
    QObject::connect(&breaker, &QTimer::timeout, [] { Application->Terminate(); });
    breaker.start(1500);
    clock.restart();
    EXPECT_EQ(MessageBox(QStringLiteral("无法写入文件 /data/exit.ini\r\nsecond line"), QString(), MB_OK), IDOK);
    EXPECT_EQ(MessageBox(QStringLiteral("Continue?"), QString(), MB_YESNO), IDNO);
    EXPECT_LT(clock.elapsed(), 1000);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::rewind(captured);
    QByteArray text;
    char buf[256];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, captured)) > 0;)
        text.append(buf, qsizetype(n));
    std::fclose(captured);
    EXPECT_EQ(text.toStdString(), "zuvi: 无法写入文件 /data/exit.ini second line\nzuvi: Continue?\n");
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    zuvi::test::TempHome home("zuvi-ui-test");
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
