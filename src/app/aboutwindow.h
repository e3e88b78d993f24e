// The About box: the program's name and version, its picture, a credit
// line and a description with a disclaimer. A click on its background
// closes it; a click into the description does not.
#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace Corvale {
class ImageWell;
}

class About_Window : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 376;
    static constexpr int kHeight = 374;

    explicit About_Window(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;              // "Corvale"
    QLabel* Label2 = nullptr;              // short version text
    QLabel* Label3 = nullptr;              // credit line
    QPlainTextEdit* TextArea1 = nullptr;   // description and disclaimer
    Corvale::ImageWell* ImageWell1 = nullptr;  // the picture
    QLabel* Label4 = nullptr;              // "64-bit version"

    // The description and the disclaimer, separated by an empty line.
    static QString descriptionText();

    void Event_Open();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool pressed_ = false;
};

// The About box, made (and opened) when there is none.
About_Window& aboutWindow();
// The About box when one exists, else nullptr.
About_Window* existingAboutWindow();
