#include "app/plotoptions.h"

#include "app/app.h"
#include "ui/menubar.h"
#include "ui/services.h"
#include "ui/tensorlink.h"
#include "mainwindow/window1.h"
#include "model/corvale.h"

#include <QAction>

namespace {

// Inverts an item's check mark once (the menu bar has undone Qt's own
// toggle) and returns the new state.
bool invert(QAction* item)
{
    item->setChecked(!item->isChecked());
    return item->isChecked();
}

}  // namespace

bool App::PlotShowConstructionLines_Action()
{
    const bool on = invert(PlotShowConstructionLines());
    if (Window1* w = existingWindow1())
        w->fmt.showConstructionLines = on;
    Corvale::requestRedraw(Corvale::Canvas::Mohr);
    return true;
}

bool App::PlotShowPlaneNumber_Action()
{
    const bool on = invert(PlotShowPlaneNumber());
    if (Window1* w = existingWindow1())
        w->fmt.showPlaneNumber = on;
    Corvale::requestRedraw(Corvale::Canvas::Mohr);
    return true;
}

bool App::PlotColorbySlipTendency_Action()
{
    // The check mark is the master: the inspector may have set the flag
    // alone, and this brings the flag back to the mark.
    Corvale::plotSlipTendancy = invert(PlotColorbySlipTendency());
    if (Corvale::plotSlipTendancy && Corvale::slideFriction == 0)
        Corvale::prompter().message(QString::fromUtf8(Corvale::kNoStaticFrictionMessage));
    Corvale::requestRedraw(Corvale::Canvas::Mohr);
    if (Corvale::TensorWindowVisible)
        Corvale::tensorWindow().redrawStereonet();
    return true;
}

namespace Corvale {

void registerPlotOptionCommands()
{
    MainMenuBar& bar = MainMenuBar::instance();
    App* a = &app();
    bar.registerAppHandler(QStringLiteral("PlotShowConstructionLines"),
                           [a] { return a->PlotShowConstructionLines_Action(); });
    bar.registerAppHandler(QStringLiteral("PlotShowPlaneNumber"), [a] { return a->PlotShowPlaneNumber_Action(); });
    bar.registerAppHandler(QStringLiteral("PlotColorbySlipTendency"),
                           [a] { return a->PlotColorbySlipTendency_Action(); });
}

}  // namespace Corvale
