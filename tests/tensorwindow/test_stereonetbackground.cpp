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
#include "model/parallel.h"
#include "support/fakeprompter.h"
#include "support/knobs.h"
#include "tensorwindow/stereonetoutput.h"
#include "tensorwindow/stereonetview.h"
#include "ui/busycursor.h"
#include "ui/services.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QSemaphore>
#include <QTextStream>
#include <QtTest>

#include <atomic>
#include <memory>
#include <new>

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
    void aFailedStartIsReportedAndDrawnWhenAskedAgain_data();
    void aFailedStartIsReportedAndDrawnWhenAskedAgain();
    void aFailedPictureIsReportedOnceNotDrawnAtEachPaint_data();
    void aFailedPictureIsReportedOnceNotDrawnAtEachPaint();
    void aGivenUpDrawingHandsItsCopyBack();
    void aReleaseHoldsForTheDrawingsOnTheirWay();
    void theDrawingReadsOnlyItsCopy();
    void inTheWindowsAFailedStartIsReportedAndTheProgramGoesOn();

private:
    // 300 planes drawn on the drawing thread and shown.
    bool firstPictureShown()
    {
        fillPlanes(in, 300);
        requestRedraw(Canvas::Stereonet);
        return settled(view);
    }
    // After a failure reported: paints (an expose, the pointer) show the
    // net without planes, begin no drawing (`begunSoFar` began) and report
    // nothing more.
    void paintsDoNotDrawItAgain(int begunSoFar);
    // A change asked for then draws the net, the `begunAfter`-th drawing.
    void aChangeDrawsItAgain(int begunAfter);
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
    FakePrompter* prompts = nullptr;
    QWidget* host = nullptr;
    StereonetView* view = nullptr;
    StereonetInputs in;
};

void TestStereonetBackground::init()
{
    resetModel();
    resetServices();
    prompts = &installFakePrompter();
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
    QVERIFY(firstPictureShown());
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
    QVERIFY(firstPictureShown());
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

namespace {
const QString kNotEnoughMemory = QStringLiteral("The stereonet could not be drawn: there is not enough memory.");

// Planes 1..n whose rows show strikes and dips spread over the net, each
// with shear and traction directions of its own, checked.
void tablePlanes(StereonetInputs& in, int n)
{
    setPlaneCount(n);
    for (int i = 1; i <= n; ++i) {
        aPlane& p = plane[static_cast<std::size_t>(i)];
        p.drawn = true;
        p.shearTrd = std::fmod(11.0 * i, 360.0);
        p.shearPlg = std::fmod(5.0 * i, 90.0);
        p.tractionTrd = std::fmod(23.0 * i, 360.0);
        p.tractionPlg = std::fmod(3.0 * i, 90.0);
    }
    in.tableRows = n;
    in.tableStrikeDip = [](std::int64_t i, double& strike, double& dip) {
        strike = std::fmod(7.0 * double(i), 360.0);
        dip = 10 + std::fmod(3.0 * double(i), 80.0);
        return true;
    };
}
}  // namespace

void TestStereonetBackground::paintsDoNotDrawItAgain(int begunSoFar)
{
    QImage netAlone(400, 400, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&netAlone);
        PainterSurface g(p);
        drawStereonetBase(g, canvasGeometry(400, 400), in);
        g.flush();
    }
    for (int k = 0; k < 3; ++k) {
        view->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(begun.available(), begunSoFar);
        QVERIFY(!view->netPending());
    }
    QCOMPARE(firstDifference(shownBy(view), netAlone.convertToFormat(QImage::Format_RGB32)), QString());
    QCOMPARE(prompts->messages.size(), 1);
}

void TestStereonetBackground::aChangeDrawsItAgain(int begunAfter)
{
    requestRedraw(Canvas::Stereonet);
    QVERIFY(settled(view));
    QCOMPARE(begun.available(), begunAfter);
    QCOMPARE(firstDifference(shownBy(view), drawnAfresh(view)), QString());
    QCOMPARE(prompts->messages.size(), 1);
}

// Taking the copy for the drawing thread runs out of memory (a team of the
// copy at 70 000 planes, of the fingerprint at 40 000): the start of the
// drawing is reported as the paints' failures are, nothing comes out of the
// event loop, the canvas is no longer waiting for a picture, paints meanwhile
// do not try it again, and the next change draws the net.
void TestStereonetBackground::aFailedStartIsReportedAndDrawnWhenAskedAgain_data()
{
    QTest::addColumn<int>("planes");
    QTest::newRow("fingerprint") << 40000;
    QTest::newRow("copy") << 70000;
}
void TestStereonetBackground::aFailedStartIsReportedAndDrawnWhenAskedAgain()
{
    QFETCH(int, planes);
    if (coreCount() < 2) QSKIP("work over the cores needs two of them to split");
    tablePlanes(in, planes);
    holdEachPicture();
    view->repaint();  // asks for the picture; its start waits in the event loop
    QVERIFY(view->netPending());
    testKnobs().failNextTeam = true;
    QCoreApplication::processEvents();
    QVERIFY(!testKnobs().failNextTeam);  // a team took the failure
    QVERIFY(!view->netPending());
    QTRY_COMPARE(prompts->messages, QStringList{kNotEnoughMemory});
    paintsDoNotDrawItAgain(0);  // no drawing began
    gate.release(1000);
    aChangeDrawsItAgain(1);
}

// A picture that cannot be made on the drawing thread (its image larger
// than the memory the program can hold, as a null image) or whose drawing
// runs out of memory is reported once; the paints that follow (an expose,
// the pointer) show the net without planes and do not draw it again, and
// once asked for again it is drawn.
void TestStereonetBackground::aFailedPictureIsReportedOnceNotDrawnAtEachPaint_data()
{
    QTest::addColumn<bool>("imageTooLarge");
    QTest::newRow("image") << true;
    QTest::newRow("drawing") << false;
}
void TestStereonetBackground::aFailedPictureIsReportedOnceNotDrawnAtEachPaint()
{
    QFETCH(bool, imageTooLarge);
    QVERIFY(firstPictureShown());
    auto failing = std::make_shared<std::atomic<bool>>(!imageTooLarge);
    testKnobs().beforeBackgroundDraw = [this, failing] {
        begun.release();
        if (failing->load()) throw std::bad_alloc();
    };
    // 400 × 400 pixels of 4 bytes: 640 000 bytes.
    if (imageTooLarge) testKnobs().memoryLimit = 600000;
    turnDots(35);
    requestRedraw(Canvas::Stereonet);
    QTRY_COMPARE(prompts->messages, QStringList{kNotEnoughMemory});
    QVERIFY(!view->netPending());
    paintsDoNotDrawItAgain(1);
    testKnobs().memoryLimit = 0;
    failing->store(false);
    aChangeDrawsItAgain(2);
}

// A drawing given up keeps its copy until it has read it for the last
// time: held there, after a whole picture drawn and then given up, the next
// picture's copy is made in memory of its own (one copy more), and each
// copy is made again only once its drawing has handed it back; every
// picture shown is the one a drawing on this thread gives.
void TestStereonetBackground::aGivenUpDrawingHandsItsCopyBack()
{
    QVERIFY(firstPictureShown());
    testKnobs().beforeCopyHandedBack = [this] {
        begun.release();
        gate.acquire();
    };
    for (int round = 0; round < 3; ++round) {
        turnDots(20);
        requestRedraw(Canvas::Stereonet);
        QTRY_COMPARE(begun.available(), 1);  // drawn, holding its copy
        begun.acquire();
        const int copies = StereonetModelCopy::count();
        turnDots(15);  // gives it up; the next copy is taken meanwhile
        requestRedraw(Canvas::Stereonet);
        QTRY_COMPARE(StereonetModelCopy::count(), copies + 1);
        QVERIFY(view->netPending());
        gate.release();  // the copy goes back; the next picture is drawn
        QTRY_COMPARE(begun.available(), 1);
        begun.acquire();
        QCOMPARE(StereonetModelCopy::count(), copies + 1);
        gate.release();
        QVERIFY(settled(view));
        QCOMPARE(firstDifference(shownBy(view), drawnAfresh(view)), QString());
    }
}

// A release (Open, Import) while a drawing is on its way: what the drawing
// gives back as it ends goes into memory the canvas no longer keeps, and the
// canvas goes on drawing the right picture with memory of its own.
void TestStereonetBackground::aReleaseHoldsForTheDrawingsOnTheirWay()
{
    QVERIFY(firstPictureShown());
    // A drawing that began before the release, with the inputs it was given.
    const StereonetInputs onItsWay = view->currentInputs().withModelCopy();
    const StereonetPaintMemory* before = onItsWay.memory;
    QVERIFY(before);
    releaseKeptMemory();
    QVERIFY(draw(onItsWay) == draw(in));  // it ends after the release
    const StereonetPaintMemory* after = view->currentInputs().memory;
    QVERIFY(after);
    QVERIFY(after != before);
    turnDots(10);
    requestRedraw(Canvas::Stereonet);
    QVERIFY(settled(view));
    QCOMPARE(firstDifference(shownBy(view), drawnAfresh(view)), QString());
    QCOMPARE(view->currentInputs().memory, after);
}

// A drawing given its copy of the model reads nothing else of it: the
// screen's net, the SVG document and the printed page of the copy stay the
// same whatever becomes of the model afterwards, while the live model's
// net shows each change.
void TestStereonetBackground::theDrawingReadsOnlyItsCopy()
{
    fillPlanes(in, 200);
    const StereonetInputs copied = in.withModelCopy();
    auto svgOf = [](const StereonetInputs& with) {
        QString text;
        QTextStream out(&text);
        writeStereonetSvg(out, with);
        out.flush();
        return text;
    };
    auto pageOf = [](const StereonetInputs& with) {
        QImage page(600, 600, QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::white);
        QPainter p(&page);
        drawStereonetPrintPage(p, with);
        p.end();
        return page;
    };
    const QString svg = svgOf(copied);
    const QImage net = draw(copied), page = pageOf(copied);
    QCOMPARE(svgOf(in), svg);
    QCOMPARE(firstDifference(net, draw(in)), QString());

    turnDots(50);  // shear and traction directions
    plane[3].drawn = false;
    plane[5].selected = true;
    sig[1].axisTrd = 33;
    sig[1].axisPlg = 20;
    QVERIFY(svgOf(in) != svg);
    QVERIFY(draw(in) != net);
    QCOMPARE(svgOf(copied), svg);
    QCOMPARE(firstDifference(draw(copied), net), QString());
    QCOMPARE(firstDifference(pageOf(copied), page), QString());

    tensorCalculated = false;  // no planes, no axes
    setPlaneCount(10);
    QVERIFY(svgOf(in) != svg);
    QCOMPARE(svgOf(copied), svg);
    QCOMPARE(firstDifference(draw(copied), net), QString());
    QCOMPARE(firstDifference(pageOf(copied), page), QString());
}

// In the real windows, with an analysis of 40 000 planes opened: taking the
// copy for the drawing thread runs out of memory; the user is told, the
// program goes on, and the next change draws the net.
void TestStereonetBackground::inTheWindowsAFailedStartIsReportedAndTheProgramGoesOn()
{
    if (coreCount() < 2) QSKIP("work over the cores needs two of them to split");
    delete host;
    host = nullptr;
    view = nullptr;
    WindowTest::ChainFixture chain;
    QVERIFY(chain.startChain());
    const int n = 40000;
    QByteArray rows;
    for (int i = 1; i <= n; ++i)
        rows += QByteArray::number(std::fmod(23.0 * i, 360.0)) + '\t' + QByteArray::number(5 + (7 * i) % 80) +
                "\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n";
    const QString path = chain.file(QStringLiteral("many.txt"),
                                    WindowTest::analysis("100\t0\t0\t50\t90\t0\t20\t0\t90\t0\t0\t0\t0\t0", rows, n));
    QVERIFY(!path.isEmpty());
    QVERIFY(chain.open(path));
    TensorWindow* t = chain.ctrlT();
    QVERIFY(t);
    StereonetView* net = t->Canvas1;
    testKnobs().backgroundPlanes = 0;
    QVERIFY(settled(net));
    QCoreApplication::processEvents();  // nothing else waits

    MainMenuBar::instance().setChecked(QStringLiteral("StereonetTractions"), true);
    requestRedraw(Canvas::Stereonet);
    net->repaint();
    QVERIFY(net->netPending());
    testKnobs().failNextTeam = true;
    QCoreApplication::processEvents();
    QVERIFY(!testKnobs().failNextTeam);
    QVERIFY(!net->netPending());
    QTRY_COMPARE(WindowTest::fake().messages.count(kNotEnoughMemory), 1);

    MainMenuBar::instance().setChecked(QStringLiteral("StereonetPoles"), false);
    requestRedraw(Canvas::Stereonet);
    QVERIFY(settled(net));
    QCOMPARE(firstDifference(shownBy(net), drawnAfresh(net)), QString());
    QCOMPARE(WindowTest::fake().messages.count(kNotEnoughMemory), 1);
    chain.endChain();
}

QTEST_MAIN(TestStereonetBackground)
#include "test_stereonetbackground.moc"
