// SIP engine: the library's callbacks, handed to the engine they belong to.
#pragma once

#include <linphone/core.h>

namespace zuvi::sip {

// On the SIP worker, inside linphone_core_iterate.
void cbCallState(LinphoneCore* lc, LinphoneCall* call, LinphoneCallState st, const char* msg);
void cbRegState(LinphoneCore* lc, LinphoneProxyConfig* acc, LinphoneRegistrationState st, const char*);
void cbMessage(LinphoneCore* lc, LinphoneChatRoom*, LinphoneChatMessage* m);
void cbTransfer(LinphoneCore* lc, LinphoneCall* call, LinphoneCallState st);
void cbPublishState(LinphoneCore* lc, LinphoneEvent*, LinphonePublishState);

} // namespace zuvi::sip
