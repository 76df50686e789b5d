// SIP engine: the guard in front of the responses to the engine's own requests (redirects, retry delays, 2xx without
// Contact).
#pragma once

#include <string>

namespace zuvi::sip {

// Redirects (301, 302) an outgoing call follows at most; a target it has tried is never followed again.
constexpr int MaxRedirects = 3;

// Floor of a Retry-After in a failure of a refreshed request (REGISTER, PUBLISH, SUBSCRIBE): 5 s
// after the first failure, doubling with each further one in a row, up to 300 s.
int retryFloorSeconds(int failuresInARow);

// How the guard tells the engine of its calls, by the Call-ID the library knows them by. Set by the
// engine while its core lives, empty without one. Set and called on the SIP worker only.
struct ResponseScreen {
    // The call's INVITE was answered 2xx without a Contact: the guard gave the answer the
    // request's URI as Contact, so that it is acknowledged; the engine ends the call.
    void (*answeredWithoutContact)(void* context, const char* callId) = nullptr;
    void* context = nullptr;
};
void setResponseScreen(const ResponseScreen& screen);

// The module's side: libbellesip's relocation of the client transactions' response notification
// leads to the module's guard. "" when so, else what is not.
std::string responseGuardProblem();

} // namespace zuvi::sip
