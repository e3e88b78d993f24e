// What the tensor window hands on is the value, never the digits a cell or a
// field shows: a strike or dip typed into the plane table changes only what
// was typed (the other cell keeps its exact value, a refused text changes
// nothing), principal stresses out of order for their selectors are refused
// before anything changes, and the report's invariants come from the exact
// entries. Everything goes through the real windows: keys one by one, clicks
// and double-clicks at window coordinates, Open and Save.
#include "tensorwindow/chainfixture.h"
#include "tensorwindow/typingfixture.h"

#include "tensorwindow/planetable.h"
#include "tensorwindow/tensorwindow.h"
#include "ui/controls.h"
#include "model/numtext.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <cmath>

using namespace Corvale;
using namespace WindowTest;

namespace {

// The fields of plane i's row in a saved analysis file.
QList<QByteArray> savedPlaneRow(const QByteArray& file, int i)
{
    const QList<QByteArray> lines = file.split('\n');
    const QByteArray header = AnalysisFile::planeHeader().toLatin1();
    for (int n = 0; n + i < lines.size(); ++n)
        if (lines[n].trimmed() == header.trimmed()) return lines[n + i].trimmed().split('\t');
    return {};
}

// σ1, σ2, σ3 of a saved analysis file's stress line.
QList<QByteArray> savedStresses(const QByteArray& file)
{
    const QList<QByteArray> fields = file.split('\n').value(1).split('\t');
    return {fields.value(0), fields.value(3), fields.value(6)};
}

void settleAll()
{
    settle();
    settle();
}

// The editor open in the table, or nullptr.
QLineEdit* openEditor(QTableView* table)
{
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return editor && table->isAncestorOf(editor) ? editor : nullptr;
}

// The user double-clicks a cell of the table at its middle, in window
// coordinates: its editor opens with the cell's text, all of it selected.
QLineEdit* doubleClickCell(QTableView* table, int row, int column)
{
    const QPoint at = table->visualRect(table->model()->index(row, column)).center();
    QWidget* window = table->window();
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, table->viewport()->mapTo(window, at));
    (void)QTest::qWaitFor([table] { return openEditor(table) != nullptr; }, 2000);  // the caller checks the editor
    return openEditor(table);
}

// Tab in an editor of the table: the next strike or dip cell's editor.
QLineEdit* tabToNextCell(QTableView* table, QLineEdit* editor)
{
    QTest::keyClick(editor, Qt::Key_Tab);
    (void)QTest::qWaitFor([table, editor] { return openEditor(table) != nullptr && openEditor(table) != editor; }, 2000);
    return openEditor(table) != editor ? openEditor(table) : nullptr;
}

void pressReturn(QLineEdit* editor)
{
    QTest::keyClick(editor, Qt::Key_Return);
    settleAll();
}

// The three magnitudes typed on the principal-stress tab, rows 1 to 3.
void typeMagnitudes(TensorWindow* t, const QString& row1, const QString& row2, const QString& row3)
{
    typeInto(t->TextField[10], row1);
    typeInto(t->TextField[13], row2);
    typeInto(t->TextField[18], row3);
}

}  // namespace

class TestTensorValues : public QObject, ChainFixture {
    Q_OBJECT
private slots:
    void init()
    {
        QLocale::setDefault(QLocale::c());
        QVERIFY(startChain());
    }
    void cleanup() { endChain(); }

    // ---------------------------------------------------------------- plane table

    // Plane 123.456789 / 37.654321 opened from a file: a strike or a dip
    // typed into its row changes that angle alone; the other keeps all its
    // digits in the model and in the saved file, though its cell shows one
    // decimal. A text retyped as the cell shows it is taken as typed.
    void tableEditChangesOnlyWhatWasTyped_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("strike");
        QTest::addColumn<double>("dip");
        QTest::addColumn<QByteArray>("savedStrike");
        QTest::addColumn<QByteArray>("savedDip");
        QTest::newRow("strike") << 1 << "45" << 45.0 << 37.654321 << QByteArray("45") << QByteArray("37.654321");
        QTest::newRow("dip") << 2 << "40" << 123.456789 << 40.0 << QByteArray("123.456789") << QByteArray("40");
        QTest::newRow("strike retyped as shown")
            << 1 << "123.5" << 123.5 << 37.654321 << QByteArray("123.5") << QByteArray("37.654321");
    }
    void tableEditChangesOnlyWhatWasTyped()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(double, strike);
        QFETCH(double, dip);
        QFETCH(QByteArray, savedStrike);
        QFETCH(QByteArray, savedDip);
        const QString path = file(QStringLiteral("one.txt"), analysis(kUpright, strikeDipRow(123.456789, 37.654321), 1));
        QVERIFY(open(path));
        TensorWindow* t = ctrlT();
        QVERIFY(t);
        fake().messages.clear();
        QTableView* table = t->Listbox2;
        QCOMPARE(cellText(table, 0, 1), QStringLiteral("123.5"));
        QCOMPARE(cellText(table, 0, 2), QStringLiteral("37.7"));

        QLineEdit* editor = doubleClickCell(table, 0, column);
        QVERIFY(editor);
        QCOMPARE(editor->selectedText(), editor->text());
        QTest::keyClicks(editor, typed);
        pressReturn(editor);
        QCOMPARE(fake().messages, QStringList());
        QVERIFY(exactly(plane[1].strike, strike));
        QVERIFY(exactly(plane[1].dip, dip));
        const QList<QByteArray> row = savedPlaneRow(saved(QStringLiteral("saved.txt")), 1);
        QCOMPARE(row.value(0), savedStrike);
        QCOMPARE(row.value(1), savedDip);
    }

    // An editor opened and left as it was changes nothing: the plane keeps
    // every digit.
    void editorLeftAsItWasChangesNothing()
    {
        const QString path = file(QStringLiteral("one.txt"), analysis(kUpright, strikeDipRow(123.456789, 37.654321), 1));
        QVERIFY(open(path));
        TensorWindow* t = ctrlT();
        QVERIFY(t);
        QLineEdit* editor = doubleClickCell(t->Listbox2, 0, 1);
        QVERIFY(editor);
        QLineEdit* dipEditor = tabToNextCell(t->Listbox2, editor);
        QVERIFY(dipEditor);
        pressReturn(dipEditor);
        QVERIFY(exactly(plane[1].strike, 123.456789));
        QVERIFY(exactly(plane[1].dip, 37.654321));
    }

    // Under English: 123.5 Tab 37.25 Return into a plane's row, then " 45 "
    // Tab "−5" Return. The strike 45 is taken when Tab leaves its cell, with
    // the dip 37.25 as typed (its cell shows 37.2); the dip −5 is refused
    // with a message and changes nothing at all.
    void refusedDipKeepsTheTypedOne()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString path = file(QStringLiteral("one.txt"), analysis(kUpright, strikeDipRow(10, 20), 1));
        QVERIFY(open(path));
        TensorWindow* t = ctrlT();
        QVERIFY(t);
        fake().messages.clear();
        QTableView* table = t->Listbox2;

        QLineEdit* editor = doubleClickCell(table, 0, 1);
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("123.5"));
        editor = tabToNextCell(table, editor);
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("37.25"));
        pressReturn(editor);
        QCOMPARE(fake().messages, QStringList());
        QVERIFY(exactly(plane[1].strike, 123.5));
        QVERIFY(exactly(plane[1].dip, 37.25));
        QCOMPARE(cellText(table, 0, 2), QStringLiteral("37.2"));

        editor = doubleClickCell(table, 0, 1);
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral(" 45 "));
        editor = tabToNextCell(table, editor);
        QVERIFY(editor);
        QVERIFY(exactly(plane[1].strike, 45));
        QVERIFY(exactly(plane[1].dip, 37.25));
        // The minus sign U+2212, as a keyboard layout types it.
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QStringLiteral("\u2212"), Qt::NoModifier);
        QTest::keyClicks(editor, QStringLiteral("5"));
        QCOMPARE(editor->text(), QStringLiteral("\u22125"));
        pressReturn(editor);
        QCOMPARE(fake().messages,
                 QStringList{QStringLiteral("The dip must lie between 0 and 90 degrees. Nothing was changed.")});
        QVERIFY(exactly(plane[1].strike, 45));
        QVERIFY(exactly(plane[1].dip, 37.25));
        QCOMPARE(cellText(table, 0, 2), QStringLiteral("37.2"));
        const QList<QByteArray> row = savedPlaneRow(saved(QStringLiteral("saved.txt")), 1);
        QCOMPARE(row.value(0), QByteArray("45"));
        QCOMPARE(row.value(1), QByteArray("37.25"));
    }

    // A plane added without a direction: the strike typed into its row
    // waits for the dip with all its digits, then both apply as typed.
    void strikeWaitingForItsDipKeepsItsDigits()
    {
        TensorWindow* t = ctrlT();
        QVERIFY(t);
        mainInFront();
        QVERIFY(choose("CalculateAddPlane"));
        QCOMPARE(nPlanes, std::int64_t(1));
        QVERIFY(!PlaneTableModel::hasDirection(1));
        t->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(t));
        setFrontmostWindow(t);
        fake().messages.clear();
        QTableView* table = t->Listbox2;

        QLineEdit* editor = doubleClickCell(table, 0, 1);
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("123.456"));
        pressReturn(editor);
        QCOMPARE(cellText(table, 0, 1), QStringLiteral("123.5"));
        QVERIFY(!PlaneTableModel::hasDirection(1));
        editor = doubleClickCell(table, 0, 2);
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("37.65"));
        pressReturn(editor);
        QCOMPARE(fake().messages, QStringList());
        QVERIFY(PlaneTableModel::hasDirection(1));
        QVERIFY(exactly(plane[1].strike, 123.456));
        QVERIFY(exactly(plane[1].dip, 37.65));
    }

    // ---------------------------------------------------------------- order of the stresses

    // σ 75 / 62 / 41 typed into the main window, Ctrl+T, the principal-stress
    // tab (rows σ1 75, σ3 41, σ2 62). Magnitudes out of order for their
    // selectors are refused with a message naming the order that is wrong,
    // as the main window words it; nothing changes, in the model, the main
    // window or the saved file. Equal magnitudes are in order.
    void stressesOutOfOrderAreRefused_data()
    {
        QTest::addColumn<int>("row2");       // row 2's selector chosen (-1: left as σ3)
        QTest::addColumn<QString>("sigma1");  // typed over row 1's magnitude (null: left)
        QTest::addColumn<QString>("row3");    // typed over row 3's magnitude (null: left)
        QTest::addColumn<QString>("message");  // empty: accepted
        QTest::addColumn<QList<double>>("after");
        const QList<double> kept{75, 62, 41};
        QTest::newRow("row 2 relabelled σ2") << 1 << QString() << QString()
                                           << "σ(3) must be less than σ(2)! Nothing was changed" << kept;
        QTest::newRow("σ1 emptied") << -1 << "" << QString() << "σ(1) must be greater than σ(3)! Nothing was changed"
                                    << kept;
        QTest::newRow("σ1 below σ3") << -1 << "-0" << QString()
                                     << "σ(1) must be greater than σ(3)! Nothing was changed" << kept;
        QTest::newRow("σ1 between σ3 and σ2") << -1 << "50" << QString()
                                              << "σ(1) must be greater than σ(2)! Nothing was changed" << kept;
        QTest::newRow("σ2 below σ3") << -1 << QString() << "40"
                                     << "σ(3) must be less than σ(2)! Nothing was changed" << kept;
        QTest::newRow("σ2 equal to σ3") << -1 << QString() << "41" << QString() << QList<double>{75, 41, 41};
        QTest::newRow("σ1 equal to σ2") << -1 << "62" << QString() << QString() << QList<double>{62, 62, 41};
    }
    void stressesOutOfOrderAreRefused()
    {
        QFETCH(int, row2);
        QFETCH(QString, sigma1);
        QFETCH(QString, row3);
        QFETCH(QString, message);
        QFETCH(QList<double>, after);
        typeInto(w->TextField1, QStringLiteral("75"));
        typeInto(w->TextField2, QStringLiteral("62"));
        typeInto(w->TextField3, QStringLiteral("41"));
        clickAt(w->TextField9);
        settleAll();
        TensorWindow* t = ctrlT();
        QVERIFY(t);
        clickTab(t->TabPanel1, 1);
        QCOMPARE(t->TabPanel1->currentIndex(), 1);
        QCOMPARE(t->TextField[10]->text(), QStringLiteral("75"));
        QCOMPARE(t->TextField[13]->text(), QStringLiteral("41"));
        QCOMPARE(t->TextField[18]->text(), QStringLiteral("62"));
        if (row2 >= 0) {
            userChooses(t->PopupMenu2, row2);
            // The labels swap; the magnitudes stay.
            QCOMPARE(t->PopupMenu2->currentIndex(), 1);
            QCOMPARE(t->PopupMenu3->currentIndex(), 2);
            QCOMPARE(t->TextField[13]->text(), QStringLiteral("41"));
        }
        if (!sigma1.isNull()) typeInto(t->TextField[10], sigma1);
        if (!row3.isNull()) typeInto(t->TextField[18], row3);
        fake().messages.clear();
        const bool calculatedBefore = tensorCalculated;
        clickAt(t->PushButton1);
        settleAll();
        QCOMPARE(fake().messages, message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY(exactly(sig[1].magnitude, after[0]));
        QVERIFY(exactly(sig[2].magnitude, after[1]));
        QVERIFY(exactly(sig[3].magnitude, after[2]));
        QCOMPARE(w->TextField1->text(), NumText::local(after[0]));
        QCOMPARE(w->TextField2->text(), NumText::local(after[1]));
        QCOMPARE(w->TextField3->text(), NumText::local(after[2]));
        QCOMPARE(tensorCalculated, message.isEmpty() || calculatedBefore);
        const QList<QByteArray> stresses = savedStresses(saved(QStringLiteral("saved.txt")));
        QCOMPARE(stresses, (QList<QByteArray>{NumText::plain(after[0]).toLatin1(), NumText::plain(after[1]).toLatin1(),
                                              NumText::plain(after[2]).toLatin1()}));
    }

    // A refused Calculate keeps the trend typed before it: with the
    // magnitudes put in order, the next Calculate takes σ1 along 030/10 and
    // the second row's trend 120 (σ3 120/0 for σ1 plunging towards 030, to
    // which 120 is square).
    void refusedCalculateKeepsTheTypedAxes()
    {
        TensorWindow* t = ctrlT();
        QVERIFY(t);
        clickTab(t->TabPanel1, 1);
        typeMagnitudes(t, QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"));
        typeAxes30By10And120(t);
        fake().messages.clear();
        clickAt(t->PushButton1);
        settleAll();
        QCOMPARE(fake().messages, QStringList{QStringLiteral("σ(1) must be greater than σ(3)! Nothing was changed")});
        QVERIFY(!tensorCalculated);
        typeInto(t->TextField[10], QStringLiteral("50"));
        typeInto(t->TextField[13], QStringLiteral("10"));
        clickAt(t->PushButton1);
        settleAll();
        QCOMPARE(fake().messages.size(), 1);
        QVERIFY(tensorCalculated);
        QVERIFY(std::fabs(sig[1].axisTrd - 30) < 1e-9 && std::fabs(sig[1].axisPlg - 10) < 1e-9);
        QVERIFY(std::fabs(sig[3].axisTrd - 120) < 1e-9 && std::fabs(sig[3].axisPlg) < 1e-9);
        QVERIFY(exactly(sig[1].magnitude, 50) && exactly(sig[2].magnitude, 30) && exactly(sig[3].magnitude, 10));
    }

    // ---------------------------------------------------------------- the report

    // 50 / 30 / 10 on the principal-stress tab with σ1 030/10 and σ3 trend
    // 120: the invariants of that stress state are I1 = 90, I2 = −(50·30 +
    // 30·10 + 10·50) = −2300 and I3 = 50·30·10 = 15000, from the exact
    // entries, not from the digits the entry fields show.
    void reportInvariantsFromTheExactEntries_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("German") << "de_DE";
    }
    void reportInvariantsFromTheExactEntries()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        TensorWindow* t = ctrlT();
        QVERIFY(t);
        clickTab(t->TabPanel1, 1);
        typeMagnitudes(t, QStringLiteral("50"), QStringLiteral("10"), QStringLiteral("30"));
        typeAxes30By10And120(t);
        fake().messages.clear();
        clickAt(t->PushButton1);
        settleAll();
        QCOMPARE(fake().messages, QStringList());
        const QString report = t->TextArea1->toPlainText();
        QVERIFY2(report.contains(QStringLiteral("1st invariant = \t90\n2nd invariant = \t-2300\n3rd invariant = \t15000\n")),
                 qPrintable(report));
    }
};

QTEST_MAIN(TestTensorValues)
#include "test_tensorvalues.moc"
