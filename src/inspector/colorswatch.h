// A colour swatch of the inspector: a rectangle filled with one colour,
// framed by a 2-pixel border whose top-left and bottom-right edges have
// colours of their own, so it can look raised or pressed. A press claims
// the mouse, so the release arrives wherever the pointer is let go.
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
    int borderWidth() const { return border_; }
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
    void mouseDown();
    // The button pressed on the swatch was released (inside or outside).
    void mouseUp();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QColor fill_ = Qt::black;
    QColor topLeft_;
    QColor bottomRight_;
    int border_ = 2;
    bool down_ = false;
};

}  // namespace Corvale
