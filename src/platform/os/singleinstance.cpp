// Single-instance lock: flock on a lock file in the data folder, held until the process ends.
#include "singleinstance.h"

#include "folders.h"

#include <QFile>
#include <QHash>
#include <QMutex>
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

} // namespace

bool acquireSingleInstance(const QString& name)
{
    static QMutex mutex;
    static QHash<QByteArray, int> held; // descriptors stay open for the life of the process
    QMutexLocker lock(&mutex);
    const QByteArray path = QFile::encodeName(lockPath(name));
    if (held.contains(path))
        return true;
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return true; // no lock file possible: the check cannot be made, so it does not stop the start
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    held.insert(path, fd);
    return true;
}

} // namespace zuvi::os
