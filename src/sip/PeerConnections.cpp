// SIP engine: what peers other than the softswitch may keep of the library: TCP connections held
// open, UDP channels left behind.
#include "Engine.h"
#include "Ports.h"

#include <belle-sip/belle-sip.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <malloc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

// Exported by liblinphone without a public header (as in EngineLoop.cpp).
extern "C" void* linphone_core_get_sal(const LinphoneCore* lc);
extern "C" void* sal_get_stack_impl(void* sal);

// Exported by belle-sip 5.1 from its internal channel.h and listeningpoint_internal.h.
struct belle_sip_channel;
using belle_sip_channel_t = struct belle_sip_channel;
extern "C" int belle_sip_channel_is_reliable(const belle_sip_channel_t* obj);
extern "C" const addrinfo* belle_sip_channel_get_peer(belle_sip_channel_t* obj);
extern "C" void belle_sip_channel_force_close(belle_sip_channel_t* obj);
extern "C" void belle_sip_listening_point_remove_channel(belle_sip_listening_point_t* lp, belle_sip_channel_t* chan);

namespace zuvi::sip {

void Engine::noteSoftswitch(const std::string& uri)
{
    std::string addr = addressOf(uri);
    if (!addr.empty() && std::find(softswitches.begin(), softswitches.end(), addr) == softswitches.end())
        softswitches.push_back(addr);
    for (const std::string& endpoint : endpointsOf(uri))
        if (std::find(softswitchEndpoints.begin(), softswitchEndpoints.end(), endpoint) == softswitchEndpoints.end())
            softswitchEndpoints.push_back(endpoint);
}

// belle-sip accepts every connection to the TCP port and keeps a channel, a socket and buffers
// for each as long as its peer holds it open: 3000 connections of one peer took 200 MB and 3000
// files. Once a second, the connections of peers other than the softswitch beyond the first
// MaxPeerConnections (in the order of their sockets) are shut down; the library reads their end
// and closes them as it closes any connection its peer ended.
void Engine::boundPeerConnections()
{
    Clock::time_point now = Clock::now();
    if (tcpPort <= 0 || now < nextPeerCheck)
        return;
    nextPeerCheck = now + std::chrono::seconds(1);
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    std::vector<int> peers;
    while (dirent* d = readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(d->d_name, &end, 10);
        if (end == d->d_name || *end || fd == dirfd(dir))
            continue;
        int type = 0;
        socklen_t len = sizeof type;
        sockaddr_in local{}, peer{};
        socklen_t localLen = sizeof local, peerLen = sizeof peer;
        if (getsockopt(int(fd), SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM
            || getsockname(int(fd), reinterpret_cast<sockaddr*>(&local), &localLen) != 0 || local.sin_family != AF_INET
            || ntohs(local.sin_port) != tcpPort
            || getpeername(int(fd), reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (!inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text)
            || std::find(softswitches.begin(), softswitches.end(), text) != softswitches.end())
            continue;
        peers.push_back(int(fd));
    }
    closedir(dir);
    if (peers.size() <= MaxPeerConnections)
        return;
    std::sort(peers.begin(), peers.end());
    for (size_t i = MaxPeerConnections; i < peers.size(); ++i)
        shutdown(peers[i], SHUT_RDWR);
}

namespace {

// belle-sip 5.1's listening point (src/listeningpoint_internal.h) and the head of its channel
// (src/channel.h, after its belle_sip_source_t of src/belle_sip_internal.h), read only where the
// fields the library's own functions give agree with them.
struct ListeningPointHead {
    belle_sip_object_t base;
    belle_sip_stack_t* stack;
    belle_sip_list_t* channels;
    belle_sip_uri_t* listeningUri;
};
struct SourceHead {
    belle_sip_object_t base;
    belle_sip_list_t node;
    unsigned long id;
    int fd;
    unsigned short events, revents;
    int64_t timeout;
    void* data;
    uint64_t expireMs;
    int index;
    void* notify;
    void* onRemove;
    int sock;
    unsigned char cancelled, expired, oneshot, notifyRequired;
    void* it;
    void* ml;
};
struct ChannelHead {
    SourceHead source;
    belle_sip_stack_t* stack;
    belle_sip_listening_point_t* lp;
    int state;
};
constexpr int ChannelReady = 5; // BELLE_SIP_CHANNEL_READY

// The UDP listening point of the core's SIP provider. liblinphone's Sal holds its stack and,
// right after it, its provider (mStack, mProvider); the provider is taken only where the word
// after the stack is one.
ListeningPointHead* udpListeningPoint(LinphoneCore* core)
{
    void* sal = core ? linphone_core_get_sal(core) : nullptr;
    void* stack = sal ? sal_get_stack_impl(sal) : nullptr;
    if (!stack)
        return nullptr;
    void* const* words = static_cast<void* const*>(sal);
    belle_sip_provider_t* provider = nullptr;
    for (int i = 0; i < 96 && !provider; ++i) {
        if (words[i] != stack)
            continue;
        if (!words[i + 1] || !BELLE_SIP_OBJECT_IS_INSTANCE_OF(words[i + 1], belle_sip_provider_t))
            return nullptr;
        provider = static_cast<belle_sip_provider_t*>(words[i + 1]);
    }
    belle_sip_listening_point_t* lp = provider ? belle_sip_provider_get_listening_point(provider, "UDP") : nullptr;
    auto* head = reinterpret_cast<ListeningPointHead*>(lp);
    if (!head || head->stack != stack || head->listeningUri != belle_sip_listening_point_get_uri(lp)
        || int(bctbx_list_size(head->channels)) != belle_sip_listening_point_get_channel_count(lp))
        return nullptr;
    return head;
}

// "address port" of a channel's peer.
std::string peerOf(belle_sip_channel_t* chan)
{
    const addrinfo* peer = belle_sip_channel_get_peer(chan);
    char host[NI_MAXHOST], service[NI_MAXSERV];
    if (!peer
        || getnameinfo(peer->ai_addr, peer->ai_addrlen, host, sizeof host, service, sizeof service,
               NI_NUMERICHOST | NI_NUMERICSERV)
            != 0)
        return {};
    return std::string(host) + " " + service;
}

} // namespace

// belle-sip gives every UDP peer address a channel of its own (with a 64 KB input buffer) and
// keeps it for an hour after its last datagram: 20 000 sources, which one spoofed OPTIONS each
// make, took 900 MB. Once a second, the channels of the UDP port that nothing but the listening
// point holds (no transaction, whose reference keeps it until the transaction ends), which are
// ready, and whose peer is not an account's registrar, are closed as the library closes an idle
// unreliable channel; a peer's next datagram makes a new one. Their memory, below the threshold
// at which releaseFreedMemory gives memory back, goes back to the system at once.
void Engine::releaseIdleChannels()
{
    Clock::time_point now = Clock::now();
    if (!core || now < nextChannelSweep)
        return;
    nextChannelSweep = now + std::chrono::seconds(1);
    ListeningPointHead* lp = udpListeningPoint(core);
    if (!lp)
        return;
    size_t released = 0;
    for (belle_sip_list_t* it = lp->channels; it;) {
        auto* chan = static_cast<belle_sip_channel_t*>(it->data);
        it = it->next;
        const auto* head = reinterpret_cast<const ChannelHead*>(chan);
        if (!chan || belle_sip_channel_is_reliable(chan) || head->stack != lp->stack
            || head->lp != reinterpret_cast<belle_sip_listening_point_t*>(lp) || head->state != ChannelReady
            || head->source.base.ref != 1)
            continue;
        const std::string peer = peerOf(chan);
        if (peer.empty()
            || std::find(softswitchEndpoints.begin(), softswitchEndpoints.end(), peer) != softswitchEndpoints.end())
            continue;
        belle_sip_channel_force_close(chan);
        belle_sip_listening_point_remove_channel(reinterpret_cast<belle_sip_listening_point_t*>(lp), chan);
        ++released;
    }
    if (released >= 16)
        malloc_trim(0);
}

int Engine::udpChannelCount()
{
    ListeningPointHead* lp = udpListeningPoint(core);
    return lp ? int(bctbx_list_size(lp->channels)) : -1;
}

} // namespace zuvi::sip
