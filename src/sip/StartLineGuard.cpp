// SIP engine: the program's sscanf, which gives belle-sip's start-line search only the line it reads.
//
// belle-sip's channel looks for a message's start line by trying three sscanf patterns at every
// offset of its buffer, and each sscanf measures the whole rest of the buffer first: 64 KB of
// junk from one peer kept the SIP worker busy for tens of seconds (and the UI thread waiting on
// it). The program exports this definition (CMake adds --export-dynamic-symbol to every program
// linking zuvi_sip): the engine module's libraries resolve their references in the global scope
// first, where the program precedes libc. Every other sscanf goes to glibc's vsscanf unchanged.
//
// Each pattern reads the line at the offset, up to and with its first line feed, as glibc would
// read that line alone, with one exception: a method longer than the 16 characters the pattern
// reads is read whole (its first 16 characters given), so that its request line is found. The two status-line patterns
// look at its first few characters only. The request-line pattern "%16s %*s %9s\r\n" reads the method, skips the
// Request-URI, however long, and reads the version; the channel calls it at consecutive offsets of one buffer, so the
// end of each run of spaces or non-spaces it found is kept for the next offset, and a long line costs its length once,
// not once per offset.
#include "ParserGuard.h"
#include "Relocations.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const char* const StatusLine = "SIP/2.0 %d ";
const char* const HttpStatusLine = "HTTP/1.%*i %d ";
const char* const RequestLine = "%16s %*s %9s\r\n";

std::atomic<unsigned long> g_startLines{0};

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The runs found at the previous offset: valid at the next one, in the same buffer.
struct Runs {
    const char* offset = nullptr;
    struct Run {
        const char* begin;
        const char* end;
        bool spaces;
    } run[4];
    int count = 0;
};
thread_local Runs t_previous, t_current;

// The end of the run of spaces (stopping at a line feed) or of non-spaces that starts at `p`.
const char* runEnd(const char* p, bool spaces)
{
    const char* end = nullptr;
    for (int i = 0; i < t_previous.count && !end; ++i) {
        const Runs::Run& r = t_previous.run[i];
        if (r.spaces == spaces && r.begin <= p && p < r.end)
            end = r.end;
    }
    const char* begin = p;
    if (!end) {
        end = p;
        if (spaces)
            while (*end && *end != '\n' && space(*end))
                ++end;
        else
            while (*end && !space(*end))
                ++end;
    }
    if (t_current.count < 4)
        t_current.run[t_current.count++] = {begin, end, spaces};
    return end;
}

// Skips spaces; false when the line ends there (at its NUL, or after its line feed).
bool skipSpaces(const char*& p)
{
    p = runEnd(p, true);
    if (*p == '\n') {
        ++p;
        return false;
    }
    return *p != '\0';
}

// "%16s %*s %9s\r\n" over the line at `s`, as vsscanf reads it.
int requestLine(const char* s, char* method, char* version)
{
    if (t_previous.offset + 1 != s)
        t_previous.count = 0;
    t_current.count = 0;
    const char* p = s;
    int n = 0;
    if (skipSpaces(p)) {
        const char* end = runEnd(p, false);
        const size_t m = std::min<size_t>(size_t(end - p), 16);
        std::memcpy(method, p, m);
        method[m] = '\0';
        // A method longer than the 16 characters read is still one token: glibc would take its
        // rest for the Request-URI and never find the line of a valid request such as
        // "!interesting-Method0123456789_*+`.%indeed'~ sip:... SIP/2.0".
        p = end;
        n = 1;
        if (skipSpaces(p)) {
            p = runEnd(p, false);
            if (skipSpaces(p)) {
                end = runEnd(p, false);
                const size_t v = std::min<size_t>(size_t(end - p), 9);
                std::memcpy(version, p, v);
                version[v] = '\0';
                n = 2;
            }
        }
    }
    t_previous = t_current;
    t_previous.offset = s;
    return n == 0 ? EOF : n;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int __isoc99_sscanf(const char* s, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    int n;
    if (format == RequestLine || (format && std::strcmp(format, RequestLine) == 0)) {
        g_startLines.fetch_add(1, std::memory_order_relaxed);
        char* method = va_arg(args, char*);
        char* version = va_arg(args, char*);
        n = requestLine(s, method, version);
    } else if (format && (std::strcmp(format, StatusLine) == 0 || std::strcmp(format, HttpStatusLine) == 0)) {
        g_startLines.fetch_add(1, std::memory_order_relaxed);
        // A status line's code comes within its first characters.
        char line[256];
        size_t len = strnlen(s, sizeof line - 1);
        if (const void* eol = std::memchr(s, '\n', len))
            len = size_t(static_cast<const char*>(eol) - s) + 1;
        std::memcpy(line, s, len);
        line[len] = '\0';
        n = std::vsscanf(line, format, args);
    } else {
        n = std::vsscanf(s, format, args);
    }
    va_end(args);
    return n;
}

namespace zuvi::sip {

unsigned long startLineCount() { return g_startLines.load(std::memory_order_relaxed); }

std::string startLineGuardProblem()
{
    switch (relocatedTo("libbellesip", "__isoc99_sscanf", reinterpret_cast<const void*>(&__isoc99_sscanf))) {
    case -1:
        return "libbellesip is not loaded or does not call sscanf through its relocations";
    case 0:
        return "libbellesip's sscanf is not the program's";
    default:
        break;
    }
    for (const char* format : {StatusLine, HttpStatusLine, RequestLine})
        if (!holdsString("libbellesip", format))
            return "libbellesip's start-line formats are not the guarded ones";
    return {};
}

} // namespace zuvi::sip
