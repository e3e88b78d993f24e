// The application's plane commands, chosen through the menu bar: Add Plane,
// Clear Planes, Delete Plane, Deselect Planes, Plot All, Plot None and the
// per-plane items, alone and in flows with the plane selector, checking
// after every step that the plane records, the selector, the submenu and
// the tensor window's table stay in step.
#include "mainwindow/windowfixture.h"

#include "model/numtext.h"

#include <QtTest>

using namespace Corvale;
using namespace WindowTest;

// Each test gets a fresh main window, a bare widget that can be put in front in place of the
// tensor window, and a recording tensor link installed before the test body runs, so every call
// the commands make toward the tensor window lands in the link's counters and rows.
class TestPlaneCommands : public QObject {
    Q_OBJECT
private slots:
    // QVERIFY stops the test here if no window came back, before the link is installed.
    void init();
    // Unhooks the link before deleting it, so the code under test is not left holding a pointer to
    // the freed link between tests.
    void cleanup();
    // The fixture's tearDown runs once, after every test function has finished.
    void cleanupTestCase();

    void flows_data();
    void flows();

    void addPlaneWithMainWindowInFront_data();
    void addPlaneWithMainWindowInFront();
    void addPlaneWithTensorWindowInFront();
    void clearPlanes_data();
    void clearPlanes();
    void clearPlanesBehindTheTensorWindow();
    void deleteSelectedPlanes_data();
    void deleteSelectedPlanes();
    void deleteWithNothingSelected();
    void deleteEveryPlane();
    void deletingTheLastPlaneLeavesTheRatio();
    void deselectPlanes();
    void plotAllAndNone();
    void planeItemTogglesItsPlaneOnce();

private:
    // Runs one step of a flow; false when the step is unknown.
    bool step(const QString& s);
    // Chooses Add Plane n times back to back and settles once after the last choice rather than
    // after each one; with n = 0 it only settles.
    void addPlanes(int n);
    // Looks the item up by its name on the shared menu bar and passes on whether choosing it
    // succeeded.
    bool choose(const char* name) { return MainMenuBar::instance().choose(QString::fromLatin1(name)); }

    Window1* w = nullptr;
    // Handed to setFrontmostWindow so the application sees a window other than w in front; it is
    // never shown.
    QWidget* tensorFront = nullptr;  // stands for the tensor window in front
    // Counts fills, shows, cell edits, rows and stereonet redraws that the commands send to the
    // tensor window.
    RecordingTensorLink* link = nullptr;
};

void TestPlaneCommands::init()
{
    w = freshWindow();
    QVERIFY(w);
    tensorFront = new QWidget;
    link = new RecordingTensorLink;
    setTensorWindowLink(link);
}

void TestPlaneCommands::cleanup()
{
    setTensorWindowLink(nullptr);
    delete link;
    link = nullptr;
    delete tensorFront;
    tensorFront = nullptr;
}

void TestPlaneCommands::cleanupTestCase() { tearDown(); }

void TestPlaneCommands::addPlanes(int n)
{
    for (int i = 0; i < n; ++i)
        QVERIFY(choose("CalculateAddPlane"));
    settle();
}

// A step is "verb" or "verb:n"; n goes through toInt, so a missing or non-numeric argument gives
// 0. For example "row:2" gives verb "row" and arg 2, and "add" gives arg 0.
bool TestPlaneCommands::step(const QString& s)
{
    const QStringList parts = s.split(QLatin1Char(':'));
    const QString verb = parts[0];
    const int arg = parts.size() > 1 ? parts[1].toInt() : 0;
    if (verb == QLatin1String("add"))
        return choose("CalculateAddPlane");
    if (verb == QLatin1String("clear"))
        return choose("CalculateClearPlanes");
    if (verb == QLatin1String("delete"))
        return choose("EditDeletePlane");
    if (verb == QLatin1String("deselect"))
        return choose("EditDeselectPlanes");
    if (verb == QLatin1String("all"))
        return choose("StressonaPlanePlotAll");
    if (verb == QLatin1String("none"))
        return choose("StressonaPlanePlotNone");
    // userChooses reports trouble through QTest checks, so the step's result is whether the test
    // has failed so far.
    if (verb == QLatin1String("row")) {  // the user chooses a selector row
        userChooses(w->PopupMenu3, arg);
        return !QTest::currentTestFailed();
    }
    // Sets the plane's flag directly, with no UI, then announces the selection so the plane list
    // can update. arg indexes plane as it stands, and plane numbers start at 1, so "pick:1" marks
    // plane 1.
    if (verb == QLatin1String("pick")) {  // a Shift-press selected the plane
        plane[static_cast<std::size_t>(arg)].selected = true;
        planeList().selectionAnnounced();
        return true;
    }
    // Triggers the plane's submenu item as if the user chose it; the step always reports success.
    if (verb == QLatin1String("item")) {  // the user chooses a plane item
        MainMenuBar::instance().planeItem(arg)->trigger();
        return true;
    }
    if (verb == QLatin1String("tensor")) {  // the tensor window opens and comes to the front
        TensorWindowVisible = true;
        link->fillPlanesListbox();
        setFrontmostWindow(tensorFront);
        return true;
    }
    if (verb == QLatin1String("front")) {  // the window in front: "front:1" main, "front:2" tensor
        setFrontmostWindow(arg == 1 ? static_cast<QWidget*>(w) : tensorFront);
        return true;
    }
    // An unknown verb fails the flow, and the message names the step text.
    return false;
}

// ---------------------------------------------------------------- flows

void TestPlaneCommands::flows_data()
{
    // Each row gives space-separated steps and the expected end state. The drawn and selected
    // strings hold one character per plane, in plane order, with '1' for checked or selected.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("planes");
    QTest::addColumn<int>("row");          // chosen selector row (-1 none)
    QTest::addColumn<QString>("drawn");    // check marks of the plane items
    QTest::addColumn<QString>("selected"); // selected flags of the planes

    // Selector index 0 is the "Add plane" row and index k is plane k. After three adds, row 3 is
    // the newest plane and the only one selected: "001".
    QTest::newRow("three adds") << "add add add" << 3 << 3 << "111" << "001";
    QTest::newRow("choose a plane") << "add add add row:1" << 3 << 1 << "111" << "100";
    // Choosing row 0 adds a plane. Two adds plus the row give three planes, with the new one
    // chosen.
    QTest::newRow("Add plane row after planes") << "add add row:0" << 3 << 3 << "111" << "001";
    QTest::newRow("Add plane row at start") << "row:0 row:0" << 2 << 2 << "11" << "01";
    // Delete leaves no selector row chosen (-1) and clears every selected flag.
    QTest::newRow("delete the chosen plane") << "add add add row:2 delete" << 2 << -1 << "11" << "00";
    QTest::newRow("delete picked planes") << "add add add pick:1 delete" << 1 << -1 << "1" << "0";
    // Plane 1 is unchecked and plane 3 is deleted. The survivors keep their own marks, so old
    // plane 1 stays unchecked: "01".
    QTest::newRow("delete keeps check marks") << "add add add item:1 row:2 delete" << 2 << -1 << "01" << "00";
    // The second Delete finds no planes and leaves the empty state as it is.
    QTest::newRow("delete everything, twice") << "add add add pick:1 pick:2 delete delete" << 0 << -1 << ""
                                              << "";
    QTest::newRow("add after delete") << "add add row:1 delete add" << 2 << 2 << "11" << "01";
    // Clear leaves the selector on row 0, the "Add plane" row, yet adds no plane; clearPlanes
    // below checks the flag that stops it.
    QTest::newRow("clear adds nothing") << "add add clear" << 0 << 0 << "" << "";
    QTest::newRow("clear twice") << "add clear clear" << 0 << 0 << "" << "";
    QTest::newRow("Add plane row after clear") << "add add clear row:0" << 1 << 1 << "1" << "1";
    QTest::newRow("Add Plane after clear") << "add add clear add" << 1 << 1 << "1" << "1";
    // Plot None unchecks the two existing planes. The plane added afterwards comes in checked:
    // "001".
    QTest::newRow("plot none, then add") << "add add none add" << 3 << 3 << "001" << "001";
    QTest::newRow("plot none, plot all") << "add add none all" << 2 << 2 << "11" << "01";
    QTest::newRow("deselect") << "add add pick:1 deselect" << 2 << 2 << "11" << "00";
    QTest::newRow("plane item") << "add add add item:2" << 3 << 3 << "101" << "001";
    QTest::newRow("tensor window: add, pick, delete") << "add tensor front:1 add add pick:1 delete" << 1 << -1
                                                      << "1" << "0";
    // The two adds made with the tensor window in front leave the selection alone. The final row:2
    // then selects plane 2 alone: "010".
    QTest::newRow("tensor window in front: adds select nothing") << "add tensor add add front:1 row:2" << 3 << 2
                                                                 << "111" << "010";
    QTest::newRow("tensor window: clear") << "add add tensor clear front:1 add" << 1 << 1 << "1" << "1";
    // Cleared behind the tensor window: the flag waits for the main window,
    // whose first choice of "Add plane" then adds nothing; the next adds.
    QTest::newRow("clear behind the tensor window") << "add tensor clear front:1 row:0" << 0 << 0 << "" << "";
    QTest::newRow("clear behind the tensor window, then add") << "add tensor clear front:1 row:0 row:0" << 1 << 1
                                                              << "1" << "1";
}

void TestPlaneCommands::flows()
{
    QFETCH(QString, steps);
    QFETCH(int, planes);
    QFETCH(int, row);
    QFETCH(QString, drawn);
    QFETCH(QString, selected);

    // The invariants must already hold on the fresh window, before any step runs.
    QCOMPARE(planeListViolation(*w, link), QString());
    for (const QString& s : steps.split(QLatin1Char(' '))) {
        QVERIFY2(step(s), qPrintable(s));
        settle();
        // Checked after every step, so a failure names the step that broke the plane records,
        // selector, submenu or table.
        const QString broken = planeListViolation(*w, link);
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("after %1: %2").arg(s, broken)));
    }
    QCOMPARE(nPlanes, std::int64_t(planes));
    QCOMPARE(w->PopupMenu3->currentIndex(), row);
    QCOMPARE(planeChecks(), drawn);
    QCOMPARE(planeSelection(), selected);
    // The link's rows are compared only when a step made the tensor window visible.
    if (TensorWindowVisible)
        QCOMPARE(link->selectedRows(), selected);
}

// ---------------------------------------------------------------- Add Plane

void TestPlaneCommands::addPlaneWithMainWindowInFront_data()
{
    QTest::addColumn<bool>("tensorWindow");
    QTest::newRow("tensor window never opened") << false;
    QTest::newRow("tensor window open behind") << true;
}

void TestPlaneCommands::addPlaneWithMainWindowInFront()
{
    QFETCH(bool, tensorWindow);
    addPlanes(3);
    if (tensorWindow) {
        TensorWindowVisible = true;
        link->fillPlanesListbox();
    }
    // Focus starts in TextField8 so the test can see Add Plane move it to TextField10 and select
    // its text.
    w->TextField8->setFocus(Qt::MouseFocusReason);
    settle();

    QVERIFY(choose("CalculateAddPlane"));
    settle();
    QCOMPARE(nPlanes, std::int64_t(4));
    QCOMPARE(w->PopupMenu3->currentIndex(), 4);
    QCOMPARE(w->PopupMenu3->currentText(), QStringLiteral("Plane 4"));
    // The planes submenu has 3 fixed actions when empty, so plane k sits at index 2 + k; plane 4
    // is at 6.
    QCOMPARE(MainMenuBar::instance().planesMenu()->actions().at(6)->text(), QStringLiteral("Plane 4"));
    QVERIFY(MainMenuBar::instance().planeChecked(4));
    QCOMPARE(planeSelection(), QStringLiteral("0001"));
    // selectedPlanes holds plane numbers, here only the new plane 4.
    QCOMPARE(selectedPlanes, std::vector<std::int64_t>{4});
    // A new plane starts with angles 0, 90 and 0, and the three angle fields show the same values.
    QCOMPARE(plane[4].sig1Angle, 0.0);
    QCOMPARE(plane[4].sig2Angle, 90.0);
    QCOMPARE(plane[4].sig3Angle, 0.0);
    QCOMPARE(w->TextField10->text(), QStringLiteral("0"));
    QCOMPARE(w->TextField11->text(), QStringLiteral("90"));
    QCOMPARE(w->TextField12->text(), QStringLiteral("0"));
    QVERIFY(w->TextField10->hasFocus());
    QCOMPARE(w->TextField10->selectedText(), QStringLiteral("0"));
    QCOMPARE(planeListViolation(*w, link), QString());
    if (tensorWindow) {
        QCOMPARE(link->rows.size(), std::size_t(4));
        QCOMPARE(link->rows[3].number, std::int64_t(4));
        QCOMPARE(link->selectedRows(), QStringLiteral("0001"));
    } else {
        // The tensor window was never opened, so the link was never filled and no row was added to
        // it.
        QVERIFY(link->rows.empty());
        QCOMPARE(link->fills, 0);
    }
    // With the main window in front, no table cell is opened for editing.
    QVERIFY(link->edits.isEmpty());
}

void TestPlaneCommands::addPlaneWithTensorWindowInFront()
{
    addPlanes(2);
    TensorWindowVisible = true;
    link->fillPlanesListbox();
    setFrontmostWindow(tensorFront);
    // Baseline taken after the setup, so only redraws caused by the command are counted.
    const int redraws = redrawCount(Canvas::Mohr);

    QVERIFY(choose("CalculateAddPlane"));
    QCOMPARE(nPlanes, std::int64_t(3));
    // The main window's selector handler did not run: its fields read what
    // the command wrote and the selection stays.
    QCOMPARE(w->TextField10->text(), QString());
    QCOMPARE(w->TextField11->text(), QStringLiteral("90"));
    QCOMPARE(w->TextField12->text(), QString());
    QCOMPARE(planeSelection(), QStringLiteral("010"));
    // The selector still moves to the new plane's row even though its handler did not run.
    QCOMPARE(w->PopupMenu3->currentIndex(), 3);
    QCOMPARE(redrawCount(Canvas::Mohr), redraws);  // Add Plane redraws nothing itself
    // The strike cell of the new row is opened for editing.
    QCOMPARE(link->edits.size(), 1);
    // The edit is given as a zero-based row and a column: row 2 holds plane number 3, and column 1
    // is the strike cell.
    QCOMPARE(link->edits[0].first, std::int64_t(2));
    QCOMPARE(link->edits[0].second, 1);
    QCOMPARE(link->rows[2].number, std::int64_t(3));
    QCOMPARE(planeListViolation(*w, link), QString());
}

// ---------------------------------------------------------------- Clear Planes

void TestPlaneCommands::clearPlanes_data()
{
    QTest::addColumn<bool>("tensorWindow");
    QTest::newRow("tensor window never opened") << false;
    QTest::newRow("tensor window opened before") << true;
}

void TestPlaneCommands::clearPlanes()
{
    QFETCH(bool, tensorWindow);
    // Five planes are made so the clear has something to remove from records, submenu and
    // selector.
    addPlanes(5);
    if (tensorWindow) {
        TensorWindowVisible = true;
        link->fillPlanesListbox();
    }
    const int redraws = redrawCount(Canvas::Mohr);

    QVERIFY(choose("CalculateClearPlanes"));
    settle();
    QCOMPARE(nPlanes, std::int64_t(0));
    // One plane record remains because plane numbers start at 1 and slot 0 is kept.
    QCOMPARE(plane.size(), std::size_t(1));
    const QList<QAction*> kids = MainMenuBar::instance().planesMenu()->actions();
    // Only the submenu's 3 fixed actions remain.
    QCOMPARE(kids.size(), 3);
    QCOMPARE(w->PopupMenu3->count(), 1);
    QCOMPARE(w->PopupMenu3->currentIndex(), 0);
    QCOMPARE(w->PopupMenu3->currentText(), QStringLiteral("Add plane"));
    for (QLineEdit* f : {w->TextField10, w->TextField11, w->TextField12})
        QCOMPARE(f->text(), QString());
    QVERIFY(!w->clearingPlanes);  // the selector's handler saw it and adds no plane
    QVERIFY(selectedPlanes.empty());
    // Compared with ">" because only the fact that the clear causes a redraw is checked, not how
    // many.
    QVERIFY(redrawCount(Canvas::Mohr) > redraws);
    QCOMPARE(planeListViolation(*w, link), QString());
    // The link is shown only when the tensor window had been opened.
    QCOMPARE(link->shows, tensorWindow ? 1 : 0);
    if (tensorWindow)
        QVERIFY(link->rows.empty());
}

// No settle follows the command, and the tensor widget stays in front, so the main window's
// selector handler has not yet seen the clear.
void TestPlaneCommands::clearPlanesBehindTheTensorWindow()
{
    addPlanes(2);
    setFrontmostWindow(tensorFront);
    QVERIFY(choose("CalculateClearPlanes"));
    QCOMPARE(nPlanes, std::int64_t(0));
    QVERIFY(w->clearingPlanes);  // waits for the main window's selector handler
    QCOMPARE(planeListViolation(*w, link), QString());
}

// ---------------------------------------------------------------- Delete Plane

void TestPlaneCommands::deleteSelectedPlanes_data()
{
    QTest::addColumn<bool>("tensorWindow");
    QTest::newRow("tensor window never opened") << false;
    QTest::newRow("tensor window open") << true;
}

void TestPlaneCommands::deleteSelectedPlanes()
{
    QFETCH(bool, tensorWindow);
    // Planes 2 and 4 are selected, and planes 2 and 3 are hidden. After the delete, old planes 1,
    // 3 and 5 are renumbered 1, 2 and 3, which the σ1 angles 10, 30 and 50 confirm.
    addPlanes(5);
    // Planes told apart by their σ1 angles 10..50; planes 2 and 3 hidden.
    for (int i = 1; i <= 5; ++i)
        plane[i].sig1Angle = 10.0 * i;
    MainMenuBar::instance().setPlaneChecked(2, false);
    MainMenuBar::instance().setPlaneChecked(3, false);
    for (int i = 1; i <= 5; ++i)
        plane[i].selected = i == 2 || i == 4;
    if (tensorWindow) {
        TensorWindowVisible = true;
        link->fillPlanesListbox();
    }
    // A marker text that the delete must wipe, since no plane stays chosen.
    w->TextField10->setText(QStringLiteral("kept"));
    const int redraws = redrawCount(Canvas::Mohr);

    QVERIFY(choose("EditDeletePlane"));
    settle();
    QCOMPARE(nPlanes, std::int64_t(3));
    QCOMPARE(plane[1].sig1Angle, 10.0);
    QCOMPARE(plane[2].sig1Angle, 30.0);
    QCOMPARE(plane[3].sig1Angle, 50.0);
    // Four entries: the "Add plane" row plus the three remaining planes.
    QCOMPARE(w->PopupMenu3->count(), 4);
    QCOMPARE(w->PopupMenu3->currentIndex(), -1);
    // Old planes 1, 3 and 5 keep their own check marks.
    QCOMPARE(planeChecks(), QStringLiteral("101"));
    QVERIFY(selectedPlanes.empty());
    QCOMPARE(planeSelection(), QStringLiteral("000"));
    // No plane is chosen: the angle fields show none.
    QCOMPARE(w->TextField10->text(), QString());
    // Exactly one Mohr redraw for the whole delete.
    QCOMPARE(redrawCount(Canvas::Mohr), redraws + 1);
    QCOMPARE(planeListViolation(*w, link), QString());
    if (tensorWindow)
        QCOMPARE(link->rows.size(), std::size_t(3));
}

void TestPlaneCommands::deleteWithNothingSelected()
{
    addPlanes(3);
    QVERIFY(choose("EditDeselectPlanes"));
    // The list says plane 2 while no plane's flag is set. The delete goes by the flags, so it
    // removes nothing and only empties the list.
    selectedPlanes = {2};
    const int redraws = redrawCount(Canvas::Mohr);
    const int row = w->PopupMenu3->currentIndex();

    QVERIFY(choose("EditDeletePlane"));
    QVERIFY(selectedPlanes.empty());
    QCOMPARE(nPlanes, std::int64_t(3));
    // Nothing changed, so the selector row and the redraw count stay as they were.
    QCOMPARE(w->PopupMenu3->currentIndex(), row);
    QCOMPARE(redrawCount(Canvas::Mohr), redraws);
    QCOMPARE(planeListViolation(*w, link), QString());
}

void TestPlaneCommands::deleteEveryPlane()
{
    addPlanes(3);
    TensorWindowVisible = true;
    link->fillPlanesListbox();
    for (int i = 1; i <= 3; ++i)
        plane[i].selected = true;
    // A value in the σ2 field that the delete must clear.
    w->TextField11->setText(QStringLiteral("45"));

    QVERIFY(choose("EditDeletePlane"));
    settle();
    QCOMPARE(nPlanes, std::int64_t(0));
    QCOMPARE(MainMenuBar::instance().planesMenu()->actions().size(), 3);
    QCOMPARE(w->PopupMenu3->count(), 1);
    QCOMPARE(w->PopupMenu3->currentIndex(), -1);  // unlike Clear Planes
    QCOMPARE(w->TextField11->text(), QString());  // no plane left to show
    // Unlike Clear Planes with the tensor window open, deleting every plane does not show the
    // link.
    QCOMPARE(link->shows, 0);
    QVERIFY(link->rows.empty());
    QCOMPARE(planeListViolation(*w, link), QString());
}

// σ 100/50/20 typed, a plane added and its σ(1) angle typed: the status
// line reports it (σn = 100·cos² 30° + 20·cos² 60° = 80, τ = 40·sin 60° =
// 34.64102). Once Delete Plane has taken the last plane, the line holds the
// stress ratio alone, (σ1 − σ2) / (σ1 − σ3) = 0.625, as after Clear Planes.
void TestPlaneCommands::deletingTheLastPlaneLeavesTheRatio()
{
    typeStressesAndAddPlane(w, {QStringLiteral("100"), QStringLiteral("50"), QStringLiteral("20")});
    // Typing the σ(1) angle and pressing Tab commits it, which updates the status line.
    QTest::keyClicks(w->TextField10, QStringLiteral("30"));
    QTest::keyClick(w->TextField10, Qt::Key_Tab);
    settle();
    QCOMPARE(w->TextField13->text(), QStringLiteral("R = 0.625; stress on Plane: σ(n) = 80; τ = 34.64102"));

    QVERIFY(choose("EditDeletePlane"));
    settle();
    QCOMPARE(nPlanes, std::int64_t(0));
    // Only the ratio part of the status line remains, with its trailing separator.
    QCOMPARE(w->TextField13->text(), QStringLiteral("R = 0.625; "));
    QVERIFY(selectedPlanes.empty());
}

// ---------------------------------------------------------------- selection and drawing

void TestPlaneCommands::deselectPlanes()
{
    addPlanes(3);
    TensorWindowVisible = true;
    link->fillPlanesListbox();
    // Set directly while the link still reports "001", so the table's state is separate from the
    // plane flags until Deselect brings them in line.
    plane[1].selected = true;
    // Reset so only the stereonet redraw caused by Deselect is counted.
    link->stereonetRedraws = 0;
    QCOMPARE(link->selectedRows(), QStringLiteral("001"));
    const int redraws = redrawCount(Canvas::Mohr);

    QVERIFY(choose("EditDeselectPlanes"));
    QCOMPARE(planeSelection(), QStringLiteral("000"));
    QVERIFY(selectedPlanes.empty());
    // Deselecting leaves the selector on the newest plane.
    QCOMPARE(w->PopupMenu3->currentIndex(), 3);
    // The table's rows follow the planes, as the tensor window's do.
    QCOMPARE(link->selectedRows(), QStringLiteral("000"));
    QCOMPARE(link->stereonetRedraws, 1);
    QCOMPARE(redrawCount(Canvas::Mohr), redraws + 1);
}

void TestPlaneCommands::plotAllAndNone()
{
    addPlanes(3);
    // Plane 2 starts unchecked, so Plot All has to set a mixed state, not an unchanged one.
    MainMenuBar::instance().setPlaneChecked(2, false);
    const int redraws = redrawCount(Canvas::Mohr);
    QVERIFY(choose("StressonaPlanePlotNone"));
    QCOMPARE(planeChecks(), QStringLiteral("000"));
    QVERIFY(choose("StressonaPlanePlotAll"));
    QCOMPARE(planeChecks(), QStringLiteral("111"));
    // One Mohr redraw for each of the two commands.
    QCOMPARE(redrawCount(Canvas::Mohr), redraws + 2);
    QCOMPARE(link->stereonetRedraws, 0);  // tensor window not open
}

void TestPlaneCommands::planeItemTogglesItsPlaneOnce()
{
    addPlanes(3);
    // The same action is triggered twice to show that each trigger flips the mark exactly once.
    QAction* item = MainMenuBar::instance().planeItem(2);
    const int redraws = redrawCount(Canvas::Mohr);
    const int stereonet = redrawCount(Canvas::Stereonet);
    item->trigger();
    QCOMPARE(planeChecks(), QStringLiteral("101"));
    QVERIFY(!MainMenuBar::instance().lastResult());
    QCOMPARE(redrawCount(Canvas::Mohr), redraws + 1);
    // Toggling a plane redraws the Mohr canvas only; the stereonet count is unchanged.
    QCOMPARE(redrawCount(Canvas::Stereonet), stereonet);
    item->trigger();
    QCOMPARE(planeChecks(), QStringLiteral("111"));
}

QTEST_MAIN(TestPlaneCommands)
#include "test_planecommands.moc"
