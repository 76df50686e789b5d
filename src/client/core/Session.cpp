// Client core: the session of the run.
#include "client/core/Session.h"

namespace zuvi::client {

void Session::clearLoginState()
{
    hamc.clear();
    vosIp.clear();
    balance.clear();
    balanceMin.clear();
}

void Session::clearAccount()
{
    m_account.clear();
    settingsAccount.clear();
    vosId.clear();
    vosPw.clear();
}

Session& currentSession()
{
    static Session session;
    return session;
}

} // namespace zuvi::client
