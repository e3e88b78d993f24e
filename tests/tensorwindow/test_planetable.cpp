// The plane table of the "Stress Tensor" window as a user meets it: every
// cell in its column's format (right after an edit too) and in the user's
// locale, typed strikes and dips read in that locale, planes without a
// direction shown without orientation, no cell cut at any plane count, a
// wait cursor for steps over many planes, and nothing repainted while the
// window idles with a text field focused.
#include "tensorwindow/chainfixture.h"
#include "tablecheck.h"

#include "app/planecommands.h"
#include "tensorwindow/planetable.h"
#include "tensorwindow/stereonetview.h"
#include "tensorwindow/tensorwindow.h"
#include "ui/busycursor.h"
#include "ui/services.h"
#include "model/numtext.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStyleHints>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Corvale;
using WindowTest::fake;
using WindowTest::openTensorWindow;
using WindowTest::cellText;
using WindowTest::orient;

namespace {

// The user types a text into a cell: the cell made current (no row
// chosen), F2 opens its editor, the text replaces what it shows, Return
// hands it over.
void typeIntoCell(QTableView* table, int row, int column, const QString& text)
{
    table->setFocus(Qt::OtherFocusReason);
    table->selectionModel()->setCurrentIndex(table->model()->index(row, column), QItemSelectionModel::NoUpdate);
    QTest::keyClick(table, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    if (!editor || editor == table || !table->isAncestorOf(editor)) return;
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

void enterDiagonalTensor(TensorWindow* t)
{
    const char* nine[] = {"30", "0", "0", "0", "10", "0", "0", "0", "20"};
    for (int i = 0; i < 9; ++i) t->TextField[i + 1]->setText(QString::fromLatin1(nine[i]));
}

// Counts the paints of the widgets it watches.
struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

}  // namespace

class TestPlaneTable : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(WindowTest::freshWindow()); }
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        setTensorWindowFactory(nullptr);
        destroyTensorWindow();
        WindowTest::tearDown();
    }

    // A strike and dip typed into a row: every cell of the row in its
    // column's format at once, in the user's decimal sign; a text in the
    // user's locale or in the "." form is read, any other refused.
    void editedRowInColumnFormat_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("strike");
        QTest::addColumn<QString>("dip");
        QTest::addColumn<double>("strikeRead");
        QTest::addColumn<double>("dipRead");
        QTest::addColumn<QStringList>("row");  // strike, dip, N, E, D as shown
        // Strike 30, dip 60: pole N = sin 60·sin 30 = 0.4330, E = −sin 60·cos 30
        // = −0.75, D = cos 60 = 0.5.
        QTest::newRow("C") << "C" << "30" << "60" << 30.0 << 60.0
                           << QStringList{"030.0", "60.0", ".433", "-.75", ".5"};
        QTest::newRow("German, commas") << "de_DE" << "30,0" << "60" << 30.0 << 60.0
                                        << QStringList{"030,0", "60,0", ",433", "-,75", ",5"};
        // Strike 45.5, dip 60: N = sin 60·sin 45.5 = 0.866025·0.713250 = 0.61769,
        // E = −sin 60·cos 45.5 = −0.866025·0.700909 = −0.60701.
        QTest::newRow("German, point form") << "de_DE" << "45.5" << "60" << 45.5 << 60.0
                                            << QStringList{"045,5", "60,0", ",6177", "-,607", ",5"};
        // Strike 90, dip 90: pole (1, −6e-17, 6e-17), noise shown as 0.
        QTest::newRow("noise") << "C" << "90" << "90" << 90.0 << 90.0
                               << QStringList{"090.0", "90.0", "1.0", ".0", ".0"};
    }
    void editedRowInColumnFormat()
    {
        QFETCH(QString, locale);
        QFETCH(QString, strike);
        QFETCH(QString, dip);
        QFETCH(double, strikeRead);
        QFETCH(double, dipRead);
        QFETCH(QStringList, row);
        QLocale::setDefault(QLocale(locale));
        PlaneCommands::CalculateAddPlane_Action();
        orient(1, 10, 10);
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        fake().messages.clear();
        typeIntoCell(t->Listbox2, 0, 2, dip);
        typeIntoCell(t->Listbox2, 0, 1, strike);
        QCOMPARE(fake().messages, QStringList());
        QCOMPARE(plane[1].strike, strikeRead);
        QCOMPARE(plane[1].dip, dipRead);
        QStringList shown;
        for (int c = 1; c <= 5; ++c) shown << cellText(t->Listbox2, 0, c);
        QCOMPARE(shown, row);
        QCOMPARE(cellText(t->Listbox2, 0, 0), QStringLiteral("1"));
    }

    // A text of the other locale's form is no number: a message, the plane
    // and its row stay.
    void wrongDecimalSignRefused()
    {
        PlaneCommands::CalculateAddPlane_Action();
        orient(1, 10, 20);
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        fake().messages.clear();
        typeIntoCell(t->Listbox2, 0, 1, QStringLiteral("45,5"));
        QCOMPARE(fake().messages.size(), 1);
        QCOMPARE(plane[1].strike, 10.0);
        QCOMPARE(cellText(t->Listbox2, 0, 1), QStringLiteral("010.0"));
        QCOMPARE(cellText(t->Listbox2, 0, 2), QStringLiteral("20.0"));
    }

    // A plane whose pole is no direction (added with empty angle fields)
    // shows its number and no orientation; a strike typed into its row
    // waits, in the column's format, for the dip; then the row shows the
    // plane.
    void planeWithoutDirection()
    {
        PlaneCommands::CalculateAddPlane_Action();
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterDiagonalTensor(t);
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        QVERIFY(tensorCalculated);
        PlaneCommands::CalculateAddPlane_Action();
        QCOMPARE(nPlanes, std::int64_t(2));
        QCOMPARE(cellText(t->Listbox2, 1, 0), QStringLiteral("2"));
        for (int c = 1; c <= 5; ++c) QCOMPARE(cellText(t->Listbox2, 1, c), QString());
        // The net has nothing to draw for it.
        double s = 0, d = 0;
        QVERIFY(!t->Listbox2->rows()->shownStrikeDip(2, s, d));
        QVERIFY(!t->stereonetInputs().planeStrikeDip(2, s, d));

        typeIntoCell(t->Listbox2, 1, 1, QStringLiteral("30"));
        QCOMPARE(cellText(t->Listbox2, 1, 1), QStringLiteral("030.0"));
        QCOMPARE(cellText(t->Listbox2, 1, 2), QString());
        typeIntoCell(t->Listbox2, 1, 2, QStringLiteral("60"));
        QCOMPARE(plane[2].strike, 30.0);
        QCOMPARE(plane[2].dip, 60.0);
        QCOMPARE(cellText(t->Listbox2, 1, 3), QStringLiteral(".433"));
        QVERIFY(t->Listbox2->rows()->shownStrikeDip(2, s, d));
        QCOMPARE(s, 30.0);
        QCOMPARE(d, 60.0);
    }

    // The net draws each plane at the strike and dip its row shows, to the
    // decimal shown.
    void netDrawsWhatTheRowShows_data()
    {
        QTest::addColumn<double>("strike");
        QTest::addColumn<double>("dip");
        QTest::addColumn<double>("shownStrike");
        QTest::addColumn<double>("shownDip");
        QTest::newRow("rounded down") << 123.44 << 45.04 << 123.4 << 45.0;
        QTest::newRow("rounded up") << 359.96 << 89.96 << 360.0 << 90.0;
        QTest::newRow("noise") << 9.99999999989 << 30.00000000001 << 10.0 << 30.0;
    }
    void netDrawsWhatTheRowShows()
    {
        QFETCH(double, strike);
        QFETCH(double, dip);
        QFETCH(double, shownStrike);
        QFETCH(double, shownDip);
        PlaneCommands::CalculateAddPlane_Action();
        orient(1, strike, dip);
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        double s = 0, d = 0;
        QVERIFY(t->stereonetInputs().planeStrikeDip(1, s, d));
        QCOMPARE(s, shownStrike);
        QCOMPARE(d, shownDip);
        QCOMPARE(NumText::leading(cellText(t->Listbox2, 0, 1)), shownStrike);
        QCOMPARE(NumText::leading(cellText(t->Listbox2, 0, 2)), shownDip);
    }

    // A million rows: the plane numbers, strikes, dips and cosines are all
    // whole at the form's size and larger, in both decimal signs; the
    // column widths follow the widest text a column can hold.
    void wholeCellsAtAMillionPlanes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("German") << "de_DE";
    }
    void wholeCellsAtAMillionPlanes()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        const int n = 1000000;
        setPlaneCount(n);
        // The widest texts a column meets: three-digit strikes, dips just
        // below 90, negative cosines of four decimals.
        for (std::int64_t i : {1, 2, 3, n - 2, n - 1, n}) orient(i, 358.88, 88.88);
        orient(n - 3, 123.45, 0.5);
        orient(n - 4, 0, 90);
        t->FillPlanesListbox();
        QCOMPARE(t->Listbox2->model()->rowCount(), n);
        QCOMPARE(cellText(t->Listbox2, n - 1, 0), QStringLiteral("1000000"));
        QCOMPARE(cellText(t->Listbox2, n - 1, 1), QLocale().toString(358.9, 'f', 1));
        for (const QSize size : {QSize(TensorWindow::kDesignWidth, TensorWindow::kDesignHeight), QSize(900, 700)}) {
            t->resize(size.width(), size.height() + t->menuBar()->height());
            QTRY_COMPARE(t->centralWidget()->size(), size);
            QStringList cut = tablecheck::clippedCells(t->Listbox2, 0, 5);
            cut << tablecheck::clippedCells(t->Listbox2, n - 6, n - 1);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String("; "))));
            // The rows in sight as they are painted: scrolled to the end.
            t->Listbox2->scrollToBottom();
            QCoreApplication::processEvents();
            const QModelIndex last = t->Listbox2->model()->index(n - 1, 2);
            QVERIFY(t->Listbox2->viewport()->rect().intersects(t->Listbox2->visualRect(last)));
        }
    }

    // The selected planes of a large list are the table's selected rows,
    // one range per run of them: runs at the ends, single planes, and runs
    // long enough to go on across the pieces the rows are searched in.
    void selectedPlanesAreSelectedRows()
    {
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        const int n = 300001;
        setPlaneCount(n);
        std::vector<bool> chosen(static_cast<std::size_t>(n) + 1, false);
        auto choose = [&](int from, int to) {
            for (int i = from; i <= to; ++i) chosen[static_cast<std::size_t>(i)] = true;
        };
        choose(1, 3);
        choose(50000, 250000);
        for (int i = 260000; i < 290000; i += 7) choose(i, i);
        choose(n, n);
        for (int i = 1; i <= n; ++i) plane[static_cast<std::size_t>(i)].selected = chosen[static_cast<std::size_t>(i)];
        t->FillPlanesListbox();
        // The runs, counted here plane by plane.
        QList<QPair<int, int>> expected;
        for (int i = 1; i <= n; ++i)
            if (chosen[static_cast<std::size_t>(i)]) {
                if (!expected.isEmpty() && expected.last().second == i - 2)
                    expected.last().second = i - 1;
                else
                    expected.append({i - 1, i - 1});
            }
        QList<QPair<int, int>> shown;
        const int columns = t->Listbox2->model()->columnCount();
        for (const QItemSelectionRange& range : t->Listbox2->selectionModel()->selection()) {
            QCOMPARE(range.left(), 0);
            QCOMPARE(range.right(), columns - 1);
            shown.append({range.top(), range.bottom()});
        }
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, expected);
    }

    // A font wider than the one the window is laid out for (as on some
    // desktops) leaves too little room for every column's widest text at a
    // million planes: the texts stay whole and the table scrolls sideways
    // to its last column.
    void tooNarrowScrollsSideways()
    {
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        const int n = 1000000;
        setPlaneCount(n);
        for (std::int64_t i : {1, 2, 3, n - 2, n - 1, n}) orient(i, 358.88, 88.88);
        QFont wide = t->Listbox2->font();
        wide.setPixelSize(wide.pixelSize() > 0 ? wide.pixelSize() * 3 / 2 : 16);
        t->Listbox2->setFont(wide);
        t->FillPlanesListbox();
        t->resize(TensorWindow::kDesignWidth, TensorWindow::kDesignHeight + t->menuBar()->height());
        QCoreApplication::processEvents();
        QStringList cut = tablecheck::clippedCells(t->Listbox2, 0, 5);
        cut << tablecheck::clippedCells(t->Listbox2, n - 6, n - 1);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String("; "))));
        QScrollBar* across = t->Listbox2->horizontalScrollBar();
        QVERIFY(across->maximum() > 0);
        across->setValue(across->maximum());
        QCoreApplication::processEvents();
        const QRect last = t->Listbox2->visualRect(t->Listbox2->model()->index(0, 5));
        QVERIFY(t->Listbox2->viewport()->rect().contains(last.adjusted(0, 0, -1, -1)));
    }

    // A step over many planes shows the wait cursor until what it asked to
    // be painted is painted; a step over few planes does not.
    void waitCursorForManyPlanes_data()
    {
        QTest::addColumn<int>("planes");
        QTest::addColumn<bool>("waits");
        QTest::newRow("few") << 10 << false;
        QTest::newRow("many") << int(Corvale::kBusyPlanes) << true;
    }
    void waitCursorForManyPlanes()
    {
        QFETCH(int, planes);
        QFETCH(bool, waits);
        setPlaneCount(planes);
        // Nothing of the planes is drawn: the cursor is what is looked at.
        for (std::size_t i = 1; i < plane.size(); ++i) plane[i].drawn = false;
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterDiagonalTensor(t);
        t->TabPanel1->setCurrentIndex(0);
        QCoreApplication::processEvents();
        QVERIFY(!QApplication::overrideCursor());
        bool waitedAtRedraw = false;
        services().redrawWatch = [&](Canvas) {
            waitedAtRedraw = QApplication::overrideCursor() &&
                             QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        };
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        services().redrawWatch = nullptr;
        QCOMPARE(waitedAtRedraw, waits);
        QTRY_VERIFY(!QApplication::overrideCursor());
    }

    // With a text field focused the cursor blinks; nothing else is painted,
    // neither the net nor the plane table.
    void idleBlinkPaintsOnlyTheField()
    {
        for (int i = 0; i < 3; ++i) PlaneCommands::CalculateAddPlane_Action();
        for (std::int64_t i = 1; i <= 3; ++i) orient(i, 40.0 * i, 20.0 * i);
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterDiagonalTensor(t);
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        t->TabPanel1->setCurrentIndex(0);
        QLineEdit* field = t->TextField[5];
        field->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(field->hasFocus());
        QTest::qWait(100);
        PaintCounter net, table, fieldPaints;
        t->Canvas1->installEventFilter(&net);
        t->Listbox2->viewport()->installEventFilter(&table);
        field->installEventFilter(&fieldPaints);
        // Two blinks or more.
        QTest::qWait(qMax(1200, QGuiApplication::styleHints()->cursorFlashTime() * 2));
        QVERIFY(fieldPaints.count >= 1);  // the blink itself
        QCOMPARE(net.count, 0);
        QCOMPARE(table.count, 0);
    }
};

QTEST_MAIN(TestPlaneTable)
#include "test_planetable.moc"
