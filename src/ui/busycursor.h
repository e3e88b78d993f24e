// The wait cursor over the whole program while a long step works (an export
// of many planes), put back when the step ends however it ends. Nothing
// without a GUI application.
#pragma once

#include <QCursor>
#include <QGuiApplication>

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

}  // namespace Corvale
