// Client core: the remembered logins in the per-user store.
#include "client/core/LoginStore.h"

namespace zuvi::client {

namespace {
const QString kLastAccount = QStringLiteral("usr");
// Value names compare without regard to case, so the password of an account spelt "usr" (any
// case) cannot be kept under the account's name: it is kept under a name no account can have
// (account names are letters and digits).
const QString kUsrPassword = QStringLiteral("usr:password");

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The value holding account's password; empty when no account's password may be kept there.
QString passwordName(const QString& account)
{
    if (sameName(account, kLastAccount))
        return kUsrPassword;
    if (sameName(account, kUsrPassword))
        return {};
    return account;
}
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
    const QString name = passwordName(account);
    return m_reg.isOpen() && !name.isEmpty() && m_reg.valueExists(name) ? m_reg.readString(name) : QString();
}

void LoginStore::rememberLastAccount(const QString& account) { m_reg.writeString(kLastAccount, account); }

void LoginStore::rememberPassword(const QString& account, const QString& password)
{
    const QString name = passwordName(account);
    if (!name.isEmpty())
        m_reg.writeString(name, password);
}

} // namespace zuvi::client
