// Client tests: a SIP set-up without an engine or a port, keeping the account table and a log of what the windows
// asked.
#pragma once

#include "client/core/SipSetup.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace zuvi::test {

// The account table as the engine keeps it: 8 slots, an add takes the lowest free one and fails
// when none is left; the current account is the last one added. Each request is logged as a line
// ("add 3 alice", "online 0", "offline 3", "del 3", "call <sip:1@h> from 3", "hangup 1", ...).
class FakeSipSetup final : public client::SipSetup {
public:
    struct Account {
        QString user;
        bool online = false;
    };
    std::array<std::optional<Account>, 8> accounts;
    int accountId = 0; // the current account: the last one added
    int lastCallId = 0;
    bool refuseCalls = false; // placeCall fails as a refused URI or call would
    bool started = false;
    QStringList log;

    void start() override
    {
        started = true;
        log << "start";
    }
    void shutDown() override
    {
        started = false;
        log << "shutdown";
    }
    void registerAccount(const QString& user, const QString& password) override { registerWith(user, password, -1); }
    void registerLoginAccount(const QString& user, const QString& password) override
    {
        registerWith(user, password, 0);
    }
    int removeAccounts() override
    {
        if (valid(accountId)) {
            accounts[size_t(accountId)]->online = false;
            log << QStringLiteral("offline %1").arg(accountId);
            accounts[size_t(accountId)].reset();
            log << QStringLiteral("del %1").arg(accountId);
        }
        if (valid(0)) {
            accounts[0].reset();
            log << QStringLiteral("del 0");
        }
        return 0;
    }
    bool placeCall(const std::string& uri) override
    {
        const int from = valid(accountId) ? accountId : 0;
        log << QStringLiteral("call %1 from %2").arg(QString::fromStdString(uri)).arg(from);
        if (refuseCalls)
            return false;
        ++lastCallId;
        return true;
    }
    void hangUp() override { log << QStringLiteral("hangup %1").arg(lastCallId); }
    int callId() const override { return lastCallId; }
    void setSpeakerVolume(int position) override { log << QStringLiteral("speaker %1").arg(position * 10); }
    void setMicrophoneVolume(int position) override { log << QStringLiteral("microphone %1").arg(position * 10); }
    void setCallStateHandler(std::function<void(const client::CallStateChange&)> handler) override
    {
        m_handler = std::move(handler);
    }

    // The engine reports a change of the last call placed (or of callId), as from its own thread.
    void answered(int callId = -1) { report({callId < 0 ? lastCallId : callId, State::Answered, 200, 0}); }
    void ended(int lastStatus, int connectSeconds = 0, int callId = -1)
    {
        report({callId < 0 ? lastCallId : callId, State::Ended, lastStatus, connectSeconds});
    }

    bool valid(int id) const { return id >= 0 && id < int(accounts.size()) && accounts[size_t(id)].has_value(); }
    int accountCount() const
    {
        int n = 0;
        for (const auto& a : accounts)
            n += a.has_value();
        return n;
    }

private:
    using State = client::CallStateChange::State;

    void report(const client::CallStateChange& change)
    {
        if (m_handler)
            m_handler(change);
    }

    void registerWith(const QString& user, const QString&, int onlineId)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            for (int id = 0; id < int(accounts.size()); ++id) {
                if (accounts[size_t(id)])
                    continue;
                accounts[size_t(id)] = Account{user, false};
                accountId = id;
                log << QStringLiteral("add %1 %2").arg(id).arg(user);
                const int online = onlineId < 0 ? id : onlineId;
                if (valid(online))
                    accounts[size_t(online)]->online = true;
                log << QStringLiteral("online %1").arg(online);
                return;
            }
            log << QStringLiteral("add failed %1").arg(user);
        }
    }

    std::function<void(const client::CallStateChange&)> m_handler;
};

} // namespace zuvi::test
