// Test preload library: flock fails with the errno named by ZUVI_TEST_FLOCK_ERRNO (a number), else locks.
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/file.h>

extern "C" int flock(int fd, int operation)
{
    if (const char* error = std::getenv("ZUVI_TEST_FLOCK_ERRNO"); error && *error) {
        errno = std::atoi(error);
        return -1;
    }
    using Flock = int (*)(int, int);
    static const Flock next = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
    return next ? next(fd, operation) : (errno = ENOSYS, -1);
}
