// Client core: the Activity list in page order with its four lines per element, the banner
// download and the keep-alive request.
#pragma once

#include "client/core/WebClient.h"
#include "platform/os/folders.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace zuvi::client {

// One element of the Activity list as the promotions page shows it.
struct Promotion {
    int number = 0; // k = n - i: the last element of "c" is number 1
    QString bannerPicture; // "pic" of a banner element ("is_index_pc" exactly "1"), else empty
    QString bannerLink; // "link" of a banner element, else empty
    QStringList lines; // the four lines the page adds for it
};

// The elements of an Activity reply, from the last of "c" to the first; nullopt when the body is
// not JSON or its "ret" is not 0 (or missing). A "c" that is missing or not an array reads as an
// empty list; a field that is missing or not a text reads as empty.
std::optional<std::vector<Promotion>> readPromotions(const QByteArray& body);

// The Activity request of the account with the token hash, read as above; nullopt also when the
// request fails in transport.
std::optional<std::vector<Promotion>> fetchPromotions(
    const WebClient& get, const QString& account, const QString& hamc);

// "k、title", then eight blanks, the content and a line feed inside the same line, then two
// empty lines.
QStringList promotionLines(int number, const QString& title, const QString& content);

// The banner element whose picture ends up shown: the last one in page order (nearest the front
// of "c") with a picture; nullptr when none has one. Only that picture needs downloading.
const Promotion* shownBanner(const std::vector<Promotion>& page);

// The end of one promotions fetch: the whole-request bound (ZUVI_HTTP_TIMEOUT_MS) from its start.
// The Activity request and the banner download share it, so a fetch keeps the window no longer
// than one request may take, whatever the list holds.
class FetchDeadline {
public:
    FetchDeadline();
    long remainingMs() const;

private:
    std::chrono::steady_clock::time_point m_end;
};

// How long a helper pair may take at most (the own download has the HTTP client's bounds).
inline constexpr int kBannerToolTimeoutMs = 30000;

// Whether a complete file holds a picture the banner can show.
using PictureCheck = std::function<bool(const QString& file)>;

// Stores the picture at pictureUrl as the banner file (bannerFile()), creating the data folder
// (one level) first, within what is left of the deadline (nothing happens when nothing is left).
// When toolFolder holds an executable "run.bat" (the helper pair "run.bat" and "curl.exe"), that
// is run with three arguments, the path of "curl.exe", the address and the banner file's path, and
// waited for at most kBannerToolTimeoutMs; otherwise the picture is downloaded here (http or
// https, redirects followed) and replaces the banner file only when the last response is a 2xx
// with a whole, non-empty body that isPicture takes. A failed, refused or partial download leaves
// an older banner file as it was. Never throws; the caller looks at the banner file afterwards.
void downloadBanner(const QString& pictureUrl, const PictureCheck& isPicture, const FetchDeadline& deadline,
    const QString& toolFolder = zuvi::os::programFolder());

// Moves a banner file that cannot be shown out of the way, to "ad.jpg.unreadable" beside it (an
// earlier one is replaced). Gives that path, empty when the move failed.
QString setAsideBanner();

// The Keepalived request: true only when the service answered with JSON whose "ret" is not 0
// (or missing); a transport failure or a body that is not JSON counts as no answer.
bool keepAliveRefused(const WebClient& get, const QString& account, const QString& hamc);

} // namespace zuvi::client
