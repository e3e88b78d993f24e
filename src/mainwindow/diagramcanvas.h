// The canvas that shows a diagram. What it draws and how it answers the
// mouse are plugged in through hooks, so the drawing and the interaction
// live with the diagram's own code.
#pragma once

#include "ui/failurereport.h"

#include <QWidget>

#include <functional>

class QPainter;
class QMouseEvent;

namespace Corvale {

class DiagramCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DiagramCanvas(QWidget* parent = nullptr);

    // Draws the diagram; without it the canvas is plain white.
    std::function<void(QPainter&)> onPaint;
    // Mouse and focus hooks; each is optional. A press hook returns true
    // when it wants the drag and the release.
    std::function<bool(QMouseEvent*)> onMouseDown;
    std::function<void(QMouseEvent*)> onMouseDrag;  // moves with a button held
    std::function<void(QMouseEvent*)> onMouseUp;
    std::function<void(QMouseEvent*)> onMouseMove;  // moves without a button
    // Runs on every pointer entry; without it the canvas takes the
    // cross-hair cursor.
    std::function<void()> onMouseEnter;
    std::function<void()> onMouseExit;
    std::function<void()> onGotFocus;
    std::function<void()> onLostFocus;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool dragging_ = false;
    PaintFailures paintFailures_{QStringLiteral("The diagram")};
};

}  // namespace Corvale
