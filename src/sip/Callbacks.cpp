// SIP engine: the library's callbacks, handed to the engine they belong to.
#include "Callbacks.h"
#include "CallStatus.h"
#include "Engine.h"
#include "Text.h"

namespace zuvi::sip {
namespace {

Engine* fromCore(LinphoneCore* lc)
{
    LinphoneCoreCbs* cbs = linphone_core_get_current_callbacks(lc);
    return cbs ? static_cast<Engine*>(linphone_core_cbs_get_user_data(cbs)) : nullptr;
}

} // namespace

void cbCallState(LinphoneCore* lc, LinphoneCall* call, LinphoneCallState st, const char* msg)
{
    if (Engine* e = fromCore(lc)) {
        e->kick();
        e->onCallStateChanged(call, st, msg);
    }
}

void cbRegState(LinphoneCore* lc, LinphoneProxyConfig* acc, LinphoneRegistrationState st, const char*)
{
    Engine* e = fromCore(lc);
    if (!e)
        return;
    e->kick();
    for (int i = 0; i < MaxAccounts; ++i) {
        AccountSlot& a = e->accounts[size_t(i)];
        if (a.acc != acc)
            continue;
        if (st == LinphoneRegistrationOk && !a.pub)
            e->publish(a);
        if (e->cb.onRegState)
            e->cb.onRegState(i);
    }
}

void cbMessage(LinphoneCore* lc, LinphoneChatRoom*, LinphoneChatMessage* m)
{
    Engine* e = fromCore(lc);
    if (!e)
        return;
    e->kick();
    if (!e->cb.onPager)
        return;
    std::string body = fromUtf8(str(linphone_chat_message_get_utf8_text(m)));
    std::string type = str(linphone_chat_message_get_content_type(m));
    e->cb.onPager(InvalidId, addressText(linphone_chat_message_get_from_address(m)),
        addressText(linphone_chat_message_get_to_address(m)), std::string(), type, body);
}

void cbTransfer(LinphoneCore* lc, LinphoneCall* call, LinphoneCallState st)
{
    Engine* e = fromCore(lc);
    if (!e)
        return;
    e->kick();
    if (!e->cb.onCallTransferStatus)
        return;
    int slot = e->slotOf(call);
    if (slot == InvalidId)
        return;
    int code = 100;
    bool final = false;
    switch (st) {
    case LinphoneCallStateOutgoingRinging:
        code = 180;
        break;
    case LinphoneCallStateConnected:
        code = 200;
        final = true;
        break;
    case LinphoneCallStateError:
        code = 500;
        final = true;
        break;
    default:
        break;
    }
    bool cont = true;
    e->cb.onCallTransferStatus(slot, code, statusText(code), final, &cont);
}

// A publication finished or failed: a status change waiting for it can go now.
void cbPublishState(LinphoneCore* lc, LinphoneEvent*, LinphonePublishState)
{
    if (Engine* e = fromCore(lc))
        e->kick();
}

} // namespace zuvi::sip
