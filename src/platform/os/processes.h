// Process table: which running processes hold a file, as /proc shows them.
#pragma once

#include <QString>

namespace zuvi::os {

// True when a running process (a zombie does not count) of the ones this user may inspect holds
// the file at path open or runs it as its program. The file is compared by device and inode, so
// a renamed or re-linked file is still recognised. False when the file does not exist.
bool fileInUse(const QString& path);

} // namespace zuvi::os
