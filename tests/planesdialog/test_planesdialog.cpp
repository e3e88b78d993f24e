// The sheet "Principal Stresses from 2 Planes" driven as a user does, over
// a real main window: typing, OK, Cancel, Escape and the close button. The
// sheet opens without waiting, so no test blocks on it.
#include "planesdialog/prinstress2planeswindow.h"

#include "mainwindow/windowfixture.h"
#include "mainwindow/diagramcanvas.h"
#include "model/numtext.h"
#include "mohr/stressonplane.h"
#include "ui/controls.h"
#include "ui/services.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

#include <cmath>

using namespace Corvale;
using namespace WindowTest;

namespace {

// True when a and b differ by strictly less than tol, an absolute bound that does not scale with
// size: near(47.6556443707, 47.65564437074637, 1e-9) holds, while near(1, 1 + 2e-6) with the
// default 1e-6 does not.
bool near(double a, double b, double tol = 1e-6) { return std::fabs(a - b) < tol; }

}  // namespace

// Qt Test runs init before and cleanup after every test function and every row of its _data table,
// so each case starts from a fresh main window. Tests drive the sheet through key clicks, mouse
// clicks and focus, as a user would, and judge the outcome by the sheet's fields and the model
// values the main window shows.
class TestPlanesDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void commandOpensAFreshSheetEachTime();
    void resultsFollowTheTyping_data();
    void resultsFollowTheTyping();
    void emptiedFieldKeepsTheResults();
    void okAddsPlanesOnTheirOwnPoints_data();
    void okAddsPlanesOnTheirOwnPoints();
    void fieldsReadTheirWholeText_data();
    void fieldsReadTheirWholeText();
    void returnPressesTheFocusedButton_data();
    void returnPressesTheFocusedButton();
    void okReadsTheSameTextsInEveryLocale();
    void okResolvesTheNewPlanesWithoutAPaint();
    void okGivesGeographyOnlyWithATensor_data();
    void okGivesGeographyOnlyWithATensor();
    void okWithUnchangedStressTextsStillRedraws();
    void noCircleWritesNoNumbersAndAppliesNothing();
    void incompleteSheetAppliesNothing_data();
    void incompleteSheetAppliesNothing();
    void leavingChangesNothing_data();
    void leavingChangesNothing();
    void resizeKeepsTheButtonsInTheCorners();
    void labelsShowTheirWholeText();

private:
    PrinStress2PlanesWindow* open();
    void type(PrinStress2PlanesWindow* s, const QString& sn1, const QString& tau1, const QString& sn2,
              const QString& tau2);
    // The main window and model as a test compares them before and after.
    QString snapshot() const;
    // The current test's main window, set in init; snapshot reads its fields, so it must not be
    // used before init succeeds.
    Window1* w = nullptr;
};

void TestPlanesDialog::init()
{
    // Numbers are shown and read with '.' as expected texts such as "47.6556443707" assume; the
    // tests that switch to en_US or de_DE rely on cleanup to set this back.
    QLocale::setDefault(QLocale::c());
    w = freshWindow();
    QVERIFY(w);
}

void TestPlanesDialog::cleanup()
{
    // The sheet opens without blocking, so one may still be open when a test ends early or only
    // cancels; it is deleted before tearDown so the next test's open() finds no leftover sheet.
    if (PrinStress2PlanesWindow* s = existingPrinStress2PlanesWindow())
        delete s;
    tearDown();
    QLocale::setDefault(QLocale::c());
}

// Issues the menu command by its name, then finds the sheet it opened. Returns null when no sheet
// exists or when either activation wait times out, so callers fail at QVERIFY(s) instead of
// sending keys to some other window.
PrinStress2PlanesWindow* TestPlanesDialog::open()
{
    MainMenuBar::instance().choose(QStringLiteral("CalculatePrincipalStressesfromPlanes"));
    PrinStress2PlanesWindow* s = existingPrinStress2PlanesWindow();
    if (s) {
        s->activateWindow();
        // Active as a window, then as the application's active widget, so
        // that keys go to its focus.
        if (!QTest::qWaitForWindowActive(s) || !QTest::qWaitFor([s] { return QApplication::activeWindow() == s; }))
            return nullptr;
    }
    return s;
}

// Types σn1, τ1, σn2, τ2 in that order. Each field gets the focus first, so when type returns the
// fourth field holds it. An empty string sends no keys and leaves that field as it was, which is
// how incomplete rows are made.
void TestPlanesDialog::type(PrinStress2PlanesWindow* s, const QString& sn1, const QString& tau1, const QString& sn2,
                            const QString& tau2)
{
    const std::pair<QLineEdit*, QString> fields[] = {
        {s->TextField1, sn1}, {s->TextField2, tau1}, {s->TextField3, sn2}, {s->TextField4, tau2}};
    for (const auto& [f, text] : fields) {
        f->setFocus();
        QTest::keyClicks(f, text);
    }
}

// Builds one string from the main window's three stress fields, σ1 and σ3, the plane count, the
// selector's index and item count, the plane check marks, the angle field, the number of selected
// planes, and each plane's three angles. Equal snapshots before and after prove that none of these
// changed; anything not listed here, such as TextField2, goes unchecked.
QString TestPlanesDialog::snapshot() const
{
    QString s = w->TextField1->text() + '|' + w->TextField2->text() + '|' + w->TextField3->text() + '|' +
                QString::number(sig[1].magnitude) + '|' + QString::number(sig[3].magnitude) + '|' +
                QString::number(nPlanes) + '|' + QString::number(w->PopupMenu3->currentIndex()) + '|' +
                QString::number(w->PopupMenu3->count()) + '|' + planeChecks() + '|' + w->TextField10->text() + '|' +
                QString::number(selectedPlanes.size());
    // Planes are compared from index 1; index 0 is not part of the snapshot.
    for (std::size_t i = 1; i < plane.size(); ++i)
        s += QStringLiteral("|%1,%2,%3").arg(plane[i].sig1Angle).arg(plane[i].sig2Angle).arg(plane[i].sig3Angle);
    return s;
}

// Checks the sheet's title, parent, window modality and 438×422 size. It then changes fields and a
// check box, cancels, and opens the sheet again to prove that nothing carries over from one
// opening to the next.
void TestPlanesDialog::commandOpensAFreshSheetEachTime()
{
    PrinStress2PlanesWindow* s = open();
    QVERIFY(s);
    QVERIFY(s->isVisible());
    QCOMPARE(s->windowTitle(), QStringLiteral("Principal Stresses from 2 Planes"));
    QCOMPARE(s->parentWidget(), static_cast<QWidget*>(w));
    QCOMPARE(s->windowModality(), Qt::WindowModal);
    QCOMPARE(s->size(), QSize(438, 422));
    QCOMPARE(s->w, static_cast<QWidget*>(w));
    // The command was the main window's own, and handled.
    QVERIFY(MainMenuBar::instance().lastResult());

    // All eight fields start empty: the four inputs and the four results.
    for (QLineEdit* f : {s->TextField1, s->TextField2, s->TextField3, s->TextField4, s->TextField5, s->TextField6,
                         s->TextField7, s->TextField8})
        QVERIFY(f->text().isEmpty());
    QVERIFY(s->CheckBox1->isChecked() && s->CheckBox2->isChecked());
    // The θ labels and result fields stay hidden until a result exists.
    for (QWidget* c : {static_cast<QWidget*>(s->Label6), static_cast<QWidget*>(s->Label7),
                       static_cast<QWidget*>(s->TextField5), static_cast<QWidget*>(s->TextField6)})
        QVERIFY(!c->isVisible());

    type(s, "30", "20", "10", "10");
    // Unchecking "add plane 1" leaves the results showing; the check boxes only decide what OK
    // adds.
    s->CheckBox1->setChecked(false);
    QVERIFY(s->TextField5->isVisible());
    // PushButton2 is Cancel. QTRY_VERIFY polls, because the sheet may go away only after events
    // have been processed.
    QTest::mouseClick(s->PushButton2, Qt::LeftButton);
    QTRY_VERIFY(!existingPrinStress2PlanesWindow());

    // A new sheet, from the form's initial state again.
    s = open();
    QVERIFY(s);
    QVERIFY(s->TextField1->text().isEmpty() && s->TextField7->text().isEmpty());
    QVERIFY(s->CheckBox1->isChecked());
    QVERIFY(!s->TextField5->isVisible());
}

void TestPlanesDialog::resultsFollowTheTyping_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QList<double>>("shown");  // θ1, θ2, σ1, σ3
    QTest::newRow("30/20, 10/10") << QStringList{"30", "20", "10", "10"}
                                  << QList<double>{41.4374918255491, 75.12755935152889, 47.65564437074637,
                                                   7.344355629253627};
    QTest::newRow("40/-15, 20/5") << QStringList{"40", "-15", "20", "5"}
                                  << QList<double>{-35.782525588538995, 80.78252558853899, 50.8113883008419,
                                                   19.188611699158102};
    QTest::newRow("50/10, 20/-10") << QStringList{"50", "10", "20", "-10"}
                                   << QList<double>{16.845033762989893, -73.15496623701011, 53.027756377319946,
                                                    16.972243622680054};
    // 2θ1 = 90° exactly: no noise digits from the degree constant.
    QTest::newRow("35/15, 50/0") << QStringList{"35", "15", "50", "0"} << QList<double>{45, 0, 50, 20};
}

// Whole-number results must print exactly, such as "45" or "0". All others must match within 1e-9
// and carry at most 12 digits, with only '-' and '.' stripped, so "47.6556443707" counts 12.
void TestPlanesDialog::resultsFollowTheTyping()
{
    QFETCH(QStringList, inputs);
    QFETCH(QList<double>, shown);
    PrinStress2PlanesWindow* s = open();
    QVERIFY(s);
    type(s, inputs[0], inputs[1], inputs[2], inputs[3]);
    const QLineEdit* fields[] = {s->TextField5, s->TextField6, s->TextField7, s->TextField8};
    for (int i = 0; i < 4; ++i) {
        const QString text = fields[i]->text();
        const double expected = shown[i];
        if (expected == std::round(expected))
            QCOMPARE(text, QString::number(expected));
        QVERIFY2(near(text.toDouble(), expected, 1e-9), qPrintable(text));
        // At most 12 significant digits.
        QVERIFY2(QString(text).remove('-').remove('.').size() <= 12, qPrintable(text));
        // The cursor rests at the start of each result, so its leading digits are the ones in
        // view.
        QCOMPARE(fields[i]->cursorPosition(), 0);
    }
    QVERIFY(s->TextField5->isVisible() && s->Label7->isVisible());
    QVERIFY(!s->NoteLabel->isVisible());
}

// Results wait for all four inputs. Once shown, they stay in place when an input is later emptied.
void TestPlanesDialog::emptiedFieldKeepsTheResults()
{
    PrinStress2PlanesWindow* s = open();
    QVERIFY(s);
    // Nothing shows before the fourth input.
    type(s, "30", "20", "10", "");
    QVERIFY(s->TextField7->text().isEmpty());
    QVERIFY(!s->TextField5->isVisible());
    // This completes the fourth input; the first row's σ1 appears at once.
    QTest::keyClicks(s->TextField4, "10");
    QCOMPARE(s->TextField7->text(), QStringLiteral("47.6556443707"));
    s->TextField4->setFocus();
    s->TextField4->selectAll();
    // With all text selected, Delete empties the field without going through keyClicks.
    QTest::keyClick(s->TextField4, Qt::Key_Delete);
    QVERIFY(s->TextField4->text().isEmpty());
    QCOMPARE(s->TextField7->text(), QStringLiteral("47.6556443707"));
    QVERIFY(s->TextField5->isVisible());
}

// Rows say which of the two planes OK should add and give the expected σ1 and σ3. "50/10, 20/-10"
// and its swap make the same circle: C = (2500 + 100 − 400 − 100) / 60 = 35 and r = hypot(15, 10)
// = 18.0278, so σ1 = 53.0278. "no shear" gives C = 20 and r = 10, so σ1 = 30 and σ3 = 10.
void TestPlanesDialog::okAddsPlanesOnTheirOwnPoints_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<bool>("add1");
    QTest::addColumn<bool>("add2");
    QTest::addColumn<double>("sigma1");
    QTest::addColumn<double>("sigma3");
    QTest::addColumn<bool>("tensorConvention");  // "use tensor sign convention for shear"
    QTest::newRow("30/20, 10/10") << QStringList{"30", "20", "10", "10"} << true << true << 47.65564437074637
                                  << 7.344355629253627 << false;
    // τ as the diagram shows it, in either convention.
    QTest::newRow("30/20, 10/10, tensor convention") << QStringList{"30", "20", "10", "10"} << true << true
                                                     << 47.65564437074637 << 7.344355629253627 << true;
    QTest::newRow("40/-15, 20/5, tensor convention") << QStringList{"40", "-15", "20", "5"} << true << true
                                                     << 50.8113883008419 << 19.188611699158102 << true;
    QTest::newRow("40/-15, 20/5") << QStringList{"40", "-15", "20", "5"} << true << true << 50.8113883008419
                                  << 19.188611699158102 << false;
    // Plane 2 lies below the σn axis left of the centre: it must not land
    // on plane 1's point.
    QTest::newRow("50/10, 20/-10") << QStringList{"50", "10", "20", "-10"} << true << true << 53.027756377319946
                                   << 16.972243622680054 << false;
    QTest::newRow("swapped 20/-10, 50/10") << QStringList{"20", "-10", "50", "10"} << true << true
                                           << 53.027756377319946 << 16.972243622680054 << false;
    QTest::newRow("no shear, σ3 first") << QStringList{"10", "0", "30", "0"} << true << true << 30.0 << 10.0 << false;
    QTest::newRow("only plane 2") << QStringList{"30", "20", "10", "10"} << false << true << 47.65564437074637
                                  << 7.344355629253627 << false;
    QTest::newRow("no plane") << QStringList{"30", "20", "10", "10"} << false << false << 47.65564437074637
                              << 7.344355629253627 << false;
}

// Starts from two planes, with plane 1 chosen, and presses OK by Return. It then checks the
// circle, the new plane count, the check marks, which plane is chosen and selected, and that each
// added plane sits on its own typed (σn, τ) point.
void TestPlanesDialog::okAddsPlanesOnTheirOwnPoints()
{
    QFETCH(QStringList, inputs);
    QFETCH(bool, add1);
    QFETCH(bool, add2);
    QFETCH(double, sigma1);
    QFETCH(double, sigma3);
    QFETCH(bool, tensorConvention);
    tensorSignConv = tensorConvention;

    // Two planes already there, the first one chosen and selected.
    userChooses(w->PopupMenu3, 0);
    userChooses(w->PopupMenu3, 0);
    userChooses(w->PopupMenu3, 1);
    // The angle field and the selection are kept so that the "no plane" row can show OK left them
    // untouched.
    const QString angleField = w->TextField10->text();
    const auto selectedBefore = selectedPlanes;
    setFrontmostWindow(w);

    PrinStress2PlanesWindow* s = open();
    QVERIFY(s);
    type(s, inputs[0], inputs[1], inputs[2], inputs[3]);
    s->CheckBox1->setChecked(add1);
    s->CheckBox2->setChecked(add2);
    s->TextField4->setFocus();
    QTest::keyClick(s->TextField4, Qt::Key_Return);  // Return presses OK
    QTRY_VERIFY(!existingPrinStress2PlanesWindow());

    QVERIFY(near(sig[1].magnitude, sigma1, 1e-9));
    QVERIFY(near(sig[3].magnitude, sigma3, 1e-9));
    // Counts 0 to 2: "only plane 2" adds 1, giving nPlanes 3, check marks "111" and selector index
    // 3.
    const int added = int(add1) + int(add2);
    QCOMPARE(nPlanes, std::int64_t(2 + added));
    // An empty string means no violation of the plane list was reported.
    QCOMPARE(planeListViolation(*w, nullptr), QString());
    QCOMPARE(planeChecks(), QStringLiteral("11") + QString(added, QLatin1Char('1')));
    // The last new plane is the chosen one, as if picked in the selector;
    // with none added, the choice is as it was.
    const std::int64_t last = 2 + added;
    // The expected selector index is the number of the last new plane, 4 when both boxes are
    // checked; when none is added, it stays at the 1 chosen above.
    QCOMPARE(w->PopupMenu3->currentIndex(), added ? int(last) : 1);
    if (added) {
        QCOMPARE(w->TextField10->text(), NumText::local(plane[last].sig1Angle));
        QCOMPARE(selectedPlanes, std::vector<std::int64_t>{last});
    } else {
        QCOMPARE(w->TextField10->text(), angleField);
        QCOMPARE(selectedPlanes, selectedBefore);
    }

    // Each new plane's point is its own typed (σn, τ).
    CalcStressOnPlane();
    // Planes 1 and 2 were there before, so new planes are numbered from 3, plane 1's box first. An
    // unchecked box uses no number, so in "only plane 2" the typed plane 2 becomes plane 3.
    std::size_t k = 3;
    for (int i : {0, 1}) {
        if (!(i == 0 ? add1 : add2)) continue;
        const double sn = inputs[2 * i].toDouble(), tau = inputs[2 * i + 1].toDouble();
        QVERIFY2(near(plane[k].normal, sn) && near(plane[k].shear, tau),
                 qPrintable(QStringLiteral("plane %1 at (%2, %3), typed (%4, %5)")
                                .arg(k).arg(plane[k].normal).arg(plane[k].shear).arg(sn).arg(tau)));
        // Every new plane is expected at 90° from σ2, with its σ1 angle folded into [0, 180).
        QCOMPARE(plane[k].sig2Angle, 90.0);
        QVERIFY(plane[k].sig1Angle >= 0 && plane[k].sig1Angle < 180);
        // Only the last added plane is expected to be selected.
        QCOMPARE(plane[k].selected, std::int64_t(k) == last);
        ++k;
    }
}

// Rows with an empty "read" list hold a text that must not read as a number. The others list the
// values expected from the texts. " " counts as 0; then C = (900 + 400 − 0 − 100) / 60 = 20 and r
// = hypot(10, 20) = 22.36, so σ1 = 42.36.
void TestPlanesDialog::fieldsReadTheirWholeText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QList<double>>("read");  // σn1, τ1, σn2, τ2 as the sheet reads them; empty: not read
    const QString en = QStringLiteral("en_US"), de = QStringLiteral("de_DE");
    QTest::newRow("number then unit is no number") << en << QStringList{"30 MPa", "20", "10", "10"} << QList<double>{};
    QTest::newRow("unit without a blank") << de << QStringList{"30", "20", "10", "10,25MPa"} << QList<double>{};
    QTest::newRow("letters alone are no number") << en << QStringList{"30", "abc", "10", "10"} << QList<double>{};
    QTest::newRow("a blank counts as filled") << en << QStringList{"30", "20", " ", "10"}
                                              << QList<double>{30, 20, 0, 10};
    QTest::newRow("decimal point") << en << QStringList{"30.5", "20", "10", "10.25"}
                                   << QList<double>{30.5, 20, 10, 10.25};
    QTest::newRow("decimal comma under English") << en << QStringList{"30,5", "20", "10", "10.25"}
                                                 << QList<double>{30.5, 20, 10, 10.25};
    QTest::newRow("German decimal comma") << de << QStringList{"30,5", "20", "10", "10,25"}
                                          << QList<double>{30.5, 20, 10, 10.25};
    QTest::newRow("German, point form") << de << QStringList{"30.5", "20", "10", "10,25"}
                                        << QList<double>{30.5, 20, 10, 10.25};
}

// Sets the default locale, types the row, and then checks one of two cases: the unread path, with
// its note and an OK that applies nothing, or results matching the circle worked out here from the
// expected values.
void TestPlanesDialog::fieldsReadTheirWholeText()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, inputs);
    QFETCH(QList<double>, read);
    // l also parses the results below, because the sheet writes them in the default locale, with a
    // comma under de_DE.
    const QLocale l(locale);
    QLocale::setDefault(l);
    PrinStress2PlanesWindow* s = open();
    QVERIFY(s);
    type(s, inputs[0], inputs[1], inputs[2], inputs[3]);
    if (read.isEmpty()) {
        // Nothing is computed from a text that is no number, and no result
        // shows while one does not read: the note names the field, which
        // is marked.
        const QLineEdit* unread = nullptr;
        // Each row holds at most one bad text, so the last unread field found is the one the note
        // must name.
        for (const QLineEdit* f : {s->TextField1, s->TextField2, s->TextField3, s->TextField4})
            if (Corvale::numberNotRead(f)) unread = f;
        QVERIFY(unread);
        QVERIFY(s->NoteLabel->isVisible());
        QCOMPARE(s->NoteLabel->text(), Corvale::numberFieldName(unread) + QStringLiteral(" is not a number: no result."));
        for (const QLineEdit* f : {s->TextField5, s->TextField6, s->TextField7, s->TextField8})
            QVERIFY2(f->text().isEmpty(), qPrintable(f->objectName() + QStringLiteral(" shows ") + f->text()));
        // OK applies nothing, stays open and says why, in a line that fits.
        const QString before = snapshot();
        QTest::mouseClick(s->PushButton1, Qt::LeftButton);
        QVERIFY(existingPrinStress2PlanesWindow());
        QCOMPARE(snapshot(), before);
        QCOMPARE(s->NoteLabel->text(),
                 QStringLiteral("OK applies nothing: ") + Corvale::numberFieldName(unread) + QStringLiteral(" is not a number."));
        // The note must fit within its label's width, measured with the label's own font.
        QVERIFY(s->NoteLabel->fontMetrics().horizontalAdvance(s->NoteLabel->text()) <= s->NoteLabel->width());
        return;
    }
    QVERIFY(s->TextField5->isVisible());

    // The circle through both points with its centre on the σn axis, by
    // equal distances: C = (σn1² + τ1² − σn2² − τ2²) / (2 (σn1 − σn2)).
    const double sn1 = read[0], t1 = read[1], sn2 = read[2], t2 = read[3];
    const double c = (sn1 * sn1 + t1 * t1 - sn2 * sn2 - t2 * t2) / (2 * (sn1 - sn2));
    // r is the distance from the centre to point 1, so σ1 = c + r and σ3 = c − r. No row here has
    // σn1 = σn2, which would divide by zero; that case is tested on its own.
    const double r = std::hypot(sn1 - c, t1);
    bool ok1 = false, ok3 = false;
    // Both results must parse under l before they are compared.
    const double s1 = l.toDouble(s->TextField7->text(), &ok1), s3 = l.toDouble(s->TextField8->text(), &ok3);
    QVERIFY2(ok1 && ok3, qPrintable(s->TextField7->text() + " " + s->TextField8->text()));
    QVERIFY2(near(s1, c + r, 1e-9) && near(s3, c - r, 1e-9),
             qPrintable(QStringLiteral("%1 %2, want %3 %4").arg(s1).arg(s3).arg(c + r).arg(c - r)));
}

// A focused button takes Return as its own press; Return anywhere else
// presses OK. The keys go to whatever holds the focus, as typed.
void TestPlanesDialog::returnPressesTheFocusedButton_data()
{
    // By the expected table below, Shift+Tab from σn1 goes to Cancel, then OK, then the σ3 result
    // field.
    QTest::addColumn<int>("backTabs");  // Shift+Tab from σn of plane 1
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("applied");
    QTest::newRow("Return on Cancel") << 1 << int(Qt::Key_Return) << false;
    QTest::newRow("Enter on Cancel") << 1 << int(Qt::Key_Enter) << false;
    // Space on a focused button clicks it, just as Return does here.
    QTest::newRow("Space on Cancel") << 1 << int(Qt::Key_Space) << false;
    QTest::newRow("Return on OK") << 2 << int(Qt::Key_Return) << true;
    // Through Cancel and on to the σ3 result field: OK again.
    QTest::newRow("Return in a field after Cancel") << 3 << int(Qt::Key_Return) << true;
    QTest::newRow("Return in a field") << 0 << int(Qt::Key_Return) << true;
}

// The main window starts at 12 and 3, so an OK that applied the sheet (σ1 47.66) is told apart
// from one that did not.
void TestPlanesDialog::returnPressesTheFocusedButton()
{
    QFETCH(int, backTabs);
    QFETCH(int, key);
    QFETCH(bool, applied);
    w->TextField1->setText(QStringLiteral("12"));
    w->TextField3->setText(QStringLiteral("3"));
    const QString before = snapshot();

    PrinStress2PlanesWindow* s = open();
    QVERIFY(s);
    type(s, "30", "20", "10", "10");
    // The focus is set as a mouse click would set it, and the back-tabs start from there.
    s->TextField1->setFocus(Qt::MouseFocusReason);
    for (int i = 0; i < backTabs; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QWidget* const expected[] = {s->TextField1, s->PushButton2, s->PushButton1, s->TextField8};
    QCOMPARE(QApplication::focusWidget(), expected[backTabs]);
    // The key is stored in the table as an int and cast back to Qt::Key here.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTRY_VERIFY(!existingPrinStress2PlanesWindow());
    if (applied) {
        QVERIFY(near(sig[1].magnitude, 47.65564437074637, 1e-9));
        QCOMPARE(nPlanes, std::int64_t(2));
    } else {
        QCOMPARE(snapshot(), before);
    }
}

// Under de_DE the result is written with a comma. OK copies that text into the main window's σ1
// field, and the model still gets 47.6556…, so the text and the value agree.
void TestPlanesDialog::okReadsTheSameTextsInEveryLocale()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    PrinStress2PlanesWindow* s = open();
    QVERIFY(s);
    type(s, "30", "20", "10", "10");
    QCOMPARE(s->TextField7->text(), QStringLiteral("47,6556443707"));
    QTest::mouseClick(s->PushButton1, Qt::LeftButton);
    QTRY_VERIFY(!existingPrinStress2PlanesWindow());
    QCOMPARE(w->TextField1->text(), QStringLiteral("47,6556443707"));
    QCOMPARE(w->TextField1->cursorPosition(), 0);
    QVERIFY(near(sig[1].magnitude, 47.65564437074637, 1e-9));
    QVERIFY(near(sig[3].magnitude, 7.344355629253627, 1e-9));
    CalcStressOnPlane();
    QVERIFY(near(plane[2].normal, 10) && near(plane[2].shear, 10));
}

// OK leaves the planes' stresses resolved for the new circle: the canvas
// here paints only white, so no paint is there to resolve them.
void TestPlanesDialog::okResolvesTheNewPlanesWithoutAPaint()
{
    // The canvas paints only white, so any plane stresses read afterwards must have been resolved
    // by OK itself.
    w->Canvas1->onPaint = [](QPainter& p) { p.fillRect(p.window(), Qt::white); };
    PrinStress2PlanesWindow* s = open();
    QVERIFY(s);
    type(s, "30", "20", "10", "10");
    QTest::mouseClick(s->PushButton1, Qt::LeftButton);
    QTRY_VERIFY(!existingPrinStress2PlanesWindow());
    QVERIFY(planeStressesCurrent());
    QVERIFY(near(plane[1].normal, 30) && near(plane[1].shear, 20));
    QVERIFY(near(plane[2].normal, 10) && near(plane[2].shear, 10));
}

// Rows combine whether the tensor window shows with whether a tensor has been calculated.
void TestPlanesDialog::okGivesGeographyOnlyWithATensor_data()
{
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("calculated");
    QTest::newRow("tensor window open with a tensor") << true << true;
    QTest::newRow("tensor window open, no tensor") << true << false;
    QTest::newRow("tensor window never opened") << false << true;
}

// Only plane 1 is added, since CheckBox2 is unchecked, so nPlanes ends at 1. The test then checks
// the plane's geography against the unit transformation and what a recording link received.
void TestPlanesDialog::okGivesGeographyOnlyWithATensor()
{
    QFETCH(bool, visible);
    QFETCH(bool, calculated);
    // The link lives on this function's stack, so it is unregistered at the end.
    RecordingTensorLink link;
    setTensorWindowLink(&link);
    TensorWindowVisible = visible;
    tensorCalculated = calculated;
    // σ1 north, σ2 east, σ3 down.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            TransMatGeo[i][j] = i == j ? 1 : 0;

    PrinStress2PlanesWindow* s = open();
    QVERIFY(s);
    type(s, "30", "20", "10", "10");
    s->CheckBox2->setChecked(false);
    QTest::mouseClick(s->PushButton1, Qt::LeftButton);
    QTRY_VERIFY(!existingPrinStress2PlanesWindow());
    QCOMPARE(nPlanes, std::int64_t(1));

    const aPlane& p = plane[1];
    // With a tensor the geography follows at once, shown or not; the tensor
    // window's table and net follow while it shows.
    if (calculated) {
        // The pole at 41.4375° from north towards down: trend 0, plunge
        // 41.4375, so the plane strikes 90 and dips 48.5625.
        QVERIFY(near(p.poleTrd, 0) || near(p.poleTrd, 360));
        // The pole plunges by θ1 = 41.4375°; the dip is 90 − 41.4375 = 48.5625.
        QVERIFY(near(p.polePlg, 41.4374918255491));
        QVERIFY(near(p.strike, 90));
        QVERIFY(near(p.dip, 48.5625081744509));
        QVERIFY(near(p.alpha, 41.4374918255491) && near(p.beta, 90) && near(p.gamma, 48.5625081744509));
    } else {
        for (double v : {p.alpha, p.beta, p.gamma, p.poleTrd, p.polePlg, p.strike, p.dip})
            QCOMPARE(v, 0.0);
    }
    if (visible) {
        // Chosen as in the selector, the new plane shows, selected, in an
        // open tensor window's table.
        QCOMPARE(link.planeRowCount(), std::int64_t(1));
        QCOMPARE(link.selectedRows(), QStringLiteral("1"));
        QVERIFY(link.stereonetRedraws >= 1);
    } else {
        // An open tensor window's plane table shows the plane all the same.
        QCOMPARE(link.fills, visible ? 1 : 0);
        QCOMPARE(link.planeRowCount(), std::int64_t(visible ? 1 : 0));
    }
    // Unregisters the stack-local link before it goes out of scope.
    setTensorWindowLink(nullptr);
}

// The main window already shows 30 and 10, and the typed points with τ = 0 give C = 20 and r = 10,
// so the same texts "30" and "10" result. OK must still add both planes and redraw the Mohr
// canvas.
void TestPlanesDialog::okWithUnchangedStressTextsStillRedraws()
{
    w->TextField1->setText(QStringLiteral("30"));
    w->TextField3->setText(QStringLiteral("10"));
    PrinStress2PlanesWindow* s = open();
    QVERIFY(s);
    type(s, "30", "0", "10", "0");
    QCOMPARE(s->TextField7->text(), QStringLiteral("30"));
    QCOMPARE(s->TextField8->text(), QStringLiteral("10"));
    const int before = redrawCount(Canvas::Mohr);
    QTest::mouseClick(s->PushButton1, Qt::LeftButton);
    QTRY_VERIFY(!existingPrinStress2PlanesWindow());
    QCOMPARE(nPlanes, std::int64_t(2));
    QVERIFY(redrawCount(Canvas::Mohr) > before);
}

// Equal normal stresses give the formula's divisor 2 (σn1 − σn2) = 0, so no circle exists. The
// test expects empty results, the matching note, and an OK that leaves both the snapshot and the
// open sheet unchanged.
void TestPlanesDialog::noCircleWritesNoNumbersAndAppliesNothing()
{
    PrinStress2PlanesWindow* s = open();
    QVERIFY(s);
    type(s, "30", "20", "10", "10");
    QVERIFY(!s->TextField7->text().isEmpty());
    // Plane 2's normal stress becomes plane 1's.
    s->TextField3->setText(QStringLiteral("30"));
    for (QLineEdit* f : {s->TextField5, s->TextField6, s->TextField7, s->TextField8})
        QVERIFY2(f->text().isEmpty(), qPrintable(f->text()));
    QVERIFY(s->NoteLabel->isVisible());
    QCOMPARE(s->NoteLabel->text(), PrinStress2PlanesWindow::equalNormalStressNote());

    const QString before = snapshot();
    QTest::mouseClick(s->PushButton1, Qt::LeftButton);
    QCOMPARE(snapshot(), before);
    QVERIFY(existingPrinStress2PlanesWindow() && s->isVisible());

    // Too large to calculate with: no "inf" or "nan" in any field.
    s->TextField1->setText(QStringLiteral("1.7e308"));
    s->TextField3->setText(QStringLiteral("1.6e308"));
    for (QLineEdit* f : {s->TextField5, s->TextField6, s->TextField7, s->TextField8})
        QVERIFY2(f->text().isEmpty(), qPrintable(f->text()));
    QCOMPARE(s->NoteLabel->text(), PrinStress2PlanesWindow::tooLargeNote());
    QTest::mouseClick(s->PushButton1, Qt::LeftButton);
    QCOMPARE(snapshot(), before);

    // A good value again brings the results back and hides the note.
    s->TextField1->setText(QStringLiteral("30"));
    s->TextField3->setText(QStringLiteral("10"));
    QCOMPARE(s->TextField7->text(), QStringLiteral("47.6556443707"));
    QVERIFY(!s->NoteLabel->isVisible());
}

// "emptied after results" first computes a full result and then clears τ1, so results already on
// show do not let OK apply anything.
void TestPlanesDialog::incompleteSheetAppliesNothing_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<bool>("completeFirst");  // a full calculation, then one field emptied
    QTest::newRow("nothing typed") << QStringList{"", "", "", ""} << false;
    QTest::newRow("shear of plane 2 missing") << QStringList{"30", "20", "10", ""} << false;
    QTest::newRow("emptied after results") << QStringList{"30", "20", "10", "10"} << true;
}

// Return in σn1 would press OK, but the incomplete sheet must stay open with its missing-input
// note, and the model's σ1 must stay at the 12 set before.
void TestPlanesDialog::incompleteSheetAppliesNothing()
{
    QFETCH(QStringList, inputs);
    QFETCH(bool, completeFirst);
    w->TextField1->setText(QStringLiteral("12"));
    w->TextField3->setText(QStringLiteral("3"));
    userChooses(w->PopupMenu3, 0);
    setFrontmostWindow(w);
    const QString before = snapshot();

    PrinStress2PlanesWindow* s = open();
    QVERIFY(s);
    type(s, inputs[0], inputs[1], inputs[2], inputs[3]);
    if (completeFirst) {
        QVERIFY(!s->TextField7->text().isEmpty());
        s->TextField2->clear();
    }
    s->TextField1->setFocus();
    QTest::keyClick(s->TextField1, Qt::Key_Return);
    QCOMPARE(snapshot(), before);
    QCOMPARE(sig[1].magnitude, 12.0);
    QVERIFY(s->isVisible());
    QCOMPARE(s->NoteLabel->text(), PrinStress2PlanesWindow::missingInputNote());
    QVERIFY(s->NoteLabel->isVisible());
}

// The three ways of leaving the sheet without OK.
void TestPlanesDialog::leavingChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close button") << "close";
}

// Whatever way the sheet is left, the snapshot and the Mohr redraw count must be as they were
// before it opened.
void TestPlanesDialog::leavingChangesNothing()
{
    QFETCH(QString, how);
    w->TextField1->setText(QStringLiteral("12"));
    w->TextField3->setText(QStringLiteral("3"));
    const QString before = snapshot();
    const int redraws = redrawCount(Canvas::Mohr);

    PrinStress2PlanesWindow* s = open();
    QVERIFY(s);
    type(s, "30", "20", "10", "10");
    if (how == "cancel")
        QTest::mouseClick(s->PushButton2, Qt::LeftButton);
    else if (how == "escape")
        QTest::keyClick(s->TextField4, Qt::Key_Escape);
    else
        s->close();
    QTRY_VERIFY(!existingPrinStress2PlanesWindow());
    QCOMPARE(snapshot(), before);
    QCOMPARE(redrawCount(Canvas::Mohr), redraws);
}

// Grows the sheet by 100×50. OK moves so that its right edge 518 and bottom edge 452 stay 20 px
// from the new corner, Cancel keeps x = 20, Label1 widens to 506, and the group box and its fields
// keep their geometry.
void TestPlanesDialog::resizeKeepsTheButtonsInTheCorners()
{
    PrinStress2PlanesWindow* s = open();
    QVERIFY(s);
    s->resize(538, 472);
    QTRY_COMPARE(s->size(), QSize(538, 472));
    QCOMPARE(s->Label1->geometry(), QRect(20, 20, 506, 72));
    QCOMPARE(s->PushButton1->geometry(), QRect(438, 432, 80, 20));
    QCOMPARE(s->PushButton2->geometry(), QRect(20, 432, 80, 20));
    QCOMPARE(s->GroupBox1->geometry(), QRect(20, 86, 398, 90));
    QCOMPARE(s->TextField1->geometry(), QRect(114, 28, 80, 22));
}

// After results are shown, each label must fit its text, end left of its field, and not start left
// of its parent's edge.
void TestPlanesDialog::labelsShowTheirWholeText()
{
    PrinStress2PlanesWindow* s = open();
    QVERIFY(s);
    type(s, "30", "20", "10", "10");
    // Pairs each label with the field it names; the label numbers do not follow the field order.
    const std::pair<QLabel*, QLineEdit*> pairs[] = {
        {s->Label2, s->TextField1}, {s->Label3, s->TextField2}, {s->Label6, s->TextField5},
        {s->Label8, s->TextField3}, {s->Label4, s->TextField4}, {s->Label7, s->TextField6},
        {s->Label10, s->TextField7}, {s->Label5, s->TextField8}};
    for (const auto& [label, field] : pairs) {
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()), qPrintable(label->text()));
        QVERIFY2(label->geometry().right() < field->geometry().left(), qPrintable(label->text()));
        QVERIFY2(label->geometry().left() >= 0, qPrintable(label->text()));
    }
}

// Creates the application object and runs every private slot; the .moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestPlanesDialog)
#include "test_planesdialog.moc"
