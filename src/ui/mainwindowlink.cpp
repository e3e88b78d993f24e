/*
 * Returns the installed link, or a static do-nothing one while none (or nullptr) is installed.
 */
#include "ui/mainwindowlink.h"

namespace Corvale {

namespace {
MainWindowLink idleLink;
MainWindowLink* current = &idleLink;
}  // namespace

MainWindowLink& mainWindow() { return *current; }

void setMainWindowLink(MainWindowLink* link) { current = link ? link : &idleLink; }

}  // namespace Corvale
