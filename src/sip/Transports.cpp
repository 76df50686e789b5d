// SIP engine: the SIP transports (UDP and TCP) and the address they listen on.
#include "Engine.h"
#include "Ports.h"

#include <sys/socket.h>

namespace zuvi::sip {

Status Engine::applyTransports(int udp, int tcp)
{
    LinphoneTransports* t = linphone_factory_create_transports(linphone_factory_get());
    linphone_transports_set_udp_port(t, udp);
    linphone_transports_set_tcp_port(t, tcp);
    linphone_transports_set_tls_port(t, 0);
    linphone_transports_set_dtls_port(t, 0);
    Status s = linphone_core_set_transports(core, t) == 0 ? Success : EFailed;
    linphone_transports_unref(t);
    return s;
}

void Engine::usedPorts(int* udp, int* tcp)
{
    LinphoneTransports* t = linphone_core_get_transports_used(core);
    *udp = t ? linphone_transports_get_udp_port(t) : 0;
    *tcp = t ? linphone_transports_get_tcp_port(t) : 0;
    if (t)
        linphone_transports_unref(t);
}

// Moves the SIP sockets (same ports where they are free there, else free ones) and the
// media sockets of later calls to the local address of the route to `uri`'s host.
void Engine::bindToward(const std::string& uri)
{
    std::string addr = localAddressToward(uri);
    if (addr.empty() || addr == bindAddr)
        return;
    bindAddr = addr;
    LinphoneConfig* cfg = linphone_core_get_config(core);
    linphone_config_set_string(cfg, "sip", "bind_address", addr.c_str());
    linphone_config_set_string(cfg, "rtp", "bind_address", addr.c_str());
    int udp = udpPort, tcp = tcpPort;
    applyTransports(0, 0);
    auto want = [&](int sockType, int port) {
        return port <= 0 ? 0 : portFree(sockType, unsigned(port), addr) ? port : -1;
    };
    applyTransports(want(SOCK_DGRAM, udp), want(SOCK_STREAM, tcp));
    usedPorts(&udpPort, &tcpPort);
    if ((udp > 0 && udpPort <= 0) || (tcp > 0 && tcpPort <= 0)) {
        applyTransports(udp > 0 && udpPort <= 0 ? -1 : udpPort, tcp > 0 && tcpPort <= 0 ? -1 : tcpPort);
        usedPorts(&udpPort, &tcpPort);
    }
}

Status transportCreate(TransportType type, const TransportConfig& cfg, int* transportId)
{
    return onEngine<Status>(ENotInit, [&](Engine& e) -> Status {
        if (!e.core)
            return ENotInit;
        if (type == TransportType::Tls)
            return ENotSupported;
        if (type != TransportType::Udp && type != TransportType::Tcp)
            return EInvalidArg;
        if (!cfg.publicAddr.empty() || cfg.port > 65535)
            return EInvalidArg;
        int want = cfg.port == 0 ? -1 : static_cast<int>(cfg.port);
        // The library binds with address reuse, so a port another program holds the same way
        // would be shared silently: a port that a plain socket cannot bind counts as taken.
        if (want > 0 && !portFree(type == TransportType::Udp ? SOCK_DGRAM : SOCK_STREAM, cfg.port, e.bindAddr))
            return EAddrInUse;
        bool udp = type == TransportType::Udp;
        if ((udp ? e.udpPort : e.tcpPort) != 0)
            return EInvalidState; // one transport of each kind
        e.applyTransports(udp ? want : e.udpPort, udp ? e.tcpPort : want);
        int u = 0, t = 0;
        e.usedPorts(&u, &t);
        int got = udp ? u : t;
        if (got <= 0) {
            e.applyTransports(e.udpPort, e.tcpPort);
            return EAddrInUse;
        }
        (udp ? e.udpPort : e.tcpPort) = got;
        if (transportId)
            *transportId = udp ? 0 : 1;
        return Success;
    });
}

Status transportGetPort(TransportType type, unsigned* port)
{
    return onEngine<Status>(ENotInit, [&](Engine& e) -> Status {
        if (!e.core)
            return ENotInit;
        int p = type == TransportType::Udp ? e.udpPort : type == TransportType::Tcp ? e.tcpPort : 0;
        if (port)
            *port = static_cast<unsigned>(p);
        return p > 0 ? Success : ENotFound;
    });
}

} // namespace zuvi::sip
