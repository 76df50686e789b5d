// Reading whole files: only regular files are read, so a pipe or device never blocks a read.
#include "readfile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuvi::os {
namespace {

bool fail(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

bool fail(QString* reason, int error) { return fail(reason, QString::fromLocal8Bit(std::strerror(error))); }

} // namespace

bool isRegularFile(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString openFailure(const QString& path)
{
    QString reason;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        fail(&reason, errno);
    else if (S_ISDIR(st.st_mode))
        fail(&reason, EISDIR);
    else if (!S_ISREG(st.st_mode))
        fail(&reason, QStringLiteral("Not a regular file"));
    if (fd >= 0)
        ::close(fd);
    return reason;
}

bool readRegularFile(const QString& path, QByteArray& bytes, qint64 maxBytes, QString* reason)
{
    // O_NONBLOCK: opening a named pipe without a writer returns at once instead of waiting.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(reason, errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(reason, error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return S_ISDIR(st.st_mode) ? fail(reason, EISDIR) : fail(reason, QStringLiteral("Not a regular file"));
    }
    if (st.st_size > maxBytes) { // found by its size: nothing of it is read
        ::close(fd);
        return fail(reason, EFBIG);
    }
    QByteArray out;
    out.reserve(qsizetype(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            if (out.size() + n > maxBytes) { // grew while being read
                ::close(fd);
                return fail(reason, EFBIG);
            }
            out.append(buf, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const int error = errno;
        ::close(fd);
        if (n < 0)
            return fail(reason, error);
        bytes = std::move(out);
        return true;
    }
}

} // namespace zuvi::os
