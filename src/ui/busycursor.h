// The wait cursor over the whole program while a long step works (an export
// of many planes), put back when the step ends however it ends. Nothing
// without a GUI application.
#pragma once

#include "model/corvale.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

#include <cstdint>

namespace Corvale {

class BusyCursor {
public:
    BusyCursor()
    {
        active_ = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
        if (active_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor() { end(); }
    // Puts the cursor back early (before a message is shown).
    void end()
    {
        if (active_) QGuiApplication::restoreOverrideCursor();
        active_ = false;
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool active_ = false;
};

// The wait cursor from now until the event loop has handled what the step
// that calls it leaves queued (the paints it asked for); called again while
// it shows, it does nothing. Nothing without a GUI application.
inline void busyUntilIdle()
{
    static bool shown = false;
    if (shown || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    shown = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            QGuiApplication::restoreOverrideCursor();
            shown = false;
        });
    });
}

// From this many planes on, a step over the planes (a calculation, a
// paint of the stereonet, a Save) may take half a second or more.
constexpr std::int64_t kBusyPlanes = 100000;

// With that many planes or more: the wait cursor from now until the event
// loop has handled what the step left queued (its paints).
inline void busyWithManyPlanes()
{
    if (nPlanes >= kBusyPlanes) busyUntilIdle();
}

}  // namespace Corvale
