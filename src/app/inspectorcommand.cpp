#include "app/inspectorcommand.h"

#include "app/app.h"
#include "inspector/inspector.h"
#include "ui/mainwindowlink.h"

#include <QPointer>

namespace {
QPointer<Inspector> g_inspector;
}

Inspector& inspectorWindow()
{
    // Closing the palette deletes it; the next call makes a fresh one,
    // which loads the current values again.
    if (!g_inspector)
        g_inspector = new Inspector(Corvale::mainWindow().widget());
    return *g_inspector;
}

Inspector* existingInspector() { return g_inspector.data(); }

bool App::WindowInspector_Action()
{
    Inspector& inspector = inspectorWindow();
    inspector.show();
    inspector.raise();
    inspector.activateWindow();
    return true;
}
