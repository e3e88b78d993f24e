// The Mohr diagram on the main window's canvas, and the status line.
#include "ui/menubar.h"
#include "ui/services.h"
#include "mainwindow/diagramcanvas.h"
#include "mainwindow/window1.h"

#include "ui/controls.h"
#include "ui/failurereport.h"
#include "model/corvale.h"
#include "model/numtext.h"
#include "mohr/reactivation.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>

using namespace Corvale;

DiagramInputs Window1::diagramInputs() const
{
    DiagramInputs in;
    in.canvasWidth = Canvas1->width();
    in.canvasHeight = Canvas1->height();
    auto filled = [](const QLineEdit* f) { return Corvale::numberFieldFilled(f); };
    in.sig1Filled = filled(TextField1);
    in.sig2Filled = filled(TextField2);
    in.sig3Filled = filled(TextField3);
    in.cohesionFilled = filled(TextField4);
    in.tensileFilled = filled(TextField5);
    in.intFrictionFilled = filled(TextField6);
    in.staticFrictionFilled = filled(TextField7);
    in.angle1Filled = filled(TextField10);
    in.angle2Filled = filled(TextField11);
    in.angle3Filled = filled(TextField12);
    in.sig2AngleText = TextField11->text();

    const MainMenuBar& bar = MainMenuBar::instance();
    in.mohrCirclesSig13 = bar.checked(QStringLiteral("MohrCirclesSig13"));
    in.mohrCirclesSig23 = bar.checked(QStringLiteral("MohrCirclesSig23"));
    in.mohrCirclesSig12 = bar.checked(QStringLiteral("MohrCirclesSig12"));
    in.plotGriffithCoulombFailure = bar.checked(QStringLiteral("PlotGriffithCoulombFailure"));
    in.plotPreexistingFractures = bar.checked(QStringLiteral("PlotPreexistingFractures"));
    in.plotReactivationAngles = bar.checked(QStringLiteral("PlotReactivationAngles"));
    return in;
}

void Window1::Canvas1_Paint(QPainter& p)
{
    const qreal dpr = Canvas1->devicePixelRatioF();
    const QSize pixels(qRound(Canvas1->width() * dpr), qRound(Canvas1->height() * dpr));
    const int fullRequests = redrawCount(Canvas::Mohr) - overlayRequests_;
    // Every change of what the diagram shows asks for a redraw: a paint
    // without one (the window exposed, activated or deactivated, a drag)
    // shows the last picture again.
    const bool reuse = fullRequests == diagramImageRequests_ && diagramImage_.size() == pixels &&
                       diagramImage_.devicePixelRatio() == dpr;
    if (!reuse) {
        if (diagramImage_.size() != pixels || diagramImage_.devicePixelRatio() != dpr) {
            diagramImage_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            diagramImage_.setDevicePixelRatio(dpr);
        }
        QPainter ip(&diagramImage_);
        PainterSurface g(ip);
        g.keepPointBuffersIn(&pointBuffers_);
        const DiagramInputs in = diagramInputs();
        drawDiagram(g, *this, diagramFrame(*this, in), in);
        g.flush();
        overlayColor_ = g.color();
        overlayPenWidth_ = g.penWidth();
        overlayTransparency_ = g.transparency();
        diagramImageRequests_ = fullRequests;
    }
    p.drawImage(QPointF(0, 0), diagramImage_);

    if (draggingMouse) {
        // The line of the angle being measured (its read-out was written by
        // the drag), over the diagram, in the pen the last layer left.
        PainterSurface g(p);
        g.setColor(overlayColor_);
        g.setPenWidth(overlayPenWidth_);
        g.setTransparency(overlayTransparency_);
        g.drawLine(static_cast<double>(xDown), static_cast<double>(yDown), static_cast<double>(xNow),
                   static_cast<double>(yNow));
        g.flush();
    }
}

DiagramFrame Window1::frame() const { return diagramFrame(*this, diagramInputs()); }

void Window1::requestOverlayRedraw()
{
    ++overlayRequests_;
    Corvale::requestOverlayRedraw(Canvas::Mohr);
}

void Window1::diagramInputsChanged()
{
    // The status line reports the chosen plane's stresses as just resolved
    // (a field whose text is no number is still named first); with the
    // last plane gone, the stress ratio alone.
    writeStatus();
    // Reactivation angles need the static friction: asked for when the
    // inputs change, not by the paint.
    const DiagramInputs in = diagramInputs();
    askForStaticFriction(in.plotReactivationAngles && !in.staticFrictionFilled);
}

void Window1::takeDiagramOutput(const DiagramOutput& out)
{
    if (out.statusWritten) showStatus(out.statusText);
    askForStaticFriction(out.staticFrictionMissing);
}

void Window1::askForStaticFriction(bool missing)
{
    if (staticFrictionGate_.shouldShow(missing)) {
        // Never from inside a drawing: the message waits for the event loop.
        QPointer<Window1> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self) return;
            runReporting([&] {
                prompter().message(staticFrictionMessage());
                focusAndSelect(self->TextField7);
            });
        });
    }
}

QList<const QLineEdit*> Window1::statusFields() const
{
    QList<const QLineEdit*> fields{TextField1, TextField2, TextField3, TextField9,  TextField4,  TextField5,
                                   TextField6, TextField7, TextField14, TextField10, TextField11, TextField12};
    for (const QPointer<QLineEdit>& f : otherStatusFields_)
        if (f) fields.append(f.data());
    return fields;
}

void Window1::nameOnStatusLine(QLineEdit* field)
{
    otherStatusFields_.append(field);
    connect(field, &QLineEdit::textChanged, this, [this] { noteFieldsNotRead(); });
}

void Window1::writeStatus()
{
    // Fields whose texts are no numbers are named first: each stands for
    // its value from before the edit until its text reads again.
    const QString note = Corvale::notReadNote(statusFields());
    notReadShown_ = !note.isEmpty();
    showStatus(notReadShown_ ? note : Corvale::writeStatus(diagramInputs()));
}

void Window1::noteFieldsNotRead()
{
    if (notReadShown_ || !Corvale::notReadNote(statusFields()).isEmpty())
        writeStatus();
}

void Window1::showStatus(const QString& text)
{
    TextField13->setText(text);
    TextField13->setCursorPosition(0);  // a long line shows its beginning
}
