// Bottom-right notices: their place against the desktop work area, their display time and the poll.
#pragma once

#include "client/core/WebClient.h"

#include <QDateTime>
#include <QPoint>
#include <QRect>

namespace zuvi::client {

// Top-left corner of a notice of width × height in the bottom-right corner of workArea:
// left = work-area right − width, top = work-area bottom − height (right and bottom exclusive).
QPoint noticeTopLeft(const QRect& workArea, int width, int height);

// Second boundaries passed from `from` to `to`: both readings cut to whole seconds, then
// subtracted. An invalid `from` counts as the start of the clock.
qint64 elapsedWholeSeconds(const QDateTime& from, const QDateTime& to);

// What the login-status notice's poll (RandCode on the second endpoint) found.
enum class ServicePoll {
    Unreachable, // the request failed in transport
    NotJson, // an answer, but not JSON: tells nothing
    Reachable, // a JSON answer, whatever it says
};
ServicePoll pollService(const WebClient& get);

} // namespace zuvi::client
