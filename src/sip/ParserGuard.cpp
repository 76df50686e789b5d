// SIP engine: a guard in front of belle-sip's message parser that keeps two remote crashes out.
//
// belle-sip 5.1's channel turns the bytes it receives into messages with
// belle_sip_message_parse_raw, and two kinds of result kill the process:
// - A message that consumed nothing (a start line without headers, "SIP/2.0 200 OK\r\n\r\n").
//   The channel keeps it although it is unowned; the main loop's object pool frees it at the end
//   of the iteration, and the channel's next reset (its buffer filled without a line end, a TCP
//   connection closing, the listening point closing at shut-down) unrefs the freed object.
// - A multipart body: without ";boundary=" the channel reads the boundary through a null
//   pointer; with one, the multipart body handler of this version crashes on bodies that do not
//   match it when liblinphone reads an INVITE's body. The softphone's calls carry plain SDP.
// - A body that lies about its size (a Content-Length beyond any SIP body: the memory body
//   handler copies into a buffer it could not allocate), or that claims a Content-Encoding
//   (inflating a junk body crashes). The softswitch sends neither.
// - A message whose Via, From, To, Call-ID or CSeq header is missing or did not parse as that
//   header, or whose Expires is not a number: liblinphone's request handling reads them without
//   a check (a null header, or std::stoi throwing through C code).
// It also drops a CANCEL for which the library has no call (the INVITE was refused, or never
// came): liblinphone answers it 481 but still hands it to the refused call's ended operation,
// which opens a server transaction for it, never answers there and so never ends it: the
// transaction keeps the operation, its dialog and its messages (about 12 KB, 30 objects) until
// the core goes. Dropped, the CANCEL's sender retransmits it until its own timer ends, and a
// CANCEL that came ahead of its INVITE finds the call when it comes again.
// - A SUBSCRIBE without an Expires that is a number of 0 or more: liblinphone's acceptance copies
//   the request's Expires into its 200 without a check (a null header: SIGSEGV).
// - Headers beyond any real peer's, before the library parses them: its parser takes time in the
//   square of a host's, user's or URI parameter's length (a 2 KB Via host took more than a second,
//   60 KB minutes) and grows with the number of headers. Refused: more than MaxHeaderLines header
//   lines, a header line over MaxHeaderLine bytes, a run of name characters (letters, digits, '-')
//   over MaxRun, long runs whose squares sum over RunBudget, or a Request-URI whose part before
//   its headers ('?') is over MaxUriPart.
// This definition takes the library's place and turns all of these into a plain parse failure,
// which the channel skips. libbellesip calls the parser through its PLT, and the engine module
// that holds this file is opened with its libraries as one group in which the module comes
// first: the library's reference finds this definition (the program defines none), and
// dlsym(RTLD_NEXT) from here finds the library's.
//
// A second definition, of belle_sip_provider_dispatch_message, sees each message after the
// channel has marked its first Via with the address it came from: a presence SUBSCRIBE from any
// peer but the softswitch (addSoftswitch) is answered 403 there, where liblinphone would accept
// it from anyone. It also drops a request that matches a server transaction without a channel:
// when an INVITE's TCP connection closes while the INVITE is pending, its transaction loses the
// channel but stays (to repair the call), and a retransmission of the INVITE, over UDP or another
// connection, made the transaction resend its last response through the null channel (SIGSEGV in
// belle_sip_channel_queue_message). Dropped, the retransmission is absorbed. And it drops a
// message whose SDP body parses without an origin line ("o="): liblinphone reads the origin of an
// offer or answer unchecked (SIGSEGV in belle_sdp_origin_get_address). The body is complete only
// here: the channel reads it after the parser has seen the headers.
//
// The start-line sscanf guard lives in the program (StartLineGuard.cpp): libc is in the global
// scope, which libbellesip searches before the module's group.
#include "ParserGuard.h"
#include "Ports.h"
#include "Relocations.h"
#include "ResponseGuard.h"

#include <belle-sip/belle-sip.h>
#include <dlfcn.h>
#include <netdb.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <strings.h>

// Exported by libbellesip, declared in its private headers only.
extern "C" belle_sip_server_transaction_t* belle_sip_provider_find_matching_server_transaction(
    belle_sip_provider_t* prov, belle_sip_request_t* req);

namespace {

std::atomic<unsigned long> g_refused{0}, g_oversized{0}, g_strayCancels{0}, g_subscriptions{0}, g_orphans{0};

constexpr size_t MaxHeaderLines = 128;
constexpr size_t MaxHeaderLine = 4096;
constexpr size_t MaxRun = 128;
constexpr size_t LongRun = 32; // runs up to this long cost the parser nothing worth counting
constexpr size_t RunBudget = 4 * MaxRun * MaxRun;
constexpr size_t MaxUriPart = 256;

bool nameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'; }

// Whether the header section the channel hands over (start line, headers, blank line) is beyond
// what any real peer sends, and would keep the parser busy.
bool oversized(const char* buff, size_t length)
{
    size_t lines = 0, budget = 0, run = 0;
    const char* end = buff + length;
    const char* line = buff;
    bool startLine = true;
    while (line < end) {
        const char* eol = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
        const char* next = eol ? eol + 1 : end;
        const size_t size = size_t(next - line);
        if (startLine) {
            // The Request-URI up to its headers: its parameters cost the parser the square of
            // their length. A status line's reason phrase costs nothing.
            const char* uri = static_cast<const char*>(std::memchr(line, ' ', size));
            if (uri && !(size >= 4 && std::memcmp(line, "SIP/", 4) == 0)) {
                const char* uriEnd = uri + 1;
                while (uriEnd < next && *uriEnd != ' ' && *uriEnd != '?' && *uriEnd != '\r' && *uriEnd != '\n')
                    ++uriEnd;
                if (size_t(uriEnd - uri - 1) > MaxUriPart)
                    return true;
            }
        } else if (size == 1 || (size == 2 && line[0] == '\r')) {
            break; // the blank line: a body is no header
        } else if (size > MaxHeaderLine || ++lines > MaxHeaderLines) {
            return true;
        }
        for (const char* p = line; p < next; ++p) {
            if (nameChar(*p)) {
                ++run;
                continue;
            }
            if (run > MaxRun)
                return true;
            if (run > LongRun && (budget += run * run) > RunBudget)
                return true;
            run = 0;
        }
        startLine = false;
        line = next;
    }
    return run > MaxRun;
}

// Far above any SDP or presence document, and all the channel's buffer holds.
constexpr size_t MaxBody = 65535;

// A header of that name that is present but did not parse as its type.
bool untyped(belle_sip_message_t* msg, const char* name, bool typedPresent)
{
    return !typedPresent && belle_sip_message_get_header(msg, name);
}

// What the channel or the library above it could not take safely.
bool unsafe(belle_sip_message_t* msg, size_t consumed)
{
    if (consumed == 0)
        return true;
    auto* from = belle_sip_message_get_header_by_type(msg, belle_sip_header_from_t);
    auto* to = belle_sip_message_get_header_by_type(msg, belle_sip_header_to_t);
    auto* callId = belle_sip_message_get_header_by_type(msg, belle_sip_header_call_id_t);
    auto* cseq = belle_sip_message_get_header_by_type(msg, belle_sip_header_cseq_t);
    if (!belle_sip_message_get_header_by_type(msg, belle_sip_header_via_t) || !from || !to || !callId || !cseq)
        return true;
    auto hasUri = [](void* address) {
        auto* a = BELLE_SIP_HEADER_ADDRESS(address);
        return belle_sip_header_address_get_uri(a) || belle_sip_header_address_get_absolute_uri(a);
    };
    if (!hasUri(from) || !hasUri(to) || !belle_sip_header_call_id_get_call_id(callId)
        || !belle_sip_header_cseq_get_method(cseq))
        return true;
    auto* expires = belle_sip_message_get_header_by_type(msg, belle_sip_header_expires_t);
    if (untyped(msg, "Expires", expires))
        return true;
    // liblinphone's acceptance of a SUBSCRIBE copies its Expires into the 200 unchecked.
    if (BELLE_SIP_OBJECT_IS_INSTANCE_OF(msg, belle_sip_request_t)) {
        const char* method = belle_sip_request_get_method(BELLE_SIP_REQUEST(msg));
        if (method && strcmp(method, "SUBSCRIBE") == 0
            && (!expires || belle_sip_header_expires_get_expires(expires) < 0))
            return true;
    }
    auto* length = belle_sip_message_get_header_by_type(msg, belle_sip_header_content_length_t);
    if (untyped(msg, "Content-Length", length)
        || (length && belle_sip_header_content_length_get_content_length(length) > MaxBody))
        return true;
    if (belle_sip_message_get_header(msg, "Content-Encoding"))
        return true;
    // One Content-Type and one Content-Length at most: the layers above do not agree on which of
    // several they read.
    for (const char* name : {"Content-Type", "Content-Length"}) {
        const belle_sip_list_t* all = belle_sip_message_get_headers(msg, name);
        if (all && all->next)
            return true;
    }
    auto* type = belle_sip_message_get_header_by_type(msg, belle_sip_header_content_type_t);
    if (untyped(msg, "Content-Type", type))
        return true;
    const char* main = type ? belle_sip_header_content_type_get_type(type) : nullptr;
    return main && strcasecmp(main, "multipart") == 0;
}

bool (*g_hasCall)(void*, const char*) = nullptr;
void* g_hasCallContext = nullptr;

// A CANCEL that cancels nothing the library holds.
bool strayCancel(belle_sip_message_t* msg)
{
    if (!g_hasCall || !BELLE_SIP_OBJECT_IS_INSTANCE_OF(msg, belle_sip_request_t))
        return false;
    const char* method = belle_sip_request_get_method(BELLE_SIP_REQUEST(msg));
    if (!method || strcmp(method, "CANCEL") != 0)
        return false;
    auto* callId = belle_sip_message_get_header_by_type(msg, belle_sip_header_call_id_t);
    return !g_hasCall(g_hasCallContext, belle_sip_header_call_id_get_call_id(callId));
}

} // namespace

extern "C" __attribute__((visibility("default"))) belle_sip_message_t* belle_sip_message_parse_raw(
    const char* buff, size_t buff_length, size_t* message_length)
{
    using Parse = belle_sip_message_t* (*)(const char*, size_t, size_t*);
    static const Parse real = reinterpret_cast<Parse>(dlsym(RTLD_NEXT, "belle_sip_message_parse_raw"));
    if (!real)
        return nullptr;
    if (buff && oversized(buff, buff_length)) {
        g_oversized.fetch_add(1, std::memory_order_relaxed);
        if (message_length)
            *message_length = 0;
        return nullptr;
    }
    size_t consumed = 0;
    belle_sip_message_t* msg = real(buff, buff_length, &consumed);
    if (message_length)
        *message_length = consumed;
    if (msg) {
        const bool isUnsafe = unsafe(msg, consumed);
        const bool isStray = !isUnsafe && strayCancel(msg);
        if (isUnsafe || isStray) {
            (isUnsafe ? g_refused : g_strayCancels).fetch_add(1, std::memory_order_relaxed);
            // Unowned: this frees it (and takes it out of the pool).
            belle_sip_object_unref(msg);
            return nullptr;
        }
    }
    return msg;
}

// The guard's own address, whatever the lookup of its name finds.
extern "C" __attribute__((visibility("hidden"))) belle_sip_message_t* zuvi_guarded_parse_raw(
    const char*, size_t, size_t*) __attribute__((alias("belle_sip_message_parse_raw")));

namespace {

std::mutex g_softswitchMutex;
std::set<std::string> g_softswitches; // "address port"

// The address a request came from: its first Via as the channel marked it.
std::string origin(belle_sip_request_t* request)
{
    auto* via = BELLE_SIP_HEADER_VIA(belle_sip_message_get_header(BELLE_SIP_MESSAGE(request), "via"));
    if (!via)
        return {};
    const char* received = belle_sip_header_via_get_received(via);
    const char* host = received ? received : belle_sip_header_via_get_host(via);
    const int rport = belle_sip_header_via_get_rport(via);
    const int port = rport > 0 ? rport : belle_sip_header_via_get_listening_port(via);
    return std::string(host ? host : "") + " " + std::to_string(port);
}

// A presence SUBSCRIBE that none of the softswitches sent.
bool strangersSubscription(belle_sip_message_t* msg)
{
    if (!BELLE_SIP_OBJECT_IS_INSTANCE_OF(msg, belle_sip_request_t))
        return false;
    auto* request = BELLE_SIP_REQUEST(msg);
    const char* method = belle_sip_request_get_method(request);
    if (!method || strcmp(method, "SUBSCRIBE") != 0)
        return false;
    auto* event = belle_sip_message_get_header_by_type(msg, belle_sip_header_event_t);
    const char* package = event ? belle_sip_header_event_get_package_name(event) : nullptr;
    if (!package || strcasecmp(package, "presence") != 0)
        return false;
    std::lock_guard l(g_softswitchMutex);
    return g_softswitches.count(origin(request)) == 0;
}

// The head of belle-sip 5.1's transaction: its request and last response are read through the
// library's functions to check the layout before the channel is read.
struct TransactionHead {
    belle_sip_object_t base;
    belle_sip_provider_t* provider;
    belle_sip_request_t* request;
    belle_sip_response_t* lastResponse;
    void* channel;
};

// A request that matches a server transaction that has lost its channel.
bool orphanedRetransmission(belle_sip_provider_t* prov, belle_sip_message_t* msg)
{
    if (!BELLE_SIP_OBJECT_IS_INSTANCE_OF(msg, belle_sip_request_t))
        return false;
    belle_sip_server_transaction_t* t
        = belle_sip_provider_find_matching_server_transaction(prov, BELLE_SIP_REQUEST(msg));
    if (!t)
        return false;
    auto* base = BELLE_SIP_TRANSACTION(t);
    const auto* head = reinterpret_cast<const TransactionHead*>(t);
    return head->request == belle_sip_transaction_get_request(base)
        && head->lastResponse == belle_sip_transaction_get_response(base) && head->provider == prov && !head->channel;
}

// An SDP body that parses but has no origin.
bool sdpWithoutOrigin(belle_sip_message_t* msg)
{
    auto* type = belle_sip_message_get_header_by_type(msg, belle_sip_header_content_type_t);
    const char* main = type ? belle_sip_header_content_type_get_type(type) : nullptr;
    const char* sub = type ? belle_sip_header_content_type_get_subtype(type) : nullptr;
    if (!main || !sub || strcasecmp(main, "application") != 0 || strcasecmp(sub, "sdp") != 0)
        return false;
    const char* body = belle_sip_message_get_body(msg);
    const size_t size = belle_sip_message_get_body_size(msg);
    if (!body || size == 0)
        return false;
    const std::string text(body, strnlen(body, size));
    belle_sdp_session_description_t* sdp = belle_sdp_session_description_parse(text.c_str());
    if (!sdp)
        return false;
    belle_sip_object_ref(sdp);
    const bool missing = belle_sdp_session_description_get_origin(sdp) == nullptr;
    belle_sip_object_unref(sdp);
    return missing;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void belle_sip_provider_dispatch_message(
    belle_sip_provider_t* prov, belle_sip_message_t* msg)
{
    using Dispatch = void (*)(belle_sip_provider_t*, belle_sip_message_t*);
    static const Dispatch real = reinterpret_cast<Dispatch>(dlsym(RTLD_NEXT, "belle_sip_provider_dispatch_message"));
    if (msg && strangersSubscription(msg)) {
        g_subscriptions.fetch_add(1, std::memory_order_relaxed);
        belle_sip_response_t* refusal = belle_sip_response_create_from_request(BELLE_SIP_REQUEST(msg), 403);
        if (refusal)
            belle_sip_provider_send_response(prov, refusal);
        belle_sip_object_unref(msg);
        return;
    }
    if (msg && orphanedRetransmission(prov, msg)) {
        g_orphans.fetch_add(1, std::memory_order_relaxed);
        belle_sip_object_unref(msg);
        return;
    }
    if (msg && sdpWithoutOrigin(msg)) {
        g_refused.fetch_add(1, std::memory_order_relaxed);
        belle_sip_object_unref(msg);
        return;
    }
    if (real)
        real(prov, msg);
    else
        belle_sip_object_unref(msg);
}

extern "C" __attribute__((visibility("hidden"))) void zuvi_guarded_dispatch(belle_sip_provider_t*, belle_sip_message_t*)
    __attribute__((alias("belle_sip_provider_dispatch_message")));

extern "C" __attribute__((visibility("default"))) void zuvi_sip_guard_counts(zuvi::sip::GuardCounts* counts)
{
    counts->refused = g_refused.load(std::memory_order_relaxed);
    counts->oversized = g_oversized.load(std::memory_order_relaxed);
    counts->strayCancels = g_strayCancels.load(std::memory_order_relaxed);
    counts->subscriptions = g_subscriptions.load(std::memory_order_relaxed);
    counts->orphans = g_orphans.load(std::memory_order_relaxed);
}

extern "C" __attribute__((visibility("default"))) const char* zuvi_sip_guard_problem()
{
    static const std::string problem = zuvi::sip::messageParserGuardProblem();
    return problem.c_str();
}

namespace zuvi::sip {

void setCallLookup(bool (*hasCall)(void* context, const char* callId), void* context)
{
    g_hasCall = hasCall;
    g_hasCallContext = context;
}

std::string messageParserGuardProblem()
{
    // What libbellesip's own relocations were resolved to, against this module's definitions
    // (their hidden aliases: taking the exported names' addresses would go through the lookup).
    const struct {
        const char* symbol;
        const void* guard;
    } guards[] = {{"belle_sip_message_parse_raw", reinterpret_cast<const void*>(&zuvi_guarded_parse_raw)},
        {"belle_sip_provider_dispatch_message", reinterpret_cast<const void*>(&zuvi_guarded_dispatch)}};
    for (const auto& g : guards) {
        switch (relocatedTo("libbellesip", g.symbol, g.guard)) {
        case -1:
            return std::string("libbellesip does not call ") + g.symbol + " through its relocations";
        case 0:
            return std::string("libbellesip's ") + g.symbol + " is not the engine's guard";
        default:
            break;
        }
    }
    return responseGuardProblem();
}

bool messageParserGuarded() { return messageParserGuardProblem().empty(); }

void addSoftswitch(const std::string& uri)
{
    const std::vector<std::string> endpoints = endpointsOf(uri);
    std::lock_guard l(g_softswitchMutex);
    g_softswitches.insert(endpoints.begin(), endpoints.end());
}

} // namespace zuvi::sip
