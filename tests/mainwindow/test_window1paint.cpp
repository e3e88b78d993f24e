// The Mohr diagram on the main window's canvas: what a paint shows, the
// status line it writes, the drag overlay and the static-friction message
// that a drawing asks for once.
#include "mainwindow/diagramcanvas.h"
#include "mohr/reactivation.h"
#include "windowfixture.h"

#include <QImage>
#include <QLineEdit>

using namespace Corvale;

class TestWindow1Paint : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(w = WindowTest::freshWindow());
        fake = static_cast<FakePrompter*>(&prompter());
    }
    void cleanup() { WindowTest::tearDown(); }

    // σ = 100/50/20: the canvas shows the σ1–σ3 circle where the frame puts it.
    void paintShowsTheCircles()
    {
        w->TextField1->setText(QStringLiteral("100"));
        w->TextField2->setText(QStringLiteral("50"));
        w->TextField3->setText(QStringLiteral("20"));
        MainMenuBar::instance().setChecked(QStringLiteral("MohrCirclesSig13"), true);
        const QImage img = w->Canvas1->grab().toImage();
        QVERIFY(w->theScale > 0);
        // The σ1–σ3 circle's top point: centre σ = 60 at radius 40.
        const int x = qRound(w->oX + 60 / w->theScale);
        const int y = qRound(w->oY - 40 / w->theScale);
        bool dark = false;
        for (int dy = -2; dy <= 2; ++dy)
            if (qGray(img.pixel(x, y + dy)) < 128) dark = true;
        QVERIFY2(dark, "no circle outline at its top point");
        QCOMPARE(img.pixel(5, 5), qRgb(255, 255, 255));
    }

    void statusLineFollowsThePaint()
    {
        w->TextField1->setText(QStringLiteral("100"));
        w->TextField2->setText(QStringLiteral("50"));
        w->TextField3->setText(QStringLiteral("20"));
        w->writeStatus();
        // R = (σ2 − σ1) / (σ3 − σ1) = −50 / −80
        QVERIFY2(w->TextField13->text().startsWith(QStringLiteral("R = 0.625; ")),
                 qPrintable(w->TextField13->text()));
    }

    void staticFrictionMessageOncePerOccurrence()
    {
        MainMenuBar::instance().setChecked(QStringLiteral("PlotReactivationAngles"), true);
        for (int i = 0; i < 3; ++i) {
            w->Canvas1->repaint();
            QCoreApplication::processEvents();
        }
        QCOMPARE(fake->messages, QStringList{staticFrictionMessage()});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->TextField7));

        // Filled, then emptied again: the condition arises anew.
        w->TextField7->setText(QStringLiteral("0.6"));
        w->Canvas1->repaint();
        w->TextField7->clear();
        w->Canvas1->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(fake->messages.size(), 2);
    }

    void dragOverlay()
    {
        w->xDown = 100;
        w->yDown = 200;
        w->xNow = 200;
        w->yNow = 100;
        w->theta = 45;
        w->draggingMouse = true;
        const QImage img = w->Canvas1->grab().toImage();
        QCOMPARE(w->TextField8->text(), QStringLiteral("angle = 45"));
        // The line's middle is drawn.
        int darkest = 255;
        for (int dx = -1; dx <= 1; ++dx) darkest = qMin(darkest, qGray(img.pixel(150 + dx, 150)));
        QVERIFY2(darkest < 200, qPrintable(QString::number(darkest)));
    }

private:
    Window1* w = nullptr;
    FakePrompter* fake = nullptr;
};

QTEST_MAIN(TestWindow1Paint)
#include "test_window1paint.moc"
