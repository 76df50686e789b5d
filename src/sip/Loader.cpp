// SIP engine: the program's side, which opens the engine module (liblinphone and its libraries)
// at run time and forwards every operation to it.
//
// The first create() returns at once and loads the module on a thread of its own; posted jobs
// wait in order, and every other call waits for the load to finish. The process's end waits for
// a load under way, and abandons one that has not begun. While holdModuleLoad() is in
// effect the load has not begun; a call that needs the module ends the hold. A module that
// cannot be loaded makes every operation fail as if no stack existed.
#include "EngineApi.h"
#include "ParserGuard.h"
#include "Sip.h"

#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace zuvi::sip {
namespace {

enum class Load { NotStarted, Loading, Done };

std::mutex g_mutex;
std::condition_variable g_loaded;
Load g_load = Load::NotStarted;
const EngineApi* g_api = nullptr;
std::vector<std::function<void()>> g_early; // posted while the module loads
bool g_held = false; // the load waits (holdModuleLoad)
std::condition_variable g_release;

void* g_module = nullptr;

// The thread that loads the module. The process's end joins it before the state above goes
// (statics are destroyed in the reverse order of their definitions): a load not yet begun is
// abandoned, one under way is waited for and makes no engine.
bool g_exiting = false;
struct LoadThread {
    std::thread thread;
    ~LoadThread()
    {
        std::thread t;
        {
            std::lock_guard l(g_mutex);
            g_exiting = true;
            g_held = false;
            g_release.notify_all();
            t = std::move(thread);
        }
        if (t.joinable() && t.get_id() == std::this_thread::get_id())
            t.detach(); // the process ends on the loading thread itself
        else if (t.joinable())
            t.join();
    }
} g_loadThread;

// What of the guards is not in effect ("" when all are).
std::string problem(const EngineApi* e)
{
    if (!e || !g_module)
        return "the engine module is not loaded";
    std::string p = startLineGuardProblem();
    using Problem = const char* (*)();
    auto moduleProblem = reinterpret_cast<Problem>(dlsym(g_module, "zuvi_sip_guard_problem"));
    const char* m = moduleProblem ? moduleProblem() : "the engine module has no guard";
    if (*m)
        p += (p.empty() ? "" : "; ") + std::string(m);
    return p;
}

// The module beside the program's binaries (bin/../lib/zuvi, installed or built), else where
// the build put it.
const EngineApi* openModule()
{
    std::vector<std::string> candidates;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        candidates.push_back((exe.parent_path().parent_path() / "lib" / "zuvi" / ZUVI_SIP_MODULE_NAME).string());
    candidates.push_back(ZUVI_SIP_MODULE_BUILD_PATH);
    for (const std::string& path : candidates) {
        void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!module)
            continue;
        using Entry = const EngineApi* (*)();
        if (auto entry = reinterpret_cast<Entry>(dlsym(module, "zuvi_sip_engine_api"))) {
            const EngineApi* e = entry();
            g_module = module;
            if (std::string p = problem(e); !p.empty())
                std::fprintf(stderr, "zuvi: SIP parser guard not in effect: %s\n", p.c_str());
            return e;
        }
        dlclose(module);
    }
    return nullptr;
}

// The module, once loaded (loading it here if nobody has started to).
const EngineApi* api()
{
    std::unique_lock l(g_mutex);
    if (g_held) {
        g_held = false;
        g_release.notify_all();
    }
    g_loaded.wait(l, [] { return g_load != Load::Loading; });
    if (g_load == Load::NotStarted) {
        g_api = openModule();
        g_load = Load::Done;
    }
    // The loading thread has ended its work: the first caller after it joins it.
    std::thread done
        = g_loadThread.thread.get_id() == std::this_thread::get_id() ? std::thread() : std::move(g_loadThread.thread);
    const EngineApi* loaded = g_api;
    l.unlock();
    if (done.joinable())
        done.join();
    return loaded;
}

} // namespace

bool parserGuardActive() { return parserGuardProblem().empty(); }

std::string parserGuardProblem()
{
    const EngineApi* e = api();
    return problem(e);
}

GuardCounts guardCounts()
{
    GuardCounts c;
    api();
    using Counts = void (*)(GuardCounts*);
    if (auto counts = g_module ? reinterpret_cast<Counts>(dlsym(g_module, "zuvi_sip_guard_counts")) : nullptr)
        counts(&c);
    c.startLines = startLineCount();
    return c;
}

Config configDefault() { return Config{}; }
MediaConfig mediaConfigDefault() { return MediaConfig{}; }
TransportConfig transportConfigDefault() { return TransportConfig{}; }
AccConfig accConfigDefault() { return AccConfig{}; }
CallSetting callSettingDefault() { return CallSetting{}; }

Status create()
{
    {
        std::lock_guard l(g_mutex);
        if (g_load == Load::NotStarted) {
            g_load = Load::Loading;
            g_loadThread.thread = std::thread([] {
                bool exiting = false;
                {
                    std::unique_lock held(g_mutex);
                    g_release.wait(held, [] { return !g_held; });
                    exiting = g_exiting;
                }
                const EngineApi* loaded = exiting ? nullptr : openModule();
                {
                    std::lock_guard l(g_mutex);
                    exiting = g_exiting;
                }
                // No engine is made for a process that is ending.
                const bool created = loaded && !exiting && loaded->create() == Success;
                std::lock_guard done(g_mutex);
                for (auto& job : g_early)
                    if (created)
                        loaded->post(std::move(job));
                g_early.clear();
                g_api = loaded;
                g_load = Load::Done;
                g_loaded.notify_all();
            });
            return Success;
        }
    }
    const EngineApi* e = api();
    return e ? e->create() : EFailed;
}

void holdModuleLoad()
{
    std::lock_guard l(g_mutex);
    g_held = true;
}

void releaseModuleLoad()
{
    std::lock_guard l(g_mutex);
    g_held = false;
    g_release.notify_all();
}

Status post(std::function<void()> job)
{
    {
        std::lock_guard l(g_mutex);
        if (g_load == Load::Loading) {
            if (!job)
                return EInvalidArg;
            g_early.push_back(std::move(job));
            return Success;
        }
    }
    const EngineApi* e = api();
    return e ? e->post(std::move(job)) : ENotInit;
}

#define ZUVI_SIP_FORWARD(result, name, none, params, args)                                                             \
    result name params                                                                                                 \
    {                                                                                                                  \
        const EngineApi* e = api();                                                                                    \
        return e ? e->name args : none;                                                                                \
    }
ZUVI_SIP_FORWARDED(ZUVI_SIP_FORWARD)
#undef ZUVI_SIP_FORWARD

} // namespace zuvi::sip
