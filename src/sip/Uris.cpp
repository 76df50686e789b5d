// SIP engine: the syntax check of SIP URIs.
#include "Engine.h"
#include "Text.h"
#include "Uris.h"

namespace zuvi::sip {

std::string stripAngles(std::string uri)
{
    while (!uri.empty() && uri.front() == ' ')
        uri.erase(uri.begin());
    while (!uri.empty() && uri.back() == ' ')
        uri.pop_back();
    if (uri.size() >= 2 && uri.front() == '<' && uri.back() == '>')
        uri = uri.substr(1, uri.size() - 2);
    return uri;
}

bool uriSyntaxOk(const std::string& uri)
{
    std::string rest;
    if (iequalsPrefix(uri, "sip:"))
        rest = uri.substr(4);
    else if (iequalsPrefix(uri, "sips:"))
        rest = uri.substr(5);
    else
        return false;
    if (rest.empty() || rest.find_first_of(" <>\"\r\n\t") != std::string::npos)
        return false;
    size_t at = rest.find('@');
    if (at == 0)
        return false;
    std::string host = at == std::string::npos ? rest : rest.substr(at + 1);
    if (host.empty() || host[0] == ':' || host[0] == ';')
        return false;
    // The port, when there is one, is 1 to 65535: the library reads a longer one into an int
    // and crashed at the registration.
    host = host.substr(0, host.find_first_of(";?"));
    size_t colon = host[0] == '[' ? host.find("]:") : host.find(':');
    if (colon == std::string::npos)
        return true;
    std::string port = host.substr(colon + (host[0] == '[' ? 2 : 1));
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int n = std::stoi(port);
    return n >= 1 && n <= 65535;
}

Status verifySipUrl(const std::string& url)
{
    return onEngine<Status>(ENotInit, [&](Engine&) -> Status {
        std::string u = toUtf8(stripAngles(url));
        if (!uriSyntaxOk(u))
            return EInvalidUri;
        LinphoneAddress* a = linphone_factory_create_address(linphone_factory_get(), u.c_str());
        if (!a)
            return EInvalidUri;
        linphone_address_unref(a);
        return Success;
    });
}

} // namespace zuvi::sip
