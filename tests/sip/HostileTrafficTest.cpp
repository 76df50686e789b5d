// SIP engine tests: malformed and fuzzed traffic to the engine's ports leaves it running and able to call.
#include "SipFuzz.h"
#include "Testbed.h"

#include "sip/ParserGuard.h"
#include "sip/Sip.h"

#include <gtest/gtest.h>

#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <memory>
#include <iterator>
#include <set>
#include <sstream>

using namespace zuvi;
using namespace std::chrono_literals;
using test::waitFor;
namespace fs = std::filesystem;

namespace {

test::TempHome* g_home = nullptr;
test::Testbed* g_bed = nullptr;
test::Fixture g_fx;

// One line from a descriptor, at most `timeout` of waiting.
std::string readLine(int fd, std::chrono::milliseconds timeout)
{
    std::string line;
    auto end = std::chrono::steady_clock::now() + timeout;
    char c = 0;
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        if (read(fd, &c, 1) != 1)
            break;
        if (c == '\n')
            return line;
        line += c;
    }
    return line;
}

// The engine in a child process, registered at the testbed and driven by line commands, so
// that a crash shows as the child's end instead of the test's. With `countObjects`, belle-sip
// counts its live objects (command "objects").
class Target {
public:
    explicit Target(bool countObjects = false)
    {
        // belle-sip's object count keeps every object in one list that no lock guards, so an
        // object made off the worker during the start can tear it: a counting engine that died
        // before it was up is started again (one that counts nothing has no such list).
        for (int attempt = 0; attempt < (countObjects ? 3 : 1); ++attempt) {
            if (attempt > 0)
                stop();
            if (start(countObjects))
                return;
        }
    }
    ~Target() { stop(); }

    unsigned udp() const { return m_udp; }
    unsigned tcp() const { return m_tcp; }

    bool alive()
    {
        if (m_exited)
            return false;
        if (waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_exited = true;
        return !m_exited;
    }

    std::string command(const std::string& cmd, std::chrono::milliseconds timeout = 60s)
    {
        std::string line = cmd + "\n";
        if (write(m_in, line.data(), line.size()) != ssize_t(line.size()))
            return "no target";
        return readLine(m_out, timeout);
    }

    // Whether the child ended in belle-sip's object count: its one list of objects has no lock, and
    // the library's threads besides the worker can tear it. Only a counting engine keeps it.
    bool diedInObjectCount()
    {
        if (alive())
            return false;
        // The stack: a list function of bctoolbox called by belle-sip's object bookkeeping.
        std::ifstream in(m_crashLog);
        for (std::string line; std::getline(in, line);) {
            if (line.find("bctbx_list_") == std::string::npos)
                continue;
            return std::getline(in, line) && line.find("belle_sip_object_") != std::string::npos;
        }
        return false;
    }

    // The child's resident memory in KB (0 once it has ended).
    long rssKb() const
    {
        std::ifstream in("/proc/" + std::to_string(m_pid) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmRSS:", 0) == 0)
                return std::strtol(line.c_str() + 6, nullptr, 10);
        return 0;
    }

    // "exit N" or "signal N" once the child has ended.
    std::string end()
    {
        if (!m_exited && waitpid(m_pid, &m_status, 0) == m_pid)
            m_exited = true;
        if (WIFSIGNALED(m_status))
            return "signal " + std::to_string(WTERMSIG(m_status));
        return "exit " + std::to_string(WEXITSTATUS(m_status));
    }

private:
    bool start(bool countObjects)
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return false;
        m_exited = false;
        m_udp = m_tcp = 0;
        m_crashLog = g_home->dir() + "/target-crash.txt";
        fs::remove(m_crashLog);
        m_pid = fork();
        if (m_pid == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            s_crashLog = m_crashLog;
            if (countObjects)
                setenv("ZUVI_SIP_COUNT_OBJECTS", "1", 1);
            _exit(run(toChild[0], fromChild[1]));
        }
        close(toChild[0]);
        close(fromChild[1]);
        m_in = toChild[1];
        m_out = fromChild[0];
        std::string ports = readLine(m_out, 30s);
        EXPECT_EQ(ports.rfind("guard: ", 0), std::string::npos) << ports;
        std::sscanf(ports.c_str(), "%u %u", &m_udp, &m_tcp);
        return m_udp > 0;
    }

    void stop()
    {
        if (m_pid > 0 && alive())
            kill(m_pid, SIGKILL);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        close(m_in);
        close(m_out);
        m_in = m_out = -1;
    }

    // A crash in the child prints its stack on standard error, and into the crash log, before it ends.
    static void onCrash(int sig)
    {
        void* frames[64];
        int n = backtrace(frames, 64);
        backtrace_symbols_fd(frames, n, 2);
        if (int fd = open(s_crashLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600); fd >= 0) {
            backtrace_symbols_fd(frames, n, fd);
            close(fd);
        }
        signal(sig, SIG_DFL);
        raise(sig);
    }

    static int run(int in, int out)
    {
        for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE})
            signal(sig, onCrash);
        auto say = [out](const std::string& s) {
            std::string line = s + "\n";
            return write(out, line.data(), line.size()) == ssize_t(line.size());
        };
        if (std::string problem = sip::parserGuardProblem(); !problem.empty()) {
            say("guard: " + problem);
            return 2;
        }
        if (sip::create() != sip::Success || sip::init(sip::configDefault()) != sip::Success
            || sip::start() != sip::Success)
            return 2;
        sip::transportCreate(sip::TransportType::Udp, sip::transportConfigDefault());
        sip::transportCreate(sip::TransportType::Tcp, sip::transportConfigDefault());
        sip::AccConfig acc = sip::accConfigDefault();
        acc.id = "sip:" + g_fx.sipId + "@" + g_bed->server();
        acc.regUri = "sip:" + g_bed->server();
        acc.cred.push_back({"*", "Digest", g_fx.sipId, 0, g_fx.sipPw});
        int accId = -1;
        if (sip::accAdd(acc, false, &accId) != sip::Success)
            return 3;
        unsigned udp = 0, tcp = 0;
        sip::transportGetPort(sip::TransportType::Udp, &udp);
        sip::transportGetPort(sip::TransportType::Tcp, &tcp);
        say(std::to_string(udp) + " " + std::to_string(tcp));
        for (;;) {
            std::string cmd = readLine(in, 600s);
            if (cmd == "call") {
                // Incoming calls the traffic left pending would hold the table: decline them.
                for (int id = 0; id < sip::MaxCalls; ++id)
                    if (sip::callIsActive(id))
                        sip::callHangup(id, 0);
                waitFor([] { return sip::callGetCount() == 0; });
                int callId = -1;
                sip::CallInfo info;
                bool placed = sip::callMakeCall(accId, "sip:" + g_fx.answer + "@" + g_bed->server(), nullptr, &callId)
                    == sip::Success;
                bool confirmed = placed
                    && waitFor(
                        [&] {
                            return sip::callGetInfo(callId, &info) == sip::Success
                                && info.state == sip::InvState::Confirmed;
                        },
                        30s);
                if (placed)
                    sip::callHangup(callId, 0);
                waitFor([] { return sip::callGetCount() == 0; });
                say(confirmed ? "confirmed" : placed ? "not answered" : "not placed");
            } else if (cmd.rfind("softswitch ", 0) == 0) {
                // The peer on that local port becomes an account's registrar (never registered
                // at): its INVITEs reach the library as the softswitch's do.
                sip::AccConfig peer = sip::accConfigDefault();
                peer.id = "sip:80001@127.0.0.1";
                peer.regUri = "sip:127.0.0.1:" + cmd.substr(11);
                peer.registerOnAdd = false;
                int peerId = -1;
                say(sip::accAdd(peer, false, &peerId) == sip::Success ? "ok" : "failed");
            } else if (cmd == "holdings") {
                sip::LibraryHoldings h;
                sip::libraryHoldings(&h);
                say(std::to_string(h.calls) + " calls " + std::to_string(h.callLogs) + " logs");
            } else if (cmd == "guards") {
                sip::GuardCounts g = sip::guardCounts();
                std::string counts;
                for (unsigned long c : {g.startLines, g.refused, g.oversized, g.strayCancels, g.subscriptions,
                         g.orphans, g.strangersCalls, g.refers, g.strayAcks, g.invalid})
                    counts += (counts.empty() ? "" : " ") + std::to_string(c);
                say(counts);
            } else if (cmd == "objects") {
                sip::LibraryHoldings h;
                sip::libraryHoldings(&h);
                say(std::to_string(h.objects));
            } else if (cmd == "channels") {
                sip::LibraryHoldings h;
                sip::libraryHoldings(&h);
                say(std::to_string(h.udpChannels));
            } else {
                return sip::destroy() == sip::Success ? 0 : 4;
            }
        }
    }

    static inline std::string s_crashLog; // the child's copy of m_crashLog
    std::string m_crashLog;
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    unsigned m_udp = 0, m_tcp = 0;
    int m_status = 0;
    bool m_exited = false;
};

class Sender {
public:
    Sender()
    {
        m_sock = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in me = loopback(0);
        bind(m_sock, reinterpret_cast<sockaddr*>(&me), sizeof me);
        socklen_t len = sizeof me;
        getsockname(m_sock, reinterpret_cast<sockaddr*>(&me), &len);
        m_port = ntohs(me.sin_port);
        int big = 1 << 20;
        setsockopt(m_sock, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
        setsockopt(m_sock, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
        timeval tv{0, 100000};
        setsockopt(m_sock, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~Sender() { close(m_sock); }

    unsigned port() const { return m_port; }

    // Every datagram that has come to this socket, without waiting.
    std::vector<std::string> drain() const
    {
        std::vector<std::string> all;
        char buf[65536];
        for (ssize_t n; (n = recv(m_sock, buf, sizeof buf, MSG_DONTWAIT)) > 0;)
            all.emplace_back(buf, size_t(n));
        return all;
    }

    // One datagram that came to this socket, or nothing within 100 ms.
    std::string receive() const
    {
        char buf[4096];
        ssize_t n = recv(m_sock, buf, sizeof buf, 0);
        return n > 0 ? std::string(buf, size_t(n)) : std::string();
    }

    void udp(unsigned port, const std::string& data) const
    {
        sockaddr_in to = loopback(port);
        (void)sendto(
            m_sock, data.data(), std::min<size_t>(data.size(), 65507), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

    // Whether the target answers an OPTIONS within `timeout`. It goes from a socket of its own:
    // the engine keeps one channel per peer, and the fuzzed peer's channel may be waiting for
    // the rest of a message, as the softswitch's never is for junk of another peer.
    static bool answers(unsigned port, std::chrono::seconds timeout)
    {
        Sender probe;
        std::string me = std::to_string(probe.m_port);
        std::string options = "OPTIONS sip:80001@127.0.0.1:" + std::to_string(port)
            + " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + me
            + ";branch=z9hG4bKprobe;rport\r\nMax-Forwards: 70\r\nFrom: <sip:1@127.0.0.1:" + me
            + ">;tag=p\r\nTo: <sip:80001@127.0.0.1>\r\nCall-ID: probe" + me
            + "\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
        auto end = std::chrono::steady_clock::now() + timeout;
        auto resend = std::chrono::steady_clock::now();
        char buf[4096];
        while (std::chrono::steady_clock::now() < end) {
            if (std::chrono::steady_clock::now() >= resend) {
                probe.udp(port, options);
                resend = std::chrono::steady_clock::now() + 1s;
            }
            ssize_t n = recv(probe.m_sock, buf, sizeof buf, 0);
            if (n > 0 && std::string(buf, size_t(n)).rfind("SIP/2.0 200", 0) == 0)
                return true;
        }
        return false;
    }

    // One connection: the data, a moment for the target to read it, then the close.
    static void tcp(unsigned port, const std::string& data)
    {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{1, 0}; // a full accept queue delays the connect
        setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        sockaddr_in to = loopback(port);
        if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
            (void)send(s, data.data(), data.size(), MSG_NOSIGNAL);
            std::this_thread::sleep_for(5ms);
        }
        close(s);
    }

private:
    static sockaddr_in loopback(unsigned port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    int m_sock = -1;
    unsigned m_port = 0;
};

unsigned envNumber(const char* name, unsigned fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) : fallback;
}

TEST(HostileTraffic, EngineListensOnTheAddressLeadingToItsSoftswitchOnly)
{
    Target t;
    ASSERT_GT(t.udp(), 0u);
    // The softswitch is on loopback: no other interface reaches the ports.
    for (auto [type, port] : {std::pair{SOCK_DGRAM, t.udp()}, std::pair{SOCK_STREAM, t.tcp()}}) {
        std::ifstream proc(type == SOCK_DGRAM ? "/proc/net/udp" : "/proc/net/tcp");
        char hex[8];
        std::snprintf(hex, sizeof hex, ":%04X ", port);
        std::string line, local;
        while (std::getline(proc, line))
            if (line.find(hex) != std::string::npos && line.find(hex) < 20)
                local = line.substr(line.find(':') + 2, 8);
        EXPECT_EQ(local, "0100007F") << "port " << port << " bound to " << local << " (hex, little-endian)";
    }
    EXPECT_EQ(t.command("call"), "confirmed");
    EXPECT_EQ(t.command("quit", 10s), "");
    EXPECT_EQ(t.end(), "exit 0");
}

// The datagrams and connection that killed the engine (a headerless response, then enough bytes
// without a line end to fill the channel's buffer; the same start line on a TCP connection that
// closes; a multipart body without a boundary), then a fuzzer's mutations of SIP messages over
// UDP and TCP. The engine must still place a call, and shut down cleanly.
TEST(HostileTraffic, MalformedAndFuzzedMessagesLeaveTheEngineCalling)
{
    Target t;
    ASSERT_GT(t.udp(), 0u);
    ASSERT_GT(t.tcp(), 0u);
    Sender out;
    ASSERT_TRUE(Sender::answers(t.udp(), 10s));
    // The fuzzer's peer is a softswitch: its INVITEs reach the library, as the softswitch's do.
    ASSERT_EQ(t.command("softswitch " + std::to_string(out.port())), "ok");
    for (const std::string& d :
        {std::string("SIP/2.0 200 OK\r\n\r\n"), std::string(600, 'A'), std::string(65000, 'A')}) {
        out.udp(t.udp(), d);
        std::this_thread::sleep_for(300ms);
    }
    ASSERT_TRUE(t.alive()) << "killed by the three datagrams";
    Sender::tcp(t.tcp(), "SIP/2.0 200 OK\r\n\r\n");
    std::string multipart
        = "OPTIONS sip:80001@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(out.port())
        + ";branch=z9hG4bKmp;rport\r\nFrom: <sip:1@127.0.0.1>;tag=a\r\nTo: <sip:80001@127.0.0.1>\r\nCall-ID: "
          "mp\r\nCSeq: 1 OPTIONS\r\nContent-Type: multipart/mixed\r\nContent-Length: 4\r\n\r\n--x\n";
    out.udp(t.udp(), multipart);
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(t.alive()) << "killed by a headerless response over TCP or a multipart body without a boundary";

    const unsigned seed = envNumber("ZUVI_SIP_FUZZ_SEED", 1), count = envNumber("ZUVI_SIP_FUZZ_COUNT", 2000);
    test::SipFuzzer fuzz(seed, t.udp(), out.port());
    std::vector<std::string> recent;
    for (unsigned i = 0; i < count && t.alive(); ++i) {
        std::string msg = fuzz.next();
        recent.push_back(msg);
        if (recent.size() > 20)
            recent.erase(recent.begin());
        if (i % 8 == 0)
            Sender::tcp(t.tcp(), msg);
        else
            out.udp(t.udp(), msg);
        // The engine reads about one datagram per iteration: pace the traffic by its answers to
        // another peer, which also shows a hang.
        if (i % 100 == 99 && t.alive()) {
            ASSERT_TRUE(Sender::answers(t.udp(), 60s))
                << "the engine stopped answering (seed " << seed << ", message " << i << ")";
        }
    }
    if (t.alive()) {
        EXPECT_TRUE(Sender::answers(t.udp(), 60s)) << "the engine stopped answering after the fuzzing";
    }
    if (!t.alive()) {
        std::string dump = g_home->dir() + "/../sip-fuzz-last.txt";
        std::ofstream f(dump, std::ios::binary);
        for (auto& m : recent)
            f << "=====\n" << m << "\n";
        FAIL() << "engine ended (" << t.end() << ") under fuzzing, seed " << seed << "; last messages in " << dump;
    }
    EXPECT_EQ(t.command("call"), "confirmed");
    EXPECT_EQ(t.command("quit", 10s), "");
    EXPECT_EQ(t.end(), "exit 0") << "the engine did not shut down cleanly";
}

// A TCP connection to the target held across messages; reset() ends it with an RST.
class HeldConnection {
public:
    explicit HeldConnection(unsigned port)
        : m_port(port)
    { }
    ~HeldConnection() { close(false); }

    void send(const std::string& data)
    {
        if (m_sock < 0) {
            m_sock = socket(AF_INET, SOCK_STREAM, 0);
            timeval tv{1, 0};
            setsockopt(m_sock, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(static_cast<uint16_t>(m_port));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(m_sock, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
                close(false);
                return;
            }
        }
        if (::send(m_sock, data.data(), data.size(), MSG_NOSIGNAL) < 0)
            close(false);
    }

    // What the target sent on the connection so far.
    std::string received()
    {
        std::string all;
        char buf[65536];
        for (ssize_t n; m_sock >= 0 && (n = recv(m_sock, buf, sizeof buf, MSG_DONTWAIT)) > 0;)
            all.append(buf, size_t(n));
        return all;
    }

    void close(bool reset)
    {
        if (m_sock < 0)
            return;
        if (reset) {
            linger l{1, 0};
            setsockopt(m_sock, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
        ::close(m_sock);
        m_sock = -1;
    }

private:
    unsigned m_port;
    int m_sock = -1;
};

// Sequences with state: dialogs and transactions that earlier messages opened, requests within
// them, retransmissions over the other transport, responses to earlier requests, TCP connections
// held and reset. The engine must answer throughout, place a call, and shut down cleanly.
TEST(HostileTraffic, StatefulFuzzedSequencesLeaveTheEngineCalling)
{
    Target t;
    ASSERT_GT(t.udp(), 0u);
    ASSERT_GT(t.tcp(), 0u);
    Sender out;
    ASSERT_EQ(t.command("softswitch " + std::to_string(out.port())), "ok");
    HeldConnection held(t.tcp());
    const unsigned seed = envNumber("ZUVI_SIP_FUZZ_SEED", 3), count = envNumber("ZUVI_SIP_STATEFUL_COUNT", 3000);
    test::StatefulSipFuzzer fuzz(seed, t.udp(), out.port());
    std::vector<std::string> recent;
    for (unsigned i = 0; i < count && t.alive(); ++i) {
        for (const std::string& reply : out.drain())
            fuzz.observe(reply);
        for (std::string tcp = held.received(); !tcp.empty(); tcp.clear())
            fuzz.observe(tcp);
        test::StatefulSipFuzzer::Step step = fuzz.next();
        recent.push_back(step.data);
        if (recent.size() > 300)
            recent.erase(recent.begin());
        switch (step.via) {
        case test::StatefulSipFuzzer::Via::Udp:
            out.udp(t.udp(), step.data);
            break;
        case test::StatefulSipFuzzer::Via::TcpOnce:
            Sender::tcp(t.tcp(), step.data);
            break;
        case test::StatefulSipFuzzer::Via::TcpHeld:
            held.send(step.data);
            break;
        case test::StatefulSipFuzzer::Via::TcpReset:
            held.send(step.data);
            std::this_thread::sleep_for(2ms);
            held.close(true);
            break;
        }
        if (i % 100 == 99 && t.alive()) {
            ASSERT_TRUE(Sender::answers(t.udp(), 60s))
                << "the engine stopped answering (seed " << seed << ", message " << i << ")";
        }
    }
    held.close(false);
    if (t.alive()) {
        EXPECT_TRUE(Sender::answers(t.udp(), 60s)) << "the engine stopped answering after the fuzzing";
    }
    if (!t.alive()) {
        std::string dump = g_home->dir() + "/../sip-stateful-fuzz-last.txt";
        std::ofstream f(dump, std::ios::binary);
        for (auto& m : recent)
            f << "=====\n" << m << "\n";
        FAIL() << "engine ended (" << t.end() << ") under stateful fuzzing, seed " << seed << "; last messages in "
               << dump;
    }
    EXPECT_EQ(t.command("call"), "confirmed");
    EXPECT_EQ(t.command("quit", 10s), "");
    EXPECT_EQ(t.end(), "exit 0") << "the engine did not shut down cleanly";
}

// The two crashes the stateful fuzzing found. An INVITE pending on a TCP connection that is reset
// keeps its transaction without a channel; its retransmission over UDP made the transaction resend
// its 100 through the null channel (SIGSEGV in belle_sip_channel_queue_message). An offer without
// an origin line made liblinphone read a null origin (SIGSEGV in belle_sdp_origin_get_address).
TEST(HostileTraffic, RetransmissionAfterAResetAndOfferWithoutOriginLeaveTheEngineCalling)
{
    Target t;
    ASSERT_GT(t.udp(), 0u);
    Sender out;
    ASSERT_EQ(t.command("softswitch " + std::to_string(out.port())), "ok");
    const std::string me = "127.0.0.1:" + std::to_string(out.port());
    auto invite = [&](const std::string& id, const std::string& sdp, const std::string& transport = "UDP") {
        return "INVITE sip:80001@127.0.0.1:" + std::to_string(t.udp()) + " SIP/2.0\r\nVia: SIP/2.0/" + transport + " "
            + me + ";branch=z9hG4bK" + id + ";rport\r\nMax-Forwards: 70\r\nFrom: <sip:" + id + "@" + me + ">;tag=f" + id
            + "\r\nTo: <sip:80001@127.0.0.1>\r\nCall-ID: " + id + "\r\nCSeq: 1 INVITE\r\nContact: <sip:1@" + me
            + ">\r\nContent-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
    };
    const std::string offer
        = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 40000 RTP/AVP 0\r\n";
    auto orphans = [&] {
        std::istringstream counts(t.command("guards"));
        unsigned long c[6] = {};
        for (unsigned long& v : c)
            counts >> v;
        return c[5];
    };
    const unsigned long before = orphans();
    const std::string pending = invite("reset1", offer, "TCP");
    HeldConnection held(t.tcp());
    held.send(pending);
    ASSERT_TRUE(waitFor([&] { return held.received().find("SIP/2.0 100") != std::string::npos; }, 5s));
    held.close(true);
    // The engine learns of the reset when its worker next reads the connection, later on a busy
    // machine: the retransmission is repeated until one finds the transaction without its channel.
    bool orphaned = false;
    for (auto end = std::chrono::steady_clock::now() + 20s; !orphaned && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(300ms);
        out.udp(t.udp(), pending);
        ASSERT_TRUE(Sender::answers(t.udp(), 10s));
        ASSERT_TRUE(t.alive()) << "killed by the retransmission: " << t.end();
        orphaned = orphans() > before;
    }
    EXPECT_TRUE(orphaned) << "no retransmission reached the transaction";

    const std::string noOrigin = "v=0\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 40000 RTP/AVP 0\r\n";
    out.udp(t.udp(), invite("noorigin1", noOrigin));
    ASSERT_TRUE(Sender::answers(t.udp(), 10s));
    ASSERT_TRUE(t.alive()) << "killed by an offer without an origin: " << t.end();
    EXPECT_EQ(t.command("call"), "confirmed");
    EXPECT_EQ(t.command("quit", 10s), "");
    EXPECT_EQ(t.end(), "exit 0");
}

// An INVITE (with an offer), CANCEL or ACK of the call `id` from `out` to the target's UDP port,
// from the user `user` (the id when empty). An ACK acknowledges the INVITE's final answer.
void sendRequest(
    const Sender& out, unsigned port, const std::string& method, const std::string& id, const std::string& user = {})
{
    const std::string from = "127.0.0.1:" + std::to_string(out.port());
    const std::string sdp
        = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 40000 RTP/AVP 0\r\n";
    std::string m = method + " sip:80001@127.0.0.1:" + std::to_string(port) + " SIP/2.0\r\nVia: SIP/2.0/UDP " + from
        + ";branch=z9hG4bK" + id + ";rport\r\nMax-Forwards: 70\r\nFrom: <sip:" + (user.empty() ? id : user) + "@" + from
        + ">;tag=f" + id + "\r\nTo: <sip:80001@127.0.0.1>\r\nCall-ID: " + id + "\r\nCSeq: 1 "
        + (method == "ACK" ? "INVITE" : method) + "\r\nContact: <sip:1@" + from + ">\r\n";
    m += method == "INVITE"
        ? "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp
        : "Content-Length: 0\r\n\r\n";
    out.udp(port, m);
}

// A request from `out`: `method` to `uri` (the target's number when empty), with `headers` added
// before its Content-Length, and its Call-ID `id`.
std::string request(const Sender& out, unsigned port, const std::string& method, const std::string& id,
    const std::string& headers, const std::string& uri = {})
{
    const std::string from = "127.0.0.1:" + std::to_string(out.port());
    return method + " " + (uri.empty() ? "sip:80001@127.0.0.1:" + std::to_string(port) : uri)
        + " SIP/2.0\r\nVia: SIP/2.0/UDP " + from + ";branch=z9hG4bK" + id + ";rport\r\nMax-Forwards: 70\r\nFrom: <sip:"
        + id + "@" + from + ">;tag=f" + id + "\r\nTo: <sip:80001@127.0.0.1>\r\nCall-ID: " + id + "\r\nCSeq: 1 " + method
        + "\r\nContact: <sip:1@" + from + ">\r\n" + headers + "Content-Length: 0\r\n\r\n";
}

// The status line of the first final answer to the Call-ID `id` that comes to `out` within
// `timeout` ("" for none).
std::string finalAnswer(const Sender& out, const std::string& id, std::chrono::milliseconds timeout)
{
    for (auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;) {
        std::string reply = out.receive();
        if (reply.find("\r\nCall-ID: " + id + "\r\n") == std::string::npos || reply.rfind("SIP/2.0 1", 0) == 0)
            continue;
        return reply.substr(0, reply.find("\r\n"));
    }
    return {};
}

// A presence SUBSCRIBE without an Expires that is a number made liblinphone dereference a null
// header as it accepted it (SIGSEGV), over UDP or TCP; with one, any stranger was accepted (200).
// The first are dropped, a stranger's subscription is refused, and the engine goes on calling.
TEST(HostileTraffic, PresenceSubscriptionsOfStrangersAreRefused)
{
    Target t;
    ASSERT_GT(t.udp(), 0u);
    Sender out;
    const std::string presence = "Event: presence\r\nAccept: application/pidf+xml\r\n";
    int n = 0;
    for (const char* expires : {"", "Expires: abc\r\n", "Expires: -1\r\n", "Expires: \r\n"}) {
        const std::string id = "sub" + std::to_string(n++);
        const std::string m = request(out, t.udp(), "SUBSCRIBE", id, presence + expires);
        out.udp(t.udp(), m);
        Sender::tcp(t.tcp(), m);
        EXPECT_EQ(finalAnswer(out, id, 1s), "") << "answered, with " << expires;
        ASSERT_TRUE(t.alive()) << "killed by a SUBSCRIBE with '" << expires << "': " << t.end();
    }
    for (const char* event : {"presence", "Presence", "presence;id=7"}) {
        const std::string id = "sub" + std::to_string(n++);
        out.udp(
            t.udp(), request(out, t.udp(), "SUBSCRIBE", id, std::string("Event: ") + event + "\r\nExpires: 60\r\n"));
        EXPECT_EQ(finalAnswer(out, id, 5s), "SIP/2.0 403 Forbidden") << "Event: " << event;
    }
    ASSERT_TRUE(Sender::answers(t.udp(), 10s));
    EXPECT_EQ(t.command("call"), "confirmed");
    EXPECT_EQ(t.command("quit", 10s), "");
    EXPECT_EQ(t.end(), "exit 0");
}

// The library's parser takes time in the square of a host's length and grows with the number of
// headers: one OPTIONS with a 10 KB Via host kept the engine from answering for about 30 s, 60 KB
// for minutes. Such messages are dropped unparsed, and the engine answers the next peer at once.
TEST(HostileTraffic, HeadersBeyondAnyPeersAreDroppedUnparsed)
{
    Target t;
    ASSERT_GT(t.udp(), 0u);
    Sender out;
    const std::string me = "127.0.0.1:" + std::to_string(out.port());
    const std::string host(60000, 'h'), host10(10000, 'h'), host4(4000, 'h');
    std::string vias;
    for (int i = 0; i < 1000; ++i)
        vias += "Via: SIP/2.0/UDP " + me + ";branch=z9hG4bKv" + std::to_string(i) + "\r\n";
    const std::string hostile[] = {
        "OPTIONS sip:80001@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP " + host
            + ";branch=z9hG4bKa\r\nFrom: <sip:1@127.0.0.1>;tag=a\r\nTo: <sip:80001@127.0.0.1>\r\nCall-ID: "
              "long1\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n",
        "OPTIONS sip:80001@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP " + me + ";branch=z9hG4bKb\r\nFrom: <sip:1@" + host10
            + ">;tag=b\r\nTo: <sip:80001@127.0.0.1>\r\nCall-ID: long2\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n",
        request(out, t.udp(), "OPTIONS", "long3", "Contact: <sip:1@" + host10 + ">\r\n"),
        request(out, t.udp(), "OPTIONS", "long4", vias),
        request(out, t.udp(), "OPTIONS", "long5", "", "sip:80001@127.0.0.1;" + std::string(3000, 'p')),
        // A line without a colon is read as hosts are; an escaped backslash ends a quoted string.
        // A 4 KB host in either took the parser four seconds.
        request(out, t.udp(), "OPTIONS", "long6", "Via SIP/2.0/UDP " + host4 + "\r\n"),
        request(out, t.udp(), "OPTIONS", "long7", "Via SIP/2.0/UDP " + host4 + "\r\n"),
        request(out, t.udp(), "OPTIONS", "long8", "Contact: \"a\\\\\" <sip:1@" + host4 + ">\r\n"),
        request(out, t.udp(), "OPTIONS", "long9", "Contact: \"a\\\\\" <sip:1@" + host4 + ">\r\n"),
    };
    for (const std::string& m : hostile)
        out.udp(t.udp(), m);
    // Without the bounds the first alone kept the engine busy for minutes.
    EXPECT_TRUE(Sender::answers(t.udp(), 10s)) << "the engine is still parsing";
    ASSERT_TRUE(t.alive());
    EXPECT_EQ(t.command("call"), "confirmed");
    EXPECT_EQ(t.command("quit", 10s), "");
    EXPECT_EQ(t.end(), "exit 0");
}

// The start-line search read at most 2048 bytes of a line: a request whose Request-URI is longer
// was never found, and went unanswered. A 3.5 KB one is answered as any other.
TEST(HostileTraffic, LongRequestUriIsAnswered)
{
    Target t;
    ASSERT_GT(t.udp(), 0u);
    Sender out;
    std::string pad;
    while (pad.size() < 3500)
        pad += "abcdefghi.";
    const std::string uri = "sip:80001@127.0.0.1:" + std::to_string(t.udp()) + "?X-Pad=" + pad;
    out.udp(t.udp(), request(out, t.udp(), "OPTIONS", "longuri1", "", uri));
    EXPECT_EQ(finalAnswer(out, "longuri1", 5s), "SIP/2.0 200 Ok");
    Sender::tcp(t.tcp(), request(out, t.udp(), "OPTIONS", "longuri2", "", uri));
    EXPECT_TRUE(t.alive());
    EXPECT_EQ(t.command("call"), "confirmed");
    EXPECT_EQ(t.command("quit", 10s), "");
    EXPECT_EQ(t.end(), "exit 0");
}

// Every guard acts on the traffic meant for it; a library update that bypasses one fails here.
TEST(HostileTraffic, EveryGuardActsOnItsTraffic)
{
    Target t;
    ASSERT_GT(t.udp(), 0u);
    Sender out;
    auto counts = [&] {
        std::array<unsigned long, 10> c{};
        std::istringstream in(t.command("guards"));
        for (unsigned long& v : c)
            in >> v;
        return c;
    };
    const auto before = counts();
    out.udp(t.udp(), "SIP/2.0 200 OK\r\n\r\n"); // start line, and a message without headers
    out.udp(t.udp(), request(out, t.udp(), "OPTIONS", "g1", "X-Long: " + std::string(5000, 'x') + "\r\n"));
    out.udp(t.udp(), request(out, t.udp(), "CANCEL", "g2", ""));
    out.udp(t.udp(), request(out, t.udp(), "SUBSCRIBE", "g3", "Event: presence\r\nExpires: 60\r\n"));
    EXPECT_EQ(finalAnswer(out, "g3", 5s), "SIP/2.0 403 Forbidden");
    sendRequest(out, t.udp(), "INVITE", "g4");
    EXPECT_EQ(finalAnswer(out, "g4", 5s), "SIP/2.0 403 Forbidden");
    out.udp(t.udp(), request(out, t.udp(), "REFER", "g5", "Refer-To: <sip:1@127.0.0.1>\r\n"));
    EXPECT_EQ(finalAnswer(out, "g5", 5s), "SIP/2.0 603 Decline");
    sendRequest(out, t.udp(), "ACK", "g4");
    std::string mismatch = request(out, t.udp(), "OPTIONS", "g6", "");
    mismatch.replace(mismatch.find("CSeq: 1 OPTIONS"), 15, "CSeq: 1 INVITE");
    out.udp(t.udp(), mismatch);
    EXPECT_EQ(finalAnswer(out, "g6", 5s), "SIP/2.0 400 Bad request");
    ASSERT_TRUE(Sender::answers(t.udp(), 10s));
    const auto after = counts();
    const char* names[] = {"start line", "unsafe message", "oversized headers", "stray CANCEL",
        "stranger's subscription", nullptr, "stranger's INVITE", "REFER", "stray ACK", "invalid request"};
    for (size_t i = 0; i < after.size(); ++i)
        if (names[i]) { // the orphaned retransmission has a test of its own
            EXPECT_GT(after[i], before[i]) << "the " << names[i] << " guard did not act";
        }
    EXPECT_EQ(t.command("quit", 10s), "");
    EXPECT_EQ(t.end(), "exit 0");
}

// An ACK is never answered: the ACK of the engine's 405 to an unknown method, of its 481 to an
// INVITE of no dialog, of its 403 to a stranger's INVITE, or of nothing, got 405 from the library.
TEST(HostileTraffic, AnAckIsNeverAnswered)
{
    Target t;
    ASSERT_GT(t.udp(), 0u);
    Sender out;
    // The ACK of the answer to `m`: its Via, From, Call-ID and CSeq number, the answer's To.
    auto ackOf = [&](const std::string& m, const std::string& answer) {
        auto header = [](const std::string& text, const std::string& name) {
            const size_t at = text.find("\r\n" + name + ": ");
            return at == std::string::npos ? std::string()
                                           : text.substr(at + 2, text.find("\r\n", at + 2) - at - 2) + "\r\n";
        };
        const std::string cseq = header(m, "CSeq");
        return "ACK sip:80001@127.0.0.1:" + std::to_string(t.udp()) + " SIP/2.0\r\n" + header(m, "Via")
            + "Max-Forwards: 70\r\n" + header(m, "From") + header(answer, "To") + header(m, "Call-ID")
            + cseq.substr(0, cseq.find(' ', 6)) + " ACK\r\nContent-Length: 0\r\n\r\n";
    };
    std::string withTag = request(out, t.udp(), "INVITE", "ack2", "");
    withTag.replace(withTag.find("To: <sip:80001@127.0.0.1>"), 25, "To: <sip:80001@127.0.0.1>;tag=gone");
    const struct {
        std::string id, request, status;
    } cases[] = {
        {"ack1", request(out, t.udp(), "FOO", "ack1", ""), "SIP/2.0 405"},
        {"ack2", withTag, "SIP/2.0 481"},
        {"ack3", request(out, t.udp(), "INVITE", "ack3", ""), "SIP/2.0 403"},
    };
    for (const auto& c : cases) {
        out.udp(t.udp(), c.request);
        std::string answer;
        for (auto end = std::chrono::steady_clock::now() + 5s;
             answer.empty() && std::chrono::steady_clock::now() < end;)
            if (std::string r = out.receive(); r.find("\r\nCall-ID: " + c.id + "\r\n") != std::string::npos)
                answer = r;
        ASSERT_EQ(answer.substr(0, 11), c.status) << c.id;
        out.udp(t.udp(), ackOf(c.request, answer));
        EXPECT_EQ(finalAnswer(out, c.id, 1500ms), "") << "the ACK of the " << c.status << " was answered";
    }
    // An ACK of nothing.
    out.udp(t.udp(), ackOf(request(out, t.udp(), "INVITE", "ack4", ""), "\r\nTo: <sip:80001@127.0.0.1>;tag=none\r\n"));
    EXPECT_EQ(finalAnswer(out, "ack4", 1500ms), "");
    EXPECT_EQ(t.command("quit", 10s), "");
    EXPECT_EQ(t.end(), "exit 0");
}

// A flood of INVITEs each cancelled at once leaves the library holding neither a call nor a call
// log, and a real call still goes through.
TEST(HostileTraffic, CancelledCallFloodLeavesNothingBehind)
{
    Target t;
    ASSERT_GT(t.udp(), 0u);
    Sender out;
    ASSERT_EQ(t.command("softswitch " + std::to_string(out.port())), "ok");
    auto request = [&](const std::string& method, const std::string& id) { sendRequest(out, t.udp(), method, id); };
    for (int i = 0; i < 300 && t.alive(); ++i) {
        std::string id = "flood" + std::to_string(i);
        request("INVITE", id);
        request("CANCEL", id);
        // Paced by the engine's answers to another peer, so that no CANCEL is dropped unread.
        if (i % 50 == 49) {
            ASSERT_TRUE(Sender::answers(t.udp(), 60s)) << "the engine stopped answering at pair " << i;
        }
    }
    ASSERT_TRUE(Sender::answers(t.udp(), 60s));
    std::string held;
    EXPECT_TRUE(waitFor([&] { return (held = t.command("holdings")) == "0 calls 0 logs"; }, 10s)) << held;
    EXPECT_EQ(t.command("call"), "confirmed");
    EXPECT_EQ(t.command("holdings"), "0 calls 0 logs");
    EXPECT_EQ(t.command("quit", 10s), "");
    EXPECT_EQ(t.end(), "exit 0");
}

// With the call slots taken by INVITEs nobody cancels, further INVITEs are refused with 486 (the
// library's own refusal); a CANCEL that comes right after each, as in a flood whose callers give
// up, must not leave the refused call's state behind once the INVITEs' transactions have ended
// (each 486 is acknowledged, so that takes seconds). The library kept every such CANCEL's
// transaction for good, with the refused call's operation, dialog and messages: 30 objects each.
TEST(HostileTraffic, RefusedInviteCancelledAfterItsRefusalLeavesNothingBehind)
{
    // What one run saw; a run whose engine died in the object count (see diedInObjectCount) is
    // made again, up to three in all, before anything is judged.
    struct Run {
        std::string held, answering = "yes", now, holdings, quit, end;
        long before = -1;
        bool shrank = false;
        size_t busy = 0;
    } r;
    const int refused = 100;
    for (int attempt = 0; attempt < 3; ++attempt) {
        r = Run();
        Target t(true);
        ASSERT_GT(t.udp(), 0u);
        Sender out;
        // INVITEs of a softswitch: a stranger's are refused before the library sees them.
        if (t.command("softswitch " + std::to_string(out.port())) != "ok")
            r.held = "no softswitch";
        for (int i = 0; i < sip::MaxCalls; ++i)
            sendRequest(out, t.udp(), "INVITE", "hold" + std::to_string(i));
        waitFor([&] { return (r.held = t.command("holdings")) == "4 calls 0 logs" || !t.alive(); }, 10s);
        const std::string before = t.command("objects");
        r.before = before.empty() ? -1 : std::stol(before);

        // One caller address for all of them: the library's cache of parsed addresses grows by one.
        for (int i = 0; i < refused && t.alive(); ++i) {
            std::string id = "refused" + std::to_string(i);
            sendRequest(out, t.udp(), "INVITE", id, "caller");
            sendRequest(out, t.udp(), "CANCEL", id, "caller");
            if (i % 25 == 24 && !Sender::answers(t.udp(), 60s) && r.answering == "yes")
                r.answering = "stopped at INVITE " + std::to_string(i);
        }
        std::set<std::string> busy;
        for (auto end = std::chrono::steady_clock::now() + 10s;
             busy.size() < size_t(refused) && std::chrono::steady_clock::now() < end && t.alive();) {
            std::string reply = out.receive();
            size_t at = reply.find("\r\nCall-ID: ");
            if (reply.rfind("SIP/2.0 486 ", 0) != 0 || at == std::string::npos)
                continue;
            at += 11;
            std::string id = reply.substr(at, reply.find("\r\n", at) - at);
            if (busy.insert(id).second)
                sendRequest(out, t.udp(), "ACK", id, "caller");
        }
        r.busy = busy.size();
        r.shrank = waitFor(
            [&] {
                r.now = t.command("objects");
                return !t.alive() || (!r.now.empty() && std::stol(r.now) <= r.before + 10);
            },
            20s);
        r.holdings = t.command("holdings");
        r.quit = t.command("quit", 10s);
        r.end = t.end();
        if (!t.diedInObjectCount())
            break;
    }
    EXPECT_EQ(r.held, "4 calls 0 logs");
    EXPECT_GE(r.before, 0);
    EXPECT_EQ(r.answering, "yes") << "the engine stopped answering";
    EXPECT_EQ(r.busy, size_t(refused)) << "INVITEs refused with 486";
    EXPECT_TRUE(r.shrank) << "belle-sip objects: " << r.before << " before the refused INVITEs, " << r.now << " after";
    EXPECT_EQ(r.holdings, "4 calls 0 logs");
    EXPECT_EQ(r.quit, "");
    EXPECT_EQ(r.end, "exit 0");
}

// belle-sip keeps a UDP channel with a 64 KB buffer for every source address that sends it a
// datagram, for an hour: 20 000 spoofed OPTIONS took the engine from 88 to 969 MB, and it stayed
// there. Once the sources' transactions have ended their channels go, the memory comes back to
// within a few MB of where it was, and a call still goes through.
TEST(HostileTraffic, ManySourceAddressesLeaveNoMemoryBehind)
{
    Target t;
    ASSERT_GT(t.udp(), 0u);
    ASSERT_TRUE(Sender::answers(t.udp(), 10s));
    auto channels = [&] {
        const std::string n = t.command("channels");
        return n.empty() ? -2L : std::stol(n);
    };
    ASSERT_GE(channels(), 0) << "the engine cannot read its UDP channels";
    std::this_thread::sleep_for(2s);
    const long before = t.rssKb();

    // One OPTIONS from each of 30 000 source addresses (127.0.x.y, each from a port of its own).
    // AddressSanitizer's allocator keeps freed memory in quarantine and gives none back: there,
    // fewer sources, and the channels' count is what must come back.
#ifdef __SANITIZE_ADDRESS__
    const bool measureMemory = false;
    const unsigned sources = envNumber("ZUVI_SIP_SOURCES", 8000);
#else
    const bool measureMemory = true;
    const unsigned sources = envNumber("ZUVI_SIP_SOURCES", 30000);
#endif
    for (unsigned i = 0; i < sources && t.alive(); ++i) {
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl((127u << 24) | ((1 + i / 200) << 8) | (1 + i % 200));
        if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            close(s);
            continue;
        }
        socklen_t len = sizeof from;
        getsockname(s, reinterpret_cast<sockaddr*>(&from), &len);
        char ip[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
        const std::string me = std::string(ip) + ":" + std::to_string(ntohs(from.sin_port));
        const std::string id = "src" + std::to_string(i);
        const std::string options = "OPTIONS sip:80001@127.0.0.1:" + std::to_string(t.udp())
            + " SIP/2.0\r\nVia: SIP/2.0/UDP " + me + ";branch=z9hG4bK" + id
            + ";rport\r\nMax-Forwards: 70\r\nFrom: <sip:1@" + me + ">;tag=" + id
            + "\r\nTo: <sip:80001@127.0.0.1>\r\nCall-ID: " + id + "\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(t.udp()));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        (void)sendto(s, options.data(), options.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        close(s);
        // Paced by the engine's answers, so that its socket's buffer drops none of them.
        if (i % 500 == 499) {
            ASSERT_TRUE(Sender::answers(t.udp(), 60s)) << "the engine stopped answering at source " << i;
        }
    }
    ASSERT_TRUE(t.alive()) << t.end();
    const long during = t.rssKb();

    // The sources' transactions last 32 s; then their channels go, and the allocator's memory
    // goes back to the system (checked every 10 s).
    long now = 0, left = 0;
    const bool back = waitFor(
        [&] {
            left = channels();
            now = t.rssKb();
            return left >= 0 && left <= 8 && (!measureMemory || now <= before + 6 * 1024);
        },
        120s);
    EXPECT_TRUE(back) << "RSS " << before / 1024 << " MB before, " << during / 1024 << " MB after the burst, "
                      << now / 1024 << " MB now; " << left << " UDP channels left";
    EXPECT_EQ(t.command("call"), "confirmed");
    EXPECT_EQ(t.command("quit", 10s), "");
    EXPECT_EQ(t.end(), "exit 0");
}

// The messages of RFC 4475 (SIP torture tests) and RFC 5118 (IPv6 torture tests), bytes exact,
// each with its first Via's host rewritten to the test's peer so that the answers come back.
// A peer on one port number for UDP and TCP: it sends a message over either and collects the
// answers that come back over any (a Via naming the other transport, a new connection).
class TorturePeer {
public:
    TorturePeer()
    {
        for (int attempt = 0; attempt < 20 && m_listen < 0; ++attempt) {
            closeAll();
            m_udp = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in me = loopback(0);
            socklen_t len = sizeof me;
            if (bind(m_udp, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0
                || getsockname(m_udp, reinterpret_cast<sockaddr*>(&me), &len) != 0)
                continue;
            m_port = ntohs(me.sin_port);
            int l = socket(AF_INET, SOCK_STREAM, 0);
            int on = 1;
            setsockopt(l, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
            if (bind(l, reinterpret_cast<sockaddr*>(&me), sizeof me) == 0 && listen(l, 8) == 0)
                m_listen = l;
            else
                ::close(l);
        }
    }
    ~TorturePeer() { closeAll(); }

    unsigned port() const { return m_port; }

    void sendUdp(unsigned target, const std::string& m)
    {
        m_sent = m;
        sockaddr_in to = loopback(target);
        (void)sendto(m_udp, m.data(), m.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // From the peer's port too: an answer that follows the Via's rport comes back to it.
    void sendTcp(unsigned target, const std::string& m)
    {
        m_sent = m;
        int s = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
        sockaddr_in me = loopback(m_port), to = loopback(target);
        if (bind(s, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0
            || connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            ::close(s);
            return;
        }
        (void)send(s, m.data(), m.size(), MSG_NOSIGNAL);
        m_streams.push_back(s);
    }

    // Reads what has come (without waiting): the status codes of the answers so far, "100 403"
    // for a 100 and a 403. True once a final answer came.
    bool collect()
    {
        std::vector<pollfd> fds{{m_udp, POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (int s : m_streams)
            fds.push_back({s, POLLIN, 0});
        if (poll(fds.data(), fds.size(), 0) > 0) {
            char buf[65536];
            std::vector<std::string> got;
            if (fds[0].revents & POLLIN)
                for (ssize_t n; (n = recv(m_udp, buf, sizeof buf, MSG_DONTWAIT)) > 0;)
                    got.emplace_back(buf, size_t(n));
            if (fds[1].revents & POLLIN)
                if (int s = accept(m_listen, nullptr, nullptr); s >= 0)
                    m_streams.push_back(s);
            for (size_t i = 2; i < fds.size(); ++i)
                if (fds[i].revents & POLLIN)
                    if (ssize_t n = recv(fds[i].fd, buf, sizeof buf, MSG_DONTWAIT); n > 0)
                        got.emplace_back(buf, size_t(n));
            for (const std::string& m : got)
                for (size_t at = m.find("SIP/2.0 "); at != std::string::npos; at = m.find("SIP/2.0 ", at + 1)) {
                    if (at != 0 && m.compare(at - 2, 2, "\r\n") != 0)
                        continue;
                    // An answer to this peer's message (another test's engine may answer an old
                    // peer of this port): its Call-ID is the message's.
                    const size_t id = m.find("\r\nCall-ID: ", at);
                    const std::string callId
                        = id == std::string::npos ? "" : m.substr(id + 11, m.find("\r\n", id + 11) - id - 11);
                    if (callId.empty() || m_sent.find(callId) == std::string::npos)
                        continue;
                    const std::string code = m.substr(at + 8, 3);
                    m_codes += (m_codes.empty() ? "" : " ") + code;
                    m_final = m_final || code[0] != '1';
                }
        }
        return m_final;
    }
    const std::string& codes() const { return m_codes; }

private:
    static sockaddr_in loopback(unsigned port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    void closeAll()
    {
        for (int* s : {&m_udp, &m_listen})
            if (*s >= 0) {
                ::close(*s);
                *s = -1;
            }
        for (int s : m_streams)
            ::close(s);
        m_streams.clear();
    }

    int m_udp = -1, m_listen = -1;
    unsigned m_port = 0;
    std::vector<int> m_streams;
    std::string m_sent, m_codes;
    bool m_final = false;
};

// The message of a torture file with its first Via's `host` (and port, where the table names one)
// replaced by 127.0.0.1 and `port`.
// A name ending in "+nul0" is the file's message with its NUL bytes written as '0'.
std::string tortureMessage(std::string name, const std::string& host, unsigned port)
{
    const bool nul0 = name.size() > 5 && name.compare(name.size() - 5, 5, "+nul0") == 0;
    if (nul0)
        name.resize(name.size() - 5);
    std::ifstream in(std::string(ZUVI_SOURCE_DIR) + "/tests/sip/torture/" + name + ".dat", std::ios::binary);
    std::string m((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (nul0)
        std::replace(m.begin(), m.end(), '\0', '0');
    // The first Via header: "Via" or "v", any case, spaces before its colon.
    size_t via = std::string::npos;
    for (size_t at = m.find('\n'); at != std::string::npos && via == std::string::npos; at = m.find('\n', at + 1)) {
        size_t p = at + 1;
        if (p < m.size() && (m[p] == 'v' || m[p] == 'V')) {
            size_t q = p + 1;
            if (m.compare(p, 3, "Via") == 0 || m.compare(p, 3, "via") == 0 || m.compare(p, 3, "VIA") == 0)
                q = p + 3;
            while (q < m.size() && (m[q] == ' ' || m[q] == '\t'))
                ++q;
            if (q < m.size() && m[q] == ':')
                via = p;
        }
    }
    const size_t at = via == std::string::npos ? via : m.find(host, via);
    if (at != std::string::npos)
        m.replace(at, host.size(), "127.0.0.1:" + std::to_string(port));
    return m;
}

// Each torture message, sent by a peer of its own over UDP and over TCP, gets the answer the
// RFCs give it (a status code, or none): a valid one is handled as any message of its kind (a
// stranger's INVITE is refused 403, an unknown method or a REGISTER 405, an INVITE or BYE of no
// dialog 481), an invalid request 400 where it can be answered, dropped where not, and none
// leaves a call or a transaction behind. The guards dropped two valid ones unanswered (longreq,
// mpart01) and never found intmeth's start line, answered two invalid ones 200 (mismatch01,
// badaspec), and took a negative Content-Length (ncl) for a call.
TEST(HostileTraffic, TortureMessagesGetTheirAnswers)
{
    struct Case {
        const char* name;
        const char* host; // the first Via's host (and port) as the file spells it
        const char* answer; // the status codes expected, "" for none
    };
    const Case cases[] = {
        // RFC 4475 3.1.1: valid messages.
        // Its To has a tag: an INVITE of no dialog.
        {"rfc4475-wsinv", "192.0.2.2", "481"},
        // Never framed: belle-sip finds the end of the headers with strstr, and the To holds a NUL.
        // Without it, the 44-character method is found and answered as any unknown one.
        {"rfc4475-intmeth", "host1.example.com", ""},
        {"rfc4475-intmeth+nul0", "host1.example.com", "405"},
        {"rfc4475-esc01", "host5.example.net", "403"},
        {"rfc4475-escnull", "host5.example.com", "405"},
        {"rfc4475-esc02", "host.example.com", "405"},
        {"rfc4475-lwsdisp", "funky.example.com", "200"},
        {"rfc4475-longreq", "sip33.example.com", "403"},
        {"rfc4475-dblreq", "192.0.2.125", "405"},
        {"rfc4475-semiuri", "192.0.2.1", "200"},
        {"rfc4475-transports", "t1.example.com", "200"},
        {"rfc4475-mpart01", "127.0.0.1:5070", "603"},
        // Responses to nothing are dropped.
        {"rfc4475-unreason", "192.0.2.198", ""},
        {"rfc4475-noreason", "192.0.2.105", ""},
        // 3.1.2: invalid messages.
        // Headers a response needs that do not parse: dropped.
        {"rfc4475-badinv01", "192.0.2.15", ""},
        // A body shorter than its Content-Length: the channel waits for the rest.
        {"rfc4475-clerr", "host5.example.com", ""},
        {"rfc4475-ncl", "192.0.2.53", "400"},
        {"rfc4475-scalar02", "host129.example.com", "400"},
        {"rfc4475-scalarlg", "host129.example.com", ""},
        {"rfc4475-quotbal", "192.0.2.59:5050", ""},
        {"rfc4475-ltgtruri", "192.0.2.5", ""},
        // Start lines the channel does not take: dropped.
        {"rfc4475-lwsruri", "192.0.2.1:5060", ""},
        {"rfc4475-lwsstart", "host1.example.com", ""},
        {"rfc4475-trws", "host1.examle.com", ""},
        // Invalid (headers in the Request-URI), refused as a stranger's INVITE.
        {"rfc4475-escruri", "host-of-the-hour.example.com", "403"},
        {"rfc4475-baddate", "host.example.com", "403"},
        {"rfc4475-regbadct", "135.180.130.133:5060", "405"},
        {"rfc4475-badaspec", "host4.example.com:5060", "400"},
        {"rfc4475-baddn", "c.example.com:5060", ""},
        {"rfc4475-badvers", "c.example.com", ""},
        {"rfc4475-mismatch01", "host.example.com", "400"},
        {"rfc4475-mismatch02", "host.example.net", "400"},
        {"rfc4475-bigcode", "192.0.2.105", ""},
        // 3.2, 3.3 and 3.4: transaction and application layers, backward compatibility.
        {"rfc4475-badbranch", "192.0.2.1", "200"},
        {"rfc4475-multi01", "192.0.2.25", "403"},
        {"rfc4475-mcl01", "host5.example.net", ""},
        {"rfc4475-bcast", "192.0.2.198", ""},
        {"rfc4475-insuf", "192.0.2.95", ""},
        // A Request-URI of another scheme than sip or sips: 416.
        {"rfc4475-unkscm", "host9.example.com", "416"},
        {"rfc4475-novelsc", "host9.example.com", "416"},
        {"rfc4475-unksm2", "192.0.2.21:5060", "405"},
        // Its Via names TLS, which the engine has not: no way back.
        {"rfc4475-bext01", "fold-and-staple.example.com", ""},
        {"rfc4475-inv2543", "iftgw.example.com", "403"},
        {"rfc4475-invut", "somehost.example.com", "403"},
        {"rfc4475-regaut01", "192.0.2.253", "405"},
        {"rfc4475-regescrt", "host5.example.com", "405"},
        {"rfc4475-sdp01", "192.0.2.15", "403"},
        {"rfc4475-zeromf", "host1.example.com", "200"},
        {"rfc4475-cparam01", "saturn.example.com:5060", "405"},
        {"rfc4475-cparam02", "saturn.example.com:5060", "405"},
        // RFC 5118.
        {"rfc5118-ipv6-good", "[2001:db8::9:1]", "405"},
        {"rfc5118-port-ambiguous", "[2001:db8::9:1]", "405"},
        {"rfc5118-port-unambiguous", "[2001:db8::9:1]", "405"},
        {"rfc5118-ipv6-bad", "[2001:db8::9:1]", ""},
        // Answered to the received address the Via names (the RFC's IPv6 one).
        {"rfc5118-via-received-param-with-delim", "[2001:db8::9:1]", ""},
        {"rfc5118-via-received-param-no-delim", "[2001:db8::9:1]", ""},
        {"rfc5118-ipv6-in-sdp", "[2001:db8::20]", "403"},
        {"rfc5118-mult-ip-in-header", "[2001:db8::9:1]:6050", "481"},
        {"rfc5118-mult-ip-in-sdp", "[2001:db8::9:1]", "403"},
        {"rfc5118-ipv4-mapped-ipv6", "[::ffff:192.0.2.10]:19823", "403"},
        {"rfc5118-ipv6-bug-abnf-3-colons", "lab1.east.example.com", "200"},
        {"rfc5118-ipv6-correct-abnf-2-colons", "lab1.east.example.com", "200"},
    };
    std::string table;
    for (const bool tcp : {false, true}) {
        // An engine for each transport: a message sent over both is a retransmission to one.
        Target t;
        ASSERT_GT(t.udp(), 0u);
        ASSERT_GT(t.tcp(), 0u);
        // Every message from a peer of its own, then their answers, at most 5 s; a message with
        // none expected is given that time too.
        std::vector<std::unique_ptr<TorturePeer>> peers;
        for (const Case& c : cases) {
            peers.push_back(std::make_unique<TorturePeer>());
            TorturePeer& peer = *peers.back();
            ASSERT_GT(peer.port(), 0u);
            const std::string m = tortureMessage(c.name, c.host, peer.port());
            ASSERT_NE(m.find("127.0.0.1:" + std::to_string(peer.port())), std::string::npos) << c.name;
            if (tcp)
                peer.sendTcp(t.tcp(), m);
            else
                peer.sendUdp(t.udp(), m);
            std::this_thread::sleep_for(10ms);
        }
        for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
            bool all = true;
            for (size_t i = 0; i < peers.size(); ++i)
                all = peers[i]->collect() && all;
            if (all)
                break;
            std::this_thread::sleep_for(20ms);
        }
        for (size_t i = 0; i < peers.size(); ++i) {
            const Case& c = cases[i];
            table += std::string(c.name) + (tcp ? " tcp: " : " udp: ") + peers[i]->codes() + "\n";
            EXPECT_EQ(peers[i]->codes(), c.answer) << c.name << (tcp ? " over TCP" : " over UDP");
        }
        ASSERT_TRUE(t.alive()) << "killed by the torture messages: " << t.end();
        ASSERT_TRUE(Sender::answers(t.udp(), 10s));
        EXPECT_EQ(t.command("holdings"), "0 calls 0 logs");
        EXPECT_EQ(t.command("call"), "confirmed");
        EXPECT_EQ(t.command("quit", 10s), "");
        EXPECT_EQ(t.end(), "exit 0");
    }
    std::cerr << table;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new test::TestbedEnvironment(g_home, g_bed, g_fx));
    return RUN_ALL_TESTS();
}
