// SIP engine: local ports and the local address of the route to a softswitch.
#pragma once

#include <string>
#include <vector>

namespace zuvi::sip {

bool portFree(int sockType, unsigned port, const std::string& addr);
// The local IPv4 address of the route to the host of a SIP URI ("sip:[user@]host[:port][;...]"),
// as the kernel chooses it; empty when the host does not resolve or no route leads there.
std::string localAddressToward(const std::string& uri);
// The IPv4 address (text) of the host of a SIP URI; empty when it does not resolve.
std::string addressOf(const std::string& uri);
// Every IPv4 address and port the host of a SIP URI resolves to, as "address port" (the port 5060
// when the URI names none); empty when it does not resolve.
std::vector<std::string> endpointsOf(const std::string& uri);

} // namespace zuvi::sip
