// Process table: the walk of /proc behind fileInUse.
#include "processes.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace zuvi::os {

namespace {

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool matches(const QString& path) const
    {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
    }
};

// "pid (comm) state ...": comm may hold blanks and parentheses.
bool running(const QString& procDir)
{
    QFile stat(procDir + QStringLiteral("stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size())
        return false;
    const char state = line.at(close + 2);
    return state != 'Z' && state != 'X';
}

bool holds(const QString& procDir, const FileId& file)
{
    if (file.matches(procDir + QStringLiteral("exe")))
        return true;
    const QString fdDir = procDir + QStringLiteral("fd/");
    const QStringList fds = QDir(fdDir).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& fd : fds)
        if (file.matches(fdDir + fd))
            return true;
    return false;
}

} // namespace

bool fileInUse(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    const FileId file{st.st_dev, st.st_ino};
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        bool number = false;
        name.toLongLong(&number);
        if (!number)
            continue;
        const QString procDir = QStringLiteral("/proc/%1/").arg(name);
        if (holds(procDir, file) && running(procDir))
            return true;
    }
    return false;
}

} // namespace zuvi::os
