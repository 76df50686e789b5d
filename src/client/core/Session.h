// Client core: the session: who is logged in, the Login state and the SIP credentials in use.
#pragma once

#include "client/core/AccountFiles.h"

#include <QString>

namespace zuvi::client {

// One per run (currentSession). The windows show it: the main window's account label shows
// account(), the title area and the settings dialog the balances; the login form's FHamc,
// FVosIp, FBalance and FBalanceMin and the main window's FVosId and FVosPw are its fields.
class Session {
public:
    // The account logged in, which the main window's account label shows; empty while nobody
    // is logged in (before the first login, after an account switch, after a login whose
    // files could not be written).
    const QString& account() const { return m_account; }
    void logIn(const QString& account) { m_account = account; }
    // Nobody logged in; the Login state and the SIP credentials stay as they are.
    void logOut() { m_account.clear(); }
    // The files of the account logged in: with nobody logged in, those of the data folder itself.
    AccountFiles files() const { return AccountFiles(m_account); }

    // The account whose settings were loaded last; an account switch keeps it.
    QString settingsAccount;

    // Login state, written by the login and by the balance refresh after a call.
    QString hamc; // token hash
    QString vosIp; // SIP server address
    QString balance; // balance text
    QString balanceMin; // second balance text
    void clearLoginState();

    // SIP credentials the call button fetched last; kept across calls and logins.
    QString vosId;
    QString vosPw;
    // Nobody logged in, no settings loaded and no credentials fetched (a new main window).
    void clearAccount();

private:
    QString m_account;
};

// The session of this run.
Session& currentSession();

} // namespace zuvi::client
