// SIP engine: whether the guards in front of belle-sip's message parser are the ones the library calls.
#pragma once

#include <string>

namespace zuvi::sip {

// True when every guard takes the library's place: the program's sscanf (StartLineGuard.cpp), and
// the engine module's belle_sip_message_parse_raw and belle_sip_provider_dispatch_message
// (ParserGuard.cpp). Loads the engine module if it is not loaded yet; false also when it cannot
// be loaded.
bool parserGuardActive();

// What is not in effect, one line ("" when every guard is): the library's relocation of a guarded
// symbol that does not lead to the guard, or a start-line format the library no longer holds.
// Loads the engine module if it is not loaded yet.
std::string parserGuardProblem();

// The program's side: libbellesip's relocation of sscanf leads to the program's, and the library
// holds the three start-line formats it guards. "" when so, else what is not.
std::string startLineGuardProblem();

// The module's side: libbellesip's relocations of its parser, of the provider's dispatch and of the
// client transactions' response notification (ResponseGuard.cpp) lead to the module's guards. ""
// when so, else what is not.
std::string messageParserGuardProblem();
bool messageParserGuarded();

// How often each guard has acted since the process started.
struct GuardCounts {
    unsigned long startLines = 0; // start-line searches given their line only
    unsigned long refused = 0; // messages the channel or liblinphone could not take safely
    unsigned long oversized = 0; // messages whose headers are beyond any real peer's
    unsigned long strayCancels = 0; // CANCELs of no call the library holds
    unsigned long subscriptions = 0; // presence SUBSCRIBEs of peers other than the softswitch
    unsigned long orphans = 0; // requests of a server transaction whose connection has gone
    unsigned long strangersCalls = 0; // INVITEs opening a call from peers other than the softswitch
    unsigned long refers = 0; // REFERs (transfers) refused
    unsigned long strayAcks = 0; // ACKs of no transaction or dialog, dropped unanswered
    unsigned long invalid = 0; // requests answered 400 (malformed in a way the library accepted)
};
// Loads the engine module if it is not loaded yet (the module's counts are 0 without it).
GuardCounts guardCounts();
unsigned long startLineCount();

// How the message parser guard learns whether the library holds a call of a Call-ID, to drop
// CANCELs for none: set by the engine while its core lives, null without one (CANCELs then go
// through). Set and called on the SIP worker only.
void setCallLookup(bool (*hasCall)(void* context, const char* callId), void* context);

// The softswitch of an account (its registrar's URI, "sip:host[:port]"): presence subscriptions
// from its address are left to the library, those of every other peer are refused.
void addSoftswitch(const std::string& uri);

} // namespace zuvi::sip

// The module's counts and problem (messageParserGuardProblem), found by the loader with dlsym.
extern "C" void zuvi_sip_guard_counts(zuvi::sip::GuardCounts* counts);
extern "C" const char* zuvi_sip_guard_problem();
