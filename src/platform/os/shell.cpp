// Shell service: xdg-open for web pages, detached programs, bounded helper runs.
#include "shell.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace zuvi::os {

namespace {

// xdg-open on the target, or its line in the ZUVI_OPEN_URL_LOG file (tests).
bool desktopOpen(const QString& target, qint64* pid)
{
    if (pid)
        *pid = 0;
    const QByteArray log = qgetenv("ZUVI_OPEN_URL_LOG");
    if (!log.isEmpty()) {
        QFile f(QFile::decodeName(log));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        f.write(target.toUtf8() + '\n');
        return f.flush();
    }
    return QProcess::startDetached(QStringLiteral("xdg-open"), {target}, QString(), pid);
}

// The scheme an address names ("http", "javascript"), or empty when it names none. A host
// with a port ("example.com:8080/p") names none.
QString schemeOf(const QString& url)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?![0-9]+(?:[/?#]|$))"));
    return scheme.match(url).captured(1).toLower();
}

} // namespace

bool openUrl(const QString& url)
{
    // Only web pages: a link that came from the service must not open local files or programs.
    const QString scheme = schemeOf(url);
    if (scheme.isEmpty()) {
        // "www.example.com/p": a web address written without its scheme opens as http.
        const QString web
            = (url.startsWith(QStringLiteral("//")) ? QStringLiteral("http:") : QStringLiteral("http://")) + url;
        if (QUrl(web, QUrl::StrictMode).host().isEmpty())
            return false;
        return desktopOpen(web, nullptr);
    }
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        return false;
    return desktopOpen(url, nullptr);
}

bool openFile(const QString& path, qint64* pid)
{
    QFileInfo fi(path);
    if (!fi.isFile())
        return false;
    return desktopOpen(fi.absoluteFilePath(), pid);
}

bool startProgram(const QString& path, const QStringList& arguments, qint64* pid)
{
    QFileInfo fi(path);
    if (!fi.isFile() || !fi.isExecutable())
        return false;
    return QProcess::startDetached(fi.absoluteFilePath(), arguments, QString(), pid);
}

bool runAndWait(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    // Its own process group, so a timeout ends whatever it started too.
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    p.start();
    if (!p.waitForStarted(timeoutMs))
        return false;
    if (p.waitForFinished(timeoutMs))
        return p.exitStatus() == QProcess::NormalExit;
    const qint64 pid = p.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    p.kill();
    p.waitForFinished(-1);
    return false;
}

} // namespace zuvi::os
