// Client core: the one way a web API request goes out: a WebRequest through a window's own client.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace zuvi::client {

// The longest reply body a request accepts; a longer one is a transport failure. A reply of a
// few values (RandCode, Login, CheckPM, CreatePM, Logout, softversion, UpAddresBook, Keepalived)
// is small; a list (Activity, RestoreAddresBook) may run to many thousands of elements.
inline constexpr qint64 kValueReplyLimit = 64 * 1024;
inline constexpr qint64 kListReplyLimit = 32 * 1024 * 1024;

// One request: a GET of url, or a POST of body when contentType is set (the upload).
struct WebRequest {
    QString url;
    qint64 replyLimit = kValueReplyLimit;
    QByteArray body = {};
    QByteArray contentType = {};
};

// Sends a request through a window's own web client and waits for the whole body; throws
// zuvi::net::TransportError for a connection failure, a time-out, an HTTP error status or a
// body longer than the request's limit.
using WebClient = std::function<QByteArray(const WebRequest& request)>;

// A new web client, which lives as long as the function and its copies. Plain: Accept "*/*",
// no cookies (the login form, the update prompt and dialog). Browser: the browser's Accept,
// cookies kept and sent back for the client's life (the main window, the contact dialogs, the
// address-book restore, the login-status notice).
WebClient plainWebClient();
WebClient browserWebClient();

// The body, or nothing when the request failed in transport.
std::optional<QByteArray> trySend(const WebClient& get, const WebRequest& request);

} // namespace zuvi::client
