// SIP engine: guards in front of belle-sip's message parser and dispatch against hostile peers.
//
// belle-sip 5.1's channel turns the bytes it receives into messages with
// belle_sip_message_parse_raw, and two kinds of result kill the process:
// - A message that consumed nothing (a start line without headers, "SIP/2.0 200 OK\r\n\r\n").
//   The channel keeps it although it is unowned; the main loop's object pool frees it at the end
//   of the iteration, and the channel's next reset (its buffer filled without a line end, a TCP
//   connection closing, the listening point closing at shut-down) unrefs the freed object.
// - A multipart body without ";boundary=": the channel reads the boundary through a null
//   pointer. (With one, the multipart body handler of this version crashes on bodies that do not
//   match it when liblinphone reads an INVITE's body: the dispatch refuses those, below.)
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
//   its headers ('?') is over MaxUriPart. Runs the parser reads in linear time (header names,
//   parameters, Call-IDs) are not counted.
// A message that parses but that RFC 3261 calls malformed (see malformed()) is marked for the
// dispatch, which answers it 400.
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
// It refuses, without a transaction: an INVITE opening a call from any peer but the softswitch
// (403: it would hold a call slot for as long as its sender liked), a REFER (603: the library
// called whatever it named, on the user's account), a malformed request (400), a Request-URI
// of another scheme than sip or sips (416), a multipart body
// in anything but a MESSAGE (415, or dropped in a response); and it drops an ACK that no
// transaction or dialog takes (the library answered it 405).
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

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>
#include <strings.h>

// Exported by libbellesip, declared in its private headers only.
extern "C" belle_sip_server_transaction_t* belle_sip_provider_find_matching_server_transaction(
    belle_sip_provider_t* prov, belle_sip_request_t* req);
extern "C" belle_sip_dialog_t* belle_sip_provider_find_dialog_from_message(
    belle_sip_provider_t* prov, belle_sip_message_t* msg, int as_uas);

namespace {

std::atomic<unsigned long> g_refused{0}, g_oversized{0}, g_strayCancels{0}, g_subscriptions{0}, g_orphans{0},
    g_strangersCalls{0}, g_refers{0}, g_strayAcks{0}, g_invalid{0};

constexpr size_t MaxHeaderLines = 128;
constexpr size_t MaxHeaderLine = 4096;
constexpr size_t MaxRun = 128;
constexpr size_t LongRun = 32; // runs up to this long cost the parser nothing worth counting
constexpr size_t RunBudget = 4 * MaxRun * MaxRun;
constexpr size_t MaxUriPart = 256;
// Far above any SDP or presence document, and all the channel's buffer holds.
constexpr size_t MaxBody = 65535;
// The name under which the parser guard marks a malformed message for the dispatch.
constexpr const char* MalformedMark = "zuvi-malformed";

bool nameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'; }

// Whether a header line (name up to its colon) is of one of `names`, case aside.
bool headerIs(const char* line, const char* end, std::initializer_list<const char*> names)
{
    const char* colon = static_cast<const char*>(std::memchr(line, ':', size_t(end - line)));
    if (!colon)
        return false;
    const char* nameEnd = colon;
    while (nameEnd > line && (nameEnd[-1] == ' ' || nameEnd[-1] == '\t'))
        --nameEnd;
    for (const char* n : names)
        if (strlen(n) == size_t(nameEnd - line) && strncasecmp(line, n, size_t(nameEnd - line)) == 0)
            return true;
    return false;
}

// Whether the line at `p` begins with a header's name: a run of name characters, then spaces and
// a colon. (A line without that colon is no header, and the parser reads its words as it would a
// host: "Via SIP/2.0/UDP <2 KB host>" took a second.)
bool headerName(const char* p, const char* end)
{
    while (p < end && nameChar(*p))
        ++p;
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    return p < end && *p == ':';
}

// Whether the header section the channel hands over (start line, headers, blank line) is beyond
// what any real peer sends, and would keep the parser busy. The parser's time grows with the
// square of a host's or user's length; a header's name, a parameter's name or value (after ';'
// or '=') and a Call-ID cost it their length only (2 KB of one, about a millisecond), and their
// runs are not counted. (A quoted string is counted: an escaped backslash before its closing
// quote would let a host pass for quoted.)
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
        const bool folded = !startLine && (line[0] == ' ' || line[0] == '\t');
        const bool cheapLine = !startLine && !folded && headerIs(line, next, {"Call-ID", "i"});
        bool cheap = false;
        char before = 0; // the last character before the run that is not a space
        for (const char* p = line; p < next; ++p) {
            if (nameChar(*p)) {
                if (run++ == 0)
                    cheap = cheapLine || before == ';' || before == '='
                        || (p == line && !startLine && headerName(p, next));
                continue;
            }
            if (run > 0 && !cheap) {
                if (run > MaxRun)
                    return true;
                if (run > LongRun && (budget += run * run) > RunBudget)
                    return true;
            }
            run = 0;
            if (*p != ' ' && *p != '\t')
                before = *p;
        }
        if (run > 0 && !cheap && run > MaxRun)
            return true;
        if (run > LongRun && !cheap && (budget += run * run) > RunBudget)
            return true;
        run = 0;
        startLine = false;
        line = next;
    }
    return false;
}

// What a peer sends that RFC 3261 calls malformed but the library's parser takes in: a
// Content-Length that is not a number (the library then drops the header, and a negative one
// made an INVITE with no body), spaces inside an address's angle brackets, a request line with
// more than two spaces, and numbers beyond their range (a CSeq of 2^31 or more, a Max-Forwards
// over 255, an expiry of 2^32 or more). Such a request is answered 400 at the dispatch.
bool malformed(const char* buff, size_t length)
{
    const char* end = buff + length;
    const char* line = buff;
    bool startLine = true;
    auto number = [](const char* p, const char* e, unsigned long long limit) {
        while (p < e && (*p == ' ' || *p == '\t'))
            ++p;
        const char* digits = p;
        unsigned long long v = 0;
        while (p < e && *p >= '0' && *p <= '9') {
            if ((v = v * 10 + unsigned(*p - '0')) > limit)
                return false;
            ++p;
        }
        return p > digits;
    };
    while (line < end) {
        const char* eol = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
        const char* next = eol ? eol + 1 : end;
        const char* text = next;
        while (text > line && (text[-1] == '\n' || text[-1] == '\r'))
            --text;
        if (startLine) {
            startLine = false;
            if (!(text - line >= 4 && std::memcmp(line, "SIP/", 4) == 0)
                && std::count_if(line, text, [](char c) { return c == ' ' || c == '\t'; }) > 2)
                return true;
            line = next;
            continue;
        }
        if (text == line)
            break; // the blank line
        const char* colon = static_cast<const char*>(std::memchr(line, ':', size_t(text - line)));
        const char* value = colon ? colon + 1 : text;
        // A folded continuation belongs to the line before: only whole lines are read.
        if (line[0] != ' ' && line[0] != '\t' && colon) {
            if (headerIs(line, text, {"Content-Length", "l"}) && !number(value, text, MaxBody * 16ULL))
                return true;
            if (headerIs(line, text, {"CSeq"}) && !number(value, text, 0x7fffffffULL))
                return true;
            if (headerIs(line, text, {"Max-Forwards"}) && !number(value, text, 255))
                return true;
            if (headerIs(line, text, {"Expires"}) && !number(value, text, 0xffffffffULL))
                return true;
            if (headerIs(line, text,
                    {"From", "f", "To", "t", "Contact", "m", "Route", "Record-Route", "Reply-To", "Refer-To", "r",
                        "Referred-By", "b"})) {
                bool quoted = false;
                for (const char* p = value; p < text; ++p) {
                    if (quoted && *p == '\\')
                        ++p; // a quoted pair
                    else if (*p == '"')
                        quoted = !quoted;
                    else if (!quoted
                        && ((*p == '<' && p + 1 < text && (p[1] == ' ' || p[1] == '\t'))
                            || (*p == '>' && (p[-1] == ' ' || p[-1] == '\t'))))
                        return true;
                }
            }
        }
        line = next;
    }
    return false;
}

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
    // A multipart body without a boundary: the channel reads the boundary through a null pointer.
    // With one, the dispatch decides (multipartRefused).
    const char* main = type ? belle_sip_header_content_type_get_type(type) : nullptr;
    if (!main || strcasecmp(main, "multipart") != 0)
        return false;
    const char* boundary = belle_sip_parameters_get_parameter(BELLE_SIP_PARAMETERS(type), "boundary");
    return !boundary || !*boundary;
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
        // The headers the parser read, for the dispatch's answer.
        if (malformed(buff, consumed))
            belle_sip_object_data_set(BELLE_SIP_OBJECT(msg), MalformedMark, reinterpret_cast<void*>(1), nullptr);
    }
    return msg;
}

// The guard's own address, whatever the lookup of its name finds.
extern "C" __attribute__((visibility("hidden"))) belle_sip_message_t* zuvi_guarded_parse_raw(
    const char*, size_t, size_t*) __attribute__((alias("belle_sip_message_parse_raw")));

namespace {

std::mutex g_softswitchMutex;
std::set<std::string> g_softswitches; // "address port"

// The addresses a request came from, "address port": its first Via as the channel marked it
// (received, rport), and the port the Via names (a connection's own port is not its listening
// port).
std::vector<std::string> origins(belle_sip_request_t* request)
{
    auto* via = BELLE_SIP_HEADER_VIA(belle_sip_message_get_header(BELLE_SIP_MESSAGE(request), "via"));
    if (!via)
        return {};
    const char* received = belle_sip_header_via_get_received(via);
    const char* host = received ? received : belle_sip_header_via_get_host(via);
    const std::string address = std::string(host ? host : "") + " ";
    std::vector<std::string> all{address + std::to_string(belle_sip_header_via_get_listening_port(via))};
    if (const int rport = belle_sip_header_via_get_rport(via); rport > 0)
        all.push_back(address + std::to_string(rport));
    return all;
}

// The method of a request, "" for a response.
std::string methodOf(belle_sip_message_t* msg)
{
    if (!BELLE_SIP_OBJECT_IS_INSTANCE_OF(msg, belle_sip_request_t))
        return {};
    const char* method = belle_sip_request_get_method(BELLE_SIP_REQUEST(msg));
    return method ? method : "";
}

bool fromSoftswitch(belle_sip_request_t* request)
{
    const std::vector<std::string> from = origins(request);
    std::lock_guard l(g_softswitchMutex);
    return std::any_of(from.begin(), from.end(), [](const std::string& o) { return g_softswitches.count(o) != 0; });
}

// A presence SUBSCRIBE that none of the softswitches sent.
bool strangersSubscription(belle_sip_message_t* msg)
{
    if (methodOf(msg) != "SUBSCRIBE")
        return false;
    auto* event = belle_sip_message_get_header_by_type(msg, belle_sip_header_event_t);
    const char* package = event ? belle_sip_header_event_get_package_name(event) : nullptr;
    if (!package || strcasecmp(package, "presence") != 0)
        return false;
    return !fromSoftswitch(BELLE_SIP_REQUEST(msg));
}

// An INVITE that opens a call (no To tag) and that none of the softswitches sent: the library
// would give it a call slot for as long as its sender keeps it pending.
bool strangersCall(belle_sip_message_t* msg)
{
    if (methodOf(msg) != "INVITE")
        return false;
    auto* to = belle_sip_message_get_header_by_type(msg, belle_sip_header_to_t);
    if (to && belle_sip_header_to_get_tag(to))
        return false;
    return !fromSoftswitch(BELLE_SIP_REQUEST(msg));
}

// An ACK that no transaction or dialog of the library takes: the ACK of a response sent without
// a transaction (the guard's refusals, the library's 481 and 405), or of nothing. The library
// answered those with 405; an ACK is never answered.
bool strayAck(belle_sip_provider_t* prov, belle_sip_message_t* msg)
{
    if (methodOf(msg) != "ACK")
        return false;
    return !belle_sip_provider_find_matching_server_transaction(prov, BELLE_SIP_REQUEST(msg))
        && !belle_sip_provider_find_dialog_from_message(prov, msg, 1);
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

// A request the parser guard marked malformed, or whose CSeq names another method: answered 400
// (the library answered such an OPTIONS 200, and took such an INVITE as a call). An ACK whose
// CSeq names the INVITE it acknowledges is left to the library, as it always took it.
bool invalidRequest(belle_sip_message_t* msg)
{
    const std::string method = methodOf(msg);
    if (method.empty())
        return false;
    if (belle_sip_object_data_get(BELLE_SIP_OBJECT(msg), MalformedMark))
        return true;
    auto* cseq = belle_sip_message_get_header_by_type(msg, belle_sip_header_cseq_t);
    const char* cseqMethod = cseq ? belle_sip_header_cseq_get_method(cseq) : nullptr;
    return !cseqMethod || (method != cseqMethod && !(method == "ACK" && strcmp(cseqMethod, "INVITE") == 0));
}

// A multipart body (with its boundary) that liblinphone would read: in a response, or in a
// request other than a MESSAGE (which the engine declines unread). Its multipart handling
// crashed on parts that do not match what it expects; the softswitch's calls carry plain SDP.
bool multipartRefused(belle_sip_message_t* msg)
{
    auto* type = belle_sip_message_get_header_by_type(msg, belle_sip_header_content_type_t);
    const char* main = type ? belle_sip_header_content_type_get_type(type) : nullptr;
    return main && strcasecmp(main, "multipart") == 0 && methodOf(msg) != "MESSAGE";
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
    // Refusals are answered without a transaction (as a stateless UAS): they keep nothing.
    auto refuse = [&](int code) {
        belle_sip_response_t* refusal = belle_sip_response_create_from_request(BELLE_SIP_REQUEST(msg), code);
        if (refusal)
            belle_sip_provider_send_response(prov, refusal);
        belle_sip_object_unref(msg);
    };
    if (msg && invalidRequest(msg)) {
        g_invalid.fetch_add(1, std::memory_order_relaxed);
        if (methodOf(msg) == "ACK")
            belle_sip_object_unref(msg);
        else
            refuse(400);
        return;
    }
    // A Request-URI of another scheme than sip or sips (RFC 3261 8.2.2.1; the library answered
    // such an OPTIONS 200). An ACK is never answered.
    if (msg && !methodOf(msg).empty() && !belle_sip_request_get_uri(BELLE_SIP_REQUEST(msg))) {
        g_invalid.fetch_add(1, std::memory_order_relaxed);
        if (methodOf(msg) == "ACK")
            belle_sip_object_unref(msg);
        else
            refuse(416);
        return;
    }
    if (msg && strangersSubscription(msg)) {
        g_subscriptions.fetch_add(1, std::memory_order_relaxed);
        refuse(403);
        return;
    }
    if (msg && strangersCall(msg)) {
        g_strangersCalls.fetch_add(1, std::memory_order_relaxed);
        refuse(403);
        return;
    }
    // No transfer: the library accepted any REFER (202) and placed the call it named, in a dialog
    // or out of one, on the user's account.
    if (msg && methodOf(msg) == "REFER") {
        g_refers.fetch_add(1, std::memory_order_relaxed);
        refuse(603);
        return;
    }
    if (msg && strayAck(prov, msg)) {
        g_strayAcks.fetch_add(1, std::memory_order_relaxed);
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
    if (msg && multipartRefused(msg)) {
        g_refused.fetch_add(1, std::memory_order_relaxed);
        const std::string method = methodOf(msg);
        if (method.empty() || method == "ACK") {
            belle_sip_object_unref(msg);
            return;
        }
        belle_sip_response_t* refusal = belle_sip_response_create_from_request(BELLE_SIP_REQUEST(msg), 415);
        if (refusal) {
            belle_sip_message_add_header(
                BELLE_SIP_MESSAGE(refusal), belle_sip_header_create("Accept", "application/sdp"));
            belle_sip_provider_send_response(prov, refusal);
        }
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
    counts->strangersCalls = g_strangersCalls.load(std::memory_order_relaxed);
    counts->refers = g_refers.load(std::memory_order_relaxed);
    counts->strayAcks = g_strayAcks.load(std::memory_order_relaxed);
    counts->invalid = g_invalid.load(std::memory_order_relaxed);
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
