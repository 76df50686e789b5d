// SIP engine: how the engine runs on its worker: the worker's rhythm and the jobs posted to it.
#include "Engine.h"

#include <belle-sip/sipstack.h>

#include <malloc.h>

// Exported by liblinphone without a public header: the SIP layer and its belle-sip stack,
// whose main loop the worker sleeps on.
extern "C" void* linphone_core_get_sal(const LinphoneCore* lc);
extern "C" void* sal_get_stack_impl(void* sal);

namespace zuvi::sip {

// How long the worker may sleep after a tick. Sockets and the stack's timers wake the
// stack's main loop by themselves, and commands and the library's events end the sleep;
// the library's own per-iteration work (registration commits, call timers, media events)
// is what needs the loop to come back: soon while a call or a registration is under way,
// otherwise twice a second. Without the main loop every datagram waits for a tick, so the
// second after a command or an event is busy too.
milliseconds Engine::nextWait() const
{
    bool busy = !loop && Clock::now() < hotUntil;
    for (const CallSlot& c : calls)
        busy = busy || (c.call && c.state != InvState::Confirmed && c.state != InvState::Incoming);
    for (const AccountSlot& a : accounts)
        busy = busy || (a.acc && (a.pending || linphone_proxy_config_get_state(a.acc) == LinphoneRegistrationProgress));
    if (loop)
        return busy ? milliseconds(10) : milliseconds(500);
    return busy ? milliseconds(1) : milliseconds(50);
}

// Something happened: iterate again right after the current dispatch (and, without the
// main loop, stay busy for a second).
void Engine::kick()
{
    hotUntil = Clock::now() + std::chrono::seconds(1);
    if (loop)
        belle_sip_main_loop_quit(loop);
}

// Sleeps on the stack's main loop: it dispatches datagrams and timers as they come; a
// posted command quits it through a deferred task.
void Engine::useStackLoop()
{
    void* sal = linphone_core_get_sal(core);
    auto* stack = sal ? static_cast<belle_sip_stack_t*>(sal_get_stack_impl(sal)) : nullptr;
    loop = stack ? belle_sip_stack_get_main_loop(stack) : nullptr;
    if (!loop)
        return;
    belle_sip_main_loop_t* ml = loop;
    worker.setWaiter({[ml](milliseconds d) { belle_sip_main_loop_sleep(ml, static_cast<int>(d.count())); },
        [ml] {
            belle_sip_main_loop_do_later(
                ml, [](void* data) { belle_sip_main_loop_quit(static_cast<belle_sip_main_loop_t*>(data)); }, ml);
        }});
}

void Engine::leaveStackLoop()
{
    worker.setWaiter({});
    loop = nullptr;
}

// A flood of requests leaves the memory of its transactions (each lives 32 s) free in the
// allocator, which keeps it in the worker's arena for good: once most of it is free, it goes
// back to the system. Checked every 10 s.
void Engine::releaseFreedMemory()
{
    Clock::time_point now = Clock::now();
    if (now < nextTrimCheck)
        return;
    nextTrimCheck = now + std::chrono::seconds(10);
    struct mallinfo2 mi = mallinfo2();
    if (mi.fordblks > (size_t(32) << 20) && mi.fordblks > 4 * mi.uordblks)
        malloc_trim(0);
}

Status post(std::function<void()> job)
{
    Engine* e = engine();
    if (!e || !job)
        return e ? EInvalidArg : ENotInit;
    e->worker.post([e, job = std::move(job)] {
        e->hotUntil = Clock::now() + std::chrono::seconds(1);
        try {
            job();
        } catch (...) { }
    });
    return Success;
}

Status runFor(const std::function<void()>& job, std::chrono::milliseconds bound)
{
    Engine* e = engine();
    if (!e || !job)
        return e ? EInvalidArg : ENotInit;
    try {
        std::optional<Status> done = e->worker.callFor<Status>(
            [&]() -> Status {
                e->hotUntil = Clock::now() + std::chrono::seconds(1);
                try {
                    job();
                } catch (...) { }
                return Success;
            },
            bound, true);
        return done ? *done : ETimedOut;
    } catch (...) {
        return EFailed;
    }
}

Status run(const std::function<void()>& job)
{
    if (!job)
        return EInvalidArg;
    return onEngine<Status>(
        ENotInit,
        [&](Engine&) -> Status {
            try {
                job();
            } catch (...) { }
            return Success;
        },
        true);
}

} // namespace zuvi::sip
