// Streaming download over libcurl into a temporary file renamed over the target when complete.
#include "Download.h"

#include "HttpClient.h"

#include <curl/curl.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace zuvi::net {

DownloadBounds DownloadBounds::webRequest(qint64 maxBytes)
{
    DownloadBounds b;
    b.maxBytes = maxBytes;
    b.connectMs = HttpClient::connectTimeoutMs();
    b.totalMs = HttpClient::totalTimeoutMs();
    b.stallMs = b.totalMs;
    return b;
}

namespace {

using Clock = std::chrono::steady_clock;

// The body goes straight into the temporary file; the size bound and write errors end the transfer.
struct Sink {
    int fd = -1;
    qint64 written = 0;
    qint64 maxBytes = 0;
    bool tooLarge = false;
    int writeErrno = 0;
    // Stall watch and progress.
    long stallMs = 0;
    Clock::time_point lastData = Clock::now();
    qint64 reported = -1;
    bool stalled = false;
    const std::function<void(qint64, qint64)>* progress = nullptr;
    const std::atomic<bool>* cancel = nullptr;
};

size_t writeBody(char* data, size_t size, size_t count, void* target)
{
    auto* sink = static_cast<Sink*>(target);
    const size_t total = size * count;
    if (sink->written + qint64(total) > sink->maxBytes) {
        sink->tooLarge = true;
        return 0;
    }
    size_t done = 0;
    while (done < total) {
        const ssize_t n = ::write(sink->fd, data + done, total - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            sink->writeErrno = errno;
            return 0;
        }
        done += size_t(n);
    }
    sink->written += qint64(total);
    sink->lastData = Clock::now();
    return total;
}

int onProgress(void* target, curl_off_t dltotal, curl_off_t, curl_off_t, curl_off_t)
{
    auto* sink = static_cast<Sink*>(target);
    if (sink->progress && *sink->progress && sink->written != sink->reported) {
        sink->reported = sink->written;
        (*sink->progress)(sink->written, qint64(std::max<curl_off_t>(dltotal, 0)));
    }
    if (sink->cancel && *sink->cancel)
        return 1; // aborts the transfer
    if (sink->stallMs > 0 && Clock::now() - sink->lastData > std::chrono::milliseconds(sink->stallMs)) {
        sink->stalled = true;
        return 1; // aborts the transfer
    }
    return 0;
}

DownloadStatus statusOf(CURLcode code, long httpStatus, const Sink& sink)
{
    switch (code) {
    case CURLE_OK:
        return (httpStatus >= 200 && httpStatus < 300 && sink.written > 0) ? DownloadStatus::Ok
                                                                           : DownloadStatus::Failed;
    case CURLE_OUT_OF_MEMORY:
        return DownloadStatus::NoMemory;
    case CURLE_FILESIZE_EXCEEDED:
        return DownloadStatus::TooLarge;
    case CURLE_WRITE_ERROR:
        return sink.tooLarge ? DownloadStatus::TooLarge : DownloadStatus::WriteFailed;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return DownloadStatus::UnknownProtocol;
    case CURLE_URL_MALFORMAT:
        return DownloadStatus::InvalidUrl;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return DownloadStatus::Security;
    default:
        return DownloadStatus::Failed;
    }
}

struct Headers {
    curl_slist* list = nullptr;
    void add(const char* line) { list = curl_slist_append(list, line); }
    ~Headers() { curl_slist_free_all(list); }
};

CURLcode transfer(
    CURL* curl, const QByteArray& target, const DownloadBounds& bounds, const DownloadOptions& options, Sink& sink)
{
    Headers headers;
    headers.add("Accept: */*");
    if (options.noCache) {
        headers.add("Cache-Control: no-cache");
        headers.add("Pragma: no-cache");
    }
    curl_easy_setopt(curl, CURLOPT_URL, target.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, bounds.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, bounds.connectMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, bounds.totalMs);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(bounds.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    return curl_easy_perform(curl);
}

} // namespace

DownloadResult download(
    const QString& url, const QString& path, const DownloadBounds& bounds, const DownloadOptions& options)
{
    DownloadResult result;
    const QByteArray target = url.isEmpty() ? QByteArray() : requestUrlBytes(url);
    if (target.isEmpty()) {
        result.status = DownloadStatus::InvalidUrl;
        return result;
    }
    const QFileInfo info(path);
    QByteArray temporary = QFile::encodeName(info.path() + QStringLiteral("/.") + info.fileName()) + ".XXXXXX";
    Sink sink;
    sink.maxBytes = bounds.maxBytes;
    sink.stallMs = bounds.stallMs;
    sink.progress = &options.progress;
    sink.cancel = options.cancel;
    sink.fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (sink.fd < 0) {
        result.status = DownloadStatus::WriteFailed;
        result.writeErrno = errno;
        return result;
    }
    HttpClient::initLibrary();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (curl) {
        sink.lastData = Clock::now();
        const CURLcode code = transfer(curl.get(), target, bounds, options, sink);
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.httpStatus);
        result.status = statusOf(code, result.httpStatus, sink);
        result.writeErrno = sink.writeErrno;
    } else {
        result.status = DownloadStatus::NoMemory;
    }
    if (result.ok() && ::fsync(sink.fd) != 0) {
        result.status = DownloadStatus::WriteFailed;
        result.writeErrno = errno;
    }
    if (::close(sink.fd) != 0 && result.ok()) {
        result.status = DownloadStatus::WriteFailed;
        result.writeErrno = errno;
    }
    if (result.ok() && options.accept && !options.accept(QFile::decodeName(temporary)))
        result.status = DownloadStatus::Rejected;
    if (result.ok() && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        result.status = DownloadStatus::WriteFailed;
        result.writeErrno = errno;
    }
    if (!result.ok())
        ::unlink(temporary.constData());
    return result;
}

} // namespace zuvi::net
