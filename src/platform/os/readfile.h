// Reading whole files: only regular files are read, so a pipe or device never blocks a read.
#pragma once

#include <QByteArray>
#include <QString>

namespace zuvi::os {

// True when path names a regular file (after symlinks).
bool isRegularFile(const QString& path);

// The whole content of the regular file at path into bytes. False, bytes untouched, when the file
// is missing, cannot be read, or is not a regular file (a named pipe, a device, a socket, a
// folder): such a file is opened without waiting and never read.
bool readRegularFile(const QString& path, QByteArray& bytes);

} // namespace zuvi::os
