// Single-instance lock: flock on a lock file in the data folder, held until the process ends.
#include "singleinstance.h"

#include "folders.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zuvi::os {
namespace {

// In the data folder: the user's alone (0700), and the same for every copy that shares it, whatever
// the runtime folder of each.
QString lockPath(const QString& name)
{
    ensureDir(dataFolder());
    return dataFolder() + name + QStringLiteral(".lock");
}

QMutex mutex;
QHash<QByteArray, int> held; // descriptors stay open for the life of the process

} // namespace

bool singleInstanceHeld(const QString& name)
{
    QMutexLocker lock(&mutex);
    return held.contains(QFile::encodeName(dataFolder() + name + QStringLiteral(".lock")));
}

bool acquireSingleInstance(const QString& name)
{
    QMutexLocker lock(&mutex);
    const QByteArray path = QFile::encodeName(lockPath(name));
    if (held.contains(path))
        return true;
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // Where no lock can be made (no lock file, no lock service on a network home, a disk error)
    // the check cannot be made: it does not stop the start, and one line says so.
    const auto unchecked = [&path](int error) {
        std::fprintf(stderr, "zuvi: cannot lock %s (%s); starting without the check for another copy\n",
            path.constData(), std::strerror(error));
        return true;
    };
    if (fd < 0)
        return unchecked(errno);
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return false; // held by another process
        return unchecked(error);
    }
    held.insert(path, fd);
    return true;
}

} // namespace zuvi::os
