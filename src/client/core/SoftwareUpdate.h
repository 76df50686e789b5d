// Software update: the version check, the installer download into the data folder, its start and removal.
#pragma once

#include "platform/net/Download.h"
#include "client/core/WebClient.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <optional>

namespace zuvi::client {

// Sends softversion through the form's client. The installer URL of the reply's string "u"
// (empty: the installed version is current); nothing when the request failed, the reply is
// not JSON or it carries no string "u".
std::optional<QString> checkSoftwareVersion(const zuvi::client::WebClient& web);

// Message line texts of the version check.
QString updateAvailableText();
QString upToDateText();

// Download results (0 on success), 32-bit codes in the platform's convention.
inline constexpr quint32 kDownloadOk = 0;
inline constexpr quint32 kOutOfMemory = 0x8007000E; // no memory, or the installer exceeds the size bound
inline constexpr quint32 kDownloadFailure = 0x800C0008; // no connection, HTTP error, cut short, empty
inline constexpr quint32 kInvalidUrl = 0x800C0002;
inline constexpr quint32 kUnknownProtocol = 0x800C000D; // anything but http and https
inline constexpr quint32 kSecurityProblem = 0x800C000E; // TLS failure
inline constexpr quint32 kAccessDenied = 0x80070005; // the file cannot be created
inline constexpr quint32 kDiskFull = 0x80070070;
inline constexpr quint32 kFail = 0x80004005;

// The message for a failed download: the start-up prompt's Chinese texts ("0x%x" with the code
// for the other errors) and the update dialog's English ones.
QString promptDownloadErrorText(quint32 result);
QString dialogDownloadErrorText(quint32 result);

// "zuvi_tmp.exe" in the data folder.
QString installerPath();

// The message line while the installer downloads: the percentage when the length is declared
// (total > 0), else the kilobytes received.
QString downloadProgressText(qint64 received, qint64 total);

// Bounds of the installer download: connect as the web requests (ZUVI_HTTP_CONNECT_TIMEOUT_MS),
// no data for 60 s (ZUVI_UPDATE_STALL_MS), 30 minutes in all (ZUVI_UPDATE_TIMEOUT_MS), 1 GiB
// (ZUVI_UPDATE_MAX_BYTES).
zuvi::net::DownloadBounds installerDownloadBounds();

// Bytes received so far and the declared length (0 when unknown); called on the downloading thread.
using DownloadProgress = std::function<void(qint64 received, qint64 total)>;

// Downloads the URL into the installer file, creating the data folder (one level) first. Blocks
// until the download ends; may run on any thread. The body goes into a temporary file beside the
// target that replaces the target only when the transfer is complete and not empty; on any
// failure the target is left as it was. Only http and https are fetched (redirects included);
// caches are asked not to answer.
// Setting cancel (when given) from another thread ends it as a failed download.
quint32 downloadInstaller(const QString& url, const DownloadProgress& progress = {},
    const std::atomic<bool>* cancel = nullptr, const zuvi::net::DownloadBounds& bounds = installerDownloadBounds());

// A started installer.
struct InstallerStart {
    bool started = false;
    bool program = false; // run itself (else handed to the desktop's handler)
    qint64 pid = 0; // the started program, or the handler's launcher
};

// Starts the file the way the desktop opens it: an ELF file or a "#!" script is made executable
// and run (detached, in the current folder); anything else goes to the desktop's default handler
// (xdg-open; with ZUVI_OPEN_URL_LOG set its path is appended to that file instead). A started
// installer keeps its file: it may read it again while it runs (a self-extracting script reads
// itself through $0), so the file is removed by removeLeftoverInstaller at the next start. A
// file that could not be started is deleted at once.
InstallerStart startInstaller(const QString& path);

// At start: removes the installer an earlier run left behind, unless a running process still
// holds it (open or as its program); that one goes at a later start.
void removeLeftoverInstaller();

} // namespace zuvi::client
