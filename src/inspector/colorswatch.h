// A colour swatch of the inspector: a rectangle filled with one colour,
// framed by a 2-pixel border whose top-left and bottom-right edges have
// colours of their own, so it can look raised or pressed. A press claims
// the mouse, so the release arrives wherever the pointer is let go. It takes
// the keyboard focus (Tab) and answers keys as a button does: Space presses
// it and its release lets go; Return and Enter press and let go at once.
#pragma once

#include <QColor>
#include <QWidget>

namespace Corvale {

class ColorSwatch : public QWidget {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget* parent = nullptr);

    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor& c);
    QColor topLeftBorder() const { return topLeft_; }
    QColor bottomRightBorder() const { return bottomRight_; }
    void setBevel(const QColor& topLeft, const QColor& bottomRight);

    // The desktop's bevel colours.
    QColor lightBevelColor() const;
    QColor darkBevelColor() const;
    // Light edge top-left: the swatch stands out.
    void setRaisedLook() { setBevel(lightBevelColor(), darkBevelColor()); }
    // Dark edge top-left: the swatch looks pushed in.
    void setPressedLook() { setBevel(darkBevelColor(), lightBevelColor()); }
    bool looksPressed() const { return topLeft_ == darkBevelColor() && bottomRight_ == lightBevelColor(); }

signals:
    // Pressed with the mouse's left button or from the keyboard.
    void mouseDown();
    // The button pressed on the swatch was released (inside or outside), or
    // the key that pressed it.
    void mouseUp();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QColor fill_ = Qt::black;
    QColor topLeft_;
    QColor bottomRight_;
    int border_ = 2;
    bool down_ = false;
    bool spaceDown_ = false;
};

}  // namespace Corvale
