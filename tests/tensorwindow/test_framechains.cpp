// The principal axes and the planes' geography through the chains a user
// goes: typing in the main window, Save and Open Analysis, the tensor
// window's opening and its two tabs. Expected values are worked by hand
// from the frames involved.
#include "tensorwindow/chainfixture.h"

#include "mainwindow/diagramcanvas.h"

#include "app/tensorcommands.h"
#include "files/analysisfile.h"
#include "tensor/tensormath.h"
#include "tensorwindow/tensorwindow.h"
#include "ui/controls.h"
#include "model/genstructure.h"
#include "model/numtext.h"
#include "mohr/stressonplane.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QPainter>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cmath>

using namespace Corvale;
using namespace WindowTest;
using Module1_GenStructure::kDeg;
using TensorMath::Vec3;

namespace {

bool near(double a, double b, double tol = 1e-9) { return std::fabs(a - b) <= tol; }

// σ1 100 vertical, σ2 50 north, σ3 20 east.
const QByteArray kUpright = "100\t0\t90\t50\t0\t0\t20\t90\t0\t0\t0\t0\t0\t0";
// A plane at 30/90/60 to σ1, σ2, σ3 of kUpright: pole (0, cos60, cos30),
// trend 090 plunge 60, strike 180 dip 30.
const QByteArray kPlane30 = "180\t30\t0\t0\t0\t0\t90\t60\t0\t0\t0\t30\t90\t60\t0\n";

// The user clicks into a field and replaces its text.
void typeInto(QLineEdit* f, const QString& text)
{
    f->setFocus(Qt::MouseFocusReason);
    settle();
    f->selectAll();
    QTest::keyClick(f, Qt::Key_Delete);
    QTest::keyClicks(f, text);
}

// … and clicks elsewhere in the same window, so its focus-loss handler runs.
void typeAndLeave(QLineEdit* f, const QString& text, QWidget* elsewhere)
{
    typeInto(f, text);
    elsewhere->setFocus(Qt::MouseFocusReason);
    settle();
    settle();
}

// Line 2 of a file: σ1 = 100, σ2 = 50, σ3 = 20 with the six trends and
// plunges of axes (TAB-separated), no pore pressure or strengths.
QByteArray stressLine(const QByteArray& axes)
{
    const QList<QByteArray> a = axes.split('\t');
    return "100\t" + a[0] + '\t' + a[1] + "\t50\t" + a[2] + '\t' + a[3] + "\t20\t" + a[4] + '\t' + a[5] +
           "\t0\t0\t0\t0\t0";
}

Vec3 row(int k) { return {TransMatGeo[k][1], TransMatGeo[k][2], TransMatGeo[k][3]}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Empty when TransMatGeo is orthonormal and right-handed, to what rows that
// are the lines of stored angles in degrees allow: the degree constant is
// off by 3.1e-13 relative, so lines 270° apart are 1.45e-12 off a right
// angle.
QString frameViolation()
{
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (!near(dot(row(i), row(j)), i == j ? 1 : 0, 3e-12)) return QStringLiteral("rows %1, %2").arg(i).arg(j);
    if (!near(dot(row(1), TensorMath::cross(row(2), row(3))), 1, 3e-12)) return QStringLiteral("left-handed");
    return QString();
}

}  // namespace

class TestFrameChains : public QObject, ChainFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cleanupTestCase() { tearDown(); }

    void framesThroughOpen_data();
    void framesThroughOpen();
    void leftHandedAxesKeepThePlanes_data();
    void leftHandedAxesKeepThePlanes();
    void firstFrameKeepsTheOpenedStresses_data();
    void firstFrameKeepsTheOpenedStresses();
    void framesThroughTheTab_data();
    void framesThroughTheTab();
    void magnitudeOrSelectorsAloneKeepTheAxes();

    void planesWithoutAFrameKeepTheirAngles_data();
    void planesWithoutAFrameKeepTheirAngles();
    void anglesTypedWithAFrameMoveTheGeography();
    void planeAddedWithAFrameKeepsItsAngles();
    void openReplacesWhatTheTensorWindowShows();
    void decimalCommaReachesTheTensor();
    void everyCalculateResolvesThePlanes();
    void hugeTensorIsSolved();
    void shearSignSurvivesTheOpening();
    void planesFollowEveryChangeWithoutThePaint();

private:
    void sigmas(const char* s1, const char* s2, const char* s3);
    // "Add plane" from the selector, then its σ(1) angle typed.
    void addPlaneByAngle(const QString& sig1Angle);
    void calculate(TensorWindow* t) { QTest::mouseClick(t->PushButton1, Qt::LeftButton); }
    // Principal Stress Format rows: σ1 trend and plunge, second trend and,
    // when the first plunge is 0, the second plunge.
    void typeRows(TensorWindow* t, const QString& t1, const QString& p1, const QString& t2, const QString& p2);
};

void TestFrameChains::init()
{
    QVERIFY(startChain());
}

void TestFrameChains::cleanup() { endChain(); }




void TestFrameChains::sigmas(const char* s1, const char* s2, const char* s3)
{
    typeAndLeave(w->TextField1, QString::fromUtf8(s1), w->TextField8);
    typeAndLeave(w->TextField2, QString::fromUtf8(s2), w->TextField8);
    typeAndLeave(w->TextField3, QString::fromUtf8(s3), w->TextField8);
}

void TestFrameChains::addPlaneByAngle(const QString& sig1Angle)
{
    userChooses(w->PopupMenu3, 0);
    setFrontmostWindow(w);
    typeAndLeave(w->TextField10, sig1Angle, w->TextField8);
}

void TestFrameChains::typeRows(TensorWindow* t, const QString& t1, const QString& p1, const QString& t2,
                               const QString& p2)
{
    t->TabPanel1->setCurrentIndex(1);
    typeInto(t->TextField[12], t1);
    typeAndLeave(t->TextField[11], p1, t->TextField[10]);
    typeInto(t->TextField[15], t2);
    if (!p2.isEmpty()) {
        QVERIFY(t->TextField[19]->isVisible());
        typeInto(t->TextField[19], p2);
    }
}

// ---------------------------------------------------------------- frames

void TestFrameChains::framesThroughOpen_data()
{
    QTest::addColumn<QByteArray>("axes");  // σ1 trend, plunge, σ2 …, σ3 …
    QTest::addColumn<bool>("frame");
    QTest::addColumn<bool>("message");
    // The axes Save writes when Open settled them (empty: not checked).
    QTest::addColumn<QByteArray>("settled");
    QTest::newRow("exact") << QByteArray("30\t60\t120\t0\t210\t30") << true << false
                           << QByteArray("30\t60\t120\t0\t210\t30");
    QTest::newRow("whole degrees") << QByteArray("292\t37\t71\t45\t184\t21") << true << false << QByteArray();
    // σ2 made perpendicular to σ1 (north) is east, σ3 = north × east down.
    QTest::newRow("1° off") << QByteArray("0\t0\t91\t0\t0\t90") << true << false
                            << QByteArray("0\t0\t90\t0\t0\t90");
    QTest::newRow("3° off") << QByteArray("0\t0\t93\t0\t0\t90") << true << false
                            << QByteArray("0\t0\t90\t0\t0\t90");
    // σ1 down, σ2 east, σ3 north: σ3 = down × east is south.
    QTest::newRow("left-handed") << QByteArray("0\t90\t90\t0\t0\t0") << true << false
                                 << QByteArray("0\t90\t90\t0\t180\t0");
    QTest::newRow("10° off") << QByteArray("0\t0\t80\t0\t0\t90") << false << true << QByteArray();
    QTest::newRow("coinciding") << QByteArray("0\t0\t0\t0\t90\t0") << false << true << QByteArray();
    QTest::newRow("all 0/0") << QByteArray("0\t0\t0\t0\t0\t0") << false << false << QByteArray();
}

// Each file opened after one with σ1 vertical and a plane: its own frame or
// none, never the earlier one. A frame Open settled is settled once: the
// file Save then writes opens and saves to the same bytes. Axes that are no
// frame are written back as they were read.
void TestFrameChains::framesThroughOpen()
{
    QFETCH(QByteArray, axes);
    QFETCH(bool, frame);
    QFETCH(bool, message);
    QFETCH(QByteArray, settled);
    QVERIFY(open(file(QStringLiteral("upright.txt"), analysis(kUpright, kPlane30, 1))));
    QVERIFY(tensorCalculated);
    fake().messages.clear();

    const QList<QByteArray> a = axes.split('\t');
    QVERIFY(open(file(QStringLiteral("next.txt"), analysis(stressLine(axes), kPlane30, 1))));
    QCOMPARE(tensorCalculated, frame);
    QCOMPARE(fake().messages.size(), message ? 1 : 0);
    if (message) QVERIFY(fake().messages[0].contains(QLatin1String("not perpendicular")));
    MainMenuBar::instance().updateEnabling();
    QCOMPARE(MainMenuBar::instance().enabled(QStringLiteral("FileImportPlanes")), frame);
    const QByteArray out = saved(QStringLiteral("out.txt"));
    const QList<QByteArray> values = out.split('\n').value(1).split('\t');
    const auto writtenAxes = [&values] {
        QByteArrayList six;
        for (int i : {1, 2, 4, 5, 7, 8}) six << values.value(i);
        return six.join('\t');
    };
    if (frame) {
        QCOMPARE(frameViolation(), QString());
        // σ1 as read.
        const Vec3 s1 = TensorMath::lineVector(a[0].toDouble() / kDeg, a[1].toDouble() / kDeg);
        QVERIFY(dot(row(1), s1) > 1 - 1e-12);
        if (!settled.isEmpty()) QCOMPARE(writtenAxes(), settled);
        QVERIFY(open(dir->filePath(QStringLiteral("out.txt"))));
        QCOMPARE(saved(QStringLiteral("again.txt")), out);
        return;
    }
    // Nothing of the earlier frame: no axes, no directions computed from it;
    // the file's axes are written back as read; the plane keeps the
    // geography the file gave it.
    for (int k = 1; k <= 3; ++k)
        for (int j = 1; j <= 3; ++j) QCOMPARE(TransMatGeo[k][j], 0.0);
    QCOMPARE(writtenAxes(), axes);
    const QList<QByteArray> planeRow = out.split('\n').value(5).split('\t');
    QCOMPARE(planeRow.value(0), QByteArray("180"));  // strike
    QCOMPARE(planeRow.value(1), QByteArray("30"));   // dip
    QCOMPARE(planeRow.value(11), QByteArray("30"));
}

void TestFrameChains::leftHandedAxesKeepThePlanes_data()
{
    QTest::addColumn<int>("tensorWindow");  // 0 never opened, 1 open before Open, 2 opened after
    QTest::newRow("no tensor window") << 0;
    QTest::newRow("tensor window open") << 1;
    QTest::newRow("tensor window opened after") << 2;
}

// σ1 = 100 down, σ2 = 50 east, σ3 = 20 north: a left-handed set, which Open
// makes right-handed by turning σ3 to the south. The planes' angles were
// measured to the axes read, so each plane stays where the file put it:
// - 30/60, pole (sin60·sin30, −sin60·cos30, cos60) = (0.4330, −0.75, 0.5)
//   in north, east, down: 60°, 138.59° and 64.34° to σ1, σ2, σ3 read.
//   Traction 20·0.4330 north, 50·(−0.75) east, 100·0.5 down =
//   (8.660, −37.5, 50): trend atan2(−37.5, 8.660) = 283.00°;
//   σn = 20·0.1875 + 50·0.5625 + 100·0.25 = 56.875.
// - 120/45, pole (sin45·sin120, −sin45·cos120, cos45) =
//   (0.6124, 0.3536, 0.7071): 45°, 69.30° and 52.24°. Traction
//   (12.247, 17.678, 70.711): trend atan2(17.678, 12.247) = 55.28°;
//   σn = 20·0.375 + 50·0.125 + 100·0.5 = 63.75.
// - 30/60 again with the placeholder angles 0/90/0 of a plane added before
//   any axes: it takes its angles from its pole, as plane 1.
void TestFrameChains::leftHandedAxesKeepThePlanes()
{
    QFETCH(int, tensorWindow);
    if (tensorWindow == 1) {
        QVERIFY(ctrlT());
        mainInFront();
    }
    const QByteArray rows = "30\t60\t0\t0\t0\t0\t300\t30\t0\t0\t0\t60\t138.59037789072914\t64.34109372674472\t0\n"
                            "120\t45\t0\t0\t0\t0\t30\t45\t0\t0\t0\t45\t69.29518894536459\t52.23875609296497\t0\n"
                            "30\t60\t0\t0\t0\t0\t300\t30\t0\t0\t0\t0\t90\t0\t0\n";
    QVERIFY(open(file(QStringLiteral("left.txt"), analysis("100\t0\t90\t50\t90\t0\t20\t0\t0\t0\t0\t0\t0\t0", rows, 3))));
    if (tensorWindow == 2) {
        QVERIFY(ctrlT());
        mainInFront();
    }
    const QByteArray out = saved(QStringLiteral("out.txt"));
    const QList<QByteArray> lines = out.split('\n');
    const double trend[3] = {283.0039119428228, 55.28499604605177, 283.0039119428228};
    const double normal[3] = {56.875, 63.75, 56.875};
    const char* const strike[3] = {"30", "120", "30"};
    for (int i = 0; i < 3; ++i) {
        const QList<QByteArray> r = lines.value(5 + i).split('\t');
        QVERIFY2(near(std::fmod(r.value(3).toDouble(), 180), std::fmod(trend[i], 180), 1e-9), r.value(3).constData());
        QVERIFY2(near(r.value(5).toDouble(), normal[i], 1e-9), r.value(5).constData());
        QCOMPARE(r.value(0), QByteArray(strike[i]));  // each plane where the file put it
    }
    QCOMPARE(frameViolation(), QString());
}

void TestFrameChains::firstFrameKeepsTheOpenedStresses_data()
{
    QTest::addColumn<QByteArray>("axes");
    QTest::newRow("no axes") << QByteArray("0\t0\t0\t0\t0\t0");
    QTest::newRow("axes 10° off") << QByteArray("0\t0\t80\t0\t0\t90");
}

// A file without a frame whose planes' angles do not match their strike and
// dip: the stresses come from the angles, σ1 = 100, σ2 = 50, σ3 = 20.
// Pole at 45/90/45: σn = 100·0.5 + 20·0.5 = 60, τ² = 100²·0.5 + 20²·0.5 −
// 60² = 1600. Pole at 60/30/90: σn = 100·0.25 + 50·0.75 = 62.5,
// τ² = 100²·0.25 + 50²·0.75 − 62.5² = 468.75. The tensor window opened
// after makes the first frame; the planes keep what they were opened with,
// as Open keeps them beside a file's frame.
void TestFrameChains::firstFrameKeepsTheOpenedStresses()
{
    QFETCH(QByteArray, axes);
    const QByteArray rows = "180\t30\t0\t0\t0\t0\t90\t60\t0\t0\t0\t45\t90\t45\t0\n"
                            "10\t50\t0\t0\t0\t0\t280\t40\t0\t0\t0\t60\t30\t90\t0\n";
    QVERIFY(open(file(QStringLiteral("frameless.txt"), analysis(stressLine(axes), rows, 2))));
    QVERIFY(!tensorCalculated);
    const double normal[3] = {0, 60, 62.5}, shear[3] = {0, 40, std::sqrt(468.75)};
    double signedShear[3] = {};
    for (int i = 1; i <= 2; ++i) {
        QVERIFY(near(plane[i].normal, normal[i]));
        QVERIFY(near(std::fabs(plane[i].shear), shear[i]));
        signedShear[i] = plane[i].shear;
    }
    QVERIFY(ctrlT());
    QVERIFY(tensorCalculated);
    CalcStressOnPlane();
    for (int i = 1; i <= 2; ++i) {
        QVERIFY2(near(plane[i].normal, normal[i]), qPrintable(QString::number(plane[i].normal)));
        QVERIFY2(near(plane[i].shear, signedShear[i]), qPrintable(QString::number(plane[i].shear)));
    }
    QVERIFY(near(plane[1].strike, 180) && near(plane[2].strike, 10));
}

void TestFrameChains::framesThroughTheTab_data()
{
    QTest::addColumn<QString>("t1");
    QTest::addColumn<QString>("p1");
    QTest::addColumn<QString>("t3");
    QTest::addColumn<QString>("p3");  // "" when the first plunge is not 0
    QTest::addColumn<bool>("frame");
    QTest::newRow("exact") << "0" << "0" << "90" << "0" << true;
    QTest::newRow("whole degrees") << "292" << "37" << "184" << "" << true;
    QTest::newRow("3° off") << "0" << "0" << "93" << "0" << true;
    QTest::newRow("3° off in plunge") << "0" << "0" << "0" << "87" << true;
    QTest::newRow("10° off") << "0" << "0" << "80" << "0" << false;
    QTest::newRow("coinciding") << "0" << "0" << "0" << "0" << false;
    QTest::newRow("all 0/0") << "0" << "0" << "0" << "0" << false;
    QTest::newRow("second plunge 100") << "0" << "0" << "90" << "100" << true;
    QTest::newRow("second plunge -100") << "0" << "0" << "90" << "-100" << true;
    QTest::newRow("first trend -10") << "-10" << "30" << "80" << "" << true;
    QTest::newRow("first trend 370") << "370" << "30" << "100" << "" << true;
}

// The Principal Stress Format tab: σ1 kept as typed, σ3 turned onto the
// perpendicular, stored trends and plunges that describe the stored axes
// (also for a plunge beyond ±90 or a trend outside 0..360), and a tensor
// whose principal values are the typed ones; further than 3° off, a
// message and nothing changes.
void TestFrameChains::framesThroughTheTab()
{
    QFETCH(QString, t1);
    QFETCH(QString, p1);
    QFETCH(QString, t3);
    QFETCH(QString, p3);
    QFETCH(bool, frame);
    sigmas("100", "50", "20");
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    QVERIFY(tensorCalculated);
    double before[4][4];
    std::copy(&TransMatGeo[0][0], &TransMatGeo[0][0] + 16, &before[0][0]);
    fake().messages.clear();
    typeRows(t, t1, p1, t3, p3);
    calculate(t);
    if (!frame) {
        QCOMPARE(fake().messages.size(), 1);
        QVERIFY(fake().messages[0].contains(QLatin1String("perpendicular")) ||
                fake().messages[0].contains(QLatin1String("parallel")));
        for (int k = 1; k <= 3; ++k)
            for (int j = 1; j <= 3; ++j) QCOMPARE(TransMatGeo[k][j], before[k][j]);
        return;
    }
    QCOMPARE(fake().messages, QStringList());
    QCOMPARE(frameViolation(), QString());
    const Vec3 s1 = TensorMath::lineVector(t1.toDouble() / kDeg, p1.toDouble() / kDeg);
    QVERIFY(dot(row(1), s1) > 1 - 1e-15);
    // Stored trends and plunges describe the stored rows (the degree
    // constant is off by 3e-13 relative: 1e-12 at 270°).
    for (int k = 1; k <= 3; ++k) {
        const Vec3 v = TensorMath::lineVector(sig[k].axisTrd / kDeg, sig[k].axisPlg / kDeg);
        for (int j = 0; j < 3; ++j)
            QVERIFY2(near(v[j], row(k)[j], 1e-11),
                     qPrintable(QStringLiteral("σ%1 %2/%3").arg(k).arg(sig[k].axisTrd).arg(sig[k].axisPlg)));
    }
    // The tensor shown has the typed principal values on the stored axes
    // (its entries written to the step above 1e-9 of σ1 = 100: each off by
    // 5e-8 at most).
    TensorMath::Mat3 a{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = NumText::fromLocal(t->TextField[i * 3 + j + 1]->text());
    const TensorMath::EigenSolution e = TensorMath::solveTensor(a, true, TensorMath::Mat3{});
    QVERIFY(near(e.lambda[0], 100, 2e-7) && near(e.lambda[1], 50, 2e-7) && near(e.lambda[2], 20, 2e-7));
    for (int k = 0; k < 3; ++k) QVERIFY(std::fabs(dot(e.axes[k], row(k + 1))) > 1 - 1e-9);
}

// After a Calculate, a new magnitude alone, or other selectors alone, keep
// the stored axes.
void TestFrameChains::magnitudeOrSelectorsAloneKeepTheAxes()
{
    sigmas("100", "50", "20");
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    typeRows(t, QStringLiteral("292"), QStringLiteral("37"), QStringLiteral("184"), QString());
    calculate(t);
    double axes[4][4];
    std::copy(&TransMatGeo[0][0], &TransMatGeo[0][0] + 16, &axes[0][0]);
    const auto same = [&axes] {
        for (int k = 1; k <= 3; ++k)
            for (int j = 1; j <= 3; ++j)
                if (!near(TransMatGeo[k][j], axes[k][j], 1e-12)) return false;
        return true;
    };
    typeInto(t->TextField[10], QStringLiteral("120"));
    calculate(t);
    QCOMPARE(sig[1].magnitude, 120.0);
    QVERIFY(same());
    userChooses(t->PopupMenu1, 1);  // rows σ2, σ1, σ3
    setFrontmostWindow(t);
    QCOMPARE(t->PopupMenu2->currentIndex(), 0);
    calculate(t);
    QVERIFY(same());
    userChooses(t->PopupMenu1, 2);  // rows σ3, σ1, σ2
    setFrontmostWindow(t);
    calculate(t);
    QVERIFY(same());
}

// ---------------------------------------------------------------- planes

void TestFrameChains::planesWithoutAFrameKeepTheirAngles_data()
{
    QTest::addColumn<bool>("overAFrame");
    QTest::newRow("opened fresh") << false;
    QTest::newRow("opened over a frame") << true;
}

// Planes typed by their angles before any tensor: saved, opened, and a
// tensor calculated, they keep their angles.
void TestFrameChains::planesWithoutAFrameKeepTheirAngles()
{
    QFETCH(bool, overAFrame);
    sigmas("100", "50", "20");
    addPlaneByAngle(QStringLiteral("30"));
    addPlaneByAngle(QStringLiteral("70"));
    QCOMPARE(nPlanes, std::int64_t(2));
    QCOMPARE(plane[1].sig3Angle, 60.0);
    const QString path = dir->filePath(QStringLiteral("typed.txt"));
    QVERIFY(save(path));

    TensorWindow* t = nullptr;
    if (overAFrame) {
        QVERIFY(open(file(QStringLiteral("upright.txt"), analysis(kUpright, kPlane30, 1))));
        t = ctrlT();
        QVERIFY(t);
        mainInFront();
    }
    QVERIFY(open(path));
    QVERIFY(!tensorCalculated);
    if (!t) {
        t = ctrlT();  // its opening solves the σ fields' tensor
        QVERIFY(t);
    } else {
        setFrontmostWindow(t);
        t->TabPanel1->setCurrentIndex(0);
        const QStringList nine = {"20", "0", "0", "0", "50", "0", "0", "0", "100"};
        for (int i = 0; i < 9; ++i) t->TextField[i + 1]->setText(nine[i]);
    }
    calculate(t);
    QVERIFY(tensorCalculated);
    const double want[3][3] = {{}, {30, 90, 60}, {70, 90, 20}};
    for (int i = 1; i <= 2; ++i) {
        QVERIFY2(near(plane[i].sig1Angle, want[i][0], 1e-9), qPrintable(QString::number(plane[i].sig1Angle)));
        QVERIFY(near(plane[i].sig2Angle, want[i][1], 1e-9));
        QVERIFY(near(plane[i].sig3Angle, want[i][2], 1e-9));
        QVERIFY(TensorMath::hasGeography(plane[i]));
    }
}

// With a frame, a typed angle moves the plane's geography at once; the
// tensor window's opening then keeps it, and Save writes it.
void TestFrameChains::anglesTypedWithAFrameMoveTheGeography()
{
    QVERIFY(open(file(QStringLiteral("upright.txt"), analysis(kUpright, kPlane30, 1))));
    w->PopupMenu3->setCurrentIndex(1);
    typeAndLeave(w->TextField10, QStringLiteral("50"), w->TextField8);
    QCOMPARE(plane[1].sig3Angle, 40.0);
    // Pole (0, cos40, cos50) in north, east, down: trend 090 plunge 40,
    // strike 180 dip 50.
    QVERIFY(near(plane[1].strike, 180) && near(plane[1].dip, 50));
    QVERIFY(ctrlT());
    QVERIFY(near(plane[1].sig1Angle, 50) && near(plane[1].sig2Angle, 90) && near(plane[1].sig3Angle, 40));
    const QList<QByteArray> r = saved(QStringLiteral("out.txt")).split('\n').value(5).split('\t');
    QVERIFY(near(r.value(0).toDouble(), 180) && near(r.value(1).toDouble(), 50));
    QVERIFY(near(r.value(11).toDouble(), 50));
    // σn on a pole at 50° to σ1 and 40° to σ3: 100 cos²50 + 20 cos²40.
    const double sn = 100 * std::pow(std::cos(50 / kDeg), 2) + 20 * std::pow(std::cos(40 / kDeg), 2);
    QVERIFY(near(r.value(5).toDouble(), sn, 1e-9));
}

// A plane added by its angles to an analysis with a frame: saved, reopened
// and Ctrl+T, it keeps its angles.
void TestFrameChains::planeAddedWithAFrameKeepsItsAngles()
{
    QVERIFY(open(file(QStringLiteral("upright.txt"), analysis(kUpright))));
    QVERIFY(tensorCalculated);
    addPlaneByAngle(QStringLiteral("30"));
    QVERIFY(near(plane[1].strike, 180) && near(plane[1].dip, 30));
    const QString path = dir->filePath(QStringLiteral("added.txt"));
    QVERIFY(save(path));
    QVERIFY(open(path));
    QVERIFY(ctrlT());
    QVERIFY(near(plane[1].sig1Angle, 30) && near(plane[1].sig2Angle, 90) && near(plane[1].sig3Angle, 60));
}

// Open Analysis with the tensor window there: it shows the opened analysis.
void TestFrameChains::openReplacesWhatTheTensorWindowShows()
{
    QVERIFY(open(file(QStringLiteral("upright.txt"), analysis(kUpright))));
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    QCOMPARE(t->TextField[9]->text(), QStringLiteral("100"));  // σ1 down
    t->TextArea1->setPlainText(QStringLiteral("old report"));
    mainInFront();

    QVERIFY(open(file(QStringLiteral("flat.txt"), analysis("90\t0\t0\t60\t0\t0\t30\t0\t0\t0\t0\t0\t0\t0"))));
    for (int n : {1, 5, 9, 11, 12, 15}) QCOMPARE(t->TextField[n]->text(), QString());
    // No axes, but the principal-stress rows (σ1, σ3, σ2) hold the opened
    // stresses.
    QCOMPARE(t->TextField[10]->text(), QStringLiteral("90"));
    QCOMPARE(t->TextField[13]->text(), QStringLiteral("30"));
    QCOMPARE(t->TextField[18]->text(), QStringLiteral("60"));
    QCOMPARE(t->Listbox1->rowCount(), 0);
    QCOMPARE(t->TextArea1->toPlainText(), QString());
    // Calculate there writes nothing back over the opened stresses.
    setFrontmostWindow(t);
    fake().messages.clear();
    calculate(t);
    QCOMPARE(sig[1].magnitude, 90.0);
    QCOMPARE(w->TextField1->text(), QStringLiteral("90"));

    // σ1 north 200, σ2 east 100, σ3 down 10: a11 = 200, a33 = 10.
    mainInFront();
    QVERIFY(open(file(QStringLiteral("north.txt"), analysis("200\t0\t0\t100\t90\t0\t10\t0\t90\t0\t0\t0\t0\t0"))));
    QCOMPARE(t->TextField[1]->text(), QStringLiteral("200"));
    QCOMPARE(t->TextField[5]->text(), QStringLiteral("100"));
    QCOMPARE(t->TextField[9]->text(), QStringLiteral("10"));
    QCOMPARE(t->Listbox1->rowCount(), 3);
    // The report describes the tensor now shown: I1 = 310,
    // I2 = −(20000 + 1000 + 2000), I3 = 200000.
    QVERIFY2(t->TextArea1->toPlainText().startsWith(
                 QStringLiteral("Matrix as entered:\n\n\t200\t0\t0\n\t0\t100\t0\n\t0\t0\t10\n\n"
                                "1st invariant = \t310\n2nd invariant = \t-23000\n3rd invariant = \t200000\n")),
             qPrintable(t->TextArea1->toPlainText()));
}

// Under a decimal comma a σ typed or written in the main window reaches the
// tensor with its decimals.
void TestFrameChains::decimalCommaReachesTheTensor()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    sigmas("100", "50", "20");
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    t->TabPanel1->setCurrentIndex(1);
    mainInFront();
    typeAndLeave(w->TextField1, QStringLiteral("100,5"), w->TextField8);
    setFrontmostWindow(t);
    calculate(t);
    QCOMPARE(sig[1].magnitude, 100.5);
    QCOMPARE(w->TextField1->text(), QStringLiteral("100,5"));
    // A value written into the field by code, as Failure by writes it.
    mainInFront();
    w->TextField1->setText(QStringLiteral("74,6410161514"));
    setFrontmostWindow(t);
    calculate(t);
    QCOMPARE(sig[1].magnitude, 74.6410161514);
}

// Calculate on the tab with the σ texts unchanged: the planes are resolved
// for the new axes and both diagrams redrawn.
void TestFrameChains::everyCalculateResolvesThePlanes()
{
    sigmas("3", "2", "1");
    addPlaneByAngle(QStringLiteral("0"));  // pole on σ1
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    CalcStressOnPlane();
    QVERIFY(near(plane[1].normal, 3));
    // σ1 east, σ3 north: the pole (north) now lies on σ3.
    typeRows(t, QStringLiteral("90"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
    const int mohr = redrawCount(Canvas::Mohr), net = redrawCount(Canvas::Stereonet);
    calculate(t);
    QVERIFY(near(plane[1].sig3Angle, 0, 1e-9));
    QVERIFY(near(plane[1].normal, 1, 1e-9));
    QVERIFY(redrawCount(Canvas::Mohr) > mohr);
    QVERIFY(redrawCount(Canvas::Stereonet) > net);
}

// diag(1e103, 1e103, 1e103) has an exact solution though its third
// invariant overflows.
void TestFrameChains::hugeTensorIsSolved()
{
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    t->TabPanel1->setCurrentIndex(0);
    const QStringList nine = {"1e103", "0", "0", "0", "1e103", "0", "0", "0", "1e103"};
    for (int i = 0; i < 9; ++i) t->TextField[i + 1]->setText(nine[i]);
    fake().messages.clear();
    calculate(t);
    QCOMPARE(fake().messages.value(0), QString());
    for (int k = 1; k <= 3; ++k) QCOMPARE(sig[k].magnitude, 1e103);
    QVERIFY(t->TextArea1->toPlainText().contains(QStringLiteral("3rd invariant = \tINF")));
    QCOMPARE(frameViolation(), QString());
}

// σ1 vertical, σ2 north, σ3 east and a plane at 45/45/90: τ = +25 before
// and after the tensor window's opening takes the angles anew.
void TestFrameChains::shearSignSurvivesTheOpening()
{
    // Pole (cos45, 0, cos45): trend 000 plunge 45, strike 090 dip 45.
    QVERIFY(open(file(QStringLiteral("p.txt"), analysis(kUpright, "90\t45\t0\t0\t0\t0\t0\t45\t0\t0\t0\t45\t45\t90\t0\n", 1))));
    CalcStressOnPlane();
    QVERIFY(near(plane[1].normal, 75));
    QVERIFY(near(plane[1].shear, 25));
    const int mohr = redrawCount(Canvas::Mohr);
    QVERIFY(ctrlT());
    QVERIFY(redrawCount(Canvas::Mohr) > mohr);
    CalcStressOnPlane();
    QVERIFY2(near(plane[1].shear, 25), qPrintable(QString::number(plane[1].shear)));
    // A right angle stays one.
    const QList<QByteArray> r = saved(QStringLiteral("out.txt")).split('\n').value(5).split('\t');
    QVERIFY(near(r.value(11).toDouble(), 45));
    QCOMPARE(r.value(13), QByteArray("90"));
}

// Open, a typed σ, a typed pole angle, a plane added and the tensor
// window's Calculate each leave the planes' stresses resolved from what
// they changed: the canvas here paints only white, so no paint is there to
// resolve them.
void TestFrameChains::planesFollowEveryChangeWithoutThePaint()
{
    w->Canvas1->onPaint = [](QPainter& p) { p.fillRect(p.window(), Qt::white); };
    // Pole at 30/90/60 to σ1 = 100, σ3 = 20: σn = 100·cos²30 + 20·cos²60 = 80,
    // |t|² = (100·cos30)² + (20·cos60)² = 7600, τ² = 7600 − 80² = 1200.
    QVERIFY(open(file(QStringLiteral("p.txt"), analysis(kUpright, kPlane30, 1))));
    QVERIFY2(near(plane[1].normal, 80), qPrintable(QString::number(plane[1].normal)));
    QVERIFY(near(std::fabs(plane[1].shear), std::sqrt(1200.0)));

    // σ3 = 40: σn = 75 + 10 = 85, τ² = 7500 + 400 − 85² = 675.
    typeAndLeave(w->TextField3, QStringLiteral("40"), w->TextField8);
    QVERIFY2(near(plane[1].normal, 85), qPrintable(QString::number(plane[1].normal)));
    QVERIFY(near(std::fabs(plane[1].shear), std::sqrt(675.0)));

    // The pole at 60° to σ1 (so 30° to σ3): σn = 25 + 30 = 55,
    // τ² = 50² + (40·cos30)² − 55² = 675.
    userChooses(w->PopupMenu3, 1);
    typeAndLeave(w->TextField10, QStringLiteral("60"), w->TextField8);
    QVERIFY(near(plane[1].sig3Angle, 30));
    QVERIFY2(near(plane[1].normal, 55), qPrintable(QString::number(plane[1].normal)));
    QVERIFY(near(std::fabs(plane[1].shear), std::sqrt(675.0)));

    // A plane added at 0° to σ1: σn = σ1, τ = 0.
    addPlaneByAngle(QStringLiteral("0"));
    QCOMPARE(nPlanes, std::int64_t(2));
    QVERIFY2(near(plane[2].normal, 100), qPrintable(QString::number(plane[2].normal)));
    QVERIFY(near(plane[2].shear, 0));

    // Calculate with σ1 east, σ3 north: plane 2's pole (on σ1, vertical
    // before) keeps its geography, now at 90° to σ1 and σ3: on σ2.
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    typeRows(t, QStringLiteral("90"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
    calculate(t);
    QVERIFY(planeStressesCurrent());
    QVERIFY2(near(plane[2].normal, sig[2].magnitude), qPrintable(QString::number(plane[2].normal)));
}

QTEST_MAIN(TestFrameChains)
#include "test_framechains.moc"
