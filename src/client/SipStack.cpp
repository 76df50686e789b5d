// Calling client: SIP stack set-up, the SIP accounts, calls and volumes, and the call-state changes.
#include "SipStack.h"

#include "client/core/Session.h"
#include "platform/os/codepage.h"
#include "platform/audio/Wave.h"
#include "platform/ui/Handoff.h"
#include "sip/Sip.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace sip = zuvi::sip;

int SipAccountId = 0;
int SipCallId = 0;
double CallStartTime = 0.0;

namespace zuvi::sipstack {

SipStartStep SipFailingStartStep = SipStartStep::None;

std::function<void(const CallStateChange&)> OnCallStateChange;

// Handlers of the SIP library, called on the SIP worker thread.
void OnCallState(int callId, const sip::CallEvent& e);
void OnCallMediaState(int callId);
void OnIncomingCall(int accId, int callId, const sip::IncomingData& rdata);
void OnRegState(int accId);
void OnCallTransferStatus(int callId, int statusCode, const std::string& text, bool final, bool* cont);
void OnBuddyState(int buddyId);
void OnPager(int callId, const std::string& from, const std::string& to, const std::string& contact,
    const std::string& mimeType, const std::string& body);
void OnPagerStatus(int callId, const std::string& to, const std::string& body, int status, const std::string& reason);
void OnNatDetect(const sip::NatDetectResult& res);

namespace {

// How long a window waits for the SIP worker to take its job up: a worker held up (a message
// that keeps the library busy) makes the step fail as the engine's refusal would, and the job
// never runs; while that job has not been reached, the next steps fail at once.
constexpr std::chrono::milliseconds kWorkerBound{2000};

// Set on the SIP worker when the engine's init or start failed. The worker cannot end the stack
// it runs: the UI thread ends it, at once through its queue, or at its next step of the set-up
// when the queue is not served (a program without windows).
std::atomic<bool> g_startFailed{false};

void endFailedStack()
{
    if (g_startFailed.exchange(false))
        sip::destroyFor(kWorkerBound);
}

// A job on the SIP worker, as sip::runFor; a stack whose start failed is ended before and after.
sip::Status runOnStack(const std::function<void()>& job)
{
    endFailedStack();
    const sip::Status reached = sip::runFor(job, kWorkerBound);
    endFailedStack();
    return reached;
}

std::string ansi(const QString& text)
{
    QByteArray bytes = zuvi::os::toAnsi(text);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void createTransport(sip::TransportType type, unsigned port)
{
    sip::TransportConfig cfg = sip::transportConfigDefault();
    cfg.publicAddr.clear();
    cfg.port = port;
    int id = -1;
    if (sip::transportCreate(type, cfg, &id) != sip::Success) {
        cfg.port = 0;
        sip::transportCreate(type, cfg, &id);
    }
}

// The account AddSipAccount adds, read here: the SIP server may come from a window's data.
sip::AccConfig AccountConfig(const QString& user, const QString& password)
{
    const std::string server = ansi(SipServer());
    sip::AccConfig cfg = sip::accConfigDefault();
    cfg.id = "sip:" + ansi(user) + "@" + server;
    cfg.regUri = "sip:" + server;
    cfg.regTimeout = 3600;
    cfg.publishEnabled = true;
    cfg.allowContactRewrite = false;
    sip::Credential cred;
    cred.realm = "*";
    cred.scheme = "Digest";
    cred.username = ansi(user);
    cred.dataType = 0;
    cred.data = ansi(password);
    cfg.cred = {cred};
    return cfg;
}

int AddAccount(const sip::AccConfig& cfg)
{
    int id = SipAccountId;
    sip::Status st = sip::accAdd(cfg, false, &id);
    if (st == sip::Success)
        SipAccountId = id;
    return st;
}

// The add-and-set-online of RegisterSipAccount; `onlineId` < 0 means the account just added.
// One job of the SIP worker, as the call in PlaceCall: the library handles no reply or timer
// between its steps, and the call button's INVITE does not wait behind the registration's
// challenge. Without a stack nothing runs, as every engine call would report.
void registerAccount(const QString& user, const QString& password, int onlineId)
{
    const sip::AccConfig cfg = AccountConfig(user, password);
    runOnStack([&] {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (AddAccount(cfg) == sip::Success) {
                sip::PresenceRecord pr; // person, no id, no activity, no note
                sip::accSetOnlineStatus2(onlineId < 0 ? SipAccountId : onlineId, true, pr);
                return;
            }
        }
    });
}

} // namespace

QString SipServer() { return zuvi::client::currentSession().vosIp; }

namespace {

// Configures and starts the created stack: init, start, the codec ranking and the transports.
void ConfigureSipStack()
{
    sip::Config cfg = sip::configDefault();
    cfg.userAgent = "d.c";
    cfg.cb.onCallState = OnCallState;
    cfg.cb.onCallMediaState = OnCallMediaState;
    cfg.cb.onIncomingCall = OnIncomingCall;
    cfg.cb.onRegState = OnRegState;
    cfg.cb.onCallTransferStatus = OnCallTransferStatus;
    cfg.cb.onBuddyState = OnBuddyState;
    cfg.cb.onPager = OnPager;
    cfg.cb.onPagerStatus = OnPagerStatus;
    cfg.cb.onNatDetect = OnNatDetect;
    cfg.useSrtp = false;
    cfg.srtpSecureSignaling = 0;
    cfg.stunServers.clear();
    sip::MediaConfig media = sip::mediaConfigDefault();
    media.noVad = false;
    media.enableIce = false;

    // A stack whose init or start fails is ended and the set-up stops: later calls fail as without
    // a stack. The library's core looks for sound cards through ALSA while the windows, on the UI
    // thread, may be listing the wave devices.
    {
        auto alsa = zuvi::audio::LockAlsa();
        const SipStartStep failing = std::exchange(SipFailingStartStep, SipStartStep::None);
        if (failing == SipStartStep::Init || sip::init(cfg, &media) != sip::Success || failing == SipStartStep::Start
            || sip::start() != sip::Success) {
            g_startFailed = true;
            zuvi::ui::post(endFailedStack);
            return;
        }
    }

    // The four codecs ranked highest are never offered.
    std::vector<sip::CodecInfo> codecs;
    sip::enumCodecs(&codecs, 4);
    for (const sip::CodecInfo& c : codecs)
        sip::codecSetPriority(c.codecId, 0);

    createTransport(sip::TransportType::Udp, 5060);
    createTransport(sip::TransportType::Tcp, 5060);
    createTransport(sip::TransportType::Tls, 5061);
}

} // namespace

void InitSipStack()
{
    if (sip::create() != sip::Success)
        return;
    // The library's core is built on the SIP worker once the module has loaded (the program
    // holds the load until its windows are up); the next engine call waits behind it.
    sip::post(ConfigureSipStack);
}

void HoldSipLoad() { sip::holdModuleLoad(); }

void ReleaseSipLoad() { sip::releaseModuleLoad(); }

int AddSipAccount(const QString& user, const QString& password)
{
    endFailedStack();
    return AddAccount(AccountConfig(user, password));
}

void RegisterSipAccount(const QString& user, const QString& password) { registerAccount(user, password, -1); }

void RegisterLoginAccount(const QString& user, const QString& password) { registerAccount(user, password, 0); }

int UnregisterSipAccounts()
{
    int status = sip::Success;
    bool current = false;
    sip::Status reached = runOnStack([&] {
        current = sip::accIsValid(SipAccountId);
        if (current)
            sip::accSetOnlineStatus(SipAccountId, false);
    });
    if (reached == sip::ETimedOut)
        return reached;
    if (current)
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    reached = sip::runFor(
        [&] {
            if (current)
                status = sip::accDel(SipAccountId);
            int def = sip::accGetDefault();
            if (sip::accIsValid(def))
                status = sip::accDel(def);
        },
        kWorkerBound);
    return reached == sip::ETimedOut ? reached : status;
}

void DestroySipStack()
{
    g_startFailed = false;
    sip::destroyFor(kWorkerBound);
}

bool PlaceCall(const std::string& uri)
{
    sip::Status st = sip::ENotInit;
    runOnStack([&] {
        st = sip::verifySipUrl(uri);
        if (st == sip::Success) {
            sip::CallSetting setting = sip::callSettingDefault();
            setting.flag = 0;
            setting.vidCnt = 0;
            const int account = sip::accIsValid(SipAccountId) ? SipAccountId : 0;
            st = sip::callMakeCall(account, uri, &setting, &SipCallId);
        }
    });
    return st == sip::Success;
}

void HangUpCall()
{
    runOnStack([id = SipCallId] { sip::callHangup(id, 0, nullptr); });
}

// Queued: nobody reads the result, and the engine calls after them find the level set.
void SetSpeakerVolume(int position)
{
    sip::post([level = position * 10] { sip::sndSetSetting(sip::AudDevCap::OutputVolume, level, true); });
}

void SetMicrophoneVolume(int position)
{
    sip::post([level = position * 10] { sip::sndSetSetting(sip::AudDevCap::InputVolume, level, true); });
}

// Only an answered or an ended call is reported, with the state the engine holds now.
void OnCallState(int callId, const sip::CallEvent&)
{
    if (!OnCallStateChange)
        return;
    sip::CallInfo info;
    if (sip::callGetInfo(callId, &info) != sip::Success)
        return;
    if (info.state != sip::InvState::Confirmed && info.state != sip::InvState::Disconnected)
        return;
    CallStateChange c;
    c.callId = callId;
    c.state = info.state == sip::InvState::Confirmed ? CallStateChange::State::Answered : CallStateChange::State::Ended;
    c.lastStatus = info.lastStatus;
    c.connectSeconds = info.connectDurationMs / 1000;
    OnCallStateChange(c);
}

// Connects an active call's audio with the sound device both ways; any other media status
// disconnects it. Touches the engine only.
void OnCallMediaState(int callId)
{
    sip::CallInfo info;
    if (sip::callGetInfo(callId, &info) != sip::Success)
        return;
    if (info.mediaStatus == sip::MediaStatus::Active) {
        sip::confConnect(info.confSlot, 0);
        sip::confConnect(0, info.confSlot);
    } else {
        sip::confDisconnect(info.confSlot, 0);
        sip::confDisconnect(0, info.confSlot);
    }
}

// Neither answered nor rejected: the call stays pending until its caller gives up.
void OnIncomingCall(int, int, const sip::IncomingData&) { }

void OnRegState(int) { }

void OnCallTransferStatus(int, int, const std::string&, bool, bool*) { }

void OnBuddyState(int) { }

void OnPager(int, const std::string&, const std::string&, const std::string&, const std::string&, const std::string&) {
}

void OnPagerStatus(int, const std::string&, const std::string&, int, const std::string&) { }

void OnNatDetect(const sip::NatDetectResult&) { }

} // namespace zuvi::sipstack

namespace {

using namespace zuvi::sipstack;

// The set-up over the engine: the functions above.
class EngineSipSetup final : public zuvi::client::SipSetup {
public:
    void start() override { InitSipStack(); }
    void shutDown() override { DestroySipStack(); }
    void registerAccount(const QString& user, const QString& password) override { RegisterSipAccount(user, password); }
    void registerLoginAccount(const QString& user, const QString& password) override
    {
        RegisterLoginAccount(user, password);
    }
    int removeAccounts() override { return UnregisterSipAccounts(); }
    bool placeCall(const std::string& uri) override { return PlaceCall(uri); }
    void hangUp() override { HangUpCall(); }
    int callId() const override { return SipCallId; }
    void setSpeakerVolume(int position) override { SetSpeakerVolume(position); }
    void setMicrophoneVolume(int position) override { SetMicrophoneVolume(position); }
    void setCallStateHandler(std::function<void(const CallStateChange&)> handler) override
    {
        OnCallStateChange = std::move(handler);
    }
};

EngineSipSetup g_engineSetup;
zuvi::client::SipSetup* g_setup = &g_engineSetup;

} // namespace

zuvi::client::SipSetup& Sip() { return *g_setup; }

void UseSipSetup(zuvi::client::SipSetup* setup) { g_setup = setup ? setup : &g_engineSetup; }
