// The stereonet of many planes is drawn on another thread, from a copy of
// what the drawing reads of the model, while the canvas shows the last
// picture: a change that makes the picture on its way stale gives it up,
// the next paint begins another, and the picture settles on what a drawing
// on this thread gives, pixel for pixel. Checked on the canvas alone, with
// the drawing thread held at the start of each picture where a test needs
// a picture on its way, and in the real windows while σ1 is typed.
#include "netpictures.h"
#include "stereonetfixture.h"
#include "tensorwindow/chainfixture.h"

#include "app/planecommands.h"
#include "mainwindow/diagramcanvas.h"
#include "model/bigmemory.h"
#include "support/knobs.h"
#include "tensorwindow/stereonetview.h"
#include "ui/busycursor.h"
#include "ui/services.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QSemaphore>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace netfixture;
using namespace netpictures;

namespace {

// The canvas painted now, and the picture that paint asked for shown.
bool settled(StereonetView* v)
{
    v->repaint();
    return QTest::qWaitFor([v] { return !v->netPending(); }, 60000);
}

// The stereonet drawn from these inputs on a 400-pixel square.
QImage draw(const StereonetInputs& with)
{
    QImage img(400, 400, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    PainterSurface g(p);
    drawStereonet(g, canvasGeometry(400, 400), with);
    g.flush();
    return img;
}

// Planes 1..n spread over the net, each with shear and traction directions
// of its own.
void fillPlanes(StereonetInputs& in, int n)
{
    for (int k = 1; k <= n; ++k) {
        const double strike = std::fmod(37.3 * k, 360.0), dip = 3 + std::fmod(13.7 * k, 86.0);
        addPlane(in, strike, dip);
        aPlane& p = plane[static_cast<std::size_t>(k)];
        p.shearTrd = std::fmod(strike + 90, 360.0);
        p.shearPlg = dip * 0.8;
        p.tractionTrd = std::fmod(strike + 200 + 3.0 * k, 360.0);
        p.tractionPlg = std::fmod(7.0 * k, 90.0);
    }
}

// What typing a stress does to the planes: new shear and traction
// directions, the great circles and poles where they were.
void turnDots(double by)
{
    for (std::size_t i = 1; i < plane.size(); ++i) {
        plane[i].shearTrd = std::fmod(plane[i].shearTrd + by, 360.0);
        plane[i].tractionPlg = std::fmod(plane[i].tractionPlg + by / 3, 90.0);
    }
}

}  // namespace

class TestStereonetBackground : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void aChangeGivesUpThePictureOnItsWay_data();
    void aChangeGivesUpThePictureOnItsWay();
    void aSelectionWaitsForThePictureOnItsWay();
    void aCancelledDrawingDrawsNoPlanes();
    void theCopyKeepsOnlyWhatDidNotChange();
    void busyCursorWhileManyPlanesAreDrawn_data();
    void busyCursorWhileManyPlanesAreDrawn();
    void typingIntoSigma1DoesNotWaitForTheNet();
    void openWhileThePictureIsOnItsWay();

private:
    // Holds the drawing thread at the start of each picture until a permit
    // is given; `begun` counts the pictures that reached it.
    void holdEachPicture()
    {
        testKnobs().beforeBackgroundDraw = [this] {
            begun.release();
            gate.acquire();
        };
    }
    QSemaphore begun, gate;
    QWidget* host = nullptr;
    StereonetView* view = nullptr;
    StereonetInputs in;
};

void TestStereonetBackground::init()
{
    resetModel();
    resetServices();
    installFakePrompter();
    begun.acquire(begun.available());
    gate.acquire(gate.available());
    host = new QWidget;
    host->resize(500, 420);
    view = new StereonetView(host);
    view->setGeometry(10, 10, 400, 400);
    testKnobs().backgroundPlanes = 0;
    in = allOn(400, 400);
    view->inputs = [this] { return in; };
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host));
    setAxes();
}

void TestStereonetBackground::cleanup()
{
    // No picture is left held: the view waits for its drawing thread.
    gate.release(1000);
    delete host;
    host = nullptr;
    view = nullptr;
    resetTestKnobs();
    resetModel();
}

// A change while a picture is on its way (new stresses, a new size of the
// canvas) gives that picture up: it is never shown, the canvas shows the
// last picture until the next one is drawn, and that one equals a drawing
// on this thread of the last state.
void TestStereonetBackground::aChangeGivesUpThePictureOnItsWay_data()
{
    QTest::addColumn<bool>("resized");
    QTest::newRow("stresses") << false;
    QTest::newRow("size") << true;
}
void TestStereonetBackground::aChangeGivesUpThePictureOnItsWay()
{
    QFETCH(bool, resized);
    fillPlanes(in, 300);
    requestRedraw(Canvas::Stereonet);
    QVERIFY(settled(view));
    const QImage first = shownBy(view);
    QCOMPARE(firstDifference(first, drawnAfresh(view)), QString());

    holdEachPicture();
    const int paints = view->netPaintCount(), givenUp = view->netDrawsGivenUp();
    turnDots(40);
    const QImage between = drawnAfresh(view);
    requestRedraw(Canvas::Stereonet);
    QTRY_COMPARE(begun.available(), 1);  // the picture of `between` is being drawn
    QVERIFY(view->netPending());
    QCOMPARE(firstDifference(shownBy(view), first), QString());  // the last picture meanwhile

    if (resized) {
        view->resize(330, 290);
        QCoreApplication::processEvents();
        // Meanwhile the last picture, scaled to the new net, over the new
        // net's background: white beyond the net's square.
        const QImage standIn = shownBy(view);
        QCOMPARE(standIn.size(), QSize(330, 290));
        QCOMPARE(standIn.pixel(320, 10), qRgb(255, 255, 255));
        QVERIFY(standIn != drawnAfresh(view));
    } else {
        turnDots(25);
        requestRedraw(Canvas::Stereonet);
    }
    QCOMPARE(view->netDrawsGivenUp(), givenUp + 1);
    gate.release(2);
    QVERIFY(settled(view));
    QTRY_COMPARE(begun.available(), 2);
    const QImage last = shownBy(view);
    QCOMPARE(firstDifference(last, drawnAfresh(view)), QString());
    QVERIFY(last != between);
    QVERIFY(last != first);
    QCOMPARE(view->netPaintCount(), paints + 1);  // only the last picture was shown
}

// A change of selection alone leaves the picture on its way: the halos
// are patched into it once it is here. Announced as any change, it is
// patched as well.
void TestStereonetBackground::aSelectionWaitsForThePictureOnItsWay()
{
    fillPlanes(in, 300);
    requestRedraw(Canvas::Stereonet);
    QVERIFY(settled(view));
    holdEachPicture();
    const int givenUp = view->netDrawsGivenUp(), patches = view->netPatchCount();
    turnDots(30);
    requestRedraw(Canvas::Stereonet);
    QTRY_COMPARE(begun.available(), 1);
    plane[17].selected = true;
    requestSelectionRedraw(Canvas::Stereonet);
    QCoreApplication::processEvents();
    QVERIFY(view->netPending());
    gate.release(1);
    QVERIFY(settled(view));
    QTRY_COMPARE(view->netPatchCount(), patches + 1);
    QCOMPARE(view->netDrawsGivenUp(), givenUp);
    QCOMPARE(firstDifference(shownBy(view), drawnAfresh(view)), QString());

    // A change of selection announced as any change: the copy shows it is
    // the selection alone, and it is patched without a drawing.
    plane[40].selected = true;
    requestRedraw(Canvas::Stereonet);
    QVERIFY(settled(view));
    QTRY_COMPARE(view->netPatchCount(), patches + 2);
    QCOMPARE(begun.available(), 1);
    QCOMPARE(firstDifference(shownBy(view), drawnAfresh(view)), QString());
}

// A drawing whose cancel flag is set reads no plane: it ends without
// drawing any (the net and the axes alone).
void TestStereonetBackground::aCancelledDrawingDrawsNoPlanes()
{
    fillPlanes(in, 3000);
    StereonetInputs none = in;
    none.planeRows.clear();
    const QImage netAlone = draw(none);
    StereonetInputs copied = in.withModelCopy();
    QCOMPARE(firstDifference(draw(copied), draw(in)), QString());  // the copy draws what the model does
    std::atomic<bool> cancelled{true};
    copied.cancelled = &cancelled;
    QCOMPARE(firstDifference(draw(copied), netAlone), QString());
}

// A copy made in the room of an earlier one keeps the strikes and dips of
// the blocks of planes whose records did not change, and reads anew those
// of the others; it draws what the model draws.
void TestStereonetBackground::theCopyKeepsOnlyWhatDidNotChange()
{
    const int n = int(StereonetModelCopy::kBlock) + 500;  // two blocks
    StereonetInputs table = in;
    fillPlanes(table, n);
    table.planeRows.clear();
    for (int i = 1; i <= n; ++i) WindowTest::orient(i, std::fmod(17.0 * i, 360.0), 5 + std::fmod(7.0 * i, 80.0));
    // A table that shows the records' strikes and dips to a tenth.
    // The copy reads its two blocks on the calling thread, the drawing
    // straight from the table on its band threads: the count is shared.
    std::atomic<int> reads{0};
    table.tableRows = n;
    table.tableStrikeDip = [&reads](std::int64_t i, double& strike, double& dip) {
        ++reads;
        strike = std::round(plane[static_cast<std::size_t>(i)].strike * 10) / 10;
        dip = std::round(plane[static_cast<std::size_t>(i)].dip * 10) / 10;
        return true;
    };
    auto room = std::make_shared<StereonetModelCopy>();
    const auto strikeOf = [&room](std::int64_t i) { return room->planes[static_cast<std::size_t>(i - 1)].drawn.strike; };
    table.withModelCopy(room);
    QCOMPARE(strikeOf(10), 170.0);

    // The stresses alone changed: every strike and dip kept, the dots new.
    turnDots(10);
    reads = 0;
    StereonetInputs copied = table.withModelCopy(room);
    QCOMPARE(reads.load(), 0);
    QCOMPARE(room->planes[9].drawn.shearTrd, plane[10].shearTrd);
    QCOMPARE(copied.modelCopy.get(), room.get());

    // A strike in the second block: that block read again, the first kept.
    WindowTest::orient(n - 3, 123.44, 40);
    table.withModelCopy(room);
    QCOMPARE(reads.load(), n - int(StereonetModelCopy::kBlock));
    QCOMPARE(strikeOf(n - 3), 123.4);

    // A table of fewer rows: every row it has read again.
    reads = 0;
    table.tableRows = n - 1;
    table.withModelCopy(room);
    QCOMPARE(reads.load(), n - 1);

    QCOMPARE(firstDifference(draw(table.withModelCopy(room)), draw(table)), QString());
}

// While a picture of many planes is on its way the pointer shows the busy
// cursor; with few, none; and none once the picture is shown.
void TestStereonetBackground::busyCursorWhileManyPlanesAreDrawn_data()
{
    QTest::addColumn<int>("planes");
    QTest::addColumn<bool>("busy");
    QTest::newRow("few") << 1000 << false;
    QTest::newRow("many") << int(kBusyPlanes) << true;
}
void TestStereonetBackground::busyCursorWhileManyPlanesAreDrawn()
{
    QFETCH(int, planes);
    QFETCH(bool, busy);
    // Rows that show no strike and dip: the cursor is what is looked at.
    setPlaneCount(planes);
    in.tableRows = planes;
    in.tableStrikeDip = [](std::int64_t, double&, double&) { return false; };
    holdEachPicture();
    requestRedraw(Canvas::Stereonet);
    QTRY_COMPARE(begun.available(), 1);
    QCOMPARE(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor, busy);
    gate.release(1);
    QVERIFY(settled(view));
    QVERIFY(!QApplication::overrideCursor());
}

// σ1 typed digit by digit in the main window while the drawing thread is
// held at the first keystroke's picture: each keystroke is painted in the
// main window's diagram all the same and gives up the picture before it,
// and once the drawing thread goes on the net shows the last value, as a
// drawing on this thread does.
void TestStereonetBackground::typingIntoSigma1DoesNotWaitForTheNet()
{
    delete host;
    host = nullptr;
    view = nullptr;
    Window1* w = WindowTest::freshWindow();
    QVERIFY(w);
    // Stresses whose planes have shear directions to show.
    w->TextField1->setText(QStringLiteral("100"));
    w->TextField2->setText(QStringLiteral("50"));
    w->TextField3->setText(QStringLiteral("20"));
    for (int i = 0; i < 150; ++i) PlaneCommands::CalculateAddPlane_Action();
    for (std::int64_t i = 1; i <= nPlanes; ++i)
        WindowTest::orient(i, std::fmod(29.0 * double(i), 360.0), 5 + std::fmod(11.0 * double(i), 85.0));
    TensorWindow* t = WindowTest::openTensorWindow();
    QVERIFY(t);
    StereonetView* net = t->Canvas1;
    testKnobs().backgroundPlanes = 0;
    const char* nine[] = {"30", "0", "0", "0", "10", "0", "0", "0", "20"};
    for (int i = 0; i < 9; ++i) t->TextField[i + 1]->setText(QString::fromLatin1(nine[i]));
    QTest::mouseClick(t->PushButton1, Qt::LeftButton);
    QVERIFY(tensorCalculated);
    QVERIFY(settled(net));
    const QImage before = shownBy(net);
    QCOMPARE(firstDifference(before, drawnAfresh(net)), QString());

    holdEachPicture();
    struct PaintCounter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) ++count;
            return false;
        }
    } diagram;
    w->Canvas1->installEventFilter(&diagram);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    setFrontmostWindow(w);
    QLineEdit* sigma1 = w->TextField1;
    sigma1->setFocus(Qt::MouseFocusReason);
    sigma1->selectAll();
    const int givenUp = net->netDrawsGivenUp();
    for (const char key : QByteArray("457")) {
        const int painted = diagram.count;
        QTest::keyClick(sigma1, key);
        QTRY_VERIFY(diagram.count > painted);
        // The first keystroke's picture holds the drawing thread.
        QTRY_COMPARE(begun.available(), 1);
    }
    QCOMPARE(sigma1->text(), QStringLiteral("457"));
    QCOMPARE(net->netDrawsGivenUp(), givenUp + 2);
    gate.release(1000);
    QVERIFY(settled(net));
    QCOMPARE(begun.available(), 2);  // the second picture never began
    const QImage after = shownBy(net);
    QCOMPARE(firstDifference(after, drawnAfresh(net)), QString());
    QVERIFY(after != before);  // the shear directions follow σ1

    w->Canvas1->removeEventFilter(&diagram);
    setTensorWindowFactory(nullptr);
    destroyTensorWindow();
    WindowTest::tearDown();
}

// Open Analysis while a picture is on its way: the picture is given up with
// the memory the last paints kept, and the net shows the opened analysis.
void TestStereonetBackground::openWhileThePictureIsOnItsWay()
{
    delete host;
    host = nullptr;
    view = nullptr;
    WindowTest::ChainFixture chain;
    QVERIFY(chain.startChain());
    QByteArray rows;
    for (int i = 1; i <= 40; ++i)
        rows += QByteArray::number(std::fmod(23.0 * i, 360.0)) + '\t' + QByteArray::number(5 + (7 * i) % 80) +
                "\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n";
    const QString path = chain.file(QStringLiteral("forty.txt"),
                                    WindowTest::analysis("100\t0\t0\t50\t90\t0\t20\t0\t90\t0\t0\t0\t0\t0", rows, 40));
    QVERIFY(!path.isEmpty());
    QVERIFY(chain.open(path));
    TensorWindow* t = chain.ctrlT();
    QVERIFY(t);
    StereonetView* net = t->Canvas1;
    testKnobs().backgroundPlanes = 0;
    holdEachPicture();
    MainMenuBar::instance().setChecked(QStringLiteral("StereonetTractions"), true);
    requestRedraw(Canvas::Stereonet);
    QTRY_COMPARE(begun.available(), 1);
    const int givenUp = net->netDrawsGivenUp();
    QVERIFY(chain.open(path));
    QVERIFY(net->netDrawsGivenUp() > givenUp);
    gate.release(1000);
    QVERIFY(settled(net));
    QCOMPARE(firstDifference(shownBy(net), drawnAfresh(net)), QString());
    chain.endChain();
}

QTEST_MAIN(TestStereonetBackground)
#include "test_stereonetbackground.moc"
