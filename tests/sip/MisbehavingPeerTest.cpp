// SIP engine tests: a scripted softswitch that answers the engine's own requests badly (redirect loops, retry storms,
// answers without Contact).
#include "TempHome.h"

#include "sip/Sip.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace zuvi;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A request as the scripted peer received it.
struct Request {
    std::string method, uri, callId, raw;
    Clock::time_point at;

    // The first value of a header (full name, case-insensitive), "" without one.
    std::string header(const std::string& name) const
    {
        for (const std::string& line : lines())
            if (line.size() > name.size() && line[name.size()] == ':'
                && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0)
                return trim(line.substr(name.size() + 1));
        return {};
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        size_t end = raw.find("\r\n\r\n");
        std::string head = raw.substr(0, end);
        for (size_t pos = 0; pos < head.size();) {
            size_t next = head.find("\r\n", pos);
            if (next == std::string::npos)
                next = head.size();
            out.push_back(head.substr(pos, next - pos));
            pos = next + 2;
        }
        return out;
    }
    static std::string trim(std::string s)
    {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.erase(s.begin());
        return s;
    }
};

std::string sdp()
{
    return "v=0\r\no=peer 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
           "m=audio 40000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
}

// A softswitch and far end in one UDP socket on loopback, answering each request with what its
// script returns. Registrations, publications and BYEs are answered 200 unless the script says
// otherwise.
class ScriptedPeer {
public:
    using Script = std::function<std::vector<std::string>(const Request&)>;

    ScriptedPeer()
    {
        m_sock = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in me{};
        me.sin_family = AF_INET;
        me.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_sock, reinterpret_cast<sockaddr*>(&me), sizeof me);
        socklen_t len = sizeof me;
        getsockname(m_sock, reinterpret_cast<sockaddr*>(&me), &len);
        m_port = ntohs(me.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~ScriptedPeer()
    {
        m_stop = true;
        m_thread.join();
        close(m_sock);
    }

    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string uri(const std::string& user) const { return "sip:" + user + "@" + address(); }

    void script(Script s)
    {
        std::lock_guard l(m_mutex);
        m_script = std::move(s);
    }

    std::vector<Request> received(const std::string& method) const
    {
        std::lock_guard l(m_mutex);
        std::vector<Request> out;
        for (const Request& r : m_requests)
            if (r.method == method)
                out.push_back(r);
        return out;
    }

    // A response to `req`: its Via, From, Call-ID and CSeq, its To with the peer's tag (beyond
    // 100), then `extra` header lines and the body.
    static std::string response(const Request& req, int code, const std::string& reason,
        const std::vector<std::string>& extra = {}, const std::string& body = {})
    {
        std::string m = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
        for (const std::string& line : req.lines())
            if (strncasecmp(line.c_str(), "Via:", 4) == 0)
                m += line + "\r\n";
        std::string to = req.header("To");
        if (code > 100 && to.find(";tag=") == std::string::npos)
            to += ";tag=peer" + std::to_string(std::hash<std::string>()(req.callId) % 100000);
        m += "From: " + req.header("From") + "\r\nTo: " + to + "\r\nCall-ID: " + req.callId
            + "\r\nCSeq: " + req.header("CSeq") + "\r\n";
        for (const std::string& e : extra)
            m += e + "\r\n";
        if (!body.empty())
            m += "Content-Type: application/sdp\r\n";
        m += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return m;
    }

private:
    void run()
    {
        char buf[16384];
        while (!m_stop) {
            pollfd p{m_sock, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(m_sock, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n <= 0 || std::string_view(buf, size_t(n)).rfind("SIP/2.0", 0) == 0)
                continue;
            Request req;
            req.raw.assign(buf, size_t(n));
            req.at = Clock::now();
            size_t sp = req.raw.find(' '), sp2 = req.raw.find(' ', sp + 1);
            if (sp == std::string::npos || sp2 == std::string::npos)
                continue;
            req.method = req.raw.substr(0, sp);
            req.uri = req.raw.substr(sp + 1, sp2 - sp - 1);
            req.callId = req.header("Call-ID");
            std::vector<std::string> answers;
            {
                std::lock_guard l(m_mutex);
                m_requests.push_back(req);
                if (m_script)
                    answers = m_script(req);
            }
            if (answers.empty() && req.method != "ACK" && req.method != "INVITE")
                answers.push_back(response(req, 200, "OK",
                    req.method == "REGISTER"
                        ? std::vector<std::string>{"Contact: " + req.header("Contact"), "Expires: 3600"}
                        : req.method == "PUBLISH" ? std::vector<std::string>{"SIP-ETag: e1", "Expires: 3600"}
                                                  : std::vector<std::string>{}));
            for (const std::string& a : answers)
                sendto(m_sock, a.data(), a.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }

    int m_sock = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    Script m_script;
    std::vector<Request> m_requests;
    std::thread m_thread;
};

// The final state of each call, as the callbacks saw it.
struct Ends {
    std::mutex m;
    std::vector<std::pair<int, int>> disconnected; // (call id, last status)
    std::set<int> confirmed;

    int statusOf(int callId)
    {
        std::lock_guard l(m);
        for (auto& [id, status] : disconnected)
            if (id == callId)
                return status;
        return -1;
    }
    bool wasConfirmed(int callId)
    {
        std::lock_guard l(m);
        return confirmed.count(callId) > 0;
    }
    void clear()
    {
        std::lock_guard l(m);
        disconnected.clear();
        confirmed.clear();
    }
};
Ends g_ends;

bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return pred();
}

class MisbehavingPeerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_home = new test::TempHome("zuvi-sip-peer");
        setenv("ZUVI_SIP_FILE_AUDIO", "1", 1);
    }
    static void TearDownTestSuite()
    {
        delete s_home;
        s_home = nullptr;
    }

    void SetUp() override
    {
        g_ends.clear();
        sip::Config cfg = sip::configDefault();
        cfg.userAgent = "d.c";
        cfg.cb.onCallState = [](int callId, const sip::CallEvent&) {
            sip::CallInfo info;
            if (sip::callGetInfo(callId, &info) != sip::Success)
                return;
            std::lock_guard l(g_ends.m);
            if (info.state == sip::InvState::Confirmed)
                g_ends.confirmed.insert(callId);
            if (info.state == sip::InvState::Disconnected)
                g_ends.disconnected.emplace_back(callId, info.lastStatus);
        };
        ASSERT_EQ(sip::create(), sip::Success);
        ASSERT_EQ(sip::init(cfg), sip::Success);
        ASSERT_EQ(sip::start(), sip::Success);
        ASSERT_EQ(sip::transportCreate(sip::TransportType::Udp, sip::transportConfigDefault()), sip::Success);
    }
    void TearDown() override { sip::destroy(); }

    int addAccount(bool waitRegistered = true)
    {
        sip::AccConfig c = sip::accConfigDefault();
        c.id = m_peer.uri("13900000009");
        c.regUri = "sip:" + m_peer.address();
        c.regTimeout = 3600;
        c.cred.push_back({"*", "Digest", "13900000009", 0, "pw"});
        int id = sip::InvalidId;
        EXPECT_EQ(sip::accAdd(c, false, &id), sip::Success);
        if (waitRegistered) {
            EXPECT_TRUE(waitFor([&] { return !m_peer.received("REGISTER").empty(); }, 5s));
        }
        return id;
    }

    // A call that the far end answers and the engine hangs up: the engine is back to ordinary calls.
    void callGoesThrough(int acc)
    {
        m_peer.script([](const Request& r) -> std::vector<std::string> {
            if (r.method != "INVITE")
                return {};
            return {ScriptedPeer::response(r, 200, "OK", {"Contact: <" + r.uri + ">"}, sdp())};
        });
        size_t byes = m_peer.received("BYE").size();
        g_ends.clear();
        int call = sip::InvalidId;
        ASSERT_EQ(sip::callMakeCall(acc, "<" + m_peer.uri("1001") + ">", nullptr, &call), sip::Success);
        ASSERT_TRUE(waitFor([&] { return g_ends.wasConfirmed(call); }, 5s)) << "the next call was not answered";
        ASSERT_EQ(sip::callHangup(call), sip::Success);
        EXPECT_TRUE(waitFor([&] { return g_ends.statusOf(call) == 200; }, 5s));
        EXPECT_TRUE(waitFor([&] { return m_peer.received("BYE").size() > byes; }, 5s));
    }

    static test::TempHome* s_home;
    ScriptedPeer m_peer;
};
test::TempHome* MisbehavingPeerTest::s_home = nullptr;

// Every 3xx to an INVITE was followed: a softswitch redirecting to the same target, or between
// two, drew thousands of INVITEs and the call never ended. At most a few redirects are followed,
// never to a target tried before, then the call fails.
TEST_F(MisbehavingPeerTest, RedirectsEndAfterAFewAndNeverRepeatATarget)
{
    struct Case {
        const char* name;
        // What the peer answers to the call's n-th INVITE (n from 0).
        std::function<std::vector<std::string>(const ScriptedPeer&, const Request&, int n)> answer;
        size_t invites; // INVITEs the call sends in all
    };
    const Case cases[] = {
        {"302 to the same target",
            [](const ScriptedPeer&, const Request& r, int) {
                return std::vector<std::string>{
                    ScriptedPeer::response(r, 302, "Moved Temporarily", {"Contact: <" + r.uri + ">"})};
            },
            1},
        {"302 alternating between two targets",
            [](const ScriptedPeer& p, const Request& r, int n) {
                return std::vector<std::string>{ScriptedPeer::response(
                    r, 302, "Moved Temporarily", {"Contact: <" + p.uri(n % 2 ? "1000" : "2000") + ">"})};
            },
            2},
        {"301 to a new target every time",
            [](const ScriptedPeer& p, const Request& r, int n) {
                return std::vector<std::string>{ScriptedPeer::response(
                    r, 301, "Moved Permanently", {"Contact: <" + p.uri(std::to_string(3000 + n)) + ">"})};
            },
            4}, // the first INVITE and three redirects
        {"302 without Contact after a 180 that names one",
            [](const ScriptedPeer&, const Request& r, int) {
                return std::vector<std::string>{ScriptedPeer::response(r, 180, "Ringing", {"Contact: <" + r.uri + ">"}),
                    ScriptedPeer::response(r, 302, "Moved Temporarily")};
            },
            1},
    };
    int acc = addAccount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = m_peer.received("INVITE").size();
        g_ends.clear();
        m_peer.script([&, n = 0](const Request& r) mutable -> std::vector<std::string> {
            if (r.method != "INVITE")
                return {};
            return c.answer(m_peer, r, n++);
        });
        int call = sip::InvalidId;
        ASSERT_EQ(sip::callMakeCall(acc, "<" + m_peer.uri("1000") + ">", nullptr, &call), sip::Success);
        bool ended = waitFor([&] { return g_ends.statusOf(call) != -1; }, 5s);
        std::this_thread::sleep_for(500ms); // any INVITE still to come
        std::vector<Request> invites = m_peer.received("INVITE");
        invites.erase(invites.begin(), invites.begin() + std::ptrdiff_t(before));
        EXPECT_TRUE(ended) << "the call did not end; " << invites.size() << " INVITEs";
        EXPECT_EQ(invites.size(), c.invites);
        std::set<std::string> targets;
        for (const Request& r : invites)
            targets.insert(r.uri);
        EXPECT_EQ(targets.size(), invites.size()) << "a target was invited twice";
        EXPECT_NE(g_ends.statusOf(call), 200);
        if (!ended) {
            sip::callHangup(call);
            waitFor([&] { return g_ends.statusOf(call) != -1; }, 5s);
            std::this_thread::sleep_for(200ms);
        }
    }
    callGoesThrough(acc);
}

// A REGISTER answered 503 or 480 with "Retry-After: 0" was retried at once, for ever. Retries keep
// a floor of seconds, which grows while the answers keep failing.
TEST_F(MisbehavingPeerTest, RegistrationRetriesKeepAGrowingFloor)
{
    struct Case {
        int code;
        const char* reason;
        bool redirect; // a Contact naming the registrar itself instead of a Retry-After of 0
        std::chrono::seconds watch;
        size_t most; // REGISTERs at most within `watch`
    };
    // Floors of 5 s then 10 s: attempts at about 0, 5 and 15 s.
    const Case cases[] = {{503, "Service Unavailable", false, 17s, 3}, {480, "Temporarily Unavailable", false, 7s, 2},
        {302, "Moved Temporarily", true, 7s, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        sip::destroy();
        SetUp();
        size_t before = m_peer.received("REGISTER").size();
        m_peer.script([&](const Request& r) -> std::vector<std::string> {
            if (r.method != "REGISTER")
                return {};
            return {ScriptedPeer::response(r, c.code, c.reason,
                {c.redirect ? "Contact: <sip:" + m_peer.address() + ">" : std::string("Retry-After: 0")})};
        });
        int acc = addAccount(false);
        ASSERT_NE(acc, sip::InvalidId);
        std::this_thread::sleep_for(c.watch);
        std::vector<Request> regs = m_peer.received("REGISTER");
        regs.erase(regs.begin(), regs.begin() + std::ptrdiff_t(before));
        ASSERT_GE(regs.size(), 1u);
        EXPECT_LE(regs.size(), c.most) << "REGISTERs in " << c.watch.count() << " s";
        for (size_t i = 1; i < regs.size() && i < 3; ++i) {
            auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(regs[i].at - regs[i - 1].at);
            EXPECT_GE(gap.count(), i == 1 ? 4500 : 9500) << "retry " << i;
        }
        sip::accDel(acc);
        m_peer.script({});
    }
}

// A 2xx to an INVITE without a Contact was never acknowledged: the call stayed half set up and the
// next call could not go out. The answer is acknowledged, the call ended (BYE) as a failed call,
// and the next call goes through.
TEST_F(MisbehavingPeerTest, AnswerWithoutContactIsAcknowledgedAndEnded)
{
    int acc = addAccount();
    // The answer comes to the first INVITE, or to the INVITE that follows a redirect (which has a
    // Call-ID of its own).
    for (bool redirected : {false, true}) {
        SCOPED_TRACE(redirected ? "after a redirect" : "at once");
        size_t before = m_peer.received("INVITE").size();
        g_ends.clear();
        m_peer.script([&](const Request& r) -> std::vector<std::string> {
            if (r.method != "INVITE")
                return {};
            if (redirected && r.uri == m_peer.uri("1000"))
                return {ScriptedPeer::response(r, 302, "Moved Temporarily", {"Contact: <" + m_peer.uri("2000") + ">"})};
            return {ScriptedPeer::response(r, 200, "OK", {}, sdp())};
        });
        int call = sip::InvalidId;
        ASSERT_EQ(sip::callMakeCall(acc, "<" + m_peer.uri("1000") + ">", nullptr, &call), sip::Success);
        std::string callId; // of the INVITE answered
        ASSERT_TRUE(waitFor(
            [&] {
                auto invites = m_peer.received("INVITE");
                if (invites.size() > before + (redirected ? 1 : 0))
                    callId = invites.back().callId;
                return !callId.empty();
            },
            5s));
        auto ofCall = [&](const std::string& method) {
            auto all = m_peer.received(method);
            return std::count_if(all.begin(), all.end(), [&](const Request& r) { return r.callId == callId; });
        };
        EXPECT_TRUE(waitFor([&] { return ofCall("ACK") > 0; }, 5s)) << "the answer was not acknowledged";
        EXPECT_TRUE(waitFor([&] { return ofCall("BYE") > 0; }, 5s)) << "the call was not ended";
        ASSERT_TRUE(waitFor([&] { return g_ends.statusOf(call) != -1; }, 5s)) << "the call did not end";
        EXPECT_NE(g_ends.statusOf(call), 200);
        EXPECT_FALSE(g_ends.wasConfirmed(call));
        EXPECT_TRUE(waitFor([] { return sip::callGetCount() == 0; }, 5s));
    }
    callGoesThrough(acc);
}

} // namespace
