// The SIP set-up as the windows see it: the stack, the accounts, the call, the volumes, the call-state changes.
#pragma once

#include "client/core/CallRules.h"

#include <QString>

#include <functional>
#include <string>

namespace zuvi::client {

// The program's SIP set-up (src/client/SipStack) implements it over the SIP engine; tests hand
// the windows a fake one. Every call comes from the UI thread.
class SipSetup {
public:
    virtual ~SipSetup() = default;

    // Creates and starts the stack once per run; failures are silent.
    virtual void start() = 0;
    // Ends the stack (at the main window's destruction).
    virtual void shutDown() = 0;

    // Up to three adds of an account for user/password on the session's SIP server; the first
    // success sets the new account online (registerAccount) or account 0 (registerLoginAccount,
    // the login's two adds).
    virtual void registerAccount(const QString& user, const QString& password) = 0;
    virtual void registerLoginAccount(const QString& user, const QString& password) = 0;
    // Sets the current account offline, waits one second and deletes it; then deletes account 0.
    // Returns the status of the last deletion.
    virtual int removeAccounts() = 0;

    // Places a call to the dial URI from the current account (account 0 when that is not valid);
    // false when the engine refuses the URI or the call. callId() is then the new call.
    virtual bool placeCall(const std::string& uri) = 0;
    // Hangs up the call callId() names.
    virtual void hangUp() = 0;
    // The id of the last call placeCall placed.
    virtual int callId() const = 0;

    // The slider positions 0 to 10 as the output and input volume.
    virtual void setSpeakerVolume(int position) = 0;
    virtual void setMicrophoneVolume(int position) = 0;

    // What happens when a call is answered or ends; it runs on the engine's thread (anything
    // touching the UI is handed on). Set before start().
    virtual void setCallStateHandler(std::function<void(const CallStateChange&)> handler) = 0;
};

} // namespace zuvi::client
