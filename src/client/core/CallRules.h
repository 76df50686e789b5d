// Call rules: the number check, the dial URI, what an ended call does and its history line.
#pragma once

#include "client/core/ContactList.h"

#include <QString>

#include <deque>
#include <string>

namespace zuvi::client {

// True when the text (in the ANSI code page) starts, after leading blanks, with a digit, ends
// with a digit and holds only digits, blanks and "-" in between. Callers reject an empty text.
bool IsValidPhoneNumber(const QString& text);

// The digits '0' to '9' of the dial text (ANSI code page), in order; everything else dropped.
std::string dialDigits(const QString& dialText);

// "<sip:" + digits + "@" + server + ">" (ANSI bytes).
std::string dialUri(const QString& dialText, const QString& server);

// A call answered, or ended with its last SIP status and the seconds it was connected.
struct CallStateChange {
    enum class State { Answered, Ended };
    int callId = -1;
    State state = State::Ended;
    int lastStatus = 0;
    int connectSeconds = 0;
};

// What the main window does with a call-state change.
enum class CallStep {
    Ignore, // another call's change while a call of the call button runs
    Answered, // the elapsed time starts
    Completed, // ended with status 200: the duration, the after-call display and the history line
    HungUp, // ended otherwise: "呼叫挂断"
};
// inCall: a call of the call button runs; placedCallId: that call's id.
CallStep callStepOf(const CallStateChange& change, bool inCall, int placedCallId);

// "%d 秒" with the connected seconds.
QString CallDurationText(int connectSeconds);

// A completed call waiting for its history line: when it was placed ("yyyy/mm/dd hh:nn:ss"), the
// dial edit's text when it ended and its duration text.
struct EndedCall {
    QString startText;
    QString dialText;
    QString durationText;
};

// The history line: the name of the first contact whose line holds the dial text (else the dial
// text as it stands), a blank, the duration, a blank, the start time.
QString callHistoryEntry(const EndedCall& call, const ContactList& contacts);

// Completed calls waiting for their history line, oldest first. A waiting call takes the dial
// edit's text as it stands when its line is written, unless a call was placed since it ended:
// then it keeps its own, as it keeps its own start time and duration.
class EndedCalls {
public:
    void completed(EndedCall call) { m_calls.push_back({std::move(call), false}); }
    // A new call was placed: the dial edit no longer shows the waiting calls' numbers.
    void callPlaced();
    bool empty() const { return m_calls.empty(); }
    // The oldest waiting call, taken out, with the dial text its line names.
    EndedCall takeOldest(const QString& dialEditText);

private:
    struct Waiting {
        EndedCall call;
        bool ownText;
    };
    std::deque<Waiting> m_calls;
};

} // namespace zuvi::client
