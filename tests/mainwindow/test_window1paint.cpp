// The Mohr diagram on the main window's canvas: what a paint shows, the
// status line it writes, the drag overlay and the static-friction message
// that a drawing asks for once.
#include "mainwindow/diagramcanvas.h"
#include "mohr/reactivation.h"
#include "windowfixture.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QtTest>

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

    // While an angle is measured the drag moves only the line: the diagram
    // under it is shown as it was painted (a change behind the window's back
    // does not show), until something asks for a real redraw.
    void dragMovesOnlyTheLine()
    {
        w->TextField1->setText(QStringLiteral("100"));
        w->TextField2->setText(QStringLiteral("50"));
        w->TextField3->setText(QStringLiteral("20"));
        MainMenuBar::instance().setChecked(QStringLiteral("MohrCirclesSig13"), true);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QPoint down(60, 400);
        QTest::mousePress(w->Canvas1, Qt::LeftButton, Qt::NoModifier, down);
        w->Canvas1->repaint();
        const double scale = w->theScale;
        auto circleTop = [&] { return QPoint(qRound(w->oX + 60 / scale), qRound(w->oY - 40 / scale)); };
        auto darkNear = [](const QImage& img, QPoint p) {
            for (int dy = -2; dy <= 2; ++dy)
                if (qGray(img.pixel(p.x(), p.y() + dy)) < 128) return true;
            return false;
        };
        const QPoint top = circleTop();

        // σ1 changes without a redraw request: the drag still shows the
        // circle as painted, with the line over it.
        sig[1].magnitude = 300;
        QMouseEvent move(QEvent::MouseMove, QPointF(260, 300), w->Canvas1->mapToGlobal(QPointF(260, 300)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->Canvas1, &move);
        QVERIFY(w->draggingMouse);
        w->Canvas1->repaint();
        QImage img = w->Canvas1->grab().toImage();
        QVERIFY2(darkNear(img, top), "the painted diagram is not shown under the drag");
        QCOMPARE(w->theScale, scale);  // nothing was redrawn
        int darkest = 255;
        for (int dx = -1; dx <= 1; ++dx) darkest = qMin(darkest, qGray(img.pixel(160 + dx, 350)));
        QVERIFY2(darkest < 200, "no drag line");

        // A real request redraws the diagram with the new σ1.
        requestRedraw(Canvas::Mohr);
        w->Canvas1->repaint();
        QVERIFY(w->theScale != scale);
        QTest::mouseRelease(w->Canvas1, Qt::LeftButton, Qt::NoModifier, QPoint(260, 300));
    }

private:
    Window1* w = nullptr;
    FakePrompter* fake = nullptr;
};

QTEST_MAIN(TestWindow1Paint)
#include "test_window1paint.moc"
