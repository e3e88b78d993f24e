// The plane table of the "Stress Tensor" window as a user meets it: every
// cell in its column's format (right after an edit too) and in the user's
// locale, typed strikes and dips read in that locale, planes without a
// direction shown without orientation, no cell cut at any plane count, a
// wait cursor for steps over many planes, and nothing repainted while the
// window idles with a text field focused.
#include "tensorwindow/chainfixture.h"
#include "tablecheck.h"

#include "app/planecommands.h"
#include "support/knobs.h"
#include "tensorwindow/planetable.h"
#include "tensorwindow/stereonetview.h"
#include "tensorwindow/tensorwindow.h"
#include "ui/busycursor.h"
#include "ui/failurereport.h"
#include "ui/planelistmodel.h"
#include "ui/services.h"
#include "model/numtext.h"
#include "model/parallel.h"

#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTableWidget>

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

    // A strike and a dip typed into a row as a user types them: a click on
    // the strike cell, F2, the strike key by key, Tab to the dip, the dip,
    // Return. Each is read as every numeric field reads it (the user's
    // locale, else the "." form; a text that reads as two different
    // numbers, or is none, is refused). A refused text gets a message and
    // changes nothing: its cell shows the plane as stored, and the other
    // cell's number still applies with the stored one.
    void typedStrikeAndDip_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("oriented");  // the plane has strike 10, dip 20; else no direction
        QTest::addColumn<QString>("strike");
        QTest::addColumn<QString>("dip");
        QTest::addColumn<int>("messages");
        QTest::addColumn<QStringList>("row");  // strike, dip, N as shown
        QTest::addColumn<double>("strikeAfter");
        QTest::addColumn<double>("dipAfter");
        // Strike 123.5, dip 37.25: N = sin 37.25°·sin 123.5° = 0.60529·0.83867 = 0.50475.
        QTest::newRow("C, comma decimals") << "C" << false << "123,5" << "37,25" << 0
                                           << QStringList{"123.5", "37.2", ".5047"} << 123.5 << 37.25;
        QTest::newRow("German, comma decimals") << "de_DE" << false << "123,5" << "37,25" << 0
                                                << QStringList{"123,5", "37,2", ",5047"} << 123.5 << 37.25;
        QTest::newRow("German, point form") << "de_DE" << false << "123.5" << "37.25" << 0
                                            << QStringList{"123,5", "37,2", ",5047"} << 123.5 << 37.25;
        // Refused strikes: the row shows no strike, and the dip waits for one.
        QTest::newRow("C, grouped strike") << "C" << false << "1,000" << "40" << 1
                                           << QStringList{"", "40.0", ""} << 0.0 << 0.0;
        QTest::newRow("German, grouped strike") << "de_DE" << false << "1.000,5" << "40" << 1
                                                << QStringList{"", "40,0", ""} << 0.0 << 0.0;
        QTest::newRow("C, letters in the dip") << "C" << false << "30" << "12a" << 1
                                               << QStringList{"030.0", "", ""} << 0.0 << 0.0;
        QTest::newRow("German, dip beyond 90") << "de_DE" << false << "30" << "95" << 1
                                               << QStringList{"030,0", "", ""} << 0.0 << 0.0;
        // A plane with a direction keeps its strike 10; the dip 40 applies:
        // N = sin 40°·sin 10° = 0.64279·0.17365 = 0.11162.
        QTest::newRow("C, oriented, grouped strike") << "C" << true << "1,000" << "40" << 1
                                                     << QStringList{"010.0", "40.0", ".1116"} << 10.0 << 40.0;
        QTest::newRow("German, oriented, letters") << "de_DE" << true << "12a" << "40" << 1
                                                   << QStringList{"010,0", "40,0", ",1116"} << 10.0 << 40.0;
    }
    void typedStrikeAndDip()
    {
        QFETCH(QString, locale);
        QFETCH(bool, oriented);
        QFETCH(QString, strike);
        QFETCH(QString, dip);
        QFETCH(int, messages);
        QFETCH(QStringList, row);
        QFETCH(double, strikeAfter);
        QFETCH(double, dipAfter);
        QLocale::setDefault(QLocale(locale));
        PlaneCommands::CalculateAddPlane_Action();
        if (oriented) orient(1, 10, 20);
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        fake().messages.clear();

        // The plane just added is selected: a click on its strike cell opens
        // the cell's editor.
        QTableView* table = t->Listbox2;
        QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
        WindowTest::clickAt(table->viewport(), table->visualRect(table->model()->index(0, 1)).center());
        QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()) &&
                    table->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), strike);
        QWidget* strikeEditor = QApplication::focusWidget();
        QTest::keyClick(strikeEditor, Qt::Key_Tab);
        QTRY_VERIFY(QApplication::focusWidget() != strikeEditor && table->isAncestorOf(QApplication::focusWidget()));
        QWidget* dipEditor = QApplication::focusWidget();
        QCOMPARE(table->currentIndex().column(), 2);
        QTest::keyClick(dipEditor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dipEditor, dip);
        QTest::keyClick(dipEditor, Qt::Key_Return);
        QCoreApplication::processEvents();

        QCOMPARE(fake().messages.size(), messages);
        QCOMPARE((QStringList{cellText(table, 0, 1), cellText(table, 0, 2), cellText(table, 0, 3)}), row);
        QCOMPARE(plane[1].strike, strikeAfter);
        QCOMPARE(plane[1].dip, dipAfter);
        QCOMPARE(PlaneTableModel::hasDirection(1), oriented || messages == 0);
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

    // One click on a row of the tensor window behind the main window: the
    // same click brings the window to the front and selects the row's plane
    // (selector, halos, status line), and the window's Delete Plane removes
    // that plane. An analysis of five planes, σ1 = 100 down, σ2 = 50 north,
    // σ3 = 20 east; plane 2 (strike 90, dip 60, pole 000/30) at 60°, 30°
    // and 90° to them: σn = 100·cos²60 + 50·cos²30 = 62.5, whatever σ3. A
    // cohesion of 20 keeps the circle inside the envelope, so Ctrl+3 adds a
    // failure plane.
    void rowClickedBehindTheMainWindow()
    {
        QTemporaryDir dir;
        QByteArray rows;
        for (int i = 1; i <= 5; ++i)
            rows += i == 2 ? QByteArray("90\t60\t0\t0\t0\t0\t0\t30\t0\t0\t0\t60\t30\t90\t0\n")
                           : QByteArray::number(10 * i) + "\t40\t0\t0\t0\t0\t" + QByteArray::number((10 * i + 270) % 360) +
                                 "\t50\t0\t0\t0\t0\t90\t0\t0\n";
        const QString path = dir.filePath(QStringLiteral("five.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(WindowTest::analysis("100\t0\t90\t50\t0\t0\t20\t90\t0\t0\t20\t0.6\t0\t0.5", rows, 5));
        f.close();
        Window1* w = existingWindow1();
        fake().openAnswers << path;
        QVERIFY(WindowTest::choose("FileOpenAnalysis"));
        TensorCommands::installFactory();
        QVERIFY(WindowTest::choose("WindowTensorWindow"));
        TensorWindow* t = existingTensorWindow();
        QVERIFY(t && QTest::qWaitForWindowActive(t));

        // Ctrl+3 in the main window adds plane 6 and selects it; a click on
        // an empty spot of the main window keeps it in front.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w, Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(nPlanes, std::int64_t(6));
        QCOMPARE(selectedPlanes, std::vector<std::int64_t>{6});
        WindowTest::clickAt(w->centralWidget(), QPoint(3, w->centralWidget()->height() - 3));
        QCOMPARE(frontmostWindow(), static_cast<QWidget*>(w));
        QVERIFY(!t->isActiveWindow());
        // A change of the rows that reaches the table while the main window
        // is in front selects nothing, and the rows go back to plane 6.
        t->Listbox2->selectionModel()->select(t->Listbox2->model()->index(0, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QCOMPARE(t->Listbox2->selectedRowList(), std::vector<int>{5});
        QCOMPARE(selectedPlanes, std::vector<std::int64_t>{6});

        WindowTest::clickTableRow(t->Listbox2, 1);
        QCOMPARE(t->Listbox2->selectedRowList(), std::vector<int>{1});
        QCOMPARE(selectedPlanes, std::vector<std::int64_t>{2});
        QCOMPARE(WindowTest::planeSelection(), QStringLiteral("010000"));
        QCOMPARE(w->PopupMenu3->currentIndex(), 2);
        QTRY_VERIFY2(w->TextField13->text().contains(QStringLiteral("σ(n) = 62.5;")), qPrintable(w->TextField13->text()));

        QVERIFY(WindowTest::choose("EditDeletePlane"));
        QCOMPARE(nPlanes, std::int64_t(5));
        QCOMPARE(plane[1].strike, 10.0);
        QCOMPARE(plane[2].strike, 30.0);  // plane 3 moved up: plane 2 went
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

    // Calculate over many planes runs out of memory in its work over the
    // cores: the failure is told, and the window goes on; the next
    // Calculate completes.
    void calculateOutOfMemoryReported()
    {
        setPlaneCount(70000);
        for (std::size_t i = 1; i < plane.size(); ++i) plane[i].drawn = false;
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterDiagonalTensor(t);
        fake().messages.clear();
        testKnobs().failNextTeam = true;
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        testKnobs().failNextTeam = false;
        QCOMPARE(fake().messages,
                 QStringList{QStringLiteral("The command could not be finished: there is not enough memory.")});
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        QCOMPARE(fake().messages.size(), 1);
        QVERIFY(tensorCalculated);
        QCOMPARE(cellText(t->Listbox1, 0, 1), QStringLiteral("30"));  // σ1 of diag(30, 10, 20)
    }

    // Qt's views are handed the rows only where there is room for them:
    // with less memory than the rows of 200 000 planes take, the tensor
    // window is not made and the failure is told as memory run out; once
    // open, a refill of the plane list that has no room leaves the table
    // and the selector as they were. With room, every row is there.
    void noRoomForTheRowsIsMemoryRunOut()
    {
        constexpr int kPlanes = 200000;
        setPlaneCount(kPlanes);
        const QString told = QStringLiteral("The command could not be finished: there is not enough memory.");
        const KeptKnobs kept;
        fake().messages.clear();
        testKnobs().memoryLimit = std::uint64_t(16) << 20;
        QVERIFY(!runReporting([] { tensorWindowInstance(); }));
        QCOMPARE(fake().messages, QStringList{told});
        QVERIFY(!existingTensorWindow());

        testKnobs().memoryLimit = 0;
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        QCOMPARE(t->Listbox2->model()->rowCount(), kPlanes);
        Window1& w = window1();
        const int selectorRows = w.PopupMenu3->count();
        setPlaneCount(kPlanes + 10);
        fake().messages.clear();
        testKnobs().memoryLimit = std::uint64_t(16) << 20;
        QVERIFY(!runReporting([] { planeList().planesReset(); }));
        QCOMPARE(fake().messages, QStringList{told});
        QCOMPARE(t->Listbox2->model()->rowCount(), kPlanes);
        QCOMPARE(w.PopupMenu3->count(), selectorRows);
        testKnobs().memoryLimit = 0;
        planeList().planesReset();
        QCOMPARE(t->Listbox2->model()->rowCount(), kPlanes + 10);
        QCOMPARE(w.PopupMenu3->count(), kPlanes + 11);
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
        // What the steps before asked for is handled and painted now.
        QCoreApplication::processEvents();
        t->repaint();
        PaintCounter net, table, fieldPaints;
        t->Canvas1->installEventFilter(&net);
        t->Listbox2->viewport()->installEventFilter(&table);
        field->installEventFilter(&fieldPaints);
        // Two blinks.
        QTRY_VERIFY_WITH_TIMEOUT(fieldPaints.count >= 2,
                                 qMax(5000, QGuiApplication::styleHints()->cursorFlashTime() * 4));
        QCOMPARE(net.count, 0);
        QCOMPARE(table.count, 0);
    }
};

QTEST_MAIN(TestPlaneTable)
#include "test_planetable.moc"
