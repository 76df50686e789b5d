// Reading whole files: only regular files are read, so a pipe or device never blocks a read.
#pragma once

#include <QByteArray>
#include <QString>

namespace zuvi::os {

// Bounds of whole-file reads, each far above what such a file holds: a file larger is unreadable,
// found by its size before any byte is read.
inline constexpr qint64 kListFileLimit = 64 << 20; // lists: a million call-history lines are ~45 MB
inline constexpr qint64 kSettingsFileLimit = 1 << 20; // INI files, desktop entries

// True when path names a regular file (after symlinks).
bool isRegularFile(const QString& path);

// Why the file at path cannot be opened for reading as a regular file, as readRegularFile says it
// (nothing is read); empty when it can.
QString openFailure(const QString& path);

// The whole content of the regular file at path into bytes. False, bytes untouched, when the file
// is missing, cannot be read, is larger than maxBytes, or is not a regular file (a named pipe, a
// device, a socket, a folder): such a file is opened without waiting and never read. reason, when
// given, then says why ("No such file or directory", "Permission denied", "Not a regular file",
// "File too large", ...).
bool readRegularFile(
    const QString& path, QByteArray& bytes, qint64 maxBytes = kListFileLimit, QString* reason = nullptr);

} // namespace zuvi::os
