// SIP engine: calls: their slots, the library's call states, placing, ending and describing them.
#include "CallStatus.h"
#include "Engine.h"
#include "Text.h"
#include "Uris.h"

#include <algorithm>
#include <cstdint>

namespace zuvi::sip {

int Engine::slotOf(LinphoneCall* call) const
{
    auto v = reinterpret_cast<std::intptr_t>(linphone_call_get_user_data(call));
    return v > 0 && v <= MaxCalls ? static_cast<int>(v - 1) : InvalidId;
}

int Engine::freeCallSlot() const
{
    for (int i = 0; i < static_cast<int>(maxCalls); ++i)
        if (!calls[size_t(i)].call)
            return i;
    return InvalidId;
}

int Engine::accountOf(LinphoneCall* call) const
{
    const LinphoneCallParams* p = linphone_call_get_params(call);
    LinphoneProxyConfig* a = p ? linphone_call_params_get_proxy_config(p) : nullptr;
    for (int i = 0; i < MaxAccounts; ++i)
        if (a && accounts[size_t(i)].acc == a)
            return i;
    return accIsValidHere(defaultAcc) ? defaultAcc : InvalidId;
}

void Engine::bindCall(int slot, LinphoneCall* call, bool outgoing)
{
    CallSlot& c = calls[size_t(slot)];
    c = CallSlot{};
    c.call = linphone_call_ref(call);
    c.outgoing = outgoing;
    c.created = Clock::now();
    c.accId = accountOf(call);
    LinphoneCallLog* log = linphone_call_get_call_log(call);
    c.localUri = log
        ? addressText(outgoing ? linphone_call_log_get_from_address(log) : linphone_call_log_get_to_address(log))
        : std::string();
    c.remoteUri = addressText(linphone_call_get_remote_address(call));
    linphone_call_set_user_data(call, reinterpret_cast<void*>(static_cast<std::intptr_t>(slot + 1)));
}

void Engine::freeCall(int slot)
{
    CallSlot& c = calls[size_t(slot)];
    if (!c.call)
        return;
    linphone_call_set_user_data(c.call, nullptr);
    linphone_call_unref(c.call);
    c.call = nullptr;
}

void Engine::setState(int slot, InvState s, int code, const std::string& reason)
{
    CallSlot& c = calls[size_t(slot)];
    if (c.state == s)
        return;
    c.state = s;
    if (cb.onCallState)
        cb.onCallState(slot, CallEvent{code, reason});
}

int Engine::slotOfCallId(const char* callId) const
{
    LinphoneCall* call = core && callId ? linphone_core_get_call_by_callid(core, callId) : nullptr;
    return call ? slotOf(call) : InvalidId;
}

int Engine::endStatus(const CallSlot& c, LinphoneCall* call) const
{
    // An answer without a Contact was acknowledged and ended by the engine: a failed call.
    if (c.answeredWithoutContact)
        return 502;
    // An answered call ended as answered, whatever became of its BYE (a far end or a
    // softswitch gone answers it with 408 or 503, or never) or of its media.
    if (c.wasConnected)
        return 200;
    const LinphoneErrorInfo* ei = linphone_call_get_error_info(call);
    int code = ei ? linphone_error_info_get_protocol_code(ei) : 0;
    if (code >= 300)
        return code;
    if (c.declinedByUs)
        return c.declineCode;
    if (!c.outgoing)
        return 487; // the caller gave up
    LinphoneReason r = linphone_call_get_reason(call);
    if (r == LinphoneReasonNone)
        return 487; // cancelled (by us, or by the caller for an incoming call)
    return codeOfReason(r);
}

void Engine::onCallStateChanged(LinphoneCall* call, LinphoneCallState st, const char* msg)
{
    int slot = slotOf(call);
    if (slot == InvalidId && st == LinphoneCallStateOutgoingInit && pendingOutgoing != InvalidId) {
        slot = pendingOutgoing;
        bindCall(slot, call, true);
    }
    if (st == LinphoneCallStateIncomingReceived && slot == InvalidId) {
        slot = freeCallSlot();
        if (slot == InvalidId) {
            linphone_call_decline(call, LinphoneReasonBusy);
            return;
        }
        bindCall(slot, call, false);
        CallSlot& c = calls[size_t(slot)];
        c.state = InvState::Incoming;
        c.lastStatus = 100;
        if (cb.onIncomingCall)
            cb.onIncomingCall(c.accId, slot, IncomingData{c.remoteUri, c.localUri});
        return;
    }
    if (slot == InvalidId)
        return;
    CallSlot& c = calls[size_t(slot)];
    switch (st) {
    case LinphoneCallStateOutgoingInit:
    case LinphoneCallStateOutgoingProgress:
        setState(slot, InvState::Calling);
        break;
    case LinphoneCallStateOutgoingRinging:
    case LinphoneCallStateOutgoingEarlyMedia:
    case LinphoneCallStateIncomingEarlyMedia:
        c.lastStatus = st == LinphoneCallStateOutgoingRinging ? 180 : 183;
        c.lastText = statusText(c.lastStatus);
        setState(slot, InvState::Early, c.lastStatus, c.lastText);
        break;
    case LinphoneCallStateConnected:
        if (c.answeredWithoutContact) {
            // The ACK goes out once this callback returns; the BYE follows it.
            worker.post([this, call = linphone_call_ref(call)] {
                LinphoneCallState now = linphone_call_get_state(call);
                if (now != LinphoneCallStateEnd && now != LinphoneCallStateError && now != LinphoneCallStateReleased)
                    linphone_call_terminate(call);
                linphone_call_unref(call);
            });
            break;
        }
        if (!c.wasConnected) {
            c.wasConnected = true;
            c.connected = Clock::now();
        }
        c.lastStatus = 200;
        c.lastText = "OK";
        setState(slot, InvState::Connecting, 200, "OK");
        if (calls[size_t(slot)].call == call)
            setState(slot, InvState::Confirmed, 200, "OK");
        break;
    case LinphoneCallStateStreamsRunning:
        if (c.answeredWithoutContact)
            break;
        c.media = MediaStatus::Active;
        applyAudio(slot);
        if (cb.onCallMediaState)
            cb.onCallMediaState(slot);
        break;
    case LinphoneCallStatePaused:
    case LinphoneCallStatePausedByRemote:
        c.media = st == LinphoneCallStatePaused ? MediaStatus::LocalHold : MediaStatus::RemoteHold;
        if (cb.onCallMediaState)
            cb.onCallMediaState(slot);
        break;
    case LinphoneCallStateEnd:
    case LinphoneCallStateError:
    case LinphoneCallStateReleased: {
        if (c.state != InvState::Disconnected) {
            c.lastStatus = endStatus(c, call);
            c.lastText = statusText(c.lastStatus);
            if (c.lastText.empty())
                c.lastText = fromUtf8(str(msg));
            c.ended = Clock::now();
            c.media = MediaStatus::None;
            setState(slot, InvState::Disconnected, c.lastStatus, c.lastText);
        }
        // The slot is free once the handlers have seen the end.
        if (calls[size_t(slot)].call == call)
            freeCall(slot);
        break;
    }
    default:
        break;
    }
}

Status callMakeCall(int accId, const std::string& dstUri, const CallSetting* opt, int* callId)
{
    CallSetting set = opt ? *opt : CallSetting{};
    return onStarted([&](Engine& e) -> Status {
        if (set.vidCnt != 0)
            return ENotSupported;
        if (!e.accIsValidHere(accId))
            return EInvalidArg;
        std::string uri = toUtf8(stripAngles(dstUri));
        if (!uriSyntaxOk(uri))
            return EInvalidUri;
        int slot = e.freeCallSlot();
        if (slot == InvalidId)
            return ETooMany;
        LinphoneAddress* addr = linphone_factory_create_address(linphone_factory_get(), uri.c_str());
        if (!addr)
            return EInvalidUri;
        LinphoneCallParams* params = linphone_core_create_call_params(e.core, nullptr);
        linphone_call_params_enable_video(params, FALSE);
        linphone_call_params_set_proxy_config(params, e.accounts[size_t(accId)].acc);
        e.pendingOutgoing = slot;
        LinphoneCall* call = linphone_core_invite_address_with_params(e.core, addr, params);
        e.pendingOutgoing = InvalidId;
        linphone_call_params_unref(params);
        linphone_address_unref(addr);
        if (!call)
            return EFailed;
        if (e.slotOf(call) == InvalidId && e.calls[size_t(slot)].call == nullptr
            && linphone_call_get_state(call) != LinphoneCallStateReleased) {
            e.bindCall(slot, call, true);
            e.calls[size_t(slot)].state = InvState::Calling;
        }
        e.calls[size_t(slot)].accId = accId;
        if (callId)
            *callId = slot;
        return Success;
    });
}

Status callHangup(int callId, unsigned code, const std::string*)
{
    return onStarted([&](Engine& e) -> Status {
        if (callId < 0 || callId >= MaxCalls || !e.calls[size_t(callId)].call)
            return EInvalidArg;
        CallSlot& c = e.calls[size_t(callId)];
        LinphoneCall* call = c.call;
        LinphoneCallState st = linphone_call_get_state(call);
        bool unansweredIncoming = !c.outgoing && !c.wasConnected
            && (st == LinphoneCallStateIncomingReceived || st == LinphoneCallStateIncomingEarlyMedia);
        if (unansweredIncoming) {
            int sc = code == 0 ? 603 : static_cast<int>(code);
            LinphoneReason r = sc == 486 ? LinphoneReasonBusy
                : sc == 404              ? LinphoneReasonNotFound
                : sc == 480              ? LinphoneReasonTemporarilyUnavailable
                                         : LinphoneReasonDeclined;
            c.declinedByUs = true;
            c.declineCode = sc;
            return linphone_call_decline(call, r) == 0 ? Success : EFailed;
        }
        return linphone_call_terminate(call) == 0 ? Success : EFailed;
    });
}

Status callGetInfo(int callId, CallInfo* info)
{
    if (!info)
        return EInvalidArg;
    return onStarted([&](Engine& e) -> Status {
        if (callId < 0 || callId >= MaxCalls || !e.calls[size_t(callId)].call)
            return EInvalidArg;
        const CallSlot& c = e.calls[size_t(callId)];
        auto ms = [](Clock::duration d) {
            return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
        };
        Clock::time_point end = c.state == InvState::Disconnected ? c.ended : Clock::now();
        *info = CallInfo{};
        info->id = callId;
        info->accId = c.accId;
        info->outgoing = c.outgoing;
        info->state = c.state;
        info->stateText = stateText(c.state);
        info->lastStatus = c.lastStatus;
        info->lastStatusText = c.lastText;
        info->connectDurationMs = c.wasConnected ? ms(end - c.connected) : 0;
        info->totalDurationMs = ms(end - c.created);
        info->mediaStatus = c.media;
        info->confSlot = callId + 1;
        info->localUri = c.localUri;
        info->remoteUri = c.remoteUri;
        return Success;
    });
}

bool callIsActive(int callId)
{
    return onEngine<bool>(false, [&](Engine& e) {
        return e.started && callId >= 0 && callId < MaxCalls && e.calls[size_t(callId)].call != nullptr;
    });
}

unsigned callGetCount()
{
    return onEngine<unsigned>(0, [](Engine& e) {
        return static_cast<unsigned>(std::count_if(e.calls.begin(), e.calls.end(), [](auto& c) { return c.call; }));
    });
}

} // namespace zuvi::sip
