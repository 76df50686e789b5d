// Contact dialogs' rules: the checks of a typed name and number.
#include "client/core/ContactInput.h"

#include "client/core/CallRules.h"

namespace zuvi::client {

QString contactInputError(const QString& name, const QString& number)
{
    if (name.isEmpty() || number.isEmpty())
        return QStringLiteral("号码不可以空");
    if (!IsValidPhoneNumber(number))
        return QStringLiteral("无效号码");
    if (name.size() > 10)
        return QStringLiteral("名字最多10个字符");
    if (number.size() > 20)
        return QStringLiteral("号吗最多20个字符");
    if (name.contains(u'='))
        return QStringLiteral("名字不可以包含=");
    return {};
}

} // namespace zuvi::client
