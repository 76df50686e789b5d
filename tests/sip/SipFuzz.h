// SIP tests: a small generator of malformed SIP messages (mutations of well-formed ones) for a UA's port.
//
// Every URI it writes names 127.0.0.1 with the sender's port and stays whole (mutations work on
// lines, header values without addresses, line ends, lengths and bodies, and junk never holds ':', '@' or '.'), so
// nothing the target answers or resolves leaves the loopback interface.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zuvi::test {

class SipFuzzer {
public:
    SipFuzzer(std::uint32_t seed, unsigned targetPort, unsigned sourcePort)
        : m_rng(seed)
        , m_target(std::to_string(targetPort))
        , m_source(std::to_string(sourcePort))
    { }

    // The next message: one datagram, or what one TCP connection sends before it closes.
    std::string next()
    {
        ++m_n;
        if (pick(12) == 0)
            return rawJunk();
        std::string body;
        std::vector<std::string> lines = base(body);
        unsigned mutations = 1 + pick(4);
        for (unsigned i = 0; i < mutations; ++i)
            mutate(lines, body);
        return join(lines, body);
    }

private:
    unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(m_rng); }

    std::string id() const { return "fz" + std::to_string(m_n); }

    std::vector<std::string> base(std::string& body)
    {
        const std::string me = "127.0.0.1:" + m_source, uri = "sip:80001@127.0.0.1:" + m_target;
        const std::string via = "Via: SIP/2.0/UDP " + me + ";branch=z9hG4bK" + id() + ";rport";
        const std::string from = "From: <sip:13900000009@" + me + ">;tag=t" + id(), to = "To: <sip:80001@127.0.0.1>";
        static const char* methods[]
            = {"INVITE", "OPTIONS", "MESSAGE", "BYE", "ACK", "CANCEL", "INFO", "NOTIFY", "UPDATE", "PRACK"};
        static const char* statuses[] = {"SIP/2.0 200 OK", "SIP/2.0 180 Ringing", "SIP/2.0 401 Unauthorized",
            "SIP/2.0 487 Request Terminated", "SIP/2.0 100 Trying", "SIP/2.0 603 Decline"};
        std::vector<std::string> l;
        bool response = pick(3) == 0;
        const char* method = methods[pick(std::size(methods))];
        if (response)
            l.push_back(statuses[pick(std::size(statuses))]);
        else
            l.push_back(std::string(method) + " " + uri + " SIP/2.0");
        l.push_back(via);
        l.push_back("Max-Forwards: 70");
        l.push_back(from);
        l.push_back(to + (response ? ";tag=r" + id() : std::string()));
        l.push_back("Call-ID: " + id());
        l.push_back("CSeq: " + std::to_string(1 + pick(3)) + " " + (response ? "INVITE" : method));
        l.push_back("Contact: <sip:13900000009@" + me + ">");
        if (response && pick(2) == 0)
            l.push_back("WWW-Authenticate: Digest realm=\"zuvi\", nonce=\"" + id() + "\", algorithm=MD5");
        bool text = std::string(method) == "MESSAGE" && !response;
        l.push_back(text ? "Content-Type: text/plain" : "Content-Type: application/sdp");
        l.push_back("Content-Length: 0"); // set to the body's length in join()
        body = text ? "hello" : sdp();
        return l;
    }

    std::string sdp() const
    {
        return "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
               "m=audio 40000 RTP/AVP 0 3 8\r\na=rtpmap:0 PCMU/8000\r\n";
    }

    // Printable and control bytes, never ':', '@' or '.': junk cannot spell a host or URI.
    std::string junk(size_t n)
    {
        static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                            " \t;=,\"<>/\\%[]{}()*+-_!?#$&'|~^\r\n";
        std::string s(n, 'A');
        for (char& c : s)
            c = pick(50) == 0 ? char(pick(32)) : alphabet[pick(unsigned(alphabet.size()))];
        for (char& c : s)
            if (c == ':' || c == '@' || c == '.')
                c = '_';
        return s;
    }

    size_t length()
    {
        static const size_t sizes[] = {0, 1, 2, 10, 100, 600, 1500, 4000, 20000, 33000, 65000};
        size_t s = sizes[pick(std::size(sizes))];
        return s ? s / 2 + pick(unsigned(s)) : 0;
    }

    std::string rawJunk()
    {
        // The datagrams of the first crash found, and junk with or without line ends.
        switch (pick(4)) {
        case 0:
            return "SIP/2.0 200 OK\r\n\r\n";
        case 1:
            return std::string(length() + 1, 'A');
        case 2:
            return "\r\n\r\n";
        default:
            return junk(length() + 1);
        }
    }

    static bool holdsAddress(const std::string& line)
    {
        return line.find("sip:") != std::string::npos || line.find("127.0.0.1") != std::string::npos;
    }

    void mutate(std::vector<std::string>& l, std::string& body)
    {
        size_t i = pick(unsigned(l.size()));
        switch (pick(14)) {
        case 0: // drop a line (the start line too)
            l.erase(l.begin() + long(i));
            if (l.empty())
                l.push_back("");
            break;
        case 1: // repeat a line
            l.insert(l.begin() + long(i), 1 + pick(pick(2) ? 3 : 60), l[i]);
            break;
        case 2: // swap two lines
            std::swap(l[i], l[pick(unsigned(l.size()))]);
            break;
        case 3: // a header with a junk value
            l.insert(l.begin() + long(i), headerName() + ": " + junk(length()));
            break;
        case 4: // a junk header name
            l.insert(l.begin() + long(i), junk(1 + pick(40)) + ": " + junk(pick(40)));
            break;
        case 5: // bytes changed in a line without a URI
            if (!holdsAddress(l[i]) && !l[i].empty())
                for (unsigned k = 0, n = 1 + pick(4); k < n; ++k)
                    l[i][pick(unsigned(l[i].size()))] = junk(1)[0];
            break;
        case 6: { // a length that lies
            static const char* lengths[]
                = {"-1", "0", "1", "99999", "4294967296", "999999999999999999999", "abc", "", " 12 ", "0x10"};
            l.insert(l.begin() + long(i), std::string("Content-Length: ") + lengths[pick(std::size(lengths))]);
            m_keepLength = true;
            break;
        }
        case 7: // another body
            body = pick(3) == 0 ? std::string(length(), char(pick(256))) : junk(length());
            break;
        case 8: { // another content type
            static const char* types[] = {"multipart/mixed", "multipart/mixed;boundary=", "multipart/mixed;boundary=zz",
                "multipart/related; boundary=\"zz\"", "application/pidf+xml", "message/sipfrag",
                "text/plain;charset=", "application/sdp;;;", "/", "multipart"};
            l.insert(l.begin() + long(i), std::string("Content-Type: ") + types[pick(std::size(types))]);
            if (pick(2))
                body = "--zz\r\nContent-Type: text/plain\r\n\r\n" + junk(pick(200)) + (pick(2) ? "\r\n--zz--\r\n" : "");
            break;
        }
        case 9: { // another start line
            static const char* starts[] = {"SIP/2.0 200 OK", "SIP/2.0 999 X", "SIP/2.0 ", "SIP/2.0 20 OK",
                "SIP/2.0 1000000 OK", "INVITE  SIP/2.0", "INVITE sip:80001@127.0.0.1 SIP/3.0", "HTTP/1.1 200 OK",
                "GET / HTTP/1.1", "", "SIP/2.0", "OPTIONS sip:127.0.0.1 SIP/2.0", "REGISTER sip:127.0.0.1 SIP/2.0"};
            l[0] = starts[pick(std::size(starts))];
            break;
        }
        case 10: // another line end
            m_eol = pick(5);
            break;
        case 11: // no blank line after the headers
            m_noBlank = true;
            break;
        case 12: // keep-alives or junk before the message
            m_prefix = pick(2) ? std::string(1 + pick(6), '\n') : junk(pick(30));
            break;
        default: // a very long header
            l.insert(l.begin() + long(i), headerName() + ": " + std::string(length() + 1000, 'x'));
            break;
        }
    }

    std::string headerName()
    {
        static const char* names[]
            = {"Via", "From", "To", "Call-ID", "CSeq", "Contact", "Content-Type", "Content-Length", "Max-Forwards",
                "Record-Route", "Route", "Expires", "WWW-Authenticate", "Authorization", "Event", "Content-Encoding",
                "Transfer-Encoding", "Allow", "Supported", "Require", "P-Asserted-Identity", "X-Junk"};
        return names[pick(std::size(names))];
    }

    std::string join(std::vector<std::string>& l, const std::string& body)
    {
        static const char* eols[] = {"\r\n", "\n", "\r", "", "\r\r\n"};
        const std::string eol = eols[m_eol];
        std::string out = m_prefix;
        for (std::string& line : l) {
            if (!m_keepLength && line.rfind("Content-Length: ", 0) == 0)
                line = "Content-Length: " + std::to_string(body.size());
            out += line + eol;
        }
        if (!m_noBlank)
            out += eol;
        out += body;
        m_eol = 0;
        m_noBlank = m_keepLength = false;
        m_prefix.clear();
        return out;
    }

    std::mt19937 m_rng;
    std::string m_target, m_source;
    unsigned m_n = 0;
    unsigned m_eol = 0;
    bool m_noBlank = false, m_keepLength = false;
    std::string m_prefix;
};

// Sequences with state: requests that open dialogs and transactions, requests within them (ACK,
// CANCEL, BYE, re-INVITE, ...) with the To tag the target answered with, retransmissions of earlier
// messages over either transport, responses to earlier requests, and light mutations of all of
// these (REFERs too, which the target refuses: its Refer-To names the sender, so a transfer would
// stay on loopback); each step says how it goes (a datagram, a connection of its own, the held
// connection, or the held connection reset right after it).
class StatefulSipFuzzer {
public:
    enum class Via { Udp, TcpOnce, TcpHeld, TcpReset };
    struct Step {
        std::string data;
        Via via;
    };

    StatefulSipFuzzer(std::uint32_t seed, unsigned targetPort, unsigned sourcePort)
        : m_rng(seed)
        , m_plain(seed * 7919u + 1u, targetPort, sourcePort)
        , m_target(std::to_string(targetPort))
        , m_me("127.0.0.1:" + std::to_string(sourcePort))
    { }

    // A message the target sent: its To tag joins the dialog of its Call-ID.
    void observe(const std::string& message)
    {
        const std::string callId = header(message, "Call-ID"), to = header(message, "To");
        const size_t tag = to.find(";tag=");
        if (tag == std::string::npos)
            return;
        for (Dialog& d : m_dialogs)
            if (d.callId == callId)
                d.toTag = to.substr(tag + 5, to.find(';', tag + 5) - tag - 5);
        m_heard.push_back(message);
        if (m_heard.size() > 50)
            m_heard.erase(m_heard.begin());
    }

    Step next()
    {
        Step step{{}, via()};
        const unsigned kind = pick(100);
        if (m_dialogs.empty() || kind < 25)
            step.data = open();
        else if (kind < 50)
            step.data = within(m_dialogs[pick(unsigned(m_dialogs.size()))]);
        else if (kind < 62 && !m_sent.empty())
            step.data = m_sent[pick(unsigned(m_sent.size()))];
        else if (kind < 77)
            step.data = response(m_dialogs[pick(unsigned(m_dialogs.size()))]);
        else if (kind < 82 && !m_heard.empty())
            step.data = m_heard[pick(unsigned(m_heard.size()))];
        else if (kind < 90)
            step.data = m_plain.next();
        else
            step.data = within(m_dialogs[pick(unsigned(m_dialogs.size()))]);
        if (pick(5) == 0)
            mutate(step.data);
        if (step.via == Via::TcpReset && pick(3) == 0)
            step.data.resize(pick(unsigned(step.data.size()) + 1)); // cut off by the reset
        m_sent.push_back(step.data);
        if (m_sent.size() > 200)
            m_sent.erase(m_sent.begin() + long(pick(200)));
        return step;
    }

private:
    struct Dialog {
        std::string callId, fromTag, toTag, branch, method;
        unsigned cseq = 1;
    };

    unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(m_rng); }

    Via via()
    {
        const unsigned r = pick(20);
        return r < 12 ? Via::Udp : r < 15 ? Via::TcpOnce : r < 18 ? Via::TcpHeld : Via::TcpReset;
    }

    static std::string header(const std::string& m, const std::string& name)
    {
        const size_t at = m.find("\r\n" + name + ": ");
        if (at == std::string::npos)
            return {};
        const size_t begin = at + name.size() + 4;
        return m.substr(begin, m.find("\r\n", begin) - begin);
    }

    std::string sdp() const
    {
        return "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 40000 RTP/AVP 0 8\r\n";
    }

    std::string message(const std::string& start, const Dialog& d, const std::string& branch, unsigned cseq,
        const std::string& method, bool withToTag, const std::string& extra, bool body)
    {
        std::string m = start + "\r\nVia: SIP/2.0/UDP " + m_me + ";branch=" + branch
            + ";rport\r\nMax-Forwards: 70\r\nFrom: <sip:13900000009@" + m_me + ">;tag=" + d.fromTag
            + "\r\nTo: <sip:80001@127.0.0.1>" + (withToTag && !d.toTag.empty() ? ";tag=" + d.toTag : std::string())
            + "\r\nCall-ID: " + d.callId + "\r\nCSeq: " + std::to_string(cseq) + " " + method
            + "\r\nContact: <sip:13900000009@" + m_me + ">\r\n" + extra;
        const std::string b = body ? sdp() : std::string();
        if (body)
            m += "Content-Type: application/sdp\r\n";
        return m + "Content-Length: " + std::to_string(b.size()) + "\r\n\r\n" + b;
    }

    std::string requestLine(const std::string& method) const
    {
        return method + " sip:80001@127.0.0.1:" + m_target + " SIP/2.0";
    }

    std::string open()
    {
        static const char* methods[]
            = {"INVITE", "INVITE", "INVITE", "OPTIONS", "SUBSCRIBE", "REGISTER", "MESSAGE", "NOTIFY", "PUBLISH"};
        Dialog d;
        d.method = methods[pick(std::size(methods))];
        d.callId = "st" + std::to_string(++m_n);
        d.fromTag = "f" + std::to_string(m_n);
        d.branch = "z9hG4bKst" + std::to_string(m_n);
        std::string extra;
        if (d.method == "SUBSCRIBE" || d.method == "NOTIFY" || d.method == "PUBLISH")
            extra = std::string("Event: ") + (pick(2) ? "presence" : "dialog")
                + "\r\nExpires: " + std::to_string(pick(3) * 60) + "\r\n";
        if (d.method == "INVITE" && pick(3) == 0)
            extra = "Supported: 100rel, timer\r\nSession-Expires: 90\r\n";
        m_dialogs.push_back(d);
        if (m_dialogs.size() > 40)
            m_dialogs.erase(m_dialogs.begin() + long(pick(40)));
        return message(requestLine(d.method), d, d.branch, d.cseq, d.method, false, extra, d.method == "INVITE");
    }

    std::string within(Dialog& d)
    {
        static const char* methods[]
            = {"ACK", "CANCEL", "BYE", "INVITE", "UPDATE", "PRACK", "INFO", "NOTIFY", "SUBSCRIBE", "OPTIONS", "REFER"};
        const std::string method = methods[pick(std::size(methods))];
        if (method == "CANCEL" || (method == "ACK" && pick(2) == 0)) // the INVITE's transaction
            return message(requestLine(method), d, d.branch, d.cseq, method, method == "ACK", "", false);
        const std::string branch = "z9hG4bKin" + std::to_string(++m_n);
        d.cseq += pick(3);
        std::string extra = method == "PRACK" ? "RAck: 1 " + std::to_string(d.cseq) + " INVITE\r\n" : "";
        if (method == "NOTIFY" || method == "SUBSCRIBE")
            extra += "Event: presence\r\nSubscription-State: active\r\nExpires: 60\r\n";
        if (method == "REFER")
            extra += "Refer-To: <sip:13900000008@" + m_me + ">\r\n";
        return message(requestLine(method), d, branch, d.cseq, method, pick(4) != 0, extra,
            method == "INVITE" || method == "UPDATE");
    }

    std::string response(Dialog& d)
    {
        static const int codes[] = {100, 180, 183, 200, 202, 302, 401, 407, 481, 486, 487, 491, 500, 603, 699};
        const int code = codes[pick(std::size(codes))];
        const std::string method = pick(3) ? d.method : "BYE";
        const std::string extra
            = code == 401 ? "WWW-Authenticate: Digest realm=\"zuvi\", nonce=\"" + d.callId + "\"\r\n" : "";
        return message("SIP/2.0 " + std::to_string(code) + " X", d,
            pick(4) ? d.branch : "z9hG4bKr" + std::to_string(++m_n), d.cseq, method, true, extra,
            code / 100 == 2 && method == "INVITE");
    }

    void mutate(std::string& m)
    {
        switch (pick(5)) {
        case 0: { // drop a header line
            size_t at = m.find("\r\n", pick(unsigned(m.size()) + 1));
            if (at != std::string::npos) {
                size_t end = m.find("\r\n", at + 2);
                if (end != std::string::npos && end > at + 2)
                    m.erase(at, end - at);
            }
            break;
        }
        case 1: // another dialog's Call-ID
            if (!m_dialogs.empty()) {
                size_t at = m.find("Call-ID: ");
                if (at != std::string::npos)
                    m.replace(at + 9, m.find("\r\n", at) - at - 9, m_dialogs[pick(unsigned(m_dialogs.size()))].callId);
            }
            break;
        case 2: { // another CSeq
            size_t at = m.find("CSeq: ");
            if (at != std::string::npos)
                m.replace(at + 6, m.find(' ', at + 6) - at - 6, std::to_string(pick(5)));
            break;
        }
        case 3: // the message twice in one
            m += m;
            break;
        default: // the Content-Length off by some
            if (size_t at = m.find("Content-Length: "); at != std::string::npos)
                m.replace(at + 16, m.find("\r\n", at) - at - 16, std::to_string(pick(300)));
            break;
        }
    }

    std::mt19937 m_rng;
    SipFuzzer m_plain;
    std::string m_target, m_me;
    unsigned m_n = 0;
    std::vector<Dialog> m_dialogs;
    std::vector<std::string> m_sent, m_heard;
};

} // namespace zuvi::test
