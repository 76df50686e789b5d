// Client core: the web clients behind WebClient, one HTTP client each.
#include "client/core/WebClient.h"

#include "platform/net/HttpClient.h"

#include <memory>

namespace zuvi::client {

namespace {

WebClient webClient(net::HttpClient::Kind kind)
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

WebClient plainWebClient() { return webClient(net::HttpClient::Kind::Plain); }
WebClient browserWebClient() { return webClient(net::HttpClient::Kind::Browser); }

std::optional<QByteArray> trySend(const WebClient& get, const WebRequest& request)
{
    try {
        return get(request);
    } catch (const net::TransportError&) {
        return std::nullopt;
    }
}

} // namespace zuvi::client
