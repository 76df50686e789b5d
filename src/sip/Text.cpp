// SIP engine: text between the ANSI code page and the library's UTF-8, and its small helpers.
#include "Text.h"

#include "platform/os/codepage.h"

#include <cctype>

namespace zuvi::sip {

// Text in the ANSI code page to and from the UTF-8 of liblinphone, by the program's one
// conversion (os/codepage): what GBK cannot hold becomes "?".
std::string toUtf8(const std::string& ansi)
{
    const QByteArray u = os::toUtf8(os::fromAnsi(QByteArray::fromStdString(ansi)));
    return u.toStdString();
}
std::string fromUtf8(const std::string& utf8)
{
    const QByteArray a = os::toAnsi(os::fromUtf8(QByteArray::fromStdString(utf8)));
    return a.toStdString();
}

std::string str(const char* s) { return s ? std::string(s) : std::string(); }

std::string addressText(const LinphoneAddress* a)
{
    if (!a)
        return {};
    char* s = linphone_address_as_string(a);
    std::string r = fromUtf8(str(s));
    bctbx_free(s);
    return r;
}

bool iequalsPrefix(const std::string& text, const std::string& prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

} // namespace zuvi::sip
