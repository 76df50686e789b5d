// Client core: the remembered logins in the per-user store.
#include "client/core/LoginStore.h"

namespace zuvi::client {

namespace {
const QString kLastAccount = QStringLiteral("usr");
} // namespace

bool LoginStore::open() { return m_reg.openKey(QString::fromLatin1(os::kProgramKey), true); }

std::optional<QString> LoginStore::lastAccount() const
{
    if (!m_reg.isOpen() || !m_reg.valueExists(kLastAccount))
        return std::nullopt;
    return m_reg.readString(kLastAccount);
}

QString LoginStore::password(const QString& account) const
{
    return m_reg.isOpen() && m_reg.valueExists(account) ? m_reg.readString(account) : QString();
}

void LoginStore::rememberLastAccount(const QString& account) { m_reg.writeString(kLastAccount, account); }

void LoginStore::rememberPassword(const QString& account, const QString& password)
{
    m_reg.writeString(account, password);
}

} // namespace zuvi::client
