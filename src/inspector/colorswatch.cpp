#include "inspector/colorswatch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace Corvale {

ColorSwatch::ColorSwatch(QWidget* parent) : QWidget(parent)
{
    // Until the window opens it: both edges the same grey.
    topLeft_ = bottomRight_ = QColor(0x97, 0x9C, 0xA0);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void ColorSwatch::setFillColor(const QColor& c)
{
    fill_ = c;
    update();
}

void ColorSwatch::setBevel(const QColor& topLeft, const QColor& bottomRight)
{
    topLeft_ = topLeft;
    bottomRight_ = bottomRight;
    update();
}

QColor ColorSwatch::lightBevelColor() const { return palette().color(QPalette::Light); }

QColor ColorSwatch::darkBevelColor() const { return palette().color(QPalette::Dark); }

void ColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), fill_);
    // Each edge a band of the border's width; the corners where the two
    // colours meet are cut on the diagonal.
    const int b = qMin(border_, qMin(w, h) / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(topLeft_);
    p.drawPolygon(QPolygon({QPoint(0, 0), QPoint(w, 0), QPoint(w - b, b), QPoint(b, b), QPoint(b, h - b),
                            QPoint(0, h)}));
    p.setBrush(bottomRight_);
    p.drawPolygon(QPolygon({QPoint(w, h), QPoint(0, h), QPoint(b, h - b), QPoint(w - b, h - b),
                            QPoint(w - b, b), QPoint(w, 0)}));
    if (hasFocus()) {
        // A dotted frame inside the bevel, light on a dark colour and dark
        // on a light one, so it shows on any fill.
        p.setPen(QPen(qGray(fill_.rgb()) < 128 ? Qt::white : Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(b + 1, b + 1, -b - 2, -b - 2));
    }
}

void ColorSwatch::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    // Accepting the press makes this swatch the receiver of the release.
    down_ = true;
    e->accept();
    emit mouseDown();
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent* e)
{
    if (!down_ || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    down_ = false;
    e->accept();
    emit mouseUp();
}

void ColorSwatch::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Space:
        if (e->modifiers() & ~Qt::KeypadModifier) break;
        if (!e->isAutoRepeat() && !spaceDown_) {
            spaceDown_ = true;
            emit mouseDown();
        }
        e->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (e->modifiers() & ~Qt::KeypadModifier) break;
        if (!e->isAutoRepeat() && !spaceDown_) {
            emit mouseDown();
            emit mouseUp();
        }
        e->accept();
        return;
    default: break;
    }
    QWidget::keyPressEvent(e);
}

void ColorSwatch::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat() && spaceDown_) {
        spaceDown_ = false;
        e->accept();
        emit mouseUp();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void ColorSwatch::focusOutEvent(QFocusEvent* e)
{
    // Space let go elsewhere: the swatch stands up again, nothing opens.
    if (spaceDown_) {
        spaceDown_ = false;
        setRaisedLook();
    }
    QWidget::focusOutEvent(e);
}

}  // namespace Corvale
