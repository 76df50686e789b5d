// Streaming download: a web address into a local file through a temporary, bounded in size and time.
#pragma once

#include <QString>

#include <atomic>
#include <functional>

namespace zuvi::net {

// Largest body a banner picture may have.
inline constexpr qint64 kDownloadMaxBytes = 16 * 1024 * 1024;

// Bounds of one download. The connection phase has connectMs; the whole transfer, redirects
// included, totalMs; stallMs without a byte of body ends it too.
struct DownloadBounds {
    qint64 maxBytes = kDownloadMaxBytes;
    long connectMs = 5000;
    long totalMs = 15000;
    long stallMs = 15000;
    long maxRedirects = 5;
    // The web requests' bounds (HttpClient's connect and whole-request times) with maxBytes.
    static DownloadBounds webRequest(qint64 maxBytes = kDownloadMaxBytes);
};

enum class DownloadStatus {
    Ok,
    InvalidUrl, // empty or malformed
    UnknownProtocol, // anything but http and https, also as a redirect's target
    Security, // TLS failure
    Failed, // no connection, time-out, stall, HTTP status outside 2xx, cut short, empty body,
            // too many redirects
    TooLarge, // more than maxBytes
    NoMemory,
    WriteFailed, // the temporary could not be created or written (writeErrno)
    Rejected, // complete, but accept() refused it
};

struct DownloadResult {
    DownloadStatus status = DownloadStatus::Failed;
    long httpStatus = 0; // of the last response, 0 without one
    int writeErrno = 0; // for WriteFailed
    bool ok() const { return status == DownloadStatus::Ok; }
};

struct DownloadOptions {
    // Called on the downloading thread as body bytes arrive: received so far and the declared
    // length (0 when unknown).
    std::function<void(qint64 received, qint64 total)> progress;
    // Looks at the complete body in its temporary file; false keeps it from replacing the target.
    std::function<bool(const QString& temporary)> accept;
    // Asks caches on the way not to answer (Cache-Control and Pragma: no-cache).
    bool noCache = false;
    // Set from another thread, ends the transfer (status Failed).
    const std::atomic<bool>* cancel = nullptr;
};

// GET of url, http or https only; redirects (to http or https) are followed up to
// bounds.maxRedirects. The body is written as it arrives into a temporary ".NAME.XXXXXX" beside
// path, which replaces path only when the last response is a 2xx status with a complete,
// non-empty body of at most bounds.maxBytes that accept() (when given) takes. In every other
// case path is left as it was and the temporary removed. Blocks until the download ends;
// the target's folder must exist. Safe to run on any thread.
DownloadResult download(
    const QString& url, const QString& path, const DownloadBounds& bounds, const DownloadOptions& options = {});

} // namespace zuvi::net
