// Software update: the version check, the installer download into the data folder, its start and removal.
#include "client/core/SoftwareUpdate.h"

#include "platform/net/HttpClient.h"
#include "platform/net/ServiceApi.h"
#include "platform/net/WebReply.h"
#include "platform/os/folders.h"
#include "platform/os/processes.h"
#include "platform/os/shell.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace zuvi::client {

namespace net = zuvi::net;
namespace os = zuvi::os;

std::optional<QString> checkSoftwareVersion(const client::WebClient& web)
{
    const std::optional<QByteArray> body = client::trySend(web, {net::ServiceApi::softversion()});
    if (!body)
        return std::nullopt;
    const net::Reply reply = net::readReply(*body);
    if (!reply.isJson() || !cJSON_IsString(reply.item("u")))
        return std::nullopt;
    return net::ansiString(reply.root(), "u");
}

QString updateAvailableText() { return QStringLiteral("你的Zuvi不是最新的版本，请更新！！！"); }
QString upToDateText() { return QStringLiteral("你的Zuvi已经更新到最新，恭喜！！！"); }

QString promptDownloadErrorText(quint32 result)
{
    if (result == kOutOfMemory)
        return QStringLiteral("内存不足，请检查内存");
    if (result == kDownloadFailure)
        return QStringLiteral("不能够检查服务器数据库，请检查服务器是否连接");
    return QStringLiteral("未知错误,错误代码为：0x%1").arg(result, 0, 16);
}

QString dialogDownloadErrorText(quint32 result)
{
    if (result == kOutOfMemory)
        return QStringLiteral("Out of memory error");
    if (result == kDownloadFailure)
        return QStringLiteral("Cannot access server data");
    return QStringLiteral("Unknown error");
}

QString installerPath() { return os::dataFolder() + QStringLiteral("zuvi_tmp.exe"); }

QString downloadProgressText(qint64 received, qint64 total)
{
    if (total > 0)
        return QStringLiteral("正在下载更新：%1%").arg(std::min<qint64>(100, received * 100 / total));
    return QStringLiteral("正在下载更新：%1 KB").arg(received / 1024);
}

namespace {

long long envValue(const char* name, long long fallback)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return fallback;
    char* end = nullptr;
    const long long v = std::strtoll(value, &end, 10);
    return (end && *end == '\0' && v > 0) ? v : fallback;
}

quint32 writeFailure(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return kDiskFull;
    case ENOMEM:
        return kOutOfMemory;
    case EACCES:
    case EPERM:
    case EROFS:
        return kAccessDenied;
    default:
        return kFail;
    }
}

quint32 resultCode(const net::DownloadResult& r)
{
    switch (r.status) {
    case net::DownloadStatus::Ok:
        return kDownloadOk;
    case net::DownloadStatus::InvalidUrl:
        return kInvalidUrl;
    case net::DownloadStatus::UnknownProtocol:
        return kUnknownProtocol;
    case net::DownloadStatus::Security:
        return kSecurityProblem;
    case net::DownloadStatus::TooLarge:
    case net::DownloadStatus::NoMemory:
        return kOutOfMemory;
    case net::DownloadStatus::WriteFailed:
        return writeFailure(r.writeErrno);
    case net::DownloadStatus::Failed:
    case net::DownloadStatus::Rejected:
        break;
    }
    return kDownloadFailure;
}

} // namespace

net::DownloadBounds installerDownloadBounds()
{
    net::DownloadBounds bounds;
    bounds.connectMs = net::HttpClient::connectTimeoutMs();
    bounds.stallMs = long(envValue("ZUVI_UPDATE_STALL_MS", 60000));
    bounds.totalMs = long(envValue("ZUVI_UPDATE_TIMEOUT_MS", 30 * 60 * 1000));
    bounds.maxBytes = envValue("ZUVI_UPDATE_MAX_BYTES", 1LL << 30);
    return bounds;
}

quint32 downloadInstaller(const QString& url, const DownloadProgress& progress, const std::atomic<bool>* cancel,
    const net::DownloadBounds& bounds)
{
    os::ensureDir(os::dataFolder());
    net::DownloadOptions options;
    options.progress = progress;
    options.cancel = cancel;
    // In place of removing the URL from a local cache: no cache on the way may answer.
    options.noCache = true;
    return resultCode(net::download(url, installerPath(), bounds, options));
}

namespace {

// An ELF file or a "#!" script.
bool isProgram(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(4);
    return head.startsWith("\x7f"
                           "ELF")
        || head.startsWith("#!");
}

} // namespace

InstallerStart startInstaller(const QString& path)
{
    InstallerStart start;
    start.program = isProgram(path);
    if (start.program) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        start.started = os::startProgram(path, {}, &start.pid);
    } else {
        start.started = os::openFile(path, &start.pid);
    }
    if (!start.started)
        os::deleteFile(path); // nothing will open it
    return start;
}

void removeLeftoverInstaller()
{
    const QString path = installerPath();
    if (!os::fileInUse(path))
        os::deleteFile(path);
}

} // namespace zuvi::client
