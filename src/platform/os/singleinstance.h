// Single-instance lock: a per-user lock held for the life of the process.
#pragma once

#include <QString>

namespace zuvi::os {

// Takes the lock "<name>.lock" in the data folder (made when missing) with flock and holds it until
// the process ends, so every copy on the same data folder meets the same lock. False when another live process holds
// it, and only then: where locking itself fails (no lock file, ENOLCK, EIO) it returns true and says so in one line
// on standard error. A lock of a process that died is released by the system, so it never blocks a later start. The
// descriptor is close-on-exec, so programs started from here do not keep the lock. Calling it again in the same process
// returns true.
bool acquireSingleInstance(const QString& name);

// Whether this process holds the lock "<name>.lock" (false where it could not be taken): only then
// can no other copy be writing in the data folder.
bool singleInstanceHeld(const QString& name);

} // namespace zuvi::os
