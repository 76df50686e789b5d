// Service web API: request URLs of the ten actions, token hash and password digest.
#include "ServiceApi.h"

#include "Endpoints.h"
#include "WebReply.h"
#include "platform/os/codepage.h"

#include <openssl/evp.h>

#include <initializer_list>

namespace zuvi::net {

QString md5Hex(const QByteArray& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_md5(), nullptr);
    static const char hex[] = "0123456789abcdef";
    QString out;
    for (unsigned int i = 0; i < length; ++i) {
        out += QLatin1Char(hex[digest[i] >> 4]);
        out += QLatin1Char(hex[digest[i] & 15]);
    }
    return out;
}

QString Hamc(const QString& account, const QString& randCode)
{
    return md5Hex(zuvi::os::toAnsi(account) + zuvi::os::toAnsi(SwapCharPairs(randCode)) + kFlag);
}

QString Passwd(const QString& password) { return md5Hex(zuvi::os::toAnsi(password)); }

namespace ServiceApi {

namespace {

// One query parameter, inserted as it is.
struct Param {
    const char* name;
    QString value;
};

Param flag() { return {"Flag", QString::fromLatin1(kFlag)}; }
Param ver() { return {"Ver", QString::fromLatin1(kVer)}; }

// The one form of every query: "r=Pc/" + action first, then "&name=value" for each parameter.
QString query(const char* action, std::initializer_list<Param> params = {})
{
    QString out = QStringLiteral("r=Pc/") + QLatin1String(action);
    for (const Param& p : params)
        out += u'&' + QLatin1String(p.name) + u'=' + p.value;
    return out;
}

QString api(const QString& query) { return apiUrl() + QLatin1Char('?') + query; }
QString api2(const QString& query) { return api2Url() + QLatin1Char('?') + query; }

// The actions of a logged-in account: Phone, Flag and Hamc.
QString accountAction(const char* action, const QString& phone, const QString& hamc)
{
    return api(query(action, {{"Phone", phone}, flag(), {"Hamc", hamc}}));
}

} // namespace

QString RandCode() { return api(query("RandCode", {flag()})); }
QString RandCode2() { return api2(query("RandCode", {flag()})); }

QString Login(const QString& phone, const QString& passwd, const QString& hamc)
{
    return api(query("Login", {{"Phone", phone}, {"Passwd", passwd}, flag(), {"Hamc", hamc}}));
}

QString CheckPM(const QString& phone, const QString& hamc) { return accountAction("CheckPM", phone, hamc); }
QString CreatePM(const QString& phone, const QString& hamc) { return accountAction("CreatePM", phone, hamc); }
QString Logout(const QString& phone, const QString& hamc) { return accountAction("Logout", phone, hamc); }
QString Activity(const QString& phone, const QString& hamc) { return accountAction("Activity", phone, hamc); }
QString Keepalived(const QString& phone, const QString& hamc) { return accountAction("Keepalived", phone, hamc); }

QString softversion() { return api(query("softversion", {flag(), ver()})); }

QString UpAddresBook() { return api(query("UpAddresBook")); }

QString RestoreAddresBook(const QString& phone, const QString& hamc)
{
    return api2(query("RestoreAddresBook", {{"Phone", phone}, flag(), {"Hamc", hamc}, ver()}));
}

} // namespace ServiceApi

} // namespace zuvi::net
