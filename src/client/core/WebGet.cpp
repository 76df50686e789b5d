// Client core: the web clients behind WebGet, one HTTP client each.
#include "client/core/WebGet.h"

#include "platform/net/HttpClient.h"

#include <memory>

namespace zuvi::client {

namespace {

WebGet webClient(net::HttpClient::Kind kind)
{
    auto http = std::make_shared<net::HttpClient>(kind);
    return [http](const WebRequest& request) {
        http->setReplyLimit(request.replyLimit);
        if (request.contentType.isEmpty())
            return http->get(request.url);
        return http->post(request.url, request.body, request.contentType);
    };
}

} // namespace

WebGet plainWebClient() { return webClient(net::HttpClient::Kind::Plain); }
WebGet browserWebClient() { return webClient(net::HttpClient::Kind::Browser); }

std::optional<QByteArray> tryGet(const WebGet& get, const WebRequest& request)
{
    try {
        return get(request);
    } catch (const net::TransportError&) {
        return std::nullopt;
    }
}

} // namespace zuvi::client
