// Calculate > Failure by: raise σ1, lower σ3 or raise the pore pressure to
// failure, and add the failure plane to the plane list.
#include "ui/controls.h"
#include "ui/menubar.h"
#include "ui/services.h"
#include "ui/planelistmodel.h"
#include "mainwindow/window1.h"
#include "model/corvale.h"
#include "mohr/failure.h"

#include <QComboBox>
#include <QLineEdit>

using namespace Corvale;

bool Window1::failureBy(int command)
{
    const auto cmd = static_cast<FailureCommand>(command);
    // Everything is decided before anything changes: a message case adds no
    // plane and keeps the stresses as they are. The rock fails on the
    // envelope the diagram draws.
    FailureInputs in = FailureInputs::fromModel();
    in.griffithOnly = fmt.useGriffith;
    // σ1 and σ2 take part while their fields hold them; the friction is
    // judged by the angle the field shows when it shows one.
    in.withSigma1 = numberFieldFilled(TextField1);
    in.withSigma2 = numberFieldFilled(TextField2);
    if (PopupMenu1->currentIndex() == 0) in.frictionAngle = numberFieldValue(TextField6);
    const FailureResult r = Corvale::failureBy(cmd, in);
    if (!r.addsPlane()) {
        if (!r.message.isEmpty()) prompter().message(r.message);
        return r.handled;
    }

    // The failure plane joins every view of the plane list and becomes the
    // chosen plane; the model then holds the critical value and the
    // plane's angles (and its geography while the axes are known). The
    // views have room for its row before the plane is made.
    ensureRoomForRows(nPlanes + 1);
    const std::int64_t n = applyFailureToModel(r);
    if (n < 1) return r.handled;
    appendPlaneViews(n);
    PopupMenu3->setCurrentIndex(static_cast<int>(n));

    // The fields show the critical value and the plane's angles; their
    // handlers read back the values written.
    QLineEdit* valueField = cmd == FailureCommand::IncreaseSigma1   ? TextField1
                            : cmd == FailureCommand::DecreaseSigma3 ? TextField3
                                                                    : TextField9;
    // The value shows at most 12 significant digits and the angles 10, and
    // each field holds the very value computed, so the model keeps the
    // critical value and the plane its angles exactly (as
    // applyFailureToModel stored them, geography included).
    writeShortNumber(valueField, r.value, RaiseChange::Always);
    writeComputedAngle(TextField10, r.sig1Angle);
    writeComputedAngle(TextField11, r.sig2Angle);
    writeComputedAngle(TextField12, r.sig3Angle);

    // The plane's angles (and geography) are known only now.
    planeList().planesChanged(n, n);
    requestRedraw(Canvas::Mohr);
    return true;
}

bool Window1::FailurebyIncrSigma1_Action()
{
    return failureBy(static_cast<int>(FailureCommand::IncreaseSigma1));
}

bool Window1::FailurebyDecreasesig3_Action()
{
    return failureBy(static_cast<int>(FailureCommand::DecreaseSigma3));
}

bool Window1::FailurebyIncrfluidPress_Action()
{
    return failureBy(static_cast<int>(FailureCommand::IncreaseFluidPressure));
}

void Window1::registerFailureCommands()
{
    MainMenuBar& bar = MainMenuBar::instance();
    bar.registerWindowHandler(this, QStringLiteral("FailurebyIncrSigma1"),
                              [this] { return FailurebyIncrSigma1_Action(); });
    bar.registerWindowHandler(this, QStringLiteral("FailurebyDecreasesig3"),
                              [this] { return FailurebyDecreasesig3_Action(); });
    bar.registerWindowHandler(this, QStringLiteral("FailurebyIncrfluidPress"),
                              [this] { return FailurebyIncrfluidPress_Action(); });
}
