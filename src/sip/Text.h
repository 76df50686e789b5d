// SIP engine: text between the ANSI code page and the library's UTF-8, and its small helpers.
#pragma once

#include <linphone/core.h>

#include <string>

namespace zuvi::sip {

// Text in the ANSI code page to and from the UTF-8 of liblinphone, by the program's one
// conversion (os/codepage): what GBK cannot hold becomes "?".
std::string toUtf8(const std::string& ansi);
std::string fromUtf8(const std::string& utf8);
std::string str(const char* s);
std::string addressText(const LinphoneAddress* a);
bool iequalsPrefix(const std::string& text, const std::string& prefix);

} // namespace zuvi::sip
