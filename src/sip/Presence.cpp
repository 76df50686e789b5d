// SIP engine: the presence each account publishes.
#include "Engine.h"

namespace zuvi::sip {

LinphoneContent* Engine::pidf(const AccountSlot& a)
{
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<presence xmlns=\"urn:ietf:params:xml:ns:pidf\" entity=\""
        + a.identity
        + "\">\n"
          "<tuple id=\"t1\"><status><basic>"
        + std::string(a.online ? "open" : "closed") + "</basic></status></tuple>\n</presence>\n";
    LinphoneContent* c = linphone_core_create_content(core);
    linphone_content_set_type(c, "application");
    linphone_content_set_subtype(c, "pidf+xml");
    linphone_content_set_utf8_text(c, body.c_str());
    return c;
}

// Publishes the account's status: a new publication once registered, else an update.
void Engine::publish(AccountSlot& a)
{
    if (!a.publish)
        return;
    if (a.pub && linphone_event_get_publish_state(a.pub) == LinphonePublishProgress) {
        a.pending = true;
        return;
    }
    a.pending = false;
    LinphoneContent* body = pidf(a);
    if (a.pub) {
        if (linphone_event_update_publish(a.pub, body) != 0)
            a.pending = true;
    } else if (linphone_proxy_config_get_state(a.acc) == LinphoneRegistrationOk) {
        LinphoneAddress* res = linphone_factory_create_address(linphone_factory_get(), a.identity.c_str());
        if (res) {
            // The publication's From is the identity of the default proxy when it serves the
            // same domain: make it this account's for the moment of the creation.
            LinphoneProxyConfig* before = linphone_core_get_default_proxy_config(core);
            linphone_core_set_default_proxy_config(core, a.acc);
            a.pub
                = linphone_core_create_publish(core, res, "presence", linphone_proxy_config_get_publish_expires(a.acc));
            linphone_core_set_default_proxy_config(core, before);
            linphone_address_unref(res);
            if (a.pub)
                linphone_event_send_publish(a.pub, body);
        }
    }
    linphone_content_unref(body);
}

// Sends the status changes that waited for a PUBLISH in progress (run every iteration).
void Engine::flushPublishes()
{
    for (AccountSlot& a : accounts)
        if (a.acc && a.pending)
            publish(a);
}

void Engine::unpublish(AccountSlot& a)
{
    if (!a.pub)
        return;
    linphone_event_terminate(a.pub);
    linphone_event_unref(a.pub);
    a.pub = nullptr;
}

Status accSetOnlineStatus(int accId, bool online) { return accSetOnlineStatus2(accId, online, PresenceRecord{}); }

Status accSetOnlineStatus2(int accId, bool online, const PresenceRecord&)
{
    return onStarted([&](Engine& e) -> Status {
        if (!e.accIsValidHere(accId))
            return EInvalidArg;
        AccountSlot& a = e.accounts[size_t(accId)];
        a.online = online;
        e.publish(a);
        return Success;
    });
}

} // namespace zuvi::sip
