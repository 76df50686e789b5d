// SIP engine: the accounts: adding, removing and finding them.
#include "Engine.h"
#include "ParserGuard.h"
#include "Text.h"
#include "Uris.h"

#include <algorithm>

namespace zuvi::sip {

Status accAdd(const AccConfig& cfg, bool isDefault, int* accId)
{
    return onStarted([&](Engine& e) -> Status {
        if (e.udpPort == 0 && e.tcpPort == 0)
            return EInvalidState; // no SIP transport
        if (cfg.cred.size() > 1)
            return ENotSupported;
        std::string id = toUtf8(stripAngles(cfg.id));
        std::string reg = toUtf8(stripAngles(cfg.regUri));
        if (!uriSyntaxOk(id) || (!reg.empty() && !uriSyntaxOk(reg)))
            return EInvalidUri;
        for (const Credential& c : cfg.cred)
            if (c.dataType != 0 || (!c.scheme.empty() && c.scheme != "Digest" && c.scheme != "digest"))
                return ENotSupported;
        int slot = InvalidId;
        for (int i = 0; i < MaxAccounts; ++i)
            if (!e.accounts[size_t(i)].acc) {
                slot = i;
                break;
            }
        if (slot == InvalidId)
            return ETooMany;

        LinphoneFactory* f = linphone_factory_get();
        LinphoneAddress* identity = linphone_factory_create_address(f, id.c_str());
        if (!identity)
            return EInvalidUri;
        LinphoneProxyConfig* acc = linphone_core_create_proxy_config(e.core);
        if (!acc) {
            linphone_address_unref(identity);
            return EFailed;
        }
        linphone_proxy_config_edit(acc);
        Status st = linphone_proxy_config_set_identity_address(acc, identity) == 0 ? Success : EInvalidUri;
        linphone_address_unref(identity);
        if (st == Success && !reg.empty() && linphone_proxy_config_set_server_addr(acc, reg.c_str()) != 0)
            st = EInvalidUri;
        if (st != Success) {
            linphone_proxy_config_unref(acc);
            return st;
        }
        linphone_proxy_config_set_expires(acc, static_cast<int>(cfg.regTimeout));
        linphone_proxy_config_enable_register(acc, cfg.registerOnAdd && !reg.empty());
        // Presence is published per account by the engine itself (see publish()).
        linphone_proxy_config_enable_publish(acc, FALSE);
        linphone_proxy_config_set_publish_expires(acc, static_cast<int>(cfg.regTimeout));
        linphone_proxy_config_done(acc);
        std::string user;
        if (!cfg.cred.empty()) {
            const Credential& c = cfg.cred.front();
            user = toUtf8(c.username);
            std::string pw = toUtf8(c.data);
            std::string realm = c.realm == "*" ? std::string() : toUtf8(c.realm);
            LinphoneAuthInfo* ai = linphone_factory_create_auth_info(
                f, user.c_str(), nullptr, pw.c_str(), nullptr, realm.empty() ? nullptr : realm.c_str(), nullptr);
            linphone_core_add_auth_info(e.core, ai);
            linphone_auth_info_unref(ai);
        }
        e.bindToward(reg.empty() ? id : reg);
        addSoftswitch(reg.empty() ? id : reg); // its presence subscriptions reach the library
        e.noteSoftswitch(reg.empty() ? id : reg);
        if (linphone_core_add_proxy_config(e.core, acc) != 0) {
            linphone_proxy_config_unref(acc);
            return EFailed;
        }
        AccountSlot& a = e.accounts[size_t(slot)];
        a = AccountSlot{};
        a.acc = acc;
        a.username = user;
        a.identity = id;
        a.publish = cfg.publishEnabled;
        if (isDefault)
            e.defaultAcc = slot;
        if (accId)
            *accId = slot;
        return Success;
    });
}

Status accDel(int accId)
{
    return onStarted([&](Engine& e) -> Status {
        if (!e.accIsValidHere(accId))
            return EInvalidArg;
        AccountSlot& a = e.accounts[size_t(accId)];
        // Removal sends REGISTER and PUBLISH with expiry 0; the credentials stay with the
        // core so that a challenged de-registration is still answered.
        e.unpublish(a);
        linphone_core_remove_proxy_config(e.core, a.acc);
        linphone_proxy_config_unref(a.acc);
        a = AccountSlot{};
        if (e.defaultAcc == accId)
            e.defaultAcc = 0;
        return Success;
    });
}

bool accIsValid(int accId)
{
    return onEngine<bool>(false, [&](Engine& e) { return e.started && e.accIsValidHere(accId); });
}

int accGetDefault()
{
    return onEngine<int>(InvalidId, [](Engine& e) { return e.defaultAcc; });
}

unsigned accGetCount()
{
    return onEngine<unsigned>(0, [](Engine& e) {
        return static_cast<unsigned>(
            std::count_if(e.accounts.begin(), e.accounts.end(), [](auto& a) { return a.acc; }));
    });
}

} // namespace zuvi::sip
