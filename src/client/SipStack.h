// Calling client: SIP stack set-up, the SIP accounts, calls and volumes, and the call-state changes.
// The windows reach the SIP engine only through Sip(), the set-up over the functions of
// zuvi::sipstack.
#pragma once

#include "client/core/CallRules.h"
#include "client/core/SipSetup.h"

#include <QString>

#include <functional>
#include <string>

// Id of the account added by the last successful AddSipAccount; dialling, hang-up and
// UnregisterSipAccounts work on it.
extern int SipAccountId;
// Id of the last call placed by the call button.
extern int SipCallId;
// Moment the current call was answered (TDateTime: days as a double).
extern double CallStartTime;

// The set-up's functions; the windows use them through Sip().
namespace zuvi::sipstack {

// SIP server address ("host[:port]") used for every account and dial string: the session's
// (core/Session), as the login and the balance refresh after a call leave it.
QString SipServer();

// Creates, configures and starts the SIP library once per run; failures are silent. Returns once
// the stack exists: its configuration runs on the SIP worker, and later calls wait for it. A stack
// whose init or start fails is destroyed: the UI thread ends it through its queue, or the next of
// these functions does, before it reaches the engine.
void InitSipStack();
// Tests: the next InitSipStack takes the engine's init or its start as failed.
enum class SipStartStep { None, Init, Start };
extern SipStartStep SipFailingStartStep;
// The SIP library's load waits from HoldSipLoad until ReleaseSipLoad (or until a call needs it):
// while it loads, other threads' dlopen and dlsym, and new threads, wait behind it.
void HoldSipLoad();
void ReleaseSipLoad();
// Adds an account for user/password on the SIP server; 0 on success (SipAccountId = new id).
int AddSipAccount(const QString& user, const QString& password);
// Up to three adds; on the first success sets the new account online.
void RegisterSipAccount(const QString& user, const QString& password);
// As RegisterSipAccount, but sets account 0 online (TForm1::RegisterLoginAccount, through Sip()).
void RegisterLoginAccount(const QString& user, const QString& password);
// Sets SipAccountId offline, waits one second on the calling thread and deletes it; then
// deletes the default account. Returns the status of the last deletion.
//
// The steps the windows take (adding and removing accounts, placing and ending a call, the
// shut-down) wait at most two seconds for a SIP worker that is held up: the step then fails as
// a refusal of the engine would, and what it asked never happens.
int UnregisterSipAccounts();
void DestroySipStack();

// Places a call to the dial URI ("<sip:digits@server>") from the account SipAccountId (account 0
// when that is not valid), without video; SipCallId is the new call. False when the engine
// refuses the URI or the call.
bool PlaceCall(const std::string& uri);
// Hangs up the call SipCallId.
void HangUpCall();
// The slider positions 0 to 10 as the sound device's output and input volume (0 to 100).
void SetSpeakerVolume(int position);
void SetMicrophoneVolume(int position);

using zuvi::client::CallStateChange;

// What the SIP set-up does when a call is answered or ends: set by the main window through
// Sip().setCallStateHandler. It runs on
// the SIP worker; anything touching the UI must be handed on with zuvi::ui::post. Set it before
// InitSipStack and leave it alone while the stack runs.
extern std::function<void(const CallStateChange& change)> OnCallStateChange;

} // namespace zuvi::sipstack

// The SIP set-up the windows use: the one over the functions above, unless a test handed in
// another with UseSipSetup (nullptr: the engine's again).
zuvi::client::SipSetup& Sip();
void UseSipSetup(zuvi::client::SipSetup* setup);
