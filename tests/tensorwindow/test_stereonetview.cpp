// The stereonet canvas driven through real mouse, keyboard and focus events
// in a stand-in tensor window: hover read-out, drag angle, focus, redraw
// requests, the five Plot > Stereonet switches and the canvas's pixels.
#include "netpictures.h"
#include "stereonetfixture.h"

#include "tensorwindow/stereonetcommands.h"
#include "tensorwindow/stereonetview.h"
#include "model/parallel.h"
#include "support/fakeprompter.h"
#include "support/knobs.h"
#include "ui/menubar.h"
#include "ui/services.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QtTest>

using namespace netfixture;

class TestStereonetView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void registeredAsTheStereonetCanvas();
    void hover_data();
    void hover();
    void dragMeasuresTheAngle();
    void pressAloneKeepsTheHoverReadout();
    void pressOutsideMeasuresNothing_data();
    void pressOutsideMeasuresNothing();
    void focus();
    void switchesToggleAndRedraw();
    void switchesActOnlyForTheirWindow();
    void pixels();
    void netLinesAreCrisp_data();
    void netLinesAreCrisp();
    void pointerRepaintKeepsTheNet_data();
    void pointerRepaintKeepsTheNet();
    void paintOutOfMemoryReported();

private:
    void moveTo(double x, double y, Qt::MouseButtons buttons = Qt::NoButton);
    int colourCount(QRgb colour) const;
    QImage shown() const;
    QImage drawnAfresh() const;

    QWidget* host = nullptr;
    StereonetView* view = nullptr;
    QLineEdit* field = nullptr;
    FakePrompter* fp = nullptr;
    StereonetInputs in;
};

void TestStereonetView::init()
{
    resetModel();
    resetServices();
    fp = &installFakePrompter();
    MainMenuBar::destroy();
    MainMenuBar::instance();
    host = new QWidget;
    host->resize(672, 530);
    field = new QLineEdit(host);
    field->setGeometry(20, 20, 100, 22);
    view = new StereonetView(host);
    view->setGeometry(382, 144, 270, 270);
    in = allOn();
    in.tractions = false;
    view->inputs = [this] { return in; };
    registerStereonetCommands(host, view);
    setStereonetItemDefaults();
    host->show();
    host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host));
    setFrontmostWindow(host);
    services().redrawRequests = {{0, 0}};
}

void TestStereonetView::cleanup()
{
    delete host;
    host = nullptr;
    MainMenuBar::destroy();
    resetModel();
}

void TestStereonetView::moveTo(double x, double y, Qt::MouseButtons buttons)
{
    const QPointF at(x, y);
    QMouseEvent e(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(view, &e);
}

int TestStereonetView::colourCount(QRgb colour) const
{
    const QImage img = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
    return n;
}

void TestStereonetView::registeredAsTheStereonetCanvas()
{
    QCOMPARE(services().canvasWidgets[int(Canvas::Stereonet)].data(), static_cast<QWidget*>(view));
    QCOMPARE(view->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(view->netGeometry().radius, 125.0);
    QCOMPARE(view->netGeometry().cx(), 135.0);
    view->resize(271, 300);
    QCOMPARE(view->netGeometry().radius, 125.5);
    QCOMPARE(view->netGeometry().cy(), 135.5);
    delete view;
    view = nullptr;
    QVERIFY(!services().canvasWidgets[int(Canvas::Stereonet)]);
}

void TestStereonetView::hover_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("text");
    const double k = 125 * std::sqrt(2.0) * std::sin(rad(30));  // plunge 30: 0.7071 R
    QTest::newRow("centre") << 135.0 << 135.0 << "T&P= 090, 090";
    QTest::newRow("east on the primitive") << 260.0 << 135.0 << "T&P= 090, 000";
    QTest::newRow("180/30") << 135.0 << 135 + k << "T&P= 180, 030";
    QTest::newRow("outside") << 3.0 << 3.0 << "";
}

void TestStereonetView::hover()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QString, text);
    moveTo(x, y);
    QCOMPARE(view->readoutText(), text);
    // The canvas draws the read-out at the bottom left, or none off the net.
    RecordingSurface g;
    netpictures::paintView(*view, g);
    const auto texts = ofKind(g.opsIn(QStringLiteral("readout")), Op::Text);
    QCOMPARE(texts.size(), std::size_t(text.isEmpty() ? 0 : 1));
    if (!text.isEmpty()) QCOMPARE(texts[0].text, text);
    QCOMPARE(redrawCount(Canvas::Stereonet), 1);
    QVERIFY(!view->pointer().draggingMouse);
}

void TestStereonetView::dragMeasuresTheAngle()
{
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(135, 10));  // 000/00
    QCOMPARE(redrawCount(Canvas::Stereonet), 0);                               // a press alone repaints nothing
    moveTo(260, 135, Qt::LeftButton);                                          // 090/00
    QVERIFY(view->pointer().draggingMouse);
    QCOMPARE(view->readoutText(), QStringLiteral("angle= 090"));
    QCOMPARE(redrawCount(Canvas::Stereonet), 1);

    // What the canvas draws: the net, then the arc with both arrowheads and
    // the angle at the bottom left.
    RecordingSurface g;
    netpictures::paintView(*view, g);
    const auto ops = g.opsIn(QStringLiteral("readout"));
    const auto lines = ofKind(ops, Op::Line);
    QVERIFY(lines.size() > 40);
    QVERIFY(near(lines.front().x1, 135) && near(lines.front().y1, 10));
    const auto texts = ofKind(ops, Op::Text);
    QCOMPARE(texts.size(), std::size_t(1));
    QCOMPARE(texts[0].text, QStringLiteral("angle= 090"));
    QCOMPARE(texts[0].y1, 265.0);

    // Back onto the press point: nothing but the net; outside: nothing.
    moveTo(135, 10, Qt::LeftButton);
    QCOMPARE(view->readoutText(), QString());
    moveTo(2, 2, Qt::LeftButton);
    QCOMPARE(view->readoutText(), QString());

    // The release ends the drag without a repaint and gives the canvas the focus.
    const int before = redrawCount(Canvas::Stereonet);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QVERIFY(!view->pointer().draggingMouse);
    QCOMPARE(redrawCount(Canvas::Stereonet), before);
    QVERIFY(view->stereonetHasFocus());
    QVERIFY(view->hasFocus());
}

void TestStereonetView::pressAloneKeepsTheHoverReadout()
{
    moveTo(135, 135);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(135, 135));
    QCOMPARE(view->readoutText(), QStringLiteral("T&P= 090, 090"));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(135, 135));
    QCOMPARE(view->readoutText(), QStringLiteral("T&P= 090, 090"));
}

// A press outside the primitive starts no measurement: dragging into the
// net reads out the trend and plunge under the pointer, as hovering does,
// with no arc. At the canvas's corners the press lies beyond √2·R, where
// no line is under it at all.
void TestStereonetView::pressOutsideMeasuresNothing_data()
{
    QTest::addColumn<QPoint>("press");
    // (QTest reads a press at (0, 0) as one at the widget's centre.)
    QTest::newRow("top right corner") << QPoint(269, 0);
    QTest::newRow("bottom left corner") << QPoint(0, 269);
    QTest::newRow("bottom right corner") << QPoint(269, 269);
    QTest::newRow("just outside the primitive") << QPoint(135, 7);
    QTest::newRow("between R and R times root 2") << QPoint(30, 30);
}

void TestStereonetView::pressOutsideMeasuresNothing()
{
    QFETCH(QPoint, press);
    moveTo(180, 160);
    const QString hover = view->readoutText();
    QVERIFY(hover.startsWith(QStringLiteral("T&P= ")));
    moveTo(press.x(), press.y());
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, press);
    for (const QPointF& at : {QPointF(100, 100), QPointF(180, 160)}) moveTo(at.x(), at.y(), Qt::LeftButton);
    QVERIFY(view->pointer().draggingMouse);
    QCOMPARE(view->readoutText(), hover);
    RecordingSurface g;
    netpictures::paintView(*view, g);
    QVERIFY(ofKind(g.opsIn(QStringLiteral("readout")), Op::Line).empty());
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(180, 160));

    // A press inside still measures.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(135, 135));
    moveTo(180, 160, Qt::LeftButton);
    QVERIFY(view->readoutText().startsWith(QStringLiteral("angle= ")));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(180, 160));
}

void TestStereonetView::focus()
{
    field->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(field->hasFocus());
    QVERIFY(!view->stereonetHasFocus());
    QTest::keyClick(field, Qt::Key_Tab);  // Tab reaches the canvas
    QTRY_VERIFY(view->hasFocus());
    QVERIFY(view->stereonetHasFocus());
    // The menu bar taking the focus is not the user leaving the canvas.
    QFocusEvent menu(QEvent::FocusOut, Qt::MenuBarFocusReason);
    QApplication::sendEvent(view, &menu);
    QVERIFY(view->stereonetHasFocus());
    QTest::keyClick(view, Qt::Key_Tab);  // and Tab passes it on
    QTRY_VERIFY(!view->hasFocus());
    QVERIFY(!view->stereonetHasFocus());
}

void TestStereonetView::switchesToggleAndRedraw()
{
    MainMenuBar& bar = MainMenuBar::instance();
    QVERIFY(!bar.checked(QStringLiteral("StereonetTractions")));
    for (const QString& name : stereonetItemNames()) {
        const bool was = bar.checked(name);
        QCOMPARE(was, name != QLatin1String("StereonetTractions"));
        const int before = redrawCount(Canvas::Stereonet);
        QVERIFY(bar.choose(name));
        QCOMPARE(bar.checked(name), !was);
        QCOMPARE(redrawCount(Canvas::Stereonet), before + 1);
        QVERIFY(bar.choose(name));
        QCOMPARE(bar.checked(name), was);
    }
    // The drawing follows the marks: "Tractions" once shows the green dots.
    view->inputs = {};
    setAxes();
    StereonetInputs rows = allOn();
    addPlane(rows, 30, 40);
    bar.appendPlaneItem(1, true);
    plane[1].tractionTrd = 100;
    plane[1].tractionPlg = 30;
    view->inputs = [rows] {
        StereonetInputs x = stereonetInputsFromMenus();
        x.planeRows = rows.planeRows;
        return x;
    };
    QCOMPARE(colourCount(0x00FF00), 0);
    QVERIFY(bar.choose(QStringLiteral("StereonetTractions")));
    QVERIFY(colourCount(0x00FF00) > 4);
    QVERIFY(bar.choose(QStringLiteral("StereonetTractions")));
    QCOMPARE(colourCount(0x00FF00), 0);
}

void TestStereonetView::switchesActOnlyForTheirWindow()
{
    QWidget other;
    setFrontmostWindow(&other);
    MainMenuBar& bar = MainMenuBar::instance();
    QVERIFY(!bar.route(QStringLiteral("StereonetPlanes")));
    QVERIFY(bar.checked(QStringLiteral("StereonetPlanes")));
    QVERIFY(!bar.route(QStringLiteral("WindowPlaneDetail")));
}

// The canvas itself: white background, the black primitive and cross, the
// red axis dot where the hand projection puts σ1.
void TestStereonetView::pixels()
{
    setAxes();
    sig[1].axisTrd = 45;
    sig[1].axisPlg = 30;
    const QImage img = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(img.size(), QSize(270, 270));
    QCOMPARE(img.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
    QVERIFY(qGray(img.pixel(135, 135)) < 100);  // cross
    QVERIFY(qGray(img.pixel(135, 10)) < 160);   // primitive, north
    QVERIFY(qGray(img.pixel(262, 135)) < 100);  // east tick
    double x = 0, y = 0;
    project(45, 30, 125, 135, 135, x, y);
    const QRgb c = img.pixel(int(x), int(y));
    QVERIFY2(qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60, qPrintable(QString::number(c, 16)));
}

// The net's 1-pixel lines are one pixel wide and black: the centre cross
// over pixels 130..140 of row and column 135, the ticks out to pixels 5 and
// 265, the primitive black at its four ends, white on both sides of each.
void TestStereonetView::netLinesAreCrisp_data()
{
    QTest::addColumn<QPoint>("black");
    QTest::addColumn<QPoint>("side");  // from the black pixel to a white one (and the opposite one too)
    QTest::addColumn<bool>("bothSides");  // the primitive meets a tick on its outer side
    QTest::newRow("cross, centre") << QPoint(135, 135) << QPoint(1, 1) << true;
    QTest::newRow("cross, west end") << QPoint(130, 135) << QPoint(0, 1) << true;
    QTest::newRow("cross, east end") << QPoint(140, 135) << QPoint(0, 1) << true;
    QTest::newRow("cross, north end") << QPoint(135, 130) << QPoint(1, 0) << true;
    QTest::newRow("cross, south end") << QPoint(135, 140) << QPoint(1, 0) << true;
    QTest::newRow("west tick") << QPoint(6, 135) << QPoint(0, 1) << true;
    QTest::newRow("east tick") << QPoint(264, 135) << QPoint(0, 1) << true;
    QTest::newRow("north tick") << QPoint(135, 6) << QPoint(1, 0) << true;
    QTest::newRow("south tick") << QPoint(135, 264) << QPoint(1, 0) << true;
    QTest::newRow("primitive, north") << QPoint(135, 10) << QPoint(0, 1) << false;
    QTest::newRow("primitive, south") << QPoint(135, 260) << QPoint(0, -1) << false;
    QTest::newRow("primitive, west") << QPoint(10, 135) << QPoint(1, 0) << false;
    QTest::newRow("primitive, east") << QPoint(260, 135) << QPoint(-1, 0) << false;
}

void TestStereonetView::netLinesAreCrisp()
{
    QFETCH(QPoint, black);
    QFETCH(QPoint, side);
    QFETCH(bool, bothSides);
    const QImage img = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(img.pixel(black) & 0xFFFFFF, 0x000000u);
    if (side == QPoint(1, 1)) return;  // the crossing itself: black all round
    QCOMPARE(img.pixel(black + side) & 0xFFFFFF, 0xFFFFFFu);
    if (bothSides) QCOMPARE(img.pixel(black - side) & 0xFFFFFF, 0xFFFFFFu);
    // Past the ends of the cross and the ticks: white.
    QCOMPARE(img.pixel(129, 135) & 0xFFFFFF, 0xFFFFFFu);
    QCOMPARE(img.pixel(141, 135) & 0xFFFFFF, 0xFFFFFFu);
    QCOMPARE(img.pixel(4, 135) & 0xFFFFFF, 0xFFFFFFu);
    QCOMPARE(img.pixel(266, 135) & 0xFFFFFF, 0xFFFFFFu);
}

// The net of many planes, drawn in bands over the cores, runs out of
// memory in the paint: the canvas shows white, and the failure is told
// after the paint (no message box opens inside it), once while the paints
// keep failing. The next paint draws the whole net, as drawn afresh; a
// failure after that is told again.
void TestStereonetView::paintOutOfMemoryReported()
{
    if (coreCount() < 2) QSKIP("one core: the net is drawn on one thread");
    setAxes();
    for (int k = 0; k < 2400; ++k) addPlane(in, 0.15 * k, 10 + 0.03 * k);
    QImage white(view->size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    const QString told = QStringLiteral("The stereonet could not be drawn: there is not enough memory.");

    testKnobs().failNextTeam = true;
    QCOMPARE(shown(), white);
    QVERIFY(fp->messages.isEmpty());
    QTRY_COMPARE(fp->messages, QStringList{told});
    testKnobs().failNextTeam = true;
    QCOMPARE(shown(), white);
    QCoreApplication::processEvents();
    QCOMPARE(fp->messages.size(), 1);

    QCOMPARE(shown(), drawnAfresh());
    in.poles = false;
    testKnobs().failNextTeam = true;
    QCOMPARE(shown(), white);
    QTRY_COMPARE(fp->messages, (QStringList{told, told}));
}

QTEST_MAIN(TestStereonetView)
#include "test_stereonetview.moc"

QImage TestStereonetView::shown() const
{
    return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The whole canvas drawn by the one stereonet drawing, as a full repaint
// draws it.
QImage TestStereonetView::drawnAfresh() const
{
    QImage img(view->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        PainterSurface g(p);
        netpictures::paintView(*view, g);
        g.flush();
    }
    return img.convertToFormat(QImage::Format_RGB32);
}

void TestStereonetView::pointerRepaintKeepsTheNet_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("redrawsTheNet");
    QTest::newRow("nothing") << QString() << false;
    QTest::newRow("selection") << QStringLiteral("selection") << true;
    QTest::newRow("strike") << QStringLiteral("strike") << true;
    QTest::newRow("dip") << QStringLiteral("dip") << true;
    QTest::newRow("tensor") << QStringLiteral("tensor") << true;
    QTest::newRow("plane unchecked") << QStringLiteral("unchecked") << true;
    QTest::newRow("poles switched off") << QStringLiteral("poles") << true;
    QTest::newRow("highlight off") << QStringLiteral("highlight") << true;
    QTest::newRow("canvas size") << QStringLiteral("size") << true;
}

// A hover or a drag repaints the read-out over the net's last picture, pixel
// for pixel what a whole repaint gives; any change to what the net shows
// (with the redraw request the program makes for it) draws it again.
void TestStereonetView::pointerRepaintKeepsTheNet()
{
    QFETCH(QString, change);
    QFETCH(bool, redrawsTheNet);
    setAxes();
    for (int k = 0; k < 24; ++k) addPlane(in, 15.0 * k, 10 + 3.5 * k);
    for (std::int64_t i = 1; i <= nPlanes; ++i) {
        aPlane& p = plane[static_cast<std::size_t>(i)];
        p.shearTrd = 15.0 * double(i);
        p.shearPlg = 20;
        p.tractionTrd = 200 + 7.0 * double(i);
        p.tractionPlg = 40;
    }
    in.tractions = true;
    plane[4].selected = plane[11].selected = plane[20].selected = true;

    moveTo(100, 100);
    const QImage first = shown();
    QCOMPARE(first, drawnAfresh());
    const int paints = view->netPaintCount();
    QVERIFY(paints >= 1);

    // Hover elsewhere and measure an angle: the net is not drawn again.
    moveTo(160, 80);
    QCOMPARE(view->readoutText().left(5), QStringLiteral("T&P= "));
    QCOMPARE(shown(), drawnAfresh());
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(135, 10));
    moveTo(260, 135, Qt::LeftButton);
    QCOMPARE(view->readoutText(), QStringLiteral("angle= 090"));
    const QImage dragged = shown();
    QCOMPARE(dragged, drawnAfresh());
    QCOMPARE(view->netPaintCount(), paints);

    if (change == QLatin1String("selection")) {
        plane[11].selected = false;
        plane[2].selected = true;
        requestRedraw(Canvas::Stereonet);
    } else if (change == QLatin1String("strike")) {
        in.planeRows[6].strike = QStringLiteral("137.0");
        plane[7].strike = 137;
        requestRedraw(Canvas::Stereonet);
    } else if (change == QLatin1String("dip")) {
        in.planeRows[15].dip = QStringLiteral("88.0");
        plane[16].dip = 88;
        requestRedraw(Canvas::Stereonet);
    } else if (change == QLatin1String("tensor")) {
        sig[1].axisTrd = 45;
        sig[1].axisPlg = 30;
        requestRedraw(Canvas::Stereonet);
    } else if (change == QLatin1String("unchecked")) {
        plane[20].drawn = false;
        requestRedraw(Canvas::Stereonet);
    } else if (change == QLatin1String("poles")) {
        in.poles = false;
    } else if (change == QLatin1String("highlight")) {
        in.highlightPlane = false;
    } else if (change == QLatin1String("size")) {
        view->resize(300, 300);
    }
    moveTo(260, 135, Qt::LeftButton);
    const QImage after = shown();
    QCOMPARE(after, drawnAfresh());
    QCOMPARE(view->netPaintCount() > paints, redrawsTheNet);
    QCOMPARE(after != dragged, redrawsTheNet);
}

