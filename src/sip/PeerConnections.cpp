// SIP engine: the bound on TCP connections that peers other than the softswitch hold open.
#include "Engine.h"
#include "Ports.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace zuvi::sip {

void Engine::noteSoftswitch(const std::string& uri)
{
    std::string addr = addressOf(uri);
    if (!addr.empty() && std::find(softswitches.begin(), softswitches.end(), addr) == softswitches.end())
        softswitches.push_back(addr);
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

} // namespace zuvi::sip
