// SIP engine: the syntax check of SIP URIs.
#pragma once

#include <string>

namespace zuvi::sip {

// "<sip:...>" → "sip:..."; anything else unchanged.
std::string stripAngles(std::string uri);
// A SIP or SIPS URI with a host, a port of 1 to 65535 when it names one, and a non-empty user
// part when it has an '@'.
bool uriSyntaxOk(const std::string& uri);

} // namespace zuvi::sip
