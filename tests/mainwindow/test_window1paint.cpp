// The Mohr diagram on the main window's canvas: what a paint shows, the
// status line it writes, the drag overlay and the static-friction message
// that a drawing asks for once.
#include "mainwindow/diagramcanvas.h"
#include "model/parallel.h"
#include "mohr/reactivation.h"
#include "support/knobs.h"
#include "windowfixture.h"

#include <QApplication>
#include <QPainter>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QtTest>

#include <cmath>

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
        const DiagramFrame f = w->frame();
        QVERIFY(f.scale > 0);
        // The σ1–σ3 circle's top point: centre σ = 60 at radius 40.
        const int x = qRound(f.oX + 60 / f.scale);
        const int y = qRound(f.oY - 40 / f.scale);
        bool dark = false;
        for (int dy = -2; dy <= 2; ++dy)
            if (qGray(img.pixel(x, y + dy)) < 128) dark = true;
        QVERIFY2(dark, "no circle outline at its top point");
        QCOMPARE(img.pixel(5, 5), qRgb(255, 255, 255));
    }

    // The plane points of many planes are placed over the cores; when that
    // runs out of memory the canvas shows white and the failure is told
    // after the paint. The next paint draws the diagram.
    void paintOutOfMemoryReported()
    {
        w->TextField1->setText(QStringLiteral("100"));
        w->TextField2->setText(QStringLiteral("50"));
        w->TextField3->setText(QStringLiteral("20"));
        MainMenuBar::instance().setChecked(QStringLiteral("MohrCirclesSig13"), true);
        setPlaneCount(70000);
        requestRedraw(Canvas::Mohr);
        QImage white(w->Canvas1->size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        testKnobs().failNextTeam = true;
        QCOMPARE(w->Canvas1->grab().toImage().convertToFormat(QImage::Format_RGB32), white);
        testKnobs().failNextTeam = false;
        QVERIFY(fake->messages.isEmpty());
        QTRY_COMPARE(fake->messages,
                     QStringList{QStringLiteral("The diagram could not be drawn: there is not enough memory.")});
        QVERIFY(w->Canvas1->grab().toImage().convertToFormat(QImage::Format_RGB32) != white);
    }

    // A paint that no redraw request preceded (the window exposed, activated
    // or deactivated) shows the last picture again without drawing it: a
    // model value changed behind the diagram's back shows only once a redraw
    // is asked for.
    void paintWithoutARequestShowsTheLastPicture()
    {
        w->TextField1->setText(QStringLiteral("100"));
        w->TextField2->setText(QStringLiteral("50"));
        w->TextField3->setText(QStringLiteral("20"));
        MainMenuBar::instance().setChecked(QStringLiteral("MohrCirclesSig13"), true);
        const QImage before = w->Canvas1->grab().toImage();
        sig[3].magnitude = 60;
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(w, &deactivate);
        w->Canvas1->repaint();
        QCOMPARE(w->Canvas1->grab().toImage(), before);
        requestRedraw(Canvas::Mohr);
        QVERIFY(w->Canvas1->grab().toImage() != before);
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

    // The message comes when the inputs call for it, once, whatever the
    // paints: choosing Reactivation Angles with no static friction typed.
    void staticFrictionMessageOncePerOccurrence()
    {
        QVERIFY(MainMenuBar::instance().choose(QStringLiteral("PlotReactivationAngles")));
        for (int i = 0; i < 3; ++i) {
            w->Canvas1->repaint();
            QCoreApplication::processEvents();
        }
        QCOMPARE(fake->messages, QStringList{staticFrictionMessage()});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->TextField7));

        // Typed, then emptied again: the condition arises anew.
        QTest::keyClicks(w->TextField7, QStringLiteral("0.6"));
        QCoreApplication::processEvents();
        QCOMPARE(fake->messages.size(), 1);
        w->TextField7->selectAll();
        QTest::keyClick(w->TextField7, Qt::Key_Backspace);
        QCoreApplication::processEvents();
        QCOMPARE(fake->messages.size(), 2);
        // A paint alone raises nothing.
        w->Canvas1->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(fake->messages.size(), 2);
    }

    // The angle read-out is written by the drag itself, before any paint;
    // the paint draws the line over the diagram.
    void dragOverlay()
    {
        int paints = 0;
        const auto paint = w->Canvas1->onPaint;
        w->Canvas1->onPaint = [&](QPainter& p) {
            ++paints;
            paint(p);
        };
        QTest::mousePress(w->Canvas1, Qt::LeftButton, Qt::NoModifier, QPoint(100, 200));
        QMouseEvent move(QEvent::MouseMove, QPointF(200, 100), w->Canvas1->mapToGlobal(QPointF(200, 100)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->Canvas1, &move);
        QVERIFY(w->draggingMouse);
        QCOMPARE(paints, 0);
        QCOMPARE(w->TextField8->text(), QStringLiteral("angle = 45"));
        // A paint leaves the read-out alone, whatever it holds.
        w->TextField8->setText(QStringLiteral("kept"));
        const QImage img = w->Canvas1->grab().toImage();
        QVERIFY(paints > 0);
        QCOMPARE(w->TextField8->text(), QStringLiteral("kept"));
        // The line's middle is drawn.
        int darkest = 255;
        for (int dx = -1; dx <= 1; ++dx) darkest = qMin(darkest, qGray(img.pixel(150 + dx, 150)));
        QVERIFY2(darkest < 200, qPrintable(QString::number(darkest)));
        QTest::mouseRelease(w->Canvas1, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
        w->Canvas1->onPaint = paint;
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
        const DiagramFrame painted = w->frame();
        // The σ1–σ3 circle's top point: centre (σ1 + 20) / 2, radius (σ1 − 20) / 2.
        auto circleTop = [](const DiagramFrame& f, double s1) {
            return QPoint(qRound(f.oX + (s1 + 20) / 2 / f.scale), qRound(f.oY - (s1 - 20) / 2 / f.scale));
        };
        auto darkNear = [](const QImage& img, QPoint p) {
            for (int dy = -2; dy <= 2; ++dy)
                if (qGray(img.pixel(p.x(), p.y() + dy)) < 128) return true;
            return false;
        };
        const QPoint top = circleTop(painted, 100);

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
        // Nothing was redrawn: no circle where the new σ1 puts it.
        const QPoint moved = circleTop(w->frame(), 300);
        QVERIFY(moved != top);
        QVERIFY2(!darkNear(img, moved), "the diagram was redrawn under the drag");
        int darkest = 255;
        for (int dx = -1; dx <= 1; ++dx) darkest = qMin(darkest, qGray(img.pixel(160 + dx, 350)));
        QVERIFY2(darkest < 200, "no drag line");

        // A real request redraws the diagram with the new σ1.
        requestRedraw(Canvas::Mohr);
        w->Canvas1->repaint();
        img = w->Canvas1->grab().toImage();
        QVERIFY2(darkNear(img, moved), "the redraw does not show the new σ1");
        QTest::mouseRelease(w->Canvas1, Qt::LeftButton, Qt::NoModifier, QPoint(260, 300));
    }

    // The planes' stresses and the status line follow a typed σ at once,
    // before any paint: one plane whose pole lies halfway between σ1 and σ3
    // has σn = (σ1 + σ3) / 2 and τ = (σ1 − σ3) / 2.
    void typedStressResolvesWithoutPaint()
    {
        planeHalfwayBetweenSigma1AndSigma3();
        int paints = 0;
        const auto paint = w->Canvas1->onPaint;
        w->Canvas1->onPaint = [&](QPainter& p) {
            ++paints;
            paint(p);
        };
        w->TextField3->setFocus();
        w->TextField3->selectAll();
        QTest::keyClicks(w->TextField3, QStringLiteral("40"));
        QCOMPARE(sig[3].magnitude, 40.0);
        QCOMPARE(paints, 0);
        QVERIFY2(std::fabs(plane[1].normal - 70) < 1e-9, qPrintable(QString::number(plane[1].normal)));
        QVERIFY2(std::fabs(plane[1].shear - 30) < 1e-9, qPrintable(QString::number(plane[1].shear)));
        QVERIFY2(w->TextField13->text().endsWith(QStringLiteral("stress on Plane: σ(n) = 70; τ = 30")),
                 qPrintable(w->TextField13->text()));
        w->Canvas1->onPaint = paint;
    }

    // A paint draws what the model holds and changes nothing: no plane
    // record, no stress, no field, not even when a record was changed
    // behind the window's back (no redraw asked for).
    void paintChangesNothing()
    {
        planeHalfwayBetweenSigma1AndSigma3();
        w->Canvas1->repaint();
        plane[1].sig1Angle = 30;  // behind the window's back
        plane[1].sig3Angle = 60;
        w->TextField8->setText(QStringLiteral("kept 8"));
        w->TextField13->setText(QStringLiteral("kept 13"));
        const std::vector<aPlane> before = plane;
        const auto stresses = sig;
        const auto chosen = selectedPlanes;

        QImage img(w->Canvas1->size(), QImage::Format_ARGB32_Premultiplied);
        w->Canvas1->render(&img);
        w->Canvas1->repaint();

        QCOMPARE(plane.size(), before.size());
        for (std::size_t i = 1; i < plane.size(); ++i) {
            const aPlane &a = plane[i], &b = before[i];
            QCOMPARE(a.normal, b.normal);
            QCOMPARE(a.shear, b.shear);
            QCOMPARE(a.traction, b.traction);
            QCOMPARE(a.tractionTrd, b.tractionTrd);
            QCOMPARE(a.tractionPlg, b.tractionPlg);
            QCOMPARE(a.shearTrd, b.shearTrd);
            QCOMPARE(a.shearPlg, b.shearPlg);
            QCOMPARE(a.sig1Angle, b.sig1Angle);
            QCOMPARE(a.selected, b.selected);
            QCOMPARE(a.drawn, b.drawn);
        }
        QVERIFY(std::fabs(plane[1].normal - 60) < 1e-9);  // as resolved for 45°, not yet for 30°
        for (int k = 1; k <= 3; ++k) QCOMPARE(sig[k].magnitude, stresses[k].magnitude);
        QCOMPARE(selectedPlanes, chosen);
        QCOMPARE(w->TextField8->text(), QStringLiteral("kept 8"));
        QCOMPARE(w->TextField13->text(), QStringLiteral("kept 13"));

        // The change, once announced, is resolved: cos²30° of σ1 and cos²60° of σ3.
        requestRedraw(Canvas::Mohr);
        QVERIFY(std::fabs(plane[1].normal - (0.75 * 100 + 0.25 * 20)) < 1e-9);
    }

    // The mouse reads positions in the frame of the canvas as it is now: a
    // resized canvas reads right before it is painted again. σ1 = 100,
    // σ3 = 20 on 400 × 300 pixels: 100 / 260 stress units per pixel (the
    // width rules), origin at (70, 150).
    void readoutAfterResizeBeforePaint()
    {
        w->TextField1->setText(QStringLiteral("100"));
        w->TextField3->setText(QStringLiteral("20"));
        w->Canvas1->repaint();  // the frame of the old size was drawn
        QVERIFY(w->Canvas1->width() != 400);
        int paints = 0;
        const auto paint = w->Canvas1->onPaint;
        w->Canvas1->onPaint = [&](QPainter& p) {
            ++paints;
            paint(p);
        };
        w->Canvas1->resize(400, 300);
        QMouseEvent move(QEvent::MouseMove, QPointF(330, 124), w->Canvas1->mapToGlobal(QPointF(330, 124)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w->Canvas1, &move);
        QCOMPARE(paints, 0);
        QCOMPARE(w->TextField8->text(), QStringLiteral("Normal stress = 100;  shear stress = 10"));
        w->Canvas1->onPaint = paint;
    }

private:
    // σ = 100 / 50 / 20 and one plane, chosen, at 45° to σ1 and σ3
    // (σn 60, τ 40), resolved.
    void planeHalfwayBetweenSigma1AndSigma3()
    {
        w->TextField1->setText(QStringLiteral("100"));
        w->TextField2->setText(QStringLiteral("50"));
        w->TextField3->setText(QStringLiteral("20"));
        WindowTest::userChooses(w->PopupMenu3, 0);  // "Add plane"
        WindowTest::settle();
        QCOMPARE(nPlanes, std::int64_t(1));
        plane[1].sig1Angle = 45;
        plane[1].sig2Angle = 90;
        plane[1].sig3Angle = 45;
        WindowTest::userChooses(w->PopupMenu3, 1);
        WindowTest::settle();
        requestRedraw(Canvas::Mohr);
        QVERIFY(std::fabs(plane[1].normal - 60) < 1e-9);
        QVERIFY(std::fabs(plane[1].shear - 40) < 1e-9);
    }

    Window1* w = nullptr;
    FakePrompter* fake = nullptr;
};

QTEST_MAIN(TestWindow1Paint)
#include "test_window1paint.moc"
