// Client core: the remembered logins in the per-user store: the last account and the passwords.
#pragma once

#include "platform/os/userstore.h"

#include <QString>

#include <optional>

namespace zuvi::client {

// The program's key in the per-user store ("usr": the last account; one value per account
// whose password is remembered, named after the account, except that an account spelt "usr" in
// any case keeps its password under "usr:password", so it never replaces the last account). Open it first; a key that
// cannot be opened is neither read nor written.
class LoginStore {
public:
    // Opens the key, creating it when missing; false when that fails.
    bool open();
    // The last account, when one is remembered.
    std::optional<QString> lastAccount() const;
    // The password remembered for account; empty when there is none.
    QString password(const QString& account) const;
    // Both throw zuvi::Exception when the store cannot be written.
    void rememberLastAccount(const QString& account);
    void rememberPassword(const QString& account, const QString& password);

private:
    os::Registry m_reg;
};

} // namespace zuvi::client
