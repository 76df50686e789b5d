// Call rules: the number check, the dial URI, what an ended call does and its history line.
#include "CallRules.h"

#include "platform/os/codepage.h"

namespace zuvi::client {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

bool IsValidPhoneNumber(const QString& text)
{
    const QByteArray s = zuvi::os::toAnsi(text);
    const qsizetype n = s.size();
    if (n == 0)
        return false;
    qsizetype p = 0;
    while (p < n && s[p] == ' ')
        ++p;
    if (p == n)
        p = 0;
    if (!isDigit(s[p]) || !isDigit(s[n - 1]))
        return false;
    for (qsizetype i = p + 1; i < n - 1; ++i) {
        const char c = s[i];
        if (!isDigit(c) && c != ' ' && c != '-')
            return false;
    }
    return true;
}

std::string dialDigits(const QString& dialText)
{
    const QByteArray s = zuvi::os::toAnsi(dialText);
    std::string digits;
    for (char c : s)
        if (isDigit(c))
            digits += c;
    return digits;
}

std::string dialUri(const QString& dialText, const QString& server)
{
    const QByteArray host = zuvi::os::toAnsi(server);
    return "<sip:" + dialDigits(dialText) + "@" + std::string(host.constData(), size_t(host.size())) + ">";
}

CallStep callStepOf(const CallStateChange& change, bool inCall, int placedCallId)
{
    // While a call of the call button runs, another call's changes (an incoming call that its
    // caller abandons) must not end it on screen: the busy button would go and the hang-up
    // button would no longer reach the running call.
    if (inCall && change.callId != placedCallId)
        return CallStep::Ignore;
    if (change.state == CallStateChange::State::Answered)
        return CallStep::Answered;
    return change.lastStatus == 200 ? CallStep::Completed : CallStep::HungUp;
}

QString CallDurationText(int connectSeconds) { return QString::asprintf("%d 秒", connectSeconds); }

QString callHistoryEntry(const EndedCall& call, const ContactList& contacts)
{
    const int row = contacts.findContaining(call.dialText);
    const QString name = row > 0 ? ContactList::nameOf(contacts.lines().at(row - 1)) : call.dialText;
    return name + u' ' + call.durationText + u' ' + call.startText;
}

void EndedCalls::callPlaced()
{
    for (Waiting& w : m_calls)
        w.ownText = true;
}

EndedCall EndedCalls::takeOldest(const QString& dialEditText)
{
    Waiting w = std::move(m_calls.front());
    m_calls.pop_front();
    if (!w.ownText)
        w.call.dialText = dialEditText;
    return w.call;
}

} // namespace zuvi::client
