// Client core tests: a web client that answers from a script and records the requests.
#pragma once

#include "client/core/WebClient.h"
#include "platform/net/HttpClient.h"
#include "platform/net/WebReply.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace zuvi::test {

// The body the scrambled CheckPM / CreatePM replies carry for a JSON text: Base64, then the
// characters swapped in pairs (the swap undoes itself).
inline QByteArray scrambled(const QByteArray& json)
{
    return net::SwapCharPairs(QString::fromLatin1(json.toBase64())).toLatin1();
}

// Answers request i with replies[i] (nothing: a transport failure; past the end: a failure too).
// A reply longer than the request's limit is a transport failure, as with the real client.
struct FakeWeb {
    std::vector<std::optional<QByteArray>> replies;
    std::shared_ptr<QStringList> urls = std::make_shared<QStringList>();
    std::shared_ptr<std::vector<client::WebRequest>> requests = std::make_shared<std::vector<client::WebRequest>>();

    client::WebClient get() const
    {
        return [replies = replies, urls = urls, requests = requests](const client::WebRequest& request) {
            const qsizetype i = urls->size();
            urls->append(request.url);
            requests->push_back(request);
            if (i >= qsizetype(replies.size()) || !replies[size_t(i)])
                throw net::TransportError(QStringLiteral("Socket Error: refused"), 0);
            if (replies[size_t(i)]->size() > request.replyLimit)
                throw net::TransportError(QStringLiteral("Reply larger than %1 bytes").arg(request.replyLimit), 200);
            return *replies[size_t(i)];
        };
    }
};

} // namespace zuvi::test
