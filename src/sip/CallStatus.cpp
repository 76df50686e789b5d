// SIP engine: the names of call states, the texts of status codes and the codes of the library's reasons.
#include "CallStatus.h"

namespace zuvi::sip {

const char* stateText(InvState s)
{
    switch (s) {
    case InvState::Null:
        return "NULL";
    case InvState::Calling:
        return "CALLING";
    case InvState::Incoming:
        return "INCOMING";
    case InvState::Early:
        return "EARLY";
    case InvState::Connecting:
        return "CONNECTING";
    case InvState::Confirmed:
        return "CONFIRMED";
    case InvState::Disconnected:
        return "DISCONNECTED";
    }
    return "";
}

const char* statusText(int code)
{
    switch (code) {
    case 100:
        return "Trying";
    case 180:
        return "Ringing";
    case 183:
        return "Session Progress";
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 408:
        return "Request Timeout";
    case 480:
        return "Temporarily Unavailable";
    case 482:
        return "Loop Detected";
    case 486:
        return "Busy Here";
    case 487:
        return "Request Terminated";
    case 488:
        return "Not Acceptable Here";
    case 500:
        return "Server Internal Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 603:
        return "Decline";
    default:
        return "";
    }
}

int codeOfReason(LinphoneReason r)
{
    switch (r) {
    case LinphoneReasonDeclined:
        return 603;
    case LinphoneReasonNotFound:
        return 404;
    case LinphoneReasonNotAnswered:
        return 408;
    case LinphoneReasonBusy:
        return 486;
    case LinphoneReasonTemporarilyUnavailable:
        return 480;
    case LinphoneReasonIOError:
        return 503;
    case LinphoneReasonNotAcceptable:
        return 488;
    case LinphoneReasonUnauthorized:
        return 401;
    case LinphoneReasonForbidden:
        return 403;
    default:
        return 500;
    }
}

} // namespace zuvi::sip
