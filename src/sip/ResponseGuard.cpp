// SIP engine: a guard in front of the responses to the engine's own requests, which the library obeyed without end.
//
// belle-sip hands every response of a client transaction to its listeners through
// belle_sip_client_transaction_notify_response; libbellesip calls it through its PLT, and this
// module's definition comes first in the module's group (as the parser guard's do), so each
// response passes here before the refreshers or liblinphone see it:
// - 301/302 to an INVITE: liblinphone (Sal::processResponseEvent) resends the INVITE to the
//   Contact at once, for ever: a softswitch redirecting to the same target, or between two,
//   drew thousands of INVITEs a second. The engine lets a call follow at most MaxRedirects of
//   them, never to a target its chain has tried; the next is turned into 482 (Loop Detected)
//   without its Contact, and the call fails as any refused call.
// - A failure of a REGISTER, PUBLISH or SUBSCRIBE with a Retry-After: belle-sip's refresher
//   retries after exactly that many seconds (480, 404, 500 and 503 without a dialog), so
//   "Retry-After: 0" made it retry at once, for ever (44 000 REGISTERs in 30 s). The value is
//   raised to a floor that grows while the request keeps failing (retryFloorSeconds). Their
//   301/302 were followed at once as well (a registrar redirecting to itself drew 12 000 REGISTERs
//   in 7 s): bounded as an INVITE's; the refresher retries a 482 after its own delay (a minute).
// - 2xx to a first INVITE without a Contact: belle-sip cannot set the dialog's remote target, so the
//   answer was never acknowledged and the call stayed half set up until the hang-up button. The
//   answer is given the request's URI as Contact, so that it is acknowledged, and the engine ends
//   the call (answeredWithoutContact).
#include "ResponseGuard.h"

#include "Relocations.h"

#include <belle-sip/belle-sip.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

namespace zuvi::sip {
namespace {

std::mutex g_mutex; // the worker is the only caller; this keeps the tables whole regardless
ResponseScreen g_screen;

// The targets a request was sent to: its first one, then each redirect's.
using Targets = std::vector<std::string>;

// Redirect chains of the engine's INVITEs, by From tag: liblinphone resends the redirected INVITE
// with its From (and tag) unchanged and a new Call-ID.
struct Chain {
    std::string firstCallId; // the Call-ID the library knows the call by
    Targets targets;
};
std::map<std::string, Chain> g_chains;
// Refreshed requests (a refresher keeps its Call-ID), by Call-ID, until they succeed.
struct Refresh {
    int failures = 0; // in a row
    Targets targets;
};
std::map<std::string, Refresh> g_refreshes;
constexpr size_t MaxTracked = 32; // of each kind; the oldest goes first

template<class T> T& entry(std::map<std::string, T>& table, const std::string& key)
{
    if (table.size() >= MaxTracked && !table.count(key))
        table.erase(table.begin());
    return table[key];
}

// A URI as the redirect chain compares it: scheme, user, host (lower case) and port.
std::string targetOf(const belle_sip_uri_t* uri)
{
    if (!uri)
        return {};
    std::string host = belle_sip_uri_get_host(uri) ? belle_sip_uri_get_host(uri) : "";
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const char* user = belle_sip_uri_get_user(uri);
    int port = belle_sip_uri_get_port(uri);
    bool secure = belle_sip_uri_is_secure(uri) != 0;
    return std::string(secure ? "sips:" : "sip:") + (user ? std::string(user) + "@" : std::string()) + host + ":"
        + std::to_string(port > 0 ? port : (secure ? 5061 : 5060));
}

std::string callIdOf(belle_sip_message_t* msg)
{
    auto* h = belle_sip_message_get_header_by_type(msg, belle_sip_header_call_id_t);
    const char* id = h ? belle_sip_header_call_id_get_call_id(h) : nullptr;
    return id ? id : "";
}

std::string fromTagOf(belle_sip_message_t* msg)
{
    auto* from = belle_sip_message_get_header_by_type(msg, belle_sip_header_from_t);
    const char* tag = from ? belle_sip_header_from_get_tag(from) : nullptr;
    return tag ? tag : "";
}

// Whether a 301/302 may be followed: at most MaxRedirects in a chain, never to a target the chain
// has tried; the target is recorded when so.
bool mayFollow(Targets& targets, belle_sip_request_t* req, belle_sip_response_t* resp)
{
    auto* contact = belle_sip_message_get_header_by_type(BELLE_SIP_MESSAGE(resp), belle_sip_header_contact_t);
    const std::string target
        = targetOf(contact ? belle_sip_header_address_get_uri(BELLE_SIP_HEADER_ADDRESS(contact)) : nullptr);
    if (target.empty())
        return false;
    if (targets.empty())
        targets.push_back(targetOf(belle_sip_request_get_uri(req)));
    if (targets.size() > size_t(MaxRedirects) || std::find(targets.begin(), targets.end(), target) != targets.end())
        return false;
    targets.push_back(target);
    return true;
}

// A redirect not to be followed: a 482 without Contact, a failure as any other.
void refuseRedirect(belle_sip_response_t* resp)
{
    belle_sip_message_remove_header(BELLE_SIP_MESSAGE(resp), BELLE_SIP_CONTACT);
    belle_sip_response_set_status_code(resp, 482);
    belle_sip_response_set_reason_phrase(resp, "Loop Detected");
}

void screenRedirect(belle_sip_request_t* req, belle_sip_response_t* resp)
{
    auto* msg = BELLE_SIP_MESSAGE(resp);
    const std::string tag = fromTagOf(msg);
    std::lock_guard l(g_mutex);
    if (!tag.empty()) {
        Chain& chain = entry(g_chains, tag);
        if (chain.firstCallId.empty())
            chain.firstCallId = callIdOf(msg);
        if (mayFollow(chain.targets, req, resp))
            return;
    }
    refuseRedirect(resp);
}

// A final response of a refreshed request: its redirects are bounded as an INVITE's, and its
// Retry-After keeps the floor.
void screenRefresh(belle_sip_request_t* req, belle_sip_response_t* resp, int code)
{
    auto* msg = BELLE_SIP_MESSAGE(resp);
    const std::string callId = callIdOf(msg);
    std::lock_guard l(g_mutex);
    if (code < 300) {
        g_refreshes.erase(callId);
        return;
    }
    if (code == 401 || code == 407) // a challenge is part of an ordinary registration
        return;
    Refresh& refresh = entry(g_refreshes, callId);
    if (code == 301 || code == 302) {
        if (!mayFollow(refresh.targets, req, resp))
            refuseRedirect(resp);
        return;
    }
    auto* retry = belle_sip_message_get_header_by_type(msg, belle_sip_header_retry_after_t);
    int floor = retryFloorSeconds(++refresh.failures);
    if (retry && belle_sip_header_retry_after_get_retry_after(retry) < floor)
        belle_sip_header_retry_after_set_retry_after(retry, floor);
}

void screenAnswer(belle_sip_request_t* req, belle_sip_response_t* resp)
{
    auto* msg = BELLE_SIP_MESSAGE(resp);
    if (belle_sip_message_get_header_by_type(msg, belle_sip_header_contact_t))
        return;
    // A re-INVITE's dialog has its remote target already.
    auto* to = belle_sip_message_get_header_by_type(BELLE_SIP_MESSAGE(req), belle_sip_header_to_t);
    if (!to || belle_sip_header_to_get_tag(to))
        return;
    belle_sip_uri_t* target = belle_sip_request_get_uri(req);
    if (!target)
        return;
    auto* address
        = belle_sip_header_address_create(nullptr, BELLE_SIP_URI(belle_sip_object_clone(BELLE_SIP_OBJECT(target))));
    belle_sip_object_ref(address);
    belle_sip_message_add_header(msg, BELLE_SIP_HEADER(belle_sip_header_contact_create(address)));
    belle_sip_object_unref(address);
    // The library knows a redirected call by the Call-ID of its first INVITE.
    const std::string tag = fromTagOf(msg);
    std::string callId = callIdOf(msg);
    std::lock_guard l(g_mutex);
    if (auto it = g_chains.find(tag); it != g_chains.end() && !it->second.firstCallId.empty())
        callId = it->second.firstCallId;
    if (g_screen.answeredWithoutContact && !callId.empty())
        g_screen.answeredWithoutContact(g_screen.context, callId.c_str());
}

void screen(belle_sip_client_transaction_t* t, belle_sip_response_t* resp)
{
    belle_sip_request_t* req = belle_sip_transaction_get_request(BELLE_SIP_TRANSACTION(t));
    const char* method = req ? belle_sip_request_get_method(req) : nullptr;
    if (!method)
        return;
    const int code = belle_sip_response_get_status_code(resp);
    const std::string_view m(method);
    if (m == "INVITE") {
        if (code == 301 || code == 302)
            screenRedirect(req, resp);
        else if (code >= 200 && code < 300)
            screenAnswer(req, resp);
    } else if ((m == "REGISTER" || m == "PUBLISH" || m == "SUBSCRIBE") && code >= 200) {
        screenRefresh(req, resp, code);
    }
}

} // namespace
} // namespace zuvi::sip

extern "C" __attribute__((visibility("default"))) void belle_sip_client_transaction_notify_response(
    belle_sip_client_transaction_t* t, belle_sip_response_t* resp)
{
    using Notify = void (*)(belle_sip_client_transaction_t*, belle_sip_response_t*);
    static const Notify real
        = reinterpret_cast<Notify>(dlsym(RTLD_NEXT, "belle_sip_client_transaction_notify_response"));
    if (t && resp)
        zuvi::sip::screen(t, resp);
    if (real)
        real(t, resp);
}

extern "C" __attribute__((visibility("hidden"))) void zuvi_guarded_notify_response(belle_sip_client_transaction_t*,
    belle_sip_response_t*) __attribute__((alias("belle_sip_client_transaction_notify_response")));

namespace zuvi::sip {

int retryFloorSeconds(int failuresInARow)
{
    int floor = 5;
    for (int i = 1; i < failuresInARow && floor < 300; ++i)
        floor *= 2;
    return std::min(floor, 300);
}

void setResponseScreen(const ResponseScreen& screen)
{
    std::lock_guard l(g_mutex);
    g_screen = screen;
    g_refreshes.clear();
    g_chains.clear();
}

std::string responseGuardProblem()
{
    const char* symbol = "belle_sip_client_transaction_notify_response";
    switch (relocatedTo("libbellesip", symbol, reinterpret_cast<const void*>(&zuvi_guarded_notify_response))) {
    case -1:
        return std::string("libbellesip does not call ") + symbol + " through its relocations";
    case 0:
        return std::string("libbellesip's ") + symbol + " is not the engine's guard";
    default:
        return {};
    }
}

} // namespace zuvi::sip
