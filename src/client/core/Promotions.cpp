// Client core: reading the Activity reply, the page lines, the banner download, the keep-alive.
#include "client/core/Promotions.h"

#include "client/core/AccountFiles.h"
#include "platform/net/Download.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ServiceApi.h"
#include "platform/net/WebReply.h"
#include "platform/os/shell.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zuvi::client {

namespace net = zuvi::net;
namespace os = zuvi::os;

std::optional<std::vector<Promotion>> readPromotions(const QByteArray& body)
{
    const net::Reply reply = net::readReply(body);
    if (!reply.isJson() || reply.ret() != 0)
        return std::nullopt;
    const cJSON* list = reply.item("c");
    const std::vector<const cJSON*> elements = net::arrayElements(list);
    const int n = int(elements.size());
    std::vector<Promotion> page;
    page.reserve(elements.size());
    for (int i = n - 1; i >= 0; --i) {
        const cJSON* element = elements[std::size_t(i)];
        Promotion p;
        p.number = n - i;
        if (net::ansiString(element, "is_index_pc") == QStringLiteral("1")) {
            p.bannerPicture = net::ansiString(element, "pic");
            p.bannerLink = net::ansiString(element, "link");
        }
        p.lines = promotionLines(p.number, net::utf8String(element, "title"), net::utf8String(element, "content"));
        page.push_back(std::move(p));
    }
    return page;
}

std::optional<std::vector<Promotion>> fetchPromotions(const WebClient& get, const QString& account, const QString& hamc)
{
    const std::optional<QByteArray> body = trySend(get, {net::ServiceApi::Activity(account, hamc), kListReplyLimit});
    if (!body)
        return std::nullopt;
    return readPromotions(*body);
}

QStringList promotionLines(int number, const QString& title, const QString& content)
{
    return {QStringLiteral("%1、%2").arg(number).arg(title), QStringLiteral("        ") + content + u'\n', QString(),
        QString()};
}

const Promotion* shownBanner(const std::vector<Promotion>& page)
{
    for (auto it = page.rbegin(); it != page.rend(); ++it)
        if (!it->bannerPicture.isEmpty())
            return &*it;
    return nullptr;
}

FetchDeadline::FetchDeadline()
    : m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(net::HttpClient::totalTimeoutMs()))
{ }

long FetchDeadline::remainingMs() const
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now());
    return std::max(0L, long(left.count()));
}

void downloadBanner(
    const QString& pictureUrl, const PictureCheck& isPicture, const FetchDeadline& deadline, const QString& toolFolder)
{
    const long timeMs = std::min<long>(deadline.remainingMs(), kBannerToolTimeoutMs);
    if (timeMs <= 0)
        return;
    os::ensureDir(os::dataFolder());
    const QString banner = bannerFile();
    const QString tool = toolFolder + QStringLiteral("run.bat");
    const QFileInfo helper(tool);
    if (helper.isFile() && helper.isExecutable()) {
        // A failed start returns at once; the banner file is looked at all the same.
        os::runAndWait(tool, {toolFolder + QStringLiteral("curl.exe"), pictureUrl, banner}, int(timeMs));
        return;
    }
    net::DownloadBounds bounds = net::DownloadBounds::webRequest();
    bounds.totalMs = timeMs;
    bounds.stallMs = timeMs;
    bounds.connectMs = std::min(bounds.connectMs, timeMs);
    net::DownloadOptions options;
    options.accept = isPicture;
    // No message, as with a tool that stores nothing: an older banner stays.
    net::download(pictureUrl, banner, bounds, options);
}

QString setAsideBanner()
{
    const QString banner = bannerFile();
    const QString aside = banner + QStringLiteral(".unreadable");
    QFile::remove(aside);
    return QFile::rename(banner, aside) ? aside : QString();
}

bool keepAliveRefused(const WebClient& get, const QString& account, const QString& hamc)
{
    const std::optional<QByteArray> body = trySend(get, {net::ServiceApi::Keepalived(account, hamc)});
    if (!body)
        return false;
    const net::Reply reply = net::readReply(*body);
    return reply.isJson() && reply.ret() != 0;
}

} // namespace zuvi::client
