// The wait cursor over the whole program while a long step works (an
// export, a print), put back when the step ends however it ends; then
// every window of the program is drawn again. After a dialog (a file name,
// the print dialog) the windows are also drawn again at once, before the
// step begins, so the dialog's picture does not stay on the screen while
// the step works. Nothing without a GUI application.
#pragma once

#include "model/corvale.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <cstdint>

namespace Corvale {

class BusyCursor {
public:
    enum Begin {
        CursorOnly,
        AfterDialog,  // after a dialog or a menu: the windows drawn again before the step begins
    };
    explicit BusyCursor(Begin begin = CursorOnly)
    {
        active_ = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
        if (!active_) return;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        if (begin == AfterDialog) eachWindow([](QWidget* w) { w->repaint(); });
    }
    ~BusyCursor() { end(); }
    // Puts the cursor back early (before a message is shown).
    void end()
    {
        if (!active_) return;
        active_ = false;
        QGuiApplication::restoreOverrideCursor();
        eachWindow([](QWidget* w) { w->update(); });
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    // Calls f for each window of the program on the screen.
    template <typename F>
    static void eachWindow(F&& f)
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->isMinimized()) f(w);
    }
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
