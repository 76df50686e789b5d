// SIP engine: the scratch folder each engine keeps for what the library needs on disk.
#include "Engine.h"
#include "Scratch.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuvi::sip {

// Each engine has a folder of its own, "zuvi-sip-XXXXXX" under $XDG_RUNTIME_DIR (else the
// temporary folder), for the library's database and the silent play file. It holds a file
// "lock" that its engine keeps locked while it lives: a folder whose lock can be taken was left
// by a process that ended without its shut-down (a kill, a crash), and the next engine removes it.

fs::path scratchBase()
{
    std::error_code ec;
    if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt && fs::is_directory(rt, ec))
        return rt;
    fs::path tmp = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : tmp;
}

// Locks a fresh file and only then names it "lock", so that no sweeper ever sees it unlocked.
int lockScratch(const fs::path& dir)
{
    std::string tmp = (dir / "lock.XXXXXX").string();
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || std::rename(tmp.c_str(), (dir / "lock").c_str()) != 0) {
        close(fd);
        unlink(tmp.c_str());
        return -1;
    }
    return fd;
}

void sweepStaleScratch(const fs::path& base)
{
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path dir = it->path();
        struct stat st { };
        if (dir.filename().string().rfind("zuvi-sip-", 0) != 0 || lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)
            || st.st_uid != getuid())
            continue;
        int fd = open((dir / "lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue; // not one of ours, or still being made
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code rm;
            fs::remove_all(dir, rm);
        }
        close(fd);
    }
}

namespace {
struct FolderSweeper {
    ~FolderSweeper()
    {
        std::lock_guard l(g_lifecycle);
        if (g_engine && !g_engine->dir.empty()) {
            std::error_code ec;
            fs::remove_all(g_engine->dir, ec);
        }
    }
} g_sweeper;
} // namespace

} // namespace zuvi::sip
