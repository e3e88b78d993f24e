// The Mohr diagram answers the mouse: a cross-hair cursor, the stresses
// under the pointer, picking planes by their points (Shift adds to the
// selection) and measuring the angle of a line dragged from the press
// point. Positions convert with the frame of the canvas and inputs as they
// are now, the one the paint draws with.
#include "mainwindow/window1.h"

#include "ui/services.h"
#include "mainwindow/diagramcanvas.h"
#include "ui/planelistmodel.h"
#include "model/corvale.h"
#include "model/numtext.h"

#include <QLineEdit>
#include <QMouseEvent>

#include <cmath>

namespace {

constexpr double kDeg = 57.2957795131;
// A plane is picked when its point lies at most this many pixels away.
constexpr double kPickRadius = 4;

QPoint canvasPixel(const QMouseEvent* e) { return e->position().toPoint(); }

}  // namespace

void Window1::connectDiagramMouse()
{
    Canvas1->onMouseEnter = [this] { Canvas1_MouseEnter(); };
    Canvas1->onMouseMove = [this](QMouseEvent* e) {
        const QPoint p = canvasPixel(e);
        Canvas1_MouseMove(p.x(), p.y());
    };
    Canvas1->onMouseDown = [this](QMouseEvent* e) {
        const QPoint p = canvasPixel(e);
        return Canvas1_MouseDown(p.x(), p.y());
    };
    Canvas1->onMouseDrag = [this](QMouseEvent* e) {
        const QPoint p = canvasPixel(e);
        Canvas1_MouseDrag(p.x(), p.y());
    };
    Canvas1->onMouseUp = [this](QMouseEvent* e) {
        const QPoint p = canvasPixel(e);
        Canvas1_MouseUp(p.x(), p.y());
    };
    Canvas1->onGotFocus = [this] { Canvas1_GotFocus(); };
    Canvas1->onLostFocus = [this] { Canvas1_LostFocus(); };
}

void Window1::disconnectDiagramMouse()
{
    if (!Canvas1)
        return;
    Canvas1->onMouseEnter = nullptr;
    Canvas1->onMouseMove = nullptr;
    Canvas1->onMouseDown = nullptr;
    Canvas1->onMouseDrag = nullptr;
    Canvas1->onMouseUp = nullptr;
    Canvas1->onGotFocus = nullptr;
    Canvas1->onLostFocus = nullptr;
}

void Window1::Canvas1_MouseEnter() { Canvas1->setCursor(Corvale::crossCursor()); }

QString Window1::stressReadout(int X, int Y) const
{
    const Corvale::DiagramFrame f = frame();
    const double sigma = (X - f.oX) * f.scale;
    const double tau = (f.oY - Y) * f.scale;
    const QString mask = QStringLiteral("-#####.#");
    return QStringLiteral("Normal stress = ") + NumText::formatLocal(sigma, mask) + QStringLiteral(";  shear stress = ") +
           NumText::formatLocal(tau, mask);
}

void Window1::Canvas1_MouseMove(int X, int Y)
{
    // Without σ1 there is no diagram to read.
    if (TextField1->text().isEmpty())
        return;
    TextField8->setText(stressReadout(X, Y));
}

bool Window1::Canvas1_MouseDown(int X, int Y)
{
    using namespace Corvale;
    xDown = X;
    yDown = Y;
    const DiagramFrame f = frame();
    const double sigmaM = (X - f.oX) * f.scale;
    const double tauM = (f.oY - Y) * f.scale;

    if (!shiftKey()) {
        for (std::int64_t i = 1; i <= nPlanes; ++i)
            plane[static_cast<std::size_t>(i)].selected = false;
    }

    // Every plane is a candidate, drawn or not; the lowest number wins.
    // With a scale of 0 every distance is infinite or not a number, so
    // nothing is picked.
    const double pf = fluidPress.magnitude;
    for (std::int64_t j = 1; j <= nPlanes; ++j) {
        aPlane& p = plane[static_cast<std::size_t>(j)];
        const double ds = sigmaM - (p.normal - pf);
        const double dt = tauM - p.shear;
        const double pixels = std::sqrt(ds * ds + dt * dt) / f.scale;
        if (pixels <= kPickRadius) {
            p.selected = true;
            break;
        }
    }

    // The diagram, the plane table and the stereonet follow the selection.
    planeList().selectionAnnounced();
    return true;
}

void Window1::Canvas1_MouseDrag(int X, int Y)
{
    draggingMouse = true;
    xNow = X;
    yNow = Y;
    // Counter-clockwise from the direction of increasing normal stress, up
    // on the screen positive; between −180 and 180.
    double t;
    if (X == xDown) {
        t = yDown > Y ? 90 : (yDown < Y ? -90 : 0);
    } else {
        t = std::atan(static_cast<double>(yDown - Y) / static_cast<double>(X - xDown)) * kDeg;
        if (t < 0 && Y < yDown)
            t += 180;
        if (t > 0 && Y > yDown)
            t -= 180;
    }
    if (t == 0)
        t = 0;  // a drag to the left along the row reads 0, not −0
    theta = t;
    TextField8->setText(angleReadout());
    requestOverlayRedraw();
}

QString Window1::angleReadout() const
{
    // Five decimals: the conversion factor's own rounding (about 1e-11°)
    // does not show, so a drag at 45° reads 45.
    return QStringLiteral("angle = ") + NumText::formatLocal(theta, QStringLiteral("-0.#####"));
}

void Window1::Canvas1_MouseUp(int, int)
{
    Canvas1->setFocus(Qt::MouseFocusReason);
    plotHasFocus = true;
    draggingMouse = false;
    Corvale::requestRedraw(Corvale::Canvas::Mohr);
}

void Window1::Canvas1_GotFocus() { plotHasFocus = true; }

void Window1::Canvas1_LostFocus() { plotHasFocus = false; }
