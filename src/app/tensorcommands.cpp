/*
 * Two commands bring the tensor window to the front. Before opening it, each tells the user about
 * the starting coordinate system, but only while all three σ fields are filled and no tensor has
 * been calculated. showTensorWindow makes the window and records it as the frontmost document
 * window, so plane commands act on it. installFactory lets a refresh of a closed tensor window
 * create a new one.
 */
#include "app/tensorcommands.h"

#include "ui/controls.h"
#include "ui/mainwindowlink.h"
#include "ui/menubar.h"
#include "ui/services.h"
#include "ui/tensorlink.h"
#include "tensorwindow/tensorwindow.h"
#include "model/corvale.h"

#include <QLineEdit>
#include <QTabWidget>

namespace TensorCommands {

namespace {
TensorWindow& showTensorWindow()
{
    TensorWindow& t = tensorWindowInstance();
    t.show();
    t.raise();
    t.activateWindow();
    // The window is recorded as frontmost here, because Add Plane checks which document window is
    // in front.
    Corvale::setFrontmostWindow(&t);
    return t;
}
}  // namespace

void coordinateSystemMessage()
{
    using namespace Corvale;
    // A σ field with a typo typed into it while empty holds no stress.
    for (int k = 1; k <= 3; ++k) {
        QLineEdit* f = mainWindow().sigmaField(k);
        // One missing or unfilled σ field ends the check with no message.
        if (!f || !numberFieldFilled(f)) return;
    }
    if (tensorCalculated) return;
    prompter().message(QStringLiteral("You have already entered principal stresses so to start, the coordinate "
                                      "system is assumed to be NED with σ1 // N, σ2 // E, and σ3 // D.") +
                       QStringLiteral("\n\n") +
                       QStringLiteral("You can change the orientations in the Principal Stress Format Tab."));
}

bool CalculateEnterasTensor_Action()
{
    coordinateSystemMessage();
    TensorWindow& t = showTensorWindow();
    if (Corvale::shiftKey()) t.TabPanel1->setCurrentIndex(1);
    return true;
}

bool WindowTensorWindow_Action()
{
    coordinateSystemMessage();
    TensorWindow& t = showTensorWindow();
    // Unlike Enter as Tensor, this always opens on tab index 1, with or without Shift.
    t.TabPanel1->setCurrentIndex(1);
    return true;
}

void registerHandlers()
{
    Corvale::MainMenuBar& bar = Corvale::MainMenuBar::instance();
    bar.registerAppHandler(QStringLiteral("CalculateEnterasTensor"), [] { return CalculateEnterasTensor_Action(); });
    bar.registerAppHandler(QStringLiteral("WindowTensorWindow"), [] { return WindowTensorWindow_Action(); });
}

void installFactory() { Corvale::setTensorWindowFactory([] { tensorWindowInstance(); }); }

}  // namespace TensorCommands
