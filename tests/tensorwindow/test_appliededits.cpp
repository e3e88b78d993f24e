// What the user typed and sees in the main window's pole-angle fields is
// what is saved, to the last digit: Return and every command apply an edit
// still in a field or a table cell (an edit that is refused stops the
// command); the completed angles and the failure plane's angles are the
// very values computed, not those of the digits shown; a Calculate that
// leaves the axes as they are keeps a typed angle over 90°; Open says when
// its principal stresses are out of order and nothing is calculated from
// them; a small typed stress survives the tensor window. Everything goes
// through the real windows, keys and clicks, and the files written are read
// back field by field.
#include "tensorwindow/chainfixture.h"
#include "tensorwindow/typingfixture.h"

#include "files/analysisfile.h"
#include "mohr/stressorder.h"
#include "tensorwindow/planetable.h"
#include "tensorwindow/tensorwindow.h"
#include "ui/controls.h"
#include "model/numtext.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <cmath>

using namespace Corvale;
using namespace WindowTest;

namespace {

// σ 100 (trend 0, plunge 90) / 50 (0, 0) / 20 (90, 0), no strengths.
const QByteArray kStresses = "100\t0\t90\t50\t0\t0\t20\t90\t0\t0\t0\t0\t0\t0";
// The degrees in a radian, as the program converts angles.
constexpr long double kDegL = 57.2957795131L;

// Plane 1 strike 123.456789, dip 37.654321; plane 2 strike 10, dip 80.
QByteArray twoPlanes() { return analysis(kStresses, strikeDipRow(123.456789, 37.654321) + strikeDipRow(10, 80), 2); }

// The numbers of a line of a written file, read locale-free.
QList<double> numbers(const QByteArray& line)
{
    QList<double> out;
    for (const QByteArray& f : line.trimmed().split('\t')) {
        double x = std::nan("");
        NumText::parsePlain(QString::fromLatin1(f), x);
        out << x;
    }
    return out;
}

// Line 2 (the stresses) and plane row i of a written analysis file.
QList<double> stressLine(const QByteArray& file) { return numbers(file.split('\n').value(1)); }
QList<double> planeRow(const QByteArray& file, int i) { return numbers(file.split('\n').value(4 + i)); }

bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

// A key with its modifiers, pressed where the focus is (as the user does).
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyClick(to, key, modifiers);
}

// The user double-clicks a cell of the plane table and types into its
// editor; the editor, or nullptr.
QLineEdit* typeIntoCell(QTableView* table, int row, int column, const QString& text)
{
    const QPoint at = table->visualRect(table->model()->index(row, column)).center();
    QWidget* window = table->window();
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, table->viewport()->mapTo(window, at));
    auto editor = [table] {
        auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return e && table->isAncestorOf(e) ? e : nullptr;
    };
    if (!QTest::qWaitFor([&] { return editor() != nullptr; }, 2000)) return nullptr;
    QLineEdit* e = editor();
    e->selectAll();
    QTest::keyClicks(e, text);
    return e;
}

}  // namespace

class TestAppliedEdits : public QObject, ChainFixture {
    Q_OBJECT
private slots:
    void init() { QVERIFY(startChain()); }
    void cleanup() { endChain(); }

    void returnAndCommandsApplyATypedAngle_data();
    void returnAndCommandsApplyATypedAngle();
    void editStillInACellIsApplied_data();
    void editStillInACellIsApplied();
    void refusedEditStopsTheCommand();
    void completedAnglesAreSavedInFull_data();
    void completedAnglesAreSavedInFull();
    void failurePlaneKeepsItsAngle();
    void calculateKeepsATypedAngleOver90();
    void openSaysWhenStressesAreOutOfOrder_data();
    void openSaysWhenStressesAreOutOfOrder();
    void smallTypedStressSurvivesTheTensorWindow_data();
    void smallTypedStressSurvivesTheTensorWindow();
    void verticalAxisTurnsWithTheCoordinateSystem();
};

// ---------------------------------------------------------------- pending edits

void TestAppliedEdits::returnAndCommandsApplyATypedAngle_data()
{
    QTest::addColumn<QString>("how");
    for (const char* how : {"Return", "Ctrl+S", "Ctrl+T", "Ctrl+Shift+A", "selector", "Calculate in the tensor window",
                            "the tensor window's coordinate system", "a row of the plane table"})
        QTest::newRow(how) << QString::fromLatin1(how);
}

// Plane 2 (10/80) is chosen after Open; 30 typed as its σ(1) angle is
// applied however the user goes on, before anything else happens: σ3 then
// lies at 60° (cos²30° + cos²σ3 > 1 limits it to 90° − 30°) and σ2 at 90°.
void TestAppliedEdits::returnAndCommandsApplyATypedAngle()
{
    QFETCH(QString, how);
    QVERIFY(open(file(QStringLiteral("two.txt"), twoPlanes())));
    TensorWindow* t = nullptr;
    const bool inTensorWindow = how == QLatin1String("Calculate in the tensor window") ||
                                how == QLatin1String("the tensor window's coordinate system") ||
                                how == QLatin1String("a row of the plane table");
    if (inTensorWindow) {
        QVERIFY(t = ctrlT());
        mainInFront();
    }
    QCOMPARE(w->PopupMenu3->currentIndex(), 2);
    typeInto(w->TextField10, QStringLiteral("30"));
    QVERIFY(w->TextField10->hasFocus());

    if (how == QLatin1String("Return")) {
        press(Qt::Key_Return);
        // At once, the focus staying in the field.
        QVERIFY(exactly(plane[2].sig1Angle, 30) && exactly(plane[2].sig2Angle, 90) && exactly(plane[2].sig3Angle, 60));
        QVERIFY(w->TextField10->hasFocus());
    } else if (how == QLatin1String("Ctrl+S")) {
        fake().saveAnswers << dir->filePath(QStringLiteral("keys.txt"));
        press(Qt::Key_S, Qt::ControlModifier);
        QFile f(dir->filePath(QStringLiteral("keys.txt")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<double> row = planeRow(f.readAll(), 2);
        QVERIFY(exactly(row.value(11), 30) && exactly(row.value(12), 90) && exactly(row.value(13), 60));
    } else if (how == QLatin1String("Ctrl+T")) {
        press(Qt::Key_T, Qt::ControlModifier);
        QVERIFY(existingTensorWindow() && existingTensorWindow()->isVisible());
    } else if (how == QLatin1String("Ctrl+Shift+A")) {
        press(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(nPlanes, std::int64_t(3));
    } else if (how == QLatin1String("selector")) {
        // Tab on to the selector and choose plane 1 from its list with the
        // keys, no event handled between the keys.
        for (int i = 0; i < 3; ++i) press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->PopupMenu3));
        press(Qt::Key_Down, Qt::AltModifier);
        QAbstractItemView* list = w->PopupMenu3->view();
        QVERIFY(list->isVisible());
        list->setCurrentIndex(w->PopupMenu3->model()->index(1, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(w->PopupMenu3->currentIndex(), 1);
        reactivateAfterPopup(w);
    } else {
        // Over to the tensor window with a click, the edit left in the main
        // window's field.
        t->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(t));
        setFrontmostWindow(t);
        if (how == QLatin1String("Calculate in the tensor window")) {
            calculate(t);
        } else if (how == QLatin1String("the tensor window's coordinate system")) {
            // East, north, up and back: the same axes, the planes kept
            // where they are.
            clickRadio(t->RadioButton2);
            QVERIFY(!t->NED);
            clickRadio(t->RadioButton1);
            QVERIFY(t->NED);
        } else {
            clickTableRow(t->Listbox2, 0);
            QTRY_COMPARE(w->PopupMenu3->currentIndex(), 1);
        }
    }
    settle();
    QCOMPARE(fake().messages, QStringList());
    // Through the other system and back the angles are taken anew from the
    // planes' geography: to rounding.
    const double tolerance = how == QLatin1String("the tensor window's coordinate system") ? 1e-9 : 0;
    const QList<double> row = planeRow(saved(QStringLiteral("after.txt")), 2);
    const double want[3] = {30, 90, 60};
    for (int k = 0; k < 3; ++k) {
        const double a = k == 0 ? plane[2].sig1Angle : k == 1 ? plane[2].sig2Angle : plane[2].sig3Angle;
        QVERIFY2(near(a, want[k], tolerance), qPrintable(QString::number(a, 'g', 17)));
        QVERIFY2(near(row.value(11 + k), want[k], tolerance), qPrintable(QString::number(row.value(11 + k), 'g', 17)));
    }
}

void TestAppliedEdits::editStillInACellIsApplied_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("strike");  // saved; NaN: nothing saved
    QTest::addColumn<double>("dip");
    QTest::newRow("strike 45") << 1 << "45" << 45.0 << 37.654321;
    QTest::newRow("dip 95 is refused") << 2 << "95" << std::nan("") << 0.0;
}

// A strike or dip still being typed into the plane table when Ctrl+S is
// pressed is saved as typed; one that is refused is said so and nothing is
// saved.
void TestAppliedEdits::editStillInACellIsApplied()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(double, strike);
    QFETCH(double, dip);
    QVERIFY(open(file(QStringLiteral("one.txt"), analysis(kStresses, strikeDipRow(123.456789, 37.654321), 1))));
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    fake().messages.clear();
    QVERIFY(typeIntoCell(t->Listbox2, 0, column, typed));
    const QString path = dir->filePath(QStringLiteral("cell.txt"));
    fake().saveAnswers << path;
    press(Qt::Key_S, Qt::ControlModifier);
    settle();
    QFile f(path);
    if (std::isnan(strike)) {
        QCOMPARE(fake().messages, QStringList{QStringLiteral("The dip must lie between 0 and 90 degrees. Nothing was changed.")});
        QVERIFY(!fake().calls.contains(QStringLiteral("save")));
        QVERIFY(!f.exists());
        return;
    }
    QCOMPARE(fake().messages, QStringList());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<double> row = planeRow(f.readAll(), 1);
    QVERIFY(exactly(row.value(0), strike) && exactly(row.value(1), dip));
}

// σ3 typed above σ1 and Ctrl+S: the σ3 check refuses it with its message
// and the command does nothing (no file is asked for).
void TestAppliedEdits::refusedEditStopsTheCommand()
{
    QVERIFY(open(file(QStringLiteral("two.txt"), twoPlanes())));
    typeInto(w->TextField3, QStringLiteral("200"));
    fake().saveAnswers << dir->filePath(QStringLiteral("refused.txt"));
    press(Qt::Key_S, Qt::ControlModifier);
    settle();
    QCOMPARE(fake().messages, QStringList{QStringLiteral("σ(3) must be less than σ(1)! Please enter a valid value.")});
    QVERIFY(!fake().calls.contains(QStringLiteral("save")));
    QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("refused.txt"))));
}

// ---------------------------------------------------------------- completed angles

void TestAppliedEdits::completedAnglesAreSavedInFull_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("field");  // the angle typed: 1 σ(1), 2 σ(2)
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::newRow("σ(1) 30") << "C" << 1 << "30" << 30.0;
    QTest::newRow("σ(2) 60") << "C" << 2 << "60" << 60.0;
    QTest::newRow("σ(1) 30,5, German") << "de_DE" << 1 << "30,5" << 30.5;
    // cos²15° + cos²(σ3 angle 70.3°) > 1: σ3 is limited to 75°, σ2 is 90°.
    QTest::newRow("σ(1) 15: σ3 limited") << "C" << 1 << "15" << 15.0;
}

// Plane 1 (123.456789 / 37.654321): the angle typed and left with Tab; the
// completed angle, the strike and σn that Save writes are those of the
// completed angles themselves (hand formulas in long double: cos a2 =
// √(1 − cos²a1 − cos²a3), the pole (N, E, D) = (cos a2, cos a3, cos a1) for
// σ1 down, σ2 north, σ3 east), to 1e-9; the fields show at most 10 digits.
// A Calculate with nothing typed then changes none of the plane's numbers.
void TestAppliedEdits::completedAnglesAreSavedInFull()
{
    QFETCH(QString, locale);
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(double, value);
    QLocale::setDefault(QLocale(locale));
    QVERIFY(open(file(QStringLiteral("two.txt"), twoPlanes())));
    clickRow(w->PopupMenu3, 1);
    setFrontmostWindow(w);
    const aPlane before = plane[1];

    typeInto(field == 1 ? w->TextField10 : w->TextField11, typed);
    press(Qt::Key_Tab);
    settle();
    settle();

    // The angle typed and the one kept, then the one completed.
    long double a1 = 0, a2 = 0, a3 = 0;
    if (field == 1) {
        a1 = value;
        a3 = before.sig3Angle;
        const long double c1 = cosl(a1 / kDegL), c3 = cosl(a3 / kDegL);
        if (c1 * c1 + c3 * c3 > 1.00001L) {
            a3 = 90 - value;  // the complement of the typed angle
            a2 = 90;
        } else {
            a2 = acosl(sqrtl(1 - c1 * c1 - c3 * c3)) * kDegL;
        }
    } else {
        a1 = before.sig1Angle;
        a2 = value;
        const long double c1 = cosl(a1 / kDegL), c2 = cosl(a2 / kDegL);
        a3 = acosl(sqrtl(1 - c1 * c1 - c2 * c2)) * kDegL;
    }
    const long double strike = atan2l(cosl(a3 / kDegL), cosl(a2 / kDegL)) * kDegL + 90;
    const long double c[3] = {cosl(a1 / kDegL), cosl(a2 / kDegL), cosl(a3 / kDegL)};
    const long double normal = 100 * c[0] * c[0] + 50 * c[1] * c[1] + 20 * c[2] * c[2];

    const QByteArray first = saved(QStringLiteral("first.txt"));
    const QList<double> row = planeRow(first, 1);
    const double want[3] = {static_cast<double>(a1), static_cast<double>(a2), static_cast<double>(a3)};
    for (int k = 0; k < 3; ++k)
        QVERIFY2(near(row.value(11 + k), want[k], 1e-9),
                 qPrintable(QStringLiteral("σ%1 angle %2, want %3").arg(k + 1).arg(row.value(11 + k), 0, 'g', 17).arg(want[k], 0, 'g', 17)));
    QVERIFY(exactly(row.value(10 + field), value));
    QVERIFY2(near(row.value(0), static_cast<double>(strike), 1e-9), qPrintable(QString::number(row.value(0), 'g', 17)));
    QVERIFY2(near(row.value(5), static_cast<double>(normal), 1e-9), qPrintable(QString::number(row.value(5), 'g', 17)));
    if (value == 15) QVERIFY(near(row.value(0), 180, 1e-9) && near(row.value(12), 90, 1e-9));
    for (QLineEdit* f : {w->TextField10, w->TextField11, w->TextField12}) {
        double shown = 0;
        QVERIFY(NumText::readField(f->text(), shown));
        QVERIFY2(near(shown, numberFieldValue(f), 1e-7), qPrintable(f->text()));
    }

    // The tensor window opened and its Calculate with nothing typed leave
    // the plane as it is, to the last digit.
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    clickTab(t->TabPanel1, 1);
    calculate(t);
    QCOMPARE(planeRow(saved(QStringLiteral("again.txt")), 1), row);
}

// σ 75 / 55 / 40, cohesion 10, internal friction 30.123456789°: Increase
// σ(1) (Ctrl+1) adds the failure plane at 45° + φ/2 = 60.0617283945° from σ1,
// saved to 1e-9 (not the 60.06172839 its field shows).
void TestAppliedEdits::failurePlaneKeepsItsAngle()
{
    for (const auto& [f, text] : {std::pair<QLineEdit*, const char*>{w->TextField1, "75"}, {w->TextField2, "55"},
                                   {w->TextField3, "40"}, {w->TextField4, "10"}, {w->TextField6, "30.123456789"}}) {
        typeInto(f, QString::fromLatin1(text));
        press(Qt::Key_Tab);
        settle();
    }
    QCOMPARE(fake().messages, QStringList());
    press(Qt::Key_1, Qt::ControlModifier);
    settle();
    QCOMPARE(nPlanes, std::int64_t(1));
    const QList<double> row = planeRow(saved(QStringLiteral("failure.txt")), 1);
    const double angle = 45 + 30.123456789 / 2;
    QVERIFY2(near(row.value(11), angle, 1e-9), qPrintable(QString::number(row.value(11), 'g', 17)));
    QVERIFY(exactly(row.value(12), 90));
    QVERIFY2(near(row.value(13), 90 - angle, 1e-9), qPrintable(QString::number(row.value(13), 'g', 17)));
    QCOMPARE(w->TextField10->text(), QStringLiteral("60.06172839"));
}

// ---------------------------------------------------------------- angles over 90°

// A plane added with its σ(1) angle typed as 120 (σ3 at 30) keeps 120 / 90 /
// 30 through a Calculate that keeps the axes: its lower-hemisphere geography
// reads the same pole line as 60 / 90 / 150, which is no change of the plane.
// Its stresses, the traction's sign among them, stay as they were.
void TestAppliedEdits::calculateKeepsATypedAngleOver90()
{
    QVERIFY(open(file(QStringLiteral("two.txt"), twoPlanes())));
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    mainInFront();
    press(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    QCOMPARE(nPlanes, std::int64_t(3));
    QVERIFY(w->TextField10->hasFocus());
    QTest::keyClicks(w->TextField10, QStringLiteral("120"));
    press(Qt::Key_Return);
    const QList<double> typed = planeRow(saved(QStringLiteral("typed.txt")), 3);
    QVERIFY(exactly(typed.value(11), 120) && exactly(typed.value(12), 90) && exactly(typed.value(13), 30));
    QVERIFY(typed.value(2) < 0);  // the traction's sign of the class rule

    t->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(t));
    setFrontmostWindow(t);
    clickTab(t->TabPanel1, 1);
    calculate(t);
    QCOMPARE(fake().messages, QStringList());
    QCOMPARE(planeRow(saved(QStringLiteral("calculated.txt")), 3), typed);
}

// ---------------------------------------------------------------- order on Open

void TestAppliedEdits::openSaysWhenStressesAreOutOfOrder_data()
{
    QTest::addColumn<QByteArray>("stresses");
    QTest::addColumn<QString>("problem");  // empty: in order
    QTest::newRow("σ1 below σ3") << QByteArray("20\t0\t90\t50\t0\t0\t100\t90\t0\t0\t0\t0\t0\t0")
                                 << "σ(1) must be greater than σ(3)!";
    QTest::newRow("σ2 below σ3") << QByteArray("75\t0\t90\t40\t0\t0\t55\t90\t0\t0\t0\t0\t0\t0")
                                 << "σ(3) must be less than σ(2)!";
    QTest::newRow("σ2 above σ1") << QByteArray("75\t0\t90\t80\t0\t0\t55\t90\t0\t0\t0\t0\t0\t0")
                                 << "σ(1) must be greater than σ(2)!";
    QTest::newRow("in order") << kStresses << "";
    // A σ2 of 0 outside σ3..σ1 is the empty σ2 of a two-dimensional analysis.
    QTest::newRow("two-dimensional") << QByteArray("100\t0\t90\t0\t0\t0\t20\t90\t0\t0\t0\t0\t0\t0") << "";
}

// Open names the order that is wrong and keeps the file's values as read;
// Failure by (Ctrl+1) and Reactivation Angles (Ctrl+R) then calculate
// nothing from them and change nothing, and Save writes them back as read.
void TestAppliedEdits::openSaysWhenStressesAreOutOfOrder()
{
    QFETCH(QByteArray, stresses);
    QFETCH(QString, problem);
    QVERIFY(open(file(QStringLiteral("order.txt"), analysis(stresses))));
    const QList<double> read = stressLine(analysis(stresses));
    if (problem.isEmpty()) {
        QCOMPARE(fake().messages, QStringList());
        return;
    }
    QCOMPARE(fake().messages.size(), 1);
    QVERIFY2(fake().messages[0].startsWith(QStringLiteral("The principal stresses in this file are out of order: ") + problem),
             qPrintable(fake().messages[0]));
    QVERIFY(exactly(sig[1].magnitude, read[0]) && exactly(sig[2].magnitude, read[3]) && exactly(sig[3].magnitude, read[6]));

    // The strengths that Failure by and the reactivation angles need.
    for (const auto& [f, text] : {std::pair<QLineEdit*, const char*>{w->TextField4, "10"}, {w->TextField6, "30"},
                                   {w->TextField7, "0.6"}}) {
        typeInto(f, QString::fromLatin1(text));
        press(Qt::Key_Tab);
        settle();
    }
    fake().messages.clear();
    press(Qt::Key_1, Qt::ControlModifier);
    press(Qt::Key_R, Qt::ControlModifier);
    settle();
    const QString refused = outOfOrderCommandMessage(problem);
    QCOMPARE(fake().messages, (QStringList{refused, refused}));
    QCOMPARE(nPlanes, std::int64_t(0));
    const QList<double> again = stressLine(saved(QStringLiteral("kept.txt")));
    for (int i : {0, 3, 6}) QVERIFY(exactly(again.value(i), read[i]));
}

// ---------------------------------------------------------------- typed stresses

void TestAppliedEdits::smallTypedStressSurvivesTheTensorWindow_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QList<double>>("values");
    QTest::newRow("1e12 / 0.1 / 0.01") << QStringList{"1e12", "0.1", "0.01"} << QList<double>{1e12, 0.1, 0.01};
    QTest::newRow("1e15 / 0.1 / 0") << QStringList{"1e15", "0.1", "0"} << QList<double>{1e15, 0.1, 0};
    QTest::newRow("1e17 / 1000 / 1") << QStringList{"1e17", "1000", "1"} << QList<double>{1e17, 1000, 1};
}

// σ typed in the main window, then Ctrl+T: the tensor window's solution of
// the diagonal tensor keeps every typed stress, however small beside σ1,
// and so does the file Save writes; the principal-stress tab shows them.
void TestAppliedEdits::smallTypedStressSurvivesTheTensorWindow()
{
    QFETCH(QStringList, typed);
    QFETCH(QList<double>, values);
    QLineEdit* const fields[] = {w->TextField1, w->TextField2, w->TextField3};
    for (int k = 0; k < 3; ++k) {
        typeInto(fields[k], typed[k]);
        press(Qt::Key_Tab);
        settle();
    }
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    for (int k = 1; k <= 3; ++k) QVERIFY(exactly(sig[k].magnitude, values[k - 1]));
    const QList<double> line = stressLine(saved(QStringLiteral("small.txt")));
    for (int k = 0; k < 3; ++k) QVERIFY(exactly(line.value(3 * k), values[k]));
    // Rows σ1, σ3, σ2.
    double shown = 0;
    QVERIFY(NumText::readField(t->TextField[13]->text(), shown) && exactly(shown, values[2]));
    QVERIFY(NumText::readField(t->TextField[18]->text(), shown) && exactly(shown, values[1]));

    // Opened again, the tensor the window writes from the stresses and axes
    // shows them on its diagonal as typed.
    QVERIFY(open(dir->filePath(QStringLiteral("small.txt"))));
    for (int k = 0; k < 3; ++k) {
        QVERIFY(NumText::readField(t->TextField[1 + 4 * k]->text(), shown));
        QVERIFY2(exactly(shown, values[k]), qPrintable(t->TextField[1 + 4 * k]->text()));
    }
}

// ---------------------------------------------------------------- coordinate systems

// A vertical σ1 (000/90 in north, east, down) turns with the other axes when
// the entries are taken as east, north, up: its trend t becomes 270 − t, and
// north, east, down again gives 000 back, so the file saved is the one
// before.
void TestAppliedEdits::verticalAxisTurnsWithTheCoordinateSystem()
{
    QVERIFY(open(file(QStringLiteral("up.txt"), analysis(kStresses))));
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    const QByteArray ned = saved(QStringLiteral("ned.txt"));
    clickRadio(t->RadioButton2);
    QVERIFY(!t->NED);
    QVERIFY(exactly(sig[1].axisTrd, 270) && exactly(sig[1].axisPlg, 90));
    clickRadio(t->RadioButton1);
    QVERIFY(t->NED);
    QVERIFY(exactly(sig[1].axisTrd, 0) && exactly(sig[1].axisPlg, 90));
    QCOMPARE(saved(QStringLiteral("back.txt")), ned);
}

QTEST_MAIN(TestAppliedEdits)
#include "test_appliededits.moc"
