// SIP engine: the names of call states, the texts of status codes and the codes of the library's reasons.
#pragma once

#include "Sip.h"

#include <linphone/core.h>

namespace zuvi::sip {

const char* stateText(InvState s);
const char* statusText(int code);
int codeOfReason(LinphoneReason r);

} // namespace zuvi::sip
