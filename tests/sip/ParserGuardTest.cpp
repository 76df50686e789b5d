// SIP engine tests: the parser guards are bound in libbellesip, and the start-line scan reads a line as glibc would.
#include "sip/ParserGuard.h"
#include "sip/Relocations.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

using namespace zuvi;

namespace {

const char* const RequestLine = "%16s %*s %9s\r\n";

int glibcScan(const char* s, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const int n = std::vsscanf(s, format, args);
    va_end(args);
    return n;
}

// glibc's reading of the line at `s` alone (up to and with its first line feed). The guard reads a
// first word longer than the 16 characters of the method whole: glibc reads it cut to those.
int reference(const char* s, const char* format, char* a, char* b)
{
    std::string line(s, std::strcspn(s, "\n"));
    if (s[line.size()] == '\n')
        line += '\n';
    const size_t begin = line.find_first_not_of(" \t\r\n\v\f");
    if (format == RequestLine && begin != std::string::npos) {
        const size_t word = line.find_first_of(" \t\r\n\v\f", begin);
        const size_t length = (word == std::string::npos ? line.size() : word) - begin;
        if (length > 16)
            line.erase(begin + 16, length - 16);
    }
    return glibcScan(line.c_str(), format, a, b);
}

TEST(ParserGuard, EveryGuardIsBoundInTheLibrary)
{
    EXPECT_EQ(sip::parserGuardProblem(), "");
    EXPECT_TRUE(sip::parserGuardActive());
}

// The checks can fail: another target, a symbol the library does not import, a format it lacks.
TEST(ParserGuard, RelocationChecksTellWhereTheLibraryCallsLead)
{
    ASSERT_TRUE(sip::parserGuardActive()); // loads the module, and libbellesip with it
    int local = 0;
    EXPECT_EQ(sip::relocatedTo("libbellesip", "__isoc99_sscanf", &local), 0);
    EXPECT_EQ(sip::relocatedTo("libbellesip", "zuvi_no_such_symbol", &local), -1);
    EXPECT_EQ(sip::relocatedTo("libzuvi_no_such_library", "__isoc99_sscanf", &local), -1);
    EXPECT_TRUE(sip::holdsString("libbellesip", "SIP/2.0 %d "));
    EXPECT_TRUE(sip::holdsString("libbellesip", RequestLine));
    EXPECT_FALSE(sip::holdsString("libbellesip", "SIP/2.0 %i "));
}

// The channel's search: the request-line pattern at every offset of a buffer that is not a space,
// as belle-sip calls it. Each result matches glibc's on the line at that offset.
TEST(ParserGuard, RequestLineScanReadsTheLineAsGlibcDoes)
{
    std::mt19937 rng(7);
    const std::string alphabet = "AB/.2:@  \t\r\n\v\fSIP";
    for (int round = 0; round < 3000; ++round) {
        std::string buff(1 + rng() % 80, ' ');
        for (char& c : buff)
            c = alphabet[rng() % alphabet.size()];
        if (round % 3 == 0)
            buff.insert(rng() % buff.size(), "INVITE sip:1@h SIP/2.0\r\n");
        for (size_t i = 0; i < buff.size(); ++i) {
            if (std::strchr(" \t\r\n", buff[i]))
                continue;
            char m1[17] = "x", v1[10] = "x", m2[17] = "x", v2[10] = "x";
            const int got = std::sscanf(buff.c_str() + i, RequestLine, m1, v1);
            const int want = reference(buff.c_str() + i, RequestLine, m2, v2);
            ASSERT_EQ(got, want) << "offset " << i << " of [" << buff << "]";
            if (want >= 1) {
                ASSERT_STREQ(m1, m2) << "offset " << i << " of [" << buff << "]";
            }
            if (want == 2) {
                ASSERT_STREQ(v1, v2) << "offset " << i << " of [" << buff << "]";
            }
        }
    }
}

// A method longer than the pattern's 16 characters is read whole: its request line is found (the
// valid "intmeth" request of RFC 4475 was never found, and went unanswered).
TEST(ParserGuard, LongMethodsAreReadWhole)
{
    const std::string line = "!interesting-Method0123456789_*+`.%indeed'~ sip:1@h SIP/2.0\r\nVia: x\r\n";
    char method[17] = {}, version[10] = {};
    EXPECT_EQ(std::sscanf(line.c_str(), RequestLine, method, version), 2);
    EXPECT_STREQ(method, "!interesting-Met");
    EXPECT_STREQ(version, "SIP/2.0");
}

// A Request-URI beyond the 2048 bytes the scan once copied still gives the method and version.
TEST(ParserGuard, LongRequestLinesAreReadWhole)
{
    const unsigned long before = sip::startLineCount();
    for (size_t length : {2100, 4000, 60000}) {
        const std::string line = "OPTIONS sip:1@h?X-Pad=" + std::string(length, 'a') + " SIP/2.0\r\nVia: x\r\n";
        char method[17] = {}, version[10] = {};
        EXPECT_EQ(std::sscanf(line.c_str(), RequestLine, method, version), 2) << length;
        EXPECT_STREQ(method, "OPTIONS");
        EXPECT_STREQ(version, "SIP/2.0");
    }
    EXPECT_EQ(sip::startLineCount() - before, 3u) << "the scans did not reach the guard";
}

} // namespace
