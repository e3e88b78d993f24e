// A change of selection on the stereonet canvas draws again only the
// pixels the halos it turns on or off cover, and the canvas then shows,
// pixel for pixel, what a whole repaint shows; any other change (a strike,
// a check mark, a colour, the highlight) draws the whole net. Checked on
// the canvas alone with planes of many colours, and in the real "Stress
// Tensor" window by clicks on the rows of its plane table.
#include "netpictures.h"
#include "stereonetfixture.h"
#include "tensorwindow/chainfixture.h"

#include "app/planecommands.h"
#include "model/bigmemory.h"
#include "mohr/stressonplane.h"
#include "ui/menubar.h"
#include "ui/planelistmodel.h"
#include "tensorwindow/planetable.h"
#include "tensorwindow/stereonetview.h"
#include "ui/services.h"

#include <QPainter>
#include <QPushButton>
#include <QtTest>

#include <functional>

using namespace netfixture;
using namespace netpictures;

namespace {

// Plane i in 1..n: strikes and dips spread over the net (plane 1 nearly
// flat: its circle runs along the primitive; plane 2 vertical, north–south,
// through σ3's dot and label at the centre and σ1's at the north end, its
// pole on the primitive), shear and traction directions of their own,
// stresses that give every slip-tendency colour, every 13th plane unchecked.
// Selects the planes of a step ("3,7") the other way.
void toggleSelection(const QString& step)
{
    for (const QString& n : step.split(QLatin1Char(','))) {
        aPlane& p = plane[static_cast<std::size_t>(n.toInt())];
        p.selected = !p.selected;
    }
}

void fillPlanes(StereonetInputs& in, int n)
{
    for (int k = 1; k <= n; ++k) {
        double strike = std::fmod(37.3 * k, 360.0), dip = 3 + std::fmod(13.7 * k, 86.0);
        if (k == 1) strike = 200, dip = 1;
        if (k == 2) strike = 0, dip = 90;
        addPlane(in, strike, dip, k % 13 != 0);
        aPlane& p = plane[static_cast<std::size_t>(k)];
        p.shearTrd = std::fmod(strike + 90, 360.0);
        p.shearPlg = dip * 0.8;
        p.tractionTrd = std::fmod(strike + 200 + 3.0 * k, 360.0);
        p.tractionPlg = std::fmod(7.0 * k, 90.0);
        p.normal = 10 + std::fmod(3.1 * k, 20.0);
        p.shear = std::fmod(2.3 * k, 15.0);
    }
    plotSlipTendancy = true;
    slideFriction = 0.6;
}

// A fresh main window with `planes` planes in a fan of strikes and dips,
// and the tensor window open and calculated (σ 30, 10, 20 along the axes)
// with its first tab shown; `shear` puts the shear directions on the net
// first. Null when a step fails.
TensorWindow* calculatedTensorWindow(int planes, bool shear)
{
    resetModel();
    if (!WindowTest::freshWindow()) return nullptr;
    for (int i = 0; i < planes; ++i) PlaneCommands::CalculateAddPlane_Action();
    for (std::int64_t i = 1; i <= nPlanes; ++i)
        WindowTest::orient(i, std::fmod(29.0 * double(i), 360.0), 5 + std::fmod(11.0 * double(i), 85.0));
    TensorWindow* t = WindowTest::openTensorWindow();
    if (!t) return nullptr;
    if (shear) MainMenuBar::instance().setChecked(QStringLiteral("StereonetTmaxonplane"), true);
    const char* nine[] = {"30", "0", "0", "0", "10", "0", "0", "0", "20"};
    for (int i = 0; i < 9; ++i) t->TextField[i + 1]->setText(QString::fromLatin1(nine[i]));
    QTest::mouseClick(t->PushButton1, Qt::LeftButton);
    if (!tensorCalculated) return nullptr;
    t->TabPanel1->setCurrentIndex(0);
    QCoreApplication::processEvents();
    return t;
}

}  // namespace

class TestStereonetPatch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void selectionDrawsOnlyItsHalos_data();
    void selectionDrawsOnlyItsHalos();
    void selectionAfterAnotherNet_data();
    void selectionAfterAnotherNet();
    void selectionAfterKeptMemoryReleased_data();
    void selectionAfterKeptMemoryReleased();
    void otherChangesDrawTheWholeNet_data();
    void otherChangesDrawTheWholeNet();
    void rowClicksInTheTensorWindow();
    void selectionAfterOtherChanges_data();
    void selectionAfterOtherChanges();

private:
    void patchEachStep(int planes, const QString& steps, const std::function<void()>& between);

    QWidget* host = nullptr;
    StereonetView* view = nullptr;
    StereonetInputs in;
};

void TestStereonetPatch::init()
{
    resetModel();
    resetServices();
    installFakePrompter();
    host = new QWidget;
    host->resize(672, 530);
    view = new StereonetView(host);
    view->setGeometry(10, 10, 400, 400);
    in = allOn();
    view->inputs = [this] { return in; };
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host));
    setAxes();
}

void TestStereonetPatch::cleanup()
{
    delete host;
    host = nullptr;
    view = nullptr;
    resetModel();
}

void TestStereonetPatch::selectionDrawsOnlyItsHalos_data()
{
    QTest::addColumn<int>("planes");
    QTest::addColumn<QString>("steps");  // each step toggles the selection of its planes: "3,7|7"
    QTest::addColumn<bool>("highlight");
    QTest::addColumn<bool>("circles");   // Plot > Stereonet > "Planes" checked
    QTest::addColumn<bool>("patched");   // drawn by its halos, not whole
    // Below 2000 planes the whole net is drawn on one thread, above by bands.
    QTest::newRow("one selected") << 300 << "17" << true << true << true;
    QTest::newRow("one deselected") << 300 << "40" << true << true << true;
    QTest::newRow("several, one by one") << 300 << "17|3,50,120|121,299|50|3,17,121" << true << true << true;
    QTest::newRow("first and last") << 300 << "1,300|1|300" << true << true << true;
    QTest::newRow("through the axes and their labels") << 300 << "2|2" << true << true << true;
    QTest::newRow("an unchecked plane") << 300 << "13,14|13,15" << true << true << true;
    QTest::newRow("highlight off") << 300 << "17,40|1,2" << false << true << true;
    QTest::newRow("many planes, drawn by bands") << 2500 << "7|2400,2|1,2500" << true << true << true;
    QTest::newRow("poles without great circles") << 300 << "17|3,40" << true << false << true;
    // Past a few thousand planes the planes are worked out batch by batch,
    // and a halo low in the order lies buried under the planes after it.
    QTest::newRow("an early plane under thousands") << 20000 << "3|3,5|5" << true << true << true;
    QTest::newRow("changed planes batches apart") << 20000 << "5,12000|12000,19000|5,17999" << true << true << true;
    QTest::newRow("the last plane and the first") << 20000 << "20000|1,20000|1" << true << true << true;
    QTest::newRow("poles alone, batches apart") << 20000 << "19990|19990,15000" << true << false << true;
    QTest::newRow("more than 64 at once") << 300 << "101,102,103,104,105,106,107,108,109,110,111,112,113,114,115,"
                                                     "116,117,118,119,120,121,122,123,124,125,126,127,128,129,130,"
                                                     "131,132,133,134,135,136,137,138,139,140,141,142,143,144,145,"
                                                     "146,147,148,149,150,151,152,153,154,155,156,157,158,159,160,"
                                                     "161,162,163,164,165"
                                          << true << true << false;
}

// After each step the canvas equals a whole repaint pixel for pixel, and it
// was brought there by drawing the changed halos' pixels only (none at all
// with the highlight off).
void TestStereonetPatch::selectionDrawsOnlyItsHalos()
{
    QFETCH(int, planes);
    QFETCH(QString, steps);
    QFETCH(bool, highlight);
    QFETCH(bool, circles);
    QFETCH(bool, patched);
    fillPlanes(in, planes);
    in.highlightPlane = highlight;
    in.planes = circles;
    plane[40].selected = plane[200].selected = true;
    QImage before = shownBy(view);
    QCOMPARE(firstDifference(before, drawnAfresh(view)), QString());

    for (const QString& step : steps.split(QLatin1Char('|'))) {
        const int paints = view->netPaintCount(), patches = view->netPatchCount();
        toggleSelection(step);
        requestRedraw(Canvas::Stereonet);
        const QImage after = shownBy(view);
        QCOMPARE(firstDifference(after, drawnAfresh(view)), QString());
        QCOMPARE(view->netPaintCount(), paints + 1);
        QCOMPARE(view->netPatchCount(), patches + (patched ? 1 : 0));
        // A halo turned on or off shows; without the highlight nothing does.
        QCOMPARE(after != before, highlight);
        before = after;
    }
}

void TestStereonetPatch::selectionAfterAnotherNet_data()
{
    QTest::addColumn<int>("planes");
    QTest::addColumn<QString>("steps");
    QTest::newRow("few planes") << 300 << "17|3,50,120|1,300";
    QTest::newRow("many planes, drawn from the last ones") << 20000 << "10000|7,19999|20000";
}

// Another stereonet drawn in between (Copy's page, another canvas) leaves
// the canvas's own picture under its selection as it was: a change of
// selection then draws the selection over that picture, as the whole
// drawing leaves it. (Without that picture the changed planes' pixels are
// drawn again: selectionAfterKeptMemoryReleased.)
void TestStereonetPatch::selectionAfterAnotherNet()
{
    QFETCH(int, planes);
    QFETCH(QString, steps);
    patchEachStep(planes, steps, [this] {
        // Another net: the same planes on a canvas of another size.
        QImage other(150, 150, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&other);
        PainterSurface g(p);
        StereonetInputs small = in;
        small.canvasWidth = small.canvasHeight = 150;
        drawStereonet(g, canvasGeometry(150, 150), small);
    });
}

void TestStereonetPatch::selectionAfterKeptMemoryReleased_data() { selectionAfterAnotherNet_data(); }

// What the canvas keeps between paints (its picture under the selection)
// goes when a step needs the memory (opening a large file): a change of
// selection is then drawn over the pixels of the changed planes' halos,
// great circles and poles, each as the whole drawing leaves it.
void TestStereonetPatch::selectionAfterKeptMemoryReleased()
{
    QFETCH(int, planes);
    QFETCH(QString, steps);
    patchEachStep(planes, steps, [] { releaseKeptMemory(); });
}

// `planes` planes, plane 40 selected; for each step of `steps`, `between`
// runs, the step's planes change their selection, and the canvas patches
// its picture (one paint, one patch) into what a whole drawing gives.
void TestStereonetPatch::patchEachStep(int planes, const QString& steps, const std::function<void()>& between)
{
    fillPlanes(in, planes);
    view->setGeometry(10, 10, 200, 200);
    plane[40].selected = true;
    QImage before = shownBy(view);
    QCOMPARE(firstDifference(before, drawnAfresh(view)), QString());
    for (const QString& step : steps.split(QLatin1Char('|'))) {
        between();
        const int paints = view->netPaintCount(), patches = view->netPatchCount();
        toggleSelection(step);
        requestRedraw(Canvas::Stereonet);
        const QImage after = shownBy(view);
        QCOMPARE(view->netPaintCount(), paints + 1);
        QCOMPARE(view->netPatchCount(), patches + 1);
        QCOMPARE(firstDifference(after, drawnAfresh(view)), QString());
        QVERIFY(after != before);
        before = after;
    }
}

void TestStereonetPatch::otherChangesDrawTheWholeNet_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("strike as the row shows it") << "strike";
    QTest::newRow("dip as the row shows it") << "dip";
    QTest::newRow("check mark") << "unchecked";
    QTest::newRow("colour") << "colour";
    QTest::newRow("shear direction") << "shear";
    QTest::newRow("traction direction") << "traction";
    QTest::newRow("highlight switched off") << "highlight";
    QTest::newRow("poles switched off") << "poles";
    QTest::newRow("plane added") << "added";
}

// A change besides the selection, made together with a change of
// selection, draws the whole net: the picture is the new one everywhere,
// not only where the halos are.
void TestStereonetPatch::otherChangesDrawTheWholeNet()
{
    QFETCH(QString, change);
    fillPlanes(in, 300);
    plane[40].selected = true;
    const QImage before = shownBy(view);
    const int paints = view->netPaintCount(), patches = view->netPatchCount();

    plane[17].selected = true;
    aPlane& p = plane[77];
    if (change == QLatin1String("strike")) {
        in.planeRows[76].strike = QStringLiteral("111.0");
    } else if (change == QLatin1String("dip")) {
        in.planeRows[76].dip = QStringLiteral("12.0");
    } else if (change == QLatin1String("unchecked")) {
        p.drawn = false;
    } else if (change == QLatin1String("colour")) {
        p.shear = 14;  // slip tendency 14 / (10 + 3.1·77 mod 20) / 0.6 ≥ 1: red
        p.normal = 12;
    } else if (change == QLatin1String("shear")) {
        p.shearTrd += 40;
    } else if (change == QLatin1String("traction")) {
        p.tractionPlg = 5;
    } else if (change == QLatin1String("highlight")) {
        in.highlightPlane = false;
    } else if (change == QLatin1String("poles")) {
        in.poles = false;
    } else if (change == QLatin1String("added")) {
        addPlane(in, 123, 45);
    }
    requestRedraw(Canvas::Stereonet);
    const QImage after = shownBy(view);
    QCOMPARE(firstDifference(after, drawnAfresh(view)), QString());
    QVERIFY(after != before);
    QCOMPARE(view->netPaintCount(), paints + 1);
    QCOMPARE(view->netPatchCount(), patches);
}

// In the real tensor window: a click on a row selects its plane alone, a
// Ctrl+click adds one; the net shows each selection as a whole repaint
// would, drawn by its halos.
void TestStereonetPatch::rowClicksInTheTensorWindow()
{
    delete host;
    host = nullptr;
    view = nullptr;
    TensorWindow* t = calculatedTensorWindow(120, false);
    QVERIFY(t);
    StereonetView* net = t->Canvas1;
    QVERIFY(net->isVisible());
    QCOMPARE(firstDifference(shownBy(net), drawnAfresh(net)), QString());

    QAbstractItemView* table = t->Listbox2;
    const struct {
        int row;
        Qt::KeyboardModifiers keys;
    } clicks[] = {{0, Qt::NoModifier}, {3, Qt::NoModifier}, {5, Qt::ControlModifier}, {3, Qt::ControlModifier},
                  {1, Qt::NoModifier}};
    for (const auto& c : clicks) {
        const int paints = net->netPaintCount(), patches = net->netPatchCount();
        const QImage before = shownBy(net);
        WindowTest::clickTableRow(table, c.row, c.keys);
        QCoreApplication::processEvents();
        QVERIFY(plane[static_cast<std::size_t>(c.row) + 1].selected != (c.keys == Qt::ControlModifier && c.row == 3));
        const QImage after = shownBy(net);
        QVERIFY(after != before);
        QCOMPARE(firstDifference(after, drawnAfresh(net)), QString());
        QVERIFY(net->netPaintCount() > paints);
        QCOMPARE(net->netPaintCount() - net->netPatchCount(), paints - patches);  // no whole repaint
    }
    Corvale::setTensorWindowFactory(nullptr);
    destroyTensorWindow();
    WindowTest::tearDown();
}

void TestStereonetPatch::selectionAfterOtherChanges_data()
{
    QTest::addColumn<QString>("change");  // made before the selection, with what it asks of the net
    QTest::addColumn<bool>("byClick");    // the selection made by a row click, else in the main window
    QTest::addColumn<bool>("patched");
    QTest::newRow("nothing else, a click") << "" << true << true;
    QTest::newRow("nothing else, main window") << "" << false << true;
    QTest::newRow("strike edited, a click") << "strike" << true << false;
    QTest::newRow("strike edited, main window") << "strike" << false << false;
    QTest::newRow("check mark, a click") << "unchecked" << true << false;
    QTest::newRow("stresses resolved by the click") << "sigma2" << true << false;
}

// A change of selection asks the net to redraw only what the selection
// alters; any other change made before the paint, announced by a redraw
// request of its own (an edited strike, a check mark) or by a resolution of
// the planes' stresses (σ2 typed in the main window and resolved when the
// click redraws the diagram), still draws the whole net, and the net shows
// what a whole repaint shows.
void TestStereonetPatch::selectionAfterOtherChanges()
{
    QFETCH(QString, change);
    QFETCH(bool, byClick);
    QFETCH(bool, patched);
    delete host;
    host = nullptr;
    view = nullptr;
    // The shear directions on the net: they follow σ2 (the stress ratio).
    TensorWindow* t = calculatedTensorWindow(60, true);
    QVERIFY(t);
    StereonetView* net = t->Canvas1;
    QAbstractItemView* table = t->Listbox2;
    // A first click: the net has drawn a selection before.
    WindowTest::clickTableRow(table, 2);
    QCoreApplication::processEvents();
    QVERIFY(plane[3].selected);
    // The row clicked later in view now: the change and the click reach the
    // net in one paint.
    table->scrollTo(table->model()->index(40, 0));
    QCoreApplication::processEvents();
    const QImage before = shownBy(net);
    QCOMPARE(firstDifference(before, drawnAfresh(net)), QString());
    const int paints = net->netPaintCount(), patches = net->netPatchCount();
    const std::uint64_t resolutions = planeResolutionCount();

    if (change == QLatin1String("strike")) {
        // As an edit of its row does: the plane changed, the net asked to redraw.
        WindowTest::orient(20, 123, 45);
        requestRedraw(Canvas::Stereonet);
    } else if (change == QLatin1String("unchecked")) {
        // Its "Stress on a Plane" item unchecked.
        MainMenuBar::instance().setPlaneChecked(20, false);
        requestRedraw(Canvas::Stereonet);
    } else if (change == QLatin1String("sigma2")) {
        // As σ2's field in the main window stores it, the net not asked.
        sig[2].magnitude = 12;
    }
    if (byClick) {
        WindowTest::clickTableRow(table, 40);
    } else {
        for (std::int64_t i = 1; i <= nPlanes; ++i) plane[static_cast<std::size_t>(i)].selected = i == 41;
        selectedPlanes = {41};
        planeList().selectionAnnounced();
    }
    QVERIFY(plane[41].selected && !plane[3].selected);
    QCoreApplication::processEvents();
    QCOMPARE(planeResolutionCount() != resolutions, change == QLatin1String("sigma2"));
    const QImage after = shownBy(net);
    QCOMPARE(firstDifference(after, drawnAfresh(net)), QString());
    QCOMPARE(net->netPaintCount(), paints + 1);
    QCOMPARE(net->netPatchCount(), patches + (patched ? 1 : 0));
    Corvale::setTensorWindowFactory(nullptr);
    destroyTensorWindow();
    WindowTest::tearDown();
}

QTEST_MAIN(TestStereonetPatch)
#include "test_stereonetpatch.moc"
