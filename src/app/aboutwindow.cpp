/*
 * Builds the About box as a fixed-size floating tool window holding labels, a picture and a
 * read-only description, and keeps at most one of them through a guarded pointer. The constructor
 * lays out every child first and then calls Event_Open, which writes the version texts. A
 * left-button press followed by a release on the window's own surface closes it. Because the
 * window deletes itself on close, the guarded pointer goes null, and the next call to aboutWindow
 * makes and places a fresh window.
 */
#include "app/aboutwindow.h"

#include "app/app.h"
#include "ui/controls.h"
#include "ui/services.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>

namespace {

// QPointer becomes null when the window is deleted. With WA_DeleteOnClose that happens on every
// close, so aboutWindow then makes a new one.
QPointer<About_Window> g_about;

// The About picture, read on first use and kept for the run.
const QPixmap& aboutPicture()
{
    static QPixmap picture;
    // A failed load leaves the pixmap null, so the load is tried again on the next call instead of
    // being cached as empty.
    if (picture.isNull())
        picture.load(Corvale::resourcePath(QStringLiteral("icon128.png")));
    return picture;
}

// Centred black text in the window's own font.
Corvale::LabelLook aboutText()
{
    Corvale::LabelLook look;
    look.points = 0;
    look.align = Qt::AlignHCenter | Qt::AlignTop;
    look.blackText = true;
    return look;
}

}  // namespace

// The two paragraphs are joined by a CRLF pair. The constructor turns that into plain line feeds
// before showing the text.
QString About_Window::descriptionText()
{
    return QStringLiteral(
               "A simple program to plot Mohrs Circle for stress in two or three dimensions. Failure envelopes "
               "can also be plotted. The user can specify pore pressures and do simple calculations such as how "
               "much pore pressure is needed or how much does σ1 need to rise to cause new fractures, etc.") +
           QStringLiteral("\r\n\r\n") +
           QStringLiteral(
               "You use this program entirely at your own risk. Great care has gone into keeping it free of "
               "errors, but no program ever is. Its author cannot be held responsible for any direct or "
               "indirect damage that comes from using it, or from using its results in a misleading or "
               "inappropriate way. It was written as a teaching aid. It is not meant for any use, commercial "
               "or otherwise, on which human lives or property depend.");
}

About_Window::About_Window(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("About_Window"));
    // A floating window with a close button only.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the About box never counts toward ending the application, even when it is the last
    // window open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("About Corvale"));
    // The size is fixed at 376 by 374. The text area below spans the full width from y 177 to 354.
    setFixedSize(kWidth, kHeight);

    Label1 = Corvale::makeLabel(this, {156, 20, 220, 33}, QStringLiteral("Corvale"), aboutText());
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(Corvale::formFont(18, true));
    // Label2 starts empty; Event_Open fills it with the short version text.
    Label2 = Corvale::makeLabel(this, {156, 46, 220, 33}, QString(), aboutText());
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = Corvale::makeLabel(this, {156, 110, 220, 41},
                                QStringLiteral("Written by the Corvale developers\nfor teaching stress analysis"),
                                aboutText());
    Label3->setObjectName(QStringLiteral("Label3"));

    TextArea1 = new QPlainTextEdit(this);
    TextArea1->setObjectName(QStringLiteral("TextArea1"));
    TextArea1->setGeometry(0, 177, 376, 177);
    TextArea1->setReadOnly(true);
    TextArea1->setFont(Corvale::formFont(11));
    TextArea1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextArea1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TextArea1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    TextArea1->setFrameShape(QFrame::Box);
    {
        QPalette pal = TextArea1->palette();
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Text, Qt::black);
        TextArea1->setPalette(pal);
    }
    QString shown = descriptionText();
    // Each CRLF becomes a single line feed, so the text area holds one line break per break in the
    // stored text.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    TextArea1->setPlainText(shown);

    ImageWell1 = new Corvale::ImageWell(this);
    ImageWell1->setObjectName(QStringLiteral("ImageWell1"));
    ImageWell1->setGeometry(9, 14, 150, 147);
    ImageWell1->setImage(aboutPicture());

    Label4 = Corvale::makeLabel(this, {156, 78, 220, 20}, QString(), aboutText());
    Label4->setObjectName(QStringLiteral("Label4"));

    // This must run last, because it writes into Label2 and Label4, which exist only from here on.
    Event_Open();
}

void About_Window::Event_Open()
{
    Label4->setText(QStringLiteral("64-bit version"));
    Label2->setText(app().shortVersion());
}

void About_Window::mousePressEvent(QMouseEvent* e)
{
    // Only presses on the window's own surface arrive here: the text area
    // takes its clicks, the labels and the picture pass theirs on.
    pressed_ = e->button() == Qt::LeftButton;
    e->accept();
}

void About_Window::mouseReleaseEvent(QMouseEvent* e)
{
    // Closing needs both a left press and a left release on the window itself. A drag that began
    // in the text area never sets the flag.
    if (pressed_ && e->button() == Qt::LeftButton) {
        pressed_ = false;
        close();
        return;
    }
    // Any other release clears the flag, so a later release on its own does not close the window.
    pressed_ = false;
}

About_Window& aboutWindow()
{
    // This is also null after an earlier box was closed and deleted.
    if (!g_about) {
        g_about = new About_Window;
        // A placement of its own: centred on the screen, a little high.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // For example, a 1920 by 1080 area at the origin has centre x 959, so the window goes
            // to x 771 and y 216 (one fifth down).
            g_about->move(area.center().x() - About_Window::kWidth / 2, area.top() + area.height() / 5);
        }
    }
    // Only a newly made window is placed. An existing one stays where the user moved it.
    return *g_about;
}

// Unlike aboutWindow, this never creates the box.
About_Window* existingAboutWindow() { return g_about.data(); }
