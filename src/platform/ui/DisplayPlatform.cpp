// The Qt platform the program runs on: X11 (also through XWayland) wherever an X server answers.
#include "DisplayPlatform.h"

#include <QByteArray>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstring>

namespace zuvi::ui {

bool PreferX11Platform(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return false;
    }
    // Connected and authorised as Qt's X11 platform will be.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = connection && xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (reachable)
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
    return reachable;
}

} // namespace zuvi::ui
