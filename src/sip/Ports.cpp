// SIP engine: local ports and the local address of the route to a softswitch.
#include "Ports.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zuvi::sip {

bool portFree(int sockType, unsigned port, const std::string& addr)
{
    int s = socket(AF_INET, sockType, 0);
    if (s < 0)
        return true; // cannot tell: let the library try
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, addr.c_str(), &a.sin_addr) != 1)
        a.sin_addr.s_addr = htonl(INADDR_ANY);
    bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

namespace {

// The IPv4 addresses of the host of a SIP URI (with its port, 5060 when it names none); null
// when the host does not resolve.
addrinfo* resolve(const std::string& uri)
{
    std::string rest = uri.substr(uri.find(':') + 1);
    rest = rest.substr(0, rest.find_first_of(";?>"));
    if (size_t at = rest.find('@'); at != std::string::npos)
        rest = rest.substr(at + 1);
    std::string host = rest, port = "5060";
    if (size_t colon = rest.find(':'); colon != std::string::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), port.c_str(), &hints, &res) != 0)
        return nullptr;
    return res;
}

} // namespace

std::string addressOf(const std::string& uri)
{
    addrinfo* res = resolve(uri);
    if (!res)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
    std::string addr = inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) ? text : "";
    freeaddrinfo(res);
    return addr;
}

std::vector<std::string> endpointsOf(const std::string& uri)
{
    std::vector<std::string> endpoints;
    addrinfo* res = resolve(uri);
    for (addrinfo* a = res; a; a = a->ai_next) {
        char text[NI_MAXHOST], service[NI_MAXSERV];
        if (getnameinfo(
                a->ai_addr, a->ai_addrlen, text, sizeof text, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV)
            == 0)
            endpoints.push_back(std::string(text) + " " + service);
    }
    if (res)
        freeaddrinfo(res);
    return endpoints;
}

std::string localAddressToward(const std::string& uri)
{
    addrinfo* res = resolve(uri);
    if (!res)
        return {};
    std::string local;
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in me{};
    socklen_t len = sizeof me;
    // A UDP connect sends nothing: it only picks the route and its source address.
    if (s >= 0 && connect(s, res->ai_addr, res->ai_addrlen) == 0
        && getsockname(s, reinterpret_cast<sockaddr*>(&me), &len) == 0) {
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &me.sin_addr, text, sizeof text) && me.sin_addr.s_addr != htonl(INADDR_ANY))
            local = text;
    }
    if (s >= 0)
        close(s);
    freeaddrinfo(res);
    return local;
}

} // namespace zuvi::sip
