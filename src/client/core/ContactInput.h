// Contact dialogs' rules: the checks of a typed name and number.
#pragma once

#include <QString>

namespace zuvi::client {

// The message of the first failing check of a typed contact, or an empty text when all pass.
// Texts are taken as typed; lengths count UTF-16 code units; a number must pass the call
// button's number check (CallRules). After the four checks of the dialogs, a name holding "=" is refused: the
// contact line splits at its first "=", so such a name would come back cut.
QString contactInputError(const QString& name, const QString& number);

} // namespace zuvi::client
