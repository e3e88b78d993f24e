#include "app/planecommands.h"

#include "ui/menubar.h"
#include "ui/planelistmodel.h"
#include "ui/services.h"
#include "ui/tensorlink.h"
#include "mainwindow/window1.h"
#include "model/corvale.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

using Corvale::MainMenuBar;

namespace PlaneCommands {

namespace {

// The tensor window is the only other document window.
bool tensorWindowInFront()
{
    QWidget* front = Corvale::frontmostWindow();
    return front && front != existingWindow1();
}

void setAllPlanesDrawn(bool on)
{
    MainMenuBar& bar = MainMenuBar::instance();
    for (std::int64_t i = 1; i <= bar.planeItemCount(); ++i)
        bar.setPlaneChecked(i, on);
    Corvale::requestRedraw(Corvale::Canvas::Mohr);
    if (Corvale::TensorWindowVisible)
        Corvale::tensorWindow().redrawStereonet();
}

}  // namespace

bool CalculateAddPlane_Action()
{
    using namespace Corvale;
    Window1& w = window1();
    const std::int64_t n = nPlanes + 1;
    // The views have room for its row before the plane is made.
    ensureRoomForRows(n);
    setPlaneCount(n);

    // The new plane contains the σ2 axis; its angle to σ1 is typed next.
    w.showNewPlaneAngles();
    plane[static_cast<std::size_t>(n)].sig2Angle = 90;

    // The table row shows the plane; selecting it is the selector's business.
    w.appendPlaneViews(n);
    // Choosing the new row runs the selector's handler, which selects the
    // plane when the main window is in front.
    w.choosePlaneRow(static_cast<int>(n));

    if (TensorWindowVisible && tensorWindowInFront())
        tensorWindow().editPlaneCell(n - 1, 1);  // its strike
    else
        w.focusSigma1Angle();
    return true;
}

bool CalculateClearPlanes_Action()
{
    using namespace Corvale;
    Window1& w = window1();
    // The views have room to show the empty list before the planes go.
    ensureRoomForRows(0);
    setPlaneCount(0);
    // No plane is left to be selected.
    selectedPlanes.clear();

    // Every view shows the empty list; the selector gets back its single
    // row, chosen; its handler sees the flag and adds no plane.
    w.clearingPlanes = true;
    w.fillPlaneSelector(0);

    if (TensorWindowVisible) tensorWindow().show();
    w.clearPlaneAngleFields();
    requestRedraw(Canvas::Mohr);
    return true;
}

bool EditDeletePlane_Action()
{
    using namespace Corvale;
    Window1& w = window1();
    // The selected planes go in one pass, the others move up in their order
    // (a plane at a time would move the whole tail of the list per plane).
    // The views have room for the rows left before any plane goes.
    ensureRoomForRows(nPlanes);
    if (plane.size() > 1) selectedPlanes.clear();
    const auto left = std::remove_if(plane.begin() + (plane.empty() ? 0 : 1), plane.end(),
                                     [](const aPlane& p) { return p.selected; });
    const bool deleted = left != plane.end();
    if (deleted) {
        plane.erase(left, plane.end());
        setPlaneCount(static_cast<std::int64_t>(plane.size()) - 1);
    }
    if (deleted) {
        // Every view shows the planes left, renumbered, once; the selector
        // chooses no row: nothing added or selected.
        w.fillPlaneSelector(-1);
        // No plane is chosen now: the angle fields show none, so nothing is
        // typed for a plane that is gone.
        w.showPlaneAngles(0);
        requestRedraw(Canvas::Mohr);
    }
    return true;
}

bool EditDeselectPlanes_Action()
{
    using namespace Corvale;
    selectedPlanes.clear();
    for (std::int64_t i = 1; i <= nPlanes; ++i)
        plane[static_cast<std::size_t>(i)].selected = false;
    // The diagram, the table and the stereonet follow.
    planeList().selectionAnnounced();
    return true;
}

bool StressonaPlanePlotAll_Action()
{
    setAllPlanesDrawn(true);
    return true;
}

bool StressonaPlanePlotNone_Action()
{
    setAllPlanesDrawn(false);
    return true;
}

void registerHandlers()
{
    MainMenuBar& bar = MainMenuBar::instance();
    bar.registerAppHandler(QStringLiteral("CalculateAddPlane"), [] { return CalculateAddPlane_Action(); });
    bar.registerAppHandler(QStringLiteral("CalculateClearPlanes"), [] { return CalculateClearPlanes_Action(); });
    bar.registerAppHandler(QStringLiteral("EditDeletePlane"), [] { return EditDeletePlane_Action(); });
    bar.registerAppHandler(QStringLiteral("EditDeselectPlanes"), [] { return EditDeselectPlanes_Action(); });
    bar.registerAppHandler(QStringLiteral("StressonaPlanePlotAll"), [] { return StressonaPlanePlotAll_Action(); });
    bar.registerAppHandler(QStringLiteral("StressonaPlanePlotNone"),
                           [] { return StressonaPlanePlotNone_Action(); });
}

}  // namespace PlaneCommands
