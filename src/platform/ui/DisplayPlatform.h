// The Qt platform the program runs on: X11 (also through XWayland) wherever an X server answers.
#pragma once

namespace zuvi::ui {

// Before the application object is made: when the user chose no platform (QT_QPA_PLATFORM unset,
// no -platform argument) and the X display ($DISPLAY) accepts a connection, sets QT_QPA_PLATFORM
// to Qt's X11 platform ("xcb") and returns true; otherwise leaves Qt its own choice. A native
// Wayland client cannot place its windows (dragging the borderless windows, the edge auto-hide
// and the notices in the work area's corner need that), so a Wayland desktop with XWayland gets
// the X11 platform. Once the application object exists, the caller takes the variable out of
// the environment again (the programs the program starts make their own choice).
bool PreferX11Platform(int argc, char** argv);

} // namespace zuvi::ui
