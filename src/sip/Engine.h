// SIP engine: the engine's state, owned by its worker, and the way calls reach it there.
#pragma once

#include "Sip.h"
#include "Worker.h"

#include <belle-sip/mainloop.h>
#include <linphone/core.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zuvi::sip {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct AccountSlot {
    LinphoneProxyConfig* acc = nullptr;
    std::string username;
    std::string identity; // UTF-8
    bool publish = false;
    bool online = true;
    LinphoneEvent* pub = nullptr; // our presence publication, once registered
    bool pending = false; // a status change waits for the previous PUBLISH to finish
};

struct CallSlot {
    LinphoneCall* call = nullptr;
    int accId = InvalidId;
    bool outgoing = true;
    InvState state = InvState::Null;
    int lastStatus = 0;
    std::string lastText;
    Clock::time_point created{}, connected{}, ended{};
    bool wasConnected = false;
    bool declinedByUs = false;
    int declineCode = 0;
    MediaStatus media = MediaStatus::None;
    bool speakerConnected = false; // call → sound device
    bool micConnected = false; // sound device → call
    float txLevel = 1.0f, rxLevel = 1.0f;
    std::string localUri, remoteUri;
    bool answeredWithoutContact = false; // its 2xx had no Contact: ended as soon as it is acknowledged
};

class Engine {
public:
    Worker worker;
    fs::path dir;
    int lockFd = -1; // held locked while the engine lives (see lockScratch)
    LinphoneCore* core = nullptr;
    LinphoneCoreCbs* cbs = nullptr;
    Callbacks cb;
    bool initialised = false;
    bool started = false;
    bool fileAudio = false;
    std::array<AccountSlot, MaxAccounts> accounts{};
    std::array<CallSlot, MaxCalls> calls{};
    unsigned maxCalls = MaxCalls;
    int defaultAcc = 0;
    int pendingOutgoing = InvalidId; // slot being set up by callMakeCall
    int udpPort = 0, tcpPort = 0; // bound ports, 0 = no transport
    // The one local address every socket listens on: loopback until an account names its
    // softswitch, then the address of the route there (see bindToward).
    std::string bindAddr = "127.0.0.1";
    std::vector<CodecInfo> codecs; // ordered by priority, highest first
    int outVolume = 100, inVolume = 100;
    bool outKept = false, inKept = false;
    belle_sip_main_loop_t* loop = nullptr; // the stack's main loop, when the library shows it
    Clock::time_point nextTrimCheck{};
    Clock::time_point hotUntil{}; // without the main loop: busy until then
    std::vector<std::string> softswitches; // IPv4 addresses of the accounts' registrars
    std::vector<std::string> softswitchEndpoints; // their "address port" pairs
    Clock::time_point nextPeerCheck{};
    Clock::time_point nextChannelSweep{};

    // ---- the worker's rhythm (EngineLoop.cpp) ----
    milliseconds nextWait() const;
    void kick();
    void useStackLoop();
    void leaveStackLoop();
    void releaseFreedMemory();

    // ---- calls (Calls.cpp) ----
    int slotOf(LinphoneCall* call) const;
    int freeCallSlot() const;
    int accountOf(LinphoneCall* call) const;
    bool accIsValidHere(int id) const { return id >= 0 && id < MaxAccounts && accounts[size_t(id)].acc; }
    void bindCall(int slot, LinphoneCall* call, bool outgoing);
    void freeCall(int slot);
    void setState(int slot, InvState s, int code = 0, const std::string& reason = {});
    int endStatus(const CallSlot& c, LinphoneCall* call) const;
    void onCallStateChanged(LinphoneCall* call, LinphoneCallState st, const char* msg);
    int slotOfCallId(const char* callId) const;

    // ---- each call's audio (CallAudio.cpp) ----
    void applyAudio(int slot);

    // ---- presence (Presence.cpp) ----
    LinphoneContent* pidf(const AccountSlot& a);
    void publish(AccountSlot& a);
    void flushPublishes();
    void unpublish(AccountSlot& a);

    // ---- transports (Transports.cpp) ----
    Status applyTransports(int udp, int tcp);
    void usedPorts(int* udp, int* tcp);
    void bindToward(const std::string& uri);

    // ---- TCP connections and UDP channels of other peers (PeerConnections.cpp) ----
    static constexpr size_t MaxPeerConnections = 32;
    void noteSoftswitch(const std::string& uri);
    void boundPeerConnections();
    void releaseIdleChannels();
    int udpChannelCount();

    // ---- codecs (Codecs.cpp) ----
    void loadCodecs();
    void applyCodecs();
};

// Defined in Lifecycle.cpp.
extern std::mutex g_lifecycle;
extern bool g_countObjects; // belle-sip's count of live objects is on (see libraryHoldings)
extern Engine* g_engine;
Engine* engine();

// Runs fn on the SIP worker of a live engine; ENotInit (or fallback) otherwise. With followUp,
// the worker gives the caller's next command a moment before the library's own work.
template<class R> R onEngine(R fallback, const std::function<R(Engine&)>& fn, bool followUp = false)
{
    Engine* e = engine();
    if (!e)
        return fallback;
    try {
        return e->worker.call<R>(
            [&]() -> R {
                e->hotUntil = Clock::now() + std::chrono::seconds(1);
                try {
                    return fn(*e);
                } catch (...) {
                    return fallback;
                }
            },
            followUp);
    } catch (...) {
        return fallback;
    }
}

inline Status onStarted(const std::function<Status(Engine&)>& fn)
{
    return onEngine<Status>(ENotInit, [&](Engine& e) -> Status {
        if (!e.core || !e.started)
            return ENotInit;
        return fn(e);
    });
}

} // namespace zuvi::sip
