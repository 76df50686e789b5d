// SIP engine loader: a held module load waits, posted jobs wait with it, and a call that needs the module ends the
// hold.
#include "TempHome.h"

#include "sip/Sip.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

using namespace std::chrono_literals;
namespace sip = zuvi::sip;

namespace {

bool libraryLoaded() { return dlopen("liblinphone.so.10", RTLD_LAZY | RTLD_NOLOAD) != nullptr; }

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Runs body in a child process of its own (the loader's state lasts a process); a child that
// hangs is killed by its alarm. Returns the child's exit code, or -1 when it did not exit.
int inChild(const std::function<int()>& body)
{
    pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs body in a child process that then ends with exit() (static destruction and all), and
// returns how it ended: "exit N", "signal N", or "hung" when it had not ended within 20 s.
std::string endOfChild(const std::function<void()>& body)
{
    pid_t pid = fork();
    if (pid == 0) {
        body();
        std::exit(0);
    }
    int status = 0;
    const bool ended = waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20s);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return "hung";
    }
    return WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                               : "exit " + std::to_string(WEXITSTATUS(status));
}

} // namespace

// A program can end moments after its start, while the module loads (or while its load is held):
// the loading thread must not run on beside the static destruction of the loader's state.
TEST(SipLoaderHold, ProgramEndsWhileTheModuleLoads)
{
    zuvi::test::TempHome home("zuvi-sip-exit");
    struct Case {
        const char* what;
        bool hold;
        std::chrono::milliseconds before; // from create() to the end
    };
    const Case cases[] = {
        {"at once", false, 0ms},
        {"during the load", false, 30ms},
        {"later in the load", false, 80ms},
        {"held", true, 0ms},
        {"held a while", true, 100ms},
    };
    for (int round = 0; round < 3; ++round)
        for (const Case& c : cases) {
            const std::string end = endOfChild([&c] {
                if (c.hold)
                    sip::holdModuleLoad();
                (void)sip::create();
                (void)sip::post([] {});
                std::this_thread::sleep_for(c.before);
            });
            EXPECT_EQ(end, "exit 0") << c.what << ", round " << round;
        }
}

TEST(SipLoaderHold, HeldLoadWaitsAndEndsOnReleaseOrOnACallThatNeedsTheModule)
{
    zuvi::test::TempHome home("zuvi-sip-hold");
    ASSERT_FALSE(libraryLoaded()); // the test itself links no liblinphone

    struct Case {
        const char* what;
        std::function<bool()> end; // ends the hold; false when the module is not loaded after it
    };
    const Case cases[] = {
        {"release",
            [] {
                sip::releaseModuleLoad();
                return waitUntil(libraryLoaded);
            }},
        // Held on the UI thread while the windows are built, a window that calls the engine
        // would otherwise wait for a load that waits for it.
        {"a call",
            [] {
                (void)sip::verifySipUrl("sip:1@127.0.0.1"); // returns: it does not wait for the hold
                return libraryLoaded();
            }},
    };
    for (const Case& c : cases) {
        const int rc = inChild([&c] {
            std::atomic<bool> ran{false};
            sip::holdModuleLoad();
            if (sip::create() != sip::Success || sip::post([&ran] { ran = true; }) != sip::Success)
                return 2;
            std::this_thread::sleep_for(300ms);
            if (libraryLoaded() || ran)
                return 3; // loaded although held
            if (!c.end())
                return 4;
            if (!waitUntil([&] { return ran.load(); }) || !libraryLoaded())
                return 5; // the posted job never ran
            return sip::destroy() == sip::Success ? 0 : 6;
        });
        EXPECT_EQ(rc, 0) << c.what;
    }

    // A hold taken once the module is in place changes nothing.
    const int rc = inChild([] {
        if (sip::create() != sip::Success || sip::destroy() != sip::Success)
            return 2;
        sip::holdModuleLoad();
        if (sip::create() != sip::Success)
            return 3;
        std::atomic<bool> ran{false};
        if (sip::post([&ran] { ran = true; }) != sip::Success || !waitUntil([&] { return ran.load(); }))
            return 4;
        return sip::destroy() == sip::Success ? 0 : 5;
    });
    EXPECT_EQ(rc, 0) << "hold after the load";
}
