// In-process form suites: running the forms' events while waiting (the main routine is FormTestMain.h's).
#pragma once

#include "platform/ui/Forms.h"
#include "platform/ui/Layout.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace zuvi::test {

// Runs the application's events until done() holds or ms have passed; done()'s last value.
inline bool pumpUntil(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (done())
            return true;
        ui::Application->ProcessMessages();
        QThread::msleep(5);
    }
    return done();
}

} // namespace zuvi::test
