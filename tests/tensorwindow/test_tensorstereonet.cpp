// The stereonet inside the "Stress Tensor" window, driven as a user drives
// it: a tensor typed and calculated, planes added in the main window and
// turned in the plane table, the canvas painted into an image, the Plot >
// Stereonet switches, File > Save SVG with either window in front, and a
// plane chosen in the main window highlighted on the net. Positions are
// the equal-area points worked out by hand.
#include "tensorwindow/chainfixture.h"
#include "stereonetfixture.h"

#include "app/planecommands.h"
#include "model/bigmemory.h"
#include "mainwindow/diagramcanvas.h"
#include "tensorwindow/stereonetview.h"
#include "tensorwindow/planesdetail.h"
#include "ui/mainwindowlink.h"
#include "tensorwindow/planetable.h"
#include "tensorwindow/tensorwindow.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <functional>

#include <cmath>

using namespace Corvale;
using WindowTest::fake;

namespace {

// The net of the form's 270 × 270 canvas: radius 125 about (135, 135).
constexpr double kR = 125, kC = 135;

QPointF at(double trend, double plunge)
{
    double x = 0, y = 0;
    netfixture::project(trend, plunge, kR, kC, kC, x, y);
    return {x, y};
}

QImage paintedCanvas(TensorWindow* t)
{
    QImage img(t->Canvas1->size(), QImage::Format_RGB32);
    img.fill(Qt::gray);
    t->Canvas1->render(&img);
    return img;
}

// Whether a pixel within `radius` of p matches.
template <class Pred>
bool near(const QImage& img, QPointF p, int radius, Pred pred)
{
    const int x0 = static_cast<int>(std::lround(p.x())), y0 = static_cast<int>(std::lround(p.y()));
    for (int y = y0 - radius; y <= y0 + radius; ++y)
        for (int x = x0 - radius; x <= x0 + radius; ++x)
            if (img.valid(x, y) && pred(img.pixel(x, y))) return true;
    return false;
}

bool dark(QRgb c) { return qRed(c) < 170 && qGreen(c) < 170 && qBlue(c) < 170; }  // a 1-px line drawn across two pixels is mid-grey
bool reddish(QRgb c) { return qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90; }
bool greenish(QRgb c) { return qGreen(c) > 200 && qRed(c) < 90 && qBlue(c) < 90; }
bool yellowish(QRgb c) { return qRed(c) > 220 && qGreen(c) > 190 && qBlue(c) < 100; }

QString svgRootAttribute(const QString& path, const QString& name)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    QXmlStreamReader r(&f);
    while (r.readNextStartElement())
        return r.attributes().value(name).toString();
    return QString();
}

}  // namespace

class TestTensorStereonet : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void showsTheTensorAndPlanes();
    void switchesRedrawTheNet();
    void saveSvgFollowsTheFrontWindow();
    void planeChosenInTheMainWindowIsHighlighted();
    void rowsSelectedInTheTableRedrawTheNet();
    void zeroShearHasNoDirection();
    void outputsShowTheProgramBusy_data();
    void outputsShowTheProgramBusy();

private:
    // σ1 = 100 north, σ2 = 50 east, σ3 = 20 down (or the diagonal given),
    // typed and calculated.
    void calculate(const QStringList& diagonal = {QStringLiteral("100"), QStringLiteral("50"), QStringLiteral("20")});
    // Adds a plane in the main window and turns it to strike/dip in the table.
    void addPlane(const QString& strike, const QString& dip);
    void bringToFront(QWidget* w);
    void moveOnCanvas(QPointF p, Qt::MouseButtons buttons = Qt::NoButton);

    Window1* w = nullptr;
    TensorWindow* t = nullptr;
};

void TestTensorStereonet::init()
{
    w = WindowTest::freshWindow();
    QVERIFY(w);
    t = &tensorWindowInstance();
    bringToFront(t);
}

void TestTensorStereonet::cleanup()
{
    setTensorWindowFactory(nullptr);
    destroyTensorWindow();
    t = nullptr;
    WindowTest::tearDown();
}

void TestTensorStereonet::bringToFront(QWidget* win)
{
    win->show();
    win->raise();
    win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win));
    setFrontmostWindow(win);
}

void TestTensorStereonet::moveOnCanvas(QPointF p, Qt::MouseButtons buttons)
{
    QMouseEvent e(QEvent::MouseMove, p, t->Canvas1->mapToGlobal(p), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(t->Canvas1, &e);
}

void TestTensorStereonet::calculate(const QStringList& diagonal)
{
    for (int i = 0; i < 9; ++i) t->TextField[i + 1]->setText(i % 4 == 0 ? diagonal[i / 4] : QStringLiteral("0"));
    QTest::mouseClick(t->PushButton1, Qt::LeftButton);
    QVERIFY(tensorCalculated);
}

void TestTensorStereonet::addPlane(const QString& strike, const QString& dip)
{
    PlaneCommands::CalculateAddPlane_Action();
    const int row = t->Listbox2->model()->rowCount() - 1;
    QVERIFY(row >= 0);
    t->Listbox2->model()->setData(t->Listbox2->model()->index(row, 2), dip);
    t->Listbox2->model()->setData(t->Listbox2->model()->index(row, 1), strike);
    QCoreApplication::processEvents();
}

// After Calculate the canvas holds the net, the three axes and the planes'
// great circles and poles where the projection puts them.
void TestTensorStereonet::showsTheTensorAndPlanes()
{
    QVERIFY(t->Canvas1->isVisible());
    QCOMPARE(t->Canvas1->geometry(), QRect(382, 144, 270, 270));
    QCOMPARE(services().canvasWidgets[static_cast<int>(Canvas::Stereonet)].data(),
             static_cast<QWidget*>(t->Canvas1));

    // Before a tensor: the net alone, no red anywhere.
    QImage img = paintedCanvas(t);
    QVERIFY(near(img, {kC, kC - kR - 3}, 1, dark));  // north tick
    QVERIFY(near(img, {kC - kR, kC}, 1, dark));      // primitive circle, west
    QVERIFY(!near(img, {kC, kC}, 135, reddish));

    calculate();
    addPlane(QStringLiteral("30"), QStringLiteral("60"));
    img = paintedCanvas(t);
    // σ1 at the north end of the primitive, σ2 at its east end, σ3 at the
    // centre, each with its label 5 px right of and below it.
    QVERIFY(near(img, at(0, 0), 2, reddish));
    QVERIFY(near(img, at(90, 0), 2, reddish));
    QVERIFY(near(img, {kC, kC}, 2, reddish));
    QVERIFY(near(img, {kC + 9, kC + 1}, 4, reddish));  // "σ3" starts at (140, 140)
    // The great circle of 30/60: both strike ends on the primitive and the
    // dip direction 120 at plunge 60; the pole 300/30. Off the circle, white.
    QVERIFY(near(img, at(30, 0), 1, dark));
    QVERIFY(near(img, at(210, 0), 1, dark));
    QVERIFY(near(img, at(120, 60), 1, dark));
    // Another line of the plane: trend 75 has the apparent dip atan(tan 60° · sin 45°).
    QVERIFY(near(img, at(75, std::atan(std::sqrt(3.0) * std::sqrt(0.5)) * 180 / netfixture::kPiExact), 1, dark));
    QVERIFY(near(img, at(300, 30), 1, dark));
    QVERIFY(!near(img, at(120, 30), 3, dark));
    QCOMPARE(img.pixel(qRound(at(120, 30).x()), qRound(at(120, 30).y())), qRgb(255, 255, 255));

    // The hover read-out of the centre, then a drag from 75 px north of the
    // centre to 75 px east of it: two lines of plunge p = 90° − 2·asin(75 /
    // (125·√2)) at trends 0 and 90, acos(sin²p) apart, with the arc through
    // trend 45 at plunge atan(√2·tan p).
    QVERIFY(!near(img, {5, 260}, 5, dark));
    moveOnCanvas({135, 135});
    QCOMPARE(t->Canvas1->readoutText(), QStringLiteral("T&P= 090, 090"));
    QVERIFY(near(paintedCanvas(t), {8, 260}, 5, dark));  // written at (5, H − 5)
    const double deg = 180 / netfixture::kPiExact;
    const double p = 90 - 2 * std::asin(75 / (125 * std::sqrt(2.0))) * deg;
    const double angle = std::acos(std::pow(std::sin(p / deg), 2)) * deg;
    const QPointF middle = at(45, std::atan(std::sqrt(2.0) * std::tan(p / deg)) * deg);
    QTest::mousePress(t->Canvas1, Qt::LeftButton, Qt::NoModifier, QPoint(135, 60));
    moveOnCanvas({210, 135}, Qt::LeftButton);
    QCOMPARE(t->Canvas1->readoutText(),
             QStringLiteral("angle= ") + QString::number(qRound(angle)).rightJustified(3, QLatin1Char('0')));
    QVERIFY(near(paintedCanvas(t), middle, 1, dark));
    QVERIFY(!near(img, middle, 3, dark));
    QTest::mouseRelease(t->Canvas1, Qt::LeftButton, Qt::NoModifier, QPoint(258, 135));
    QVERIFY(t->Canvas1->hasFocus());
}

// Plot > Stereonet items, chosen with the tensor window in front, switch
// their symbols and ask for a redraw.
void TestTensorStereonet::switchesRedrawTheNet()
{
    calculate();
    addPlane(QStringLiteral("30"), QStringLiteral("60"));
    MainMenuBar& bar = MainMenuBar::instance();
    const QPointF circle = at(120, 60);
    // Traction on the plane with pole n = (0.433, −0.75, 0.5) north, east,
    // down: σ·n = (43.3, −37.5, 10), trend 319.1°, plunge 9.9°.
    const double tn = 100 * 0.4330127, te = 50 * -0.75, td = 20 * 0.5;
    const double tTrend = 360 + std::atan2(te, tn) * 180 / netfixture::kPiExact;
    const double tPlunge = std::asin(td / std::sqrt(tn * tn + te * te + td * td)) * 180 / netfixture::kPiExact;
    const QPointF traction = at(tTrend, tPlunge);

    QImage img = paintedCanvas(t);
    QVERIFY(near(img, circle, 1, dark));
    QVERIFY(!near(img, traction, 3, greenish));  // "Tractions" starts clear

    int redraws = redrawCount(Canvas::Stereonet);
    QVERIFY(bar.choose(QStringLiteral("StereonetPlanes")));
    QVERIFY(!bar.checked(QStringLiteral("StereonetPlanes")));
    QVERIFY(redrawCount(Canvas::Stereonet) > redraws);
    img = paintedCanvas(t);
    QVERIFY(!near(img, circle, 3, dark));
    QVERIFY(near(img, at(300, 30), 1, dark));  // the pole stays

    redraws = redrawCount(Canvas::Stereonet);
    QVERIFY(bar.choose(QStringLiteral("StereonetTractions")));
    QVERIFY(redrawCount(Canvas::Stereonet) > redraws);
    img = paintedCanvas(t);
    QVERIFY2(near(img, traction, 2, greenish), qPrintable(QStringLiteral("%1 %2").arg(tTrend).arg(tPlunge)));

    QVERIFY(bar.choose(QStringLiteral("StereonetPrincipalStresses")));
    QVERIFY(bar.choose(QStringLiteral("StereonetPlanes")));
    img = paintedCanvas(t);
    QVERIFY(near(img, circle, 1, dark));
    QVERIFY(!near(img, at(0, 0), 3, reddish));
    QVERIFY(!near(img, {kC, kC}, 3, reddish));

    // With the main window in front the switches are not the main window's.
    bringToFront(w);
    QVERIFY(!bar.route(QStringLiteral("StereonetPlanes")));
    QVERIFY(bar.checked(QStringLiteral("StereonetPlanes")));
}

// File > Save SVG writes the diagram of the window in front; its caption
// names that diagram.
void TestTensorStereonet::saveSvgFollowsTheFrontWindow()
{
    calculate();
    addPlane(QStringLiteral("30"), QStringLiteral("60"));
    QTemporaryDir dir;
    MainMenuBar& bar = MainMenuBar::instance();

    QCOMPARE(bar.caption(QStringLiteral("FileSaveSVG")), QStringLiteral("Save Stereonet SVG"));
    const QString net = dir.filePath(QStringLiteral("net.svg"));
    fake().saveAnswers = {net};
    QVERIFY(bar.choose(QStringLiteral("FileSaveSVG")));
    QCOMPARE(fake().defaultNames.value(0), QStringLiteral("CorvaleStereonet.svg"));
    QCOMPARE(svgRootAttribute(net, QStringLiteral("width")), QStringLiteral("270"));
    QFile f(net);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.contains("polyline"));  // the plane's great circle
    QVERIFY(text.contains("σ1"));

    bringToFront(w);
    QCOMPARE(bar.caption(QStringLiteral("FileSaveSVG")), QStringLiteral("Save Mohr Circle SVG"));
    const QString mohr = dir.filePath(QStringLiteral("mohr.svg"));
    fake().saveAnswers = {mohr};
    QVERIFY(bar.choose(QStringLiteral("FileSaveSVG")));
    QCOMPARE(fake().defaultNames.value(1), QStringLiteral("CorvaleCircles.svg"));
    QVERIFY(QFile::exists(mohr));
    QCOMPARE(svgRootAttribute(mohr, QStringLiteral("width")), QString::number(w->Canvas1->width()));

    // Back to the tensor window: its caption and its diagram again.
    bringToFront(t);
    QCOMPARE(bar.caption(QStringLiteral("FileSaveSVG")), QStringLiteral("Save Stereonet SVG"));
    fake().saveAnswers = {net};
    QVERIFY(bar.choose(QStringLiteral("FileSaveSVG")));
    QCOMPARE(fake().defaultNames.value(2), QStringLiteral("CorvaleStereonet.svg"));

    // Copy with the focus in one of the tensor window's fields is that
    // field's own Copy: no stereonet goes to the clipboard.
    int pdfCopies = 0;
    services().setClipboard = [&pdfCopies](QMimeData* data) {
        if (data->hasFormat(QStringLiteral("application/pdf"))) ++pdfCopies;
        delete data;
    };
    int kept = 0;
    const KeptMemory probe([&kept] { ++kept; });
    t->TextField[1]->setFocus();
    bar.route(QStringLiteral("EditCopy"));
    QCOMPARE(pdfCopies, 0);
    QCOMPARE(kept, 0);
    // With the focus on the net, the net goes, in the room of the buffers
    // the last paints kept.
    t->Canvas1->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(t->Canvas1->stereonetHasFocus());
    QVERIFY(bar.route(QStringLiteral("EditCopy")));
    QCOMPARE(pdfCopies, 1);
    QCOMPARE(kept, 1);
}

// Save PDF, Save SVG, Copy and Print of either window: the picture of the
// dialog (or the menu) does not stay on the screen while the output is made
// (the window in front is drawn again, under the wait cursor, before the
// output exists), and when the output is made the cursor comes back and the
// window is drawn again.
void TestTensorStereonet::outputsShowTheProgramBusy_data()
{
    QTest::addColumn<bool>("tensor");
    QTest::addColumn<QString>("command");
    for (const bool tensor : {false, true})
        for (const char* command : {"FileSavePDF", "FileSaveSVG", "EditCopy", "FilePrint"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(tensor ? "tensor window" : "main window", command)))
                << tensor << QString::fromLatin1(command);
}
void TestTensorStereonet::outputsShowTheProgramBusy()
{
    QFETCH(bool, tensor);
    QFETCH(QString, command);
    calculate();
    addPlane(QStringLiteral("30"), QStringLiteral("60"));
    QWidget* front = tensor ? static_cast<QWidget*>(t) : w;
    bringToFront(front);
    QTemporaryDir dir;
    const QString out = dir.filePath(command == QLatin1String("FileSaveSVG") ? QStringLiteral("out.svg") : QStringLiteral("out.pdf"));
    bool copied = false;
    services().setClipboard = [&copied](QMimeData* data) {
        copied = true;
        delete data;
    };
    fake().saveAnswers = {out};
    fake().pageSetupAnswers << true;
    fake().printAnswers << true;
    fake().printToPdf = out;
    if (command == QLatin1String("EditCopy")) {
        if (tensor) {
            t->Canvas1->setFocus(Qt::MouseFocusReason);
            QTRY_VERIFY(t->Canvas1->stereonetHasFocus());
        } else {
            w->plotHasFocus = true;
        }
    }
    const std::function<bool()> made = [&] { return copied || QFileInfo(out).size() > 0; };
    // The paints of the window in front, and what showed as each came.
    struct Paints : QObject {
        QWidget* window = nullptr;
        std::function<bool()> made;
        bool busyBefore = false, after = false;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            auto* widget = qobject_cast<QWidget*>(o);
            if (e->type() != QEvent::Paint || !widget || widget->window() != window) return false;
            const bool busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            if (busy && !made()) busyBefore = true;
            if (made()) after = true;
            return false;
        }
    } paints;
    paints.window = front;
    paints.made = made;
    QTRY_VERIFY(!QApplication::overrideCursor());
    qApp->installEventFilter(&paints);
    QVERIFY(MainMenuBar::instance().route(command));
    QVERIFY(made());
    QVERIFY(paints.busyBefore);
    QTRY_VERIFY(!QApplication::overrideCursor());
    QTRY_VERIFY(paints.after);
    qApp->removeEventFilter(&paints);
}

// Choosing a plane in the main window's selector highlights its great
// circle and pole on the net; the other plane keeps none.
void TestTensorStereonet::planeChosenInTheMainWindowIsHighlighted()
{
    calculate();
    addPlane(QStringLiteral("30"), QStringLiteral("60"));
    addPlane(QStringLiteral("200"), QStringLiteral("40"));
    bringToFront(w);
    const int redraws = redrawCount(Canvas::Stereonet);
    WindowTest::userChooses(w->PopupMenu3, 2);
    QCOMPARE(WindowTest::planeSelection(), QStringLiteral("01"));
    QVERIFY(redrawCount(Canvas::Stereonet) > redraws);

    const QImage img = paintedCanvas(t);
    // Plane 2: dip direction 290 at 40, pole 110/50; plane 1: pole 300/30.
    QVERIFY(near(img, at(110, 50), 5, yellowish));
    QVERIFY(near(img, at(290, 40), 3, yellowish));
    QVERIFY(!near(img, at(300, 30), 5, yellowish));
    QVERIFY(!near(img, at(120, 60), 3, yellowish));
}

// Selecting rows of the plane table moves the halo on the net at once: the
// net is redrawn with the selection, not when the pointer next moves.
void TestTensorStereonet::rowsSelectedInTheTableRedrawTheNet()
{
    calculate();
    addPlane(QStringLiteral("30"), QStringLiteral("60"));
    addPlane(QStringLiteral("200"), QStringLiteral("40"));
    bringToFront(t);
    QCoreApplication::processEvents();
    for (int row : {1, 0}) {
        const int redraws = redrawCount(Canvas::Stereonet);
        const QRect cell = t->Listbox2->visualRect(t->Listbox2->model()->index(row, 0));
        QTest::mouseClick(t->Listbox2->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QVERIFY(plane[std::size_t(row + 1)].selected);
        QVERIFY(!plane[std::size_t(2 - row)].selected);
        QVERIFY2(redrawCount(Canvas::Stereonet) > redraws, "row " + QByteArray::number(row));
    }
    // Plane 1 selected: its pole 300/30 haloed, plane 2's pole 110/50 not.
    const QImage img = paintedCanvas(t);
    QVERIFY(near(img, at(300, 30), 5, yellowish));
    QVERIFY(!near(img, at(110, 50), 5, yellowish));
}

// σ 50/30/10 on north, east and down. A plane typed at 90° to σ1 and σ2
// (0° to σ3) has its pole on σ3: traction 10 straight down and no shear, so
// no direction and no dot for it (the degree constant leaves its cosines of
// 90° at about 5e-13, a shear of 2e-11 with a direction of noise). Plane 2 (strike 0, dip 45, pole (0, −1, 1)/√2)
// has the traction (0, −30, 10)/√2 and, stored along c = (n·t)n − t = (0, 10,
// 10)/√2 for its positive shear of 10, the shear direction 90/45: its blue
// dot is the only one, on the net and in the SVG, and Plane Detail leaves
// plane 1's shear direction blank.
void TestTensorStereonet::zeroShearHasNoDirection()
{
    calculate({QStringLiteral("50"), QStringLiteral("30"), QStringLiteral("10")});
    QCOMPARE(mainWindow().addPlane(90, 90, 0), std::int64_t(1));
    addPlane(QStringLiteral("0"), QStringLiteral("45"));
    const auto bluish = [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 90 && qGreen(c) < 90; };
    const QImage img = paintedCanvas(t);
    QVERIFY(near(img, at(90, 45), 2, bluish));
    int blue = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) blue += bluish(img.pixel(x, y)) ? 1 : 0;
    // One dot: a 5-pixel disc.
    QVERIFY2(blue > 0 && blue <= 25, QByteArray::number(blue));

    QTemporaryDir dir;
    const QString net = dir.filePath(QStringLiteral("net.svg"));
    fake().saveAnswers = {net};
    QVERIFY(MainMenuBar::instance().choose(QStringLiteral("FileSaveSVG")));
    QFile f(net);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QCOMPARE(text.count("fill:#0000ff"), qsizetype(1));

    WindowTest::clickTableRow(t->Listbox2, 0);
    QCOMPARE(WindowTest::planeSelection(), QStringLiteral("10"));
    QVERIFY(MainMenuBar::instance().route(QStringLiteral("WindowPlaneDetail")));
    PlanesDetailWindow* sheet = planesDetailWindow();
    QVERIFY(sheet);
    QCOMPARE(sheet->Listbox1->rowCount(), 3);
    QCOMPARE(sheet->Listbox1->item(0, 2)->text(), QStringLiteral("10"));
    QCOMPARE(sheet->Listbox1->item(0, 4)->text(), QStringLiteral("90"));  // straight down
    QCOMPARE(sheet->Listbox1->item(2, 1)->text(), QStringLiteral("Shear Stress"));
    QCOMPARE(sheet->Listbox1->item(2, 2)->text(), QStringLiteral("0"));
    for (int c = 3; c < 8; ++c) QCOMPARE(sheet->Listbox1->item(2, c)->text(), QString());
    sheet->close();
}

QTEST_MAIN(TestTensorStereonet)
#include "test_tensorstereonet.moc"
