/*
 * Forwards the canvas's Qt paint, mouse, pointer-entry and focus events to optional hooks that the
 * diagram's own code sets. A press hook decides whether a drag follows. Its result sets dragging_,
 * which gates the drag and release hooks and is reset on every press and release. Paint and mouse
 * hooks run under failure reporting: a paint that fails leaves the canvas white, and a drag hook
 * whose run reports failure ends the drag.
 */
#include "mainwindow/diagramcanvas.h"

#include "ui/failurereport.h"
#include "ui/services.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

namespace Corvale {

DiagramCanvas::DiagramCanvas(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // The canvas paints every pixel itself (the diagram, or white without one), so Qt need not
    // clear it before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DiagramCanvas::paintEvent(QPaintEvent*)
{
    {
        QPainter p(this);
        if (onPaint && paintFailures_.run([&] { onPaint(p); }))
            return;
    }
    // No diagram, or a paint that failed part way (whatever it left set on
    // its painter): the canvas is plain white.
    paintWhite(*this);
}

void DiagramCanvas::mousePressEvent(QMouseEvent* e)
{
    dragging_ = false;
    if (onMouseDown)
        runReporting([&] { dragging_ = onMouseDown(e); });
}

void DiagramCanvas::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() != Qt::NoButton) {
        if (dragging_ && onMouseDrag && !runReporting([&] { onMouseDrag(e); }))
            dragging_ = false;
    } else if (onMouseMove) {
        runReporting([&] { onMouseMove(e); });
    }
}

void DiagramCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    if (dragging_ && onMouseUp)
        runReporting([&] { onMouseUp(e); });
    dragging_ = false;
}

void DiagramCanvas::enterEvent(QEnterEvent*)
{
    if (onMouseEnter)
        onMouseEnter();
    else
        setCursor(crossCursor());
}

void DiagramCanvas::leaveEvent(QEvent*)
{
    if (onMouseExit)
        onMouseExit();
}

void DiagramCanvas::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    if (onGotFocus)
        onGotFocus();
}

void DiagramCanvas::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    if (onLostFocus)
        onLostFocus();
}

}  // namespace Corvale
