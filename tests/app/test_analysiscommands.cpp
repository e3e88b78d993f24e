// File > Save Analysis, Open Analysis and Import Planes with the main
// window open, the dialogs answered by the test prompter: a save → open
// round trip that restores every value exactly (also under a decimal-comma
// locale), damaged files that change nothing, what an opened or imported
// plane list leaves in every view and in the selection, and the failures a
// file system can give.
#include "mainwindow/windowfixture.h"
#include "readonlyfolder.h"

#include "files/analysisfile.h"
#include "files/modelsnapshot.h"
#include "files/offperpendicularaxes.h"
#include "support/failingallocations.h"
#include "support/knobs.h"
#include "ui/filetypes.h"
#include "model/bigmemory.h"
#include "ui/busycursor.h"
#include "model/genstructure.h"
#include "model/numtext.h"
#include "model/parallel.h"
#include "model/principalaxes.h"
#include "model/savefile.h"
#include "mohr/stressonplane.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <random>

#include <sys/stat.h>

using namespace Corvale;
using namespace WindowTest;
using Module1_GenStructure::kDeg;

namespace {

// What the main window shows and holds besides the model.
QStringList windowState(const Window1& w)
{
    QStringList s;
    for (const QLineEdit* f : {w.TextField1, w.TextField2, w.TextField3, w.TextField4, w.TextField5, w.TextField6,
                               w.TextField7, w.TextField9, w.TextField10, w.TextField11, w.TextField12, w.TextField14})
        s << f->text();
    s << QString::number(w.PopupMenu3->count()) << QString::number(w.PopupMenu3->currentIndex()) << planeChecks()
      << QString::number(w.fmt.showConstructionLines);
    return s;
}

bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray stressLines(const QByteArray& values, const char* count)
{
    return AnalysisFile::stressHeader().toLatin1() + '\n' + values + "\n\nNumber of planes = \t" + count + '\n' +
           AnalysisFile::planeHeader().toLatin1() + '\n';
}
// σ1 vertical, σ2 north, σ3 east; 100, 50, 20.
const char kVerticalSigma1[] = "100\t0\t90\t50\t0\t0\t20\t90\t0\t0\t10\t0.6\t0\t0.5";

// Row i: strike 10·i, dip 5·i, angles to σ1, σ2, σ3 of 30, 90, 60 (+ i/10).
QByteArray planeRows(int n)
{
    QByteArray t;
    for (int i = 1; i <= n; ++i)
        t += QByteArray::number(10 * i) + '\t' + QByteArray::number(5 * i) +
             "\t1\t2\t3\t4\t5\t6\t7\t8\t9\t" + QByteArray::number(30 + i / 10.0) + "\t90\t" +
             QByteArray::number(60 - i / 10.0) + "\t0.5\n";
    return t;
}

}  // namespace

class TestAnalysisCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cleanupTestCase() { tearDown(); }

    void roundTripRestoresEveryValue_data();
    void roundTripRestoresEveryValue();
    void saveWritesTheStressesOfNow();
    void newPlaneIsSavedWithoutStresses();
    void saveCancelledOrNotWritten();
    void saveReplacesAnOldFile();
    void slipTendencyWithoutFriction_data();
    void slipTendencyWithoutFriction();
    void saveReplacesAFileInAReadOnlyFolder();
    void saveFailsOnAFullDiskKeepsTheEarlierFile();
    void saveFailsInAReadOnlyFolderKeepsTheEarlierFile();
    void saveInAReadOnlyFolderWithAFullTemporaryFolder();
    void outOfMemoryStopsTheCommand_data();
    void outOfMemoryStopsTheCommand();
    void aThreadRefusedOnOpenIsMemory();
    void aFailedOpenOrImportLeavesTheAnalysis_data();
    void aFailedOpenOrImportLeavesTheAnalysis();
    void saveShowsTheWaitCursorForManyPlanes_data();
    void saveShowsTheWaitCursorForManyPlanes();

    void damagedFilesChangeNothing_data();
    void damagedFilesChangeNothing();
    void acceptedPlaneTables_data();
    void acceptedPlaneTables();
    void openBehindTheTensorWindow();
    void constructionLines_data();
    void constructionLines();
    void frictionShownAsAngle();
    void negativeCohesionSurvivesBrowsing_data();
    void negativeCohesionSurvivesBrowsing();
    void twoDimensionalAnalysis_data();
    void twoDimensionalAnalysis();
    void axesThatSpanNoFrame();
    void planesMeasuredToSettledAxesKeepTheirStresses_data();
    void planesMeasuredToSettledAxesKeepTheirStresses();

    void openThenImportMatchesATensorSolve();
    void importReplacesThePlanes();
    void importWithoutAPlaneChangesNothing_data();
    void importWithoutAPlaneChangesNothing();
    void importBehindTheTensorWindow();
    void importUnreadableChangesNothing();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void garbageRefusedAtItsFirstLine_data();
    void garbageRefusedAtItsFirstLine();
    void fileLargerThanTheProgramCanHold_data();
    void fileLargerThanTheProgramCanHold();
    void memoryGivenBackAfterALargeAnalysis();
    void largeFileReadInPieces();
    void linesOfALargeFileCounted();

private:
    QString file(const QString& name, const QByteArray& bytes);
    bool choose(const char* name) { return MainMenuBar::instance().choose(QString::fromLatin1(name)); }
    bool save(const QString& path)
    {
        fp->saveAnswers << path;
        return choose("FileSaveAnalysis");
    }
    bool open(const QString& path)
    {
        fp->openAnswers << path;
        return choose("FileOpenAnalysis");
    }
    bool importList(const QString& path)
    {
        fp->openAnswers << path;
        return choose("FileImportPlanes");
    }
    void newWindow();
    void addPlanes(int n);

    Window1* w = nullptr;
    FakePrompter* fp = nullptr;
    QWidget* tensorFront = nullptr;
    RecordingTensorLink* link = nullptr;
    QTemporaryDir* dir = nullptr;
    QLocale locale;
};

void TestAnalysisCommands::newWindow()
{
    w = freshWindow();
    QVERIFY(w);
    fp = dynamic_cast<FakePrompter*>(services().prompter.get());
    QVERIFY(fp);
    setTensorWindowLink(link);
}

void TestAnalysisCommands::init()
{
    locale = QLocale();
    tensorFront = new QWidget;
    link = new RecordingTensorLink;
    dir = new QTemporaryDir;
    newWindow();
}

void TestAnalysisCommands::cleanup()
{
    QLocale::setDefault(locale);
    setTensorWindowLink(nullptr);
    delete link;
    link = nullptr;
    delete tensorFront;
    tensorFront = nullptr;
    delete dir;
    dir = nullptr;
}

QString TestAnalysisCommands::file(const QString& name, const QByteArray& bytes)
{
    const QString path = dir->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return QString();
    return path;
}

void TestAnalysisCommands::addPlanes(int n)
{
    for (int i = 0; i < n; ++i) QVERIFY(choose("CalculateAddPlane"));
    settle();
}

// ---------------------------------------------------------------- save → open

void TestAnalysisCommands::roundTripRestoresEveryValue_data()
{
    QTest::addColumn<int>("unitRow");  // 0 angle, 1 coefficient, for both frictions
    QTest::addColumn<double>("cohesion");
    QTest::addColumn<double>("pf");
    QTest::addColumn<double>("staticFriction");
    QTest::addColumn<int>("planes");
    QTest::addColumn<bool>("german");

    QTest::newRow("angles, 2 planes") << 0 << 12.5 << 5.0 << 0.6 << 2 << false;
    QTest::newRow("coefficients, cohesion 0, negative Pf, 3 planes") << 1 << 0.0 << -3.75 << 0.45 << 3 << false;
    QTest::newRow("angles, no planes") << 0 << 7.0 << 0.0 << 0.3 << 0 << false;
    QTest::newRow("friction 0, negative friction") << 1 << 4.0 << 2.0 << -0.2 << 2 << false;
    QTest::newRow("German, angles, negative Pf") << 0 << 3.3 << -1.1 << 0.6 << 3 << true;
    QTest::newRow("German, coefficients, no planes") << 1 << 0.0 << 2.2 << 0.0 << 0 << true;
}

void TestAnalysisCommands::roundTripRestoresEveryValue()
{
    QFETCH(int, unitRow);
    QFETCH(double, cohesion);
    QFETCH(double, pf);
    QFETCH(double, staticFriction);
    QFETCH(int, planes);
    QFETCH(bool, german);
    if (german) QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    w->PopupMenu1->setCurrentIndex(unitRow);
    w->PopupMenu2->setCurrentIndex(unitRow);
    addPlanes(planes);
    sig[1].magnitude = 123.456789012345, sig[2].magnitude = 0.1 + 0.2, sig[3].magnitude = -7.25;
    sig[1].axisTrd = 30, sig[1].axisPlg = 60, sig[2].axisTrd = 120, sig[2].axisPlg = 0;
    sig[3].axisTrd = 210, sig[3].axisPlg = 30;
    QCOMPARE(setPrincipalAxesFromTrendPlunge(), Corvale::AxesFrame::Set);
    tensorCalculated = true;
    fluidPress.magnitude = pf;
    Corvale::cohesion = cohesion;
    intFriction = 1.0 / 3.0;
    residCohesion = 0.7;
    slideFriction = staticFriction;
    std::mt19937 rng(planes);
    std::normal_distribution<double> nd;
    for (int i = 1; i <= planes; ++i) {
        const double v[3] = {nd(rng), nd(rng), nd(rng)};
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        plane[i].sig1Angle = std::acos(v[0] / len) * kDeg;
        plane[i].sig2Angle = std::acos(v[1] / len) * kDeg;
        plane[i].sig3Angle = std::acos(v[2] / len) * kDeg;
        planeToGeo(i);
    }
    const QString path = dir->filePath(QStringLiteral("round trip.txt"));
    QVERIFY(save(path));
    QVERIFY(fp->messages.isEmpty());
    const std::vector<aPlane> saved = plane;  // stresses as Save resolved them
    const stress s1 = sig[1], s2 = sig[2], s3 = sig[3];

    // Another window with other values; the friction units as before.
    newWindow();
    w->PopupMenu1->setCurrentIndex(unitRow);
    w->PopupMenu2->setCurrentIndex(unitRow);
    addPlanes(4);
    w->TextField1->setText(QStringLiteral("1"));
    w->TextField9->setText(QStringLiteral("9"));
    QVERIFY(open(path));
    QVERIFY2(fp->messages.isEmpty(), qPrintable(fp->messages.join(QLatin1Char('|'))));
    QVERIFY(interactiveUpdate);

    for (int k = 1; k <= 3; ++k) {
        const stress& want = k == 1 ? s1 : k == 2 ? s2 : s3;
        QVERIFY(sig[k].magnitude == want.magnitude);
        QVERIFY(sig[k].axisTrd == want.axisTrd);
        QVERIFY(sig[k].axisPlg == want.axisPlg);
    }
    QVERIFY(fluidPress.magnitude == pf);
    QVERIFY(Corvale::cohesion == cohesion);
    QVERIFY(Tensile == -0.5 * cohesion);
    QVERIFY(intFriction == 1.0 / 3.0);
    QVERIFY(residCohesion == 0.7);
    QVERIFY(slideFriction == staticFriction);
    QCOMPARE(nPlanes, std::int64_t(planes));
    for (int i = 1; i <= planes; ++i) {
        const aPlane& p = plane[i];
        const aPlane& q = saved[i];
        QCOMPARE(ModelSnapshot::savedColumnsDiffer(p, q), QString());
        // The pole's angles to north, east and down follow strike and dip.
        const double st = q.strike / kDeg, d = q.dip / kDeg;
        QVERIFY(near(p.alpha, std::acos(std::sin(d) * std::sin(st)) * kDeg, 1e-7));
        QVERIFY(near(p.beta, std::acos(-std::sin(d) * std::cos(st)) * kDeg, 1e-7));
        QVERIFY(near(p.gamma, std::acos(std::cos(d)) * kDeg, 1e-7));
    }
    QCOMPARE(planeListViolation(*w, link), QString());
    QCOMPARE(planeChecks(), QString(planes, QLatin1Char('1')));

    // Each field reads back, through its own conversion, the value it shows.
    auto value = [](const QLineEdit* f) { return NumText::fromLocal(f->text()); };
    QVERIFY(value(w->TextField1) == s1.magnitude);
    QVERIFY(value(w->TextField2) == s2.magnitude);
    QVERIFY(value(w->TextField3) == s3.magnitude);
    QVERIFY(value(w->TextField9) == pf);
    QVERIFY(value(w->TextField14) == 0.7);
    QCOMPARE(w->TextField4->text().isEmpty(), cohesion == 0);
    QCOMPARE(w->TextField7->text().isEmpty(), staticFriction == 0);
    if (german) QCOMPARE(w->TextField1->text(), QStringLiteral("123,456789012345"));
    // Long numbers show their beginning.
    QCOMPARE(w->TextField1->cursorPosition(), 0);
    QCOMPARE(w->TextField6->cursorPosition(), 0);
    if (unitRow == 0) {
        // arctan(1/3) = 18.4349488229°
        QVERIFY(near(value(w->TextField6), 18.4349488229, 1e-6));
    } else {
        QVERIFY(value(w->TextField6) == 1.0 / 3.0);
        QVERIFY(value(w->TextField7) == staticFriction);
    }
}

void TestAnalysisCommands::saveWritesTheStressesOfNow()
{
    // σ1 = 100, σ3 = 20, a plane at 60° to σ1 and 30° to σ3 in the σ1–σ3
    // plane: σn = 100·cos²60 + 20·cos²30 = 40, τ = 80·sin60·cos60 = 34.641.
    addPlanes(1);
    w->TextField1->setText(QStringLiteral("100"));
    w->TextField3->setText(QStringLiteral("20"));
    plane[1].sig1Angle = 60, plane[1].sig2Angle = 90, plane[1].sig3Angle = 30;
    plane[1].normal = 999, plane[1].shear = 999;  // stale: no redraw since the change
    const QString path = dir->filePath(QStringLiteral("now.txt"));
    QVERIFY(save(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 7);
    const QList<QByteArray> row = lines[5].split('\t');
    QCOMPARE(row.size(), 15);
    QVERIFY2(near(row[5].toDouble(), 40, 1e-6), row[5].constData());
    QVERIFY2(near(std::fabs(row[8].toDouble()), 34.6410161514, 1e-6), row[8].constData());
}

// σ 100/50/20 typed, Add Plane (Ctrl+Shift+A) and nothing typed: the new
// plane's angles 0, 90, 0 describe no direction (their squared cosines sum
// to 2), so it has no stresses. The status line reports none, and Save
// writes 0 in every computed field and the angles as they stand. (Read as
// cosines they would give σn = σ1 + σ3 = 120, above σ1.)
void TestAnalysisCommands::newPlaneIsSavedWithoutStresses()
{
    typeStressesAndAddPlane(w, {QStringLiteral("100"), QStringLiteral("50"), QStringLiteral("20")});
    QCOMPARE(nPlanes, std::int64_t(1));
    // R = (σ1 − σ2) / (σ1 − σ3) = 50 / 80, and no plane part.
    QCOMPARE(w->TextField13->text(), QStringLiteral("R = 0.625; "));

    const QString path = dir->filePath(QStringLiteral("new plane.txt"));
    QVERIFY(save(path));
    const QList<QByteArray> lines = readBytes(path).split('\n');
    QCOMPARE(lines.size(), 7);
    const QList<QByteArray> row = lines[5].split('\t');
    QCOMPARE(row.size(), 15);
    // Traction, its trend and plunge, normal stress, shear with its trend
    // and plunge, slip tendency: 0; the angles to σ1, σ2, σ3 as they stand.
    for (int c : {2, 3, 4, 5, 8, 9, 10, 14}) QCOMPARE(row[c], QByteArray("0"));
    QCOMPARE(row[11], QByteArray("0"));
    QCOMPARE(row[12], QByteArray("90"));
    QCOMPARE(row[13], QByteArray("0"));
}

// Save resolves and writes every plane: with many the wait cursor shows
// until the event loop has run again; with few it does not.
void TestAnalysisCommands::saveShowsTheWaitCursorForManyPlanes_data()
{
    QTest::addColumn<int>("planes");
    QTest::addColumn<bool>("waits");
    QTest::newRow("few") << 10 << false;
    QTest::newRow("many") << int(kBusyPlanes) << true;
}
void TestAnalysisCommands::saveShowsTheWaitCursorForManyPlanes()
{
    QFETCH(int, planes);
    QFETCH(bool, waits);
    setPlaneCount(planes);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(save(dir->filePath(QStringLiteral("planes.txt"))));
    QCOMPARE(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor, waits);
    QTRY_VERIFY(!QApplication::overrideCursor());
}

void TestAnalysisCommands::saveCancelledOrNotWritten()
{
    QVERIFY(!save(QString()));  // cancelled
    QVERIFY(fp->messages.isEmpty());
    QCOMPARE(fp->filters.value(0), FileTypes1::Text().filter());

    const QString missing = dir->filePath(QStringLiteral("no such folder/analysis.txt"));
    QVERIFY(!save(missing));
    QCOMPARE(fp->messages.size(), 1);
    QVERIFY2(fp->messages[0].startsWith(QStringLiteral("The file \"analysis.txt\" could not be written")),
             qPrintable(fp->messages[0]));
    QVERIFY(!QFile::exists(missing));

    QVERIFY(!save(dir->path()));  // a folder is no file
    QCOMPARE(fp->messages.size(), 2);
}

void TestAnalysisCommands::saveReplacesAFileInAReadOnlyFolder()
{
    SKIP_AS_ROOT();
    ReadOnlyFolder ro(QStringLiteral("analysis.txt"));
    QVERIFY(ro.ready());
    QVERIFY(save(ro.path));
    QVERIFY(fp->messages.isEmpty());
    QVERIFY(ro.contents().startsWith(AnalysisFile::stressHeader().toLatin1() + '\n'));
    QCOMPARE(ro.entries(), QStringList{QStringLiteral("analysis.txt")});
}

// A save that fails on a full disk (the disk seam: the target's disk has
// room for 300 more bytes) leaves the earlier analysis byte for byte as it
// was and tells the real cause.
void TestAnalysisCommands::saveFailsOnAFullDiskKeepsTheEarlierFile()
{
    addPlanes(12);  // rows of 0 (no stresses yet) and their angles
    const QString path = dir->filePath(QStringLiteral("analysis.txt"));
    QVERIFY(save(path));
    const QByteArray earlier = readBytes(path);
    QVERIFY(earlier.size() > 500);
    addPlanes(20);
    testKnobs().diskFaults = DiskFaults{300, false, false};
    const bool saved = save(path);
    testKnobs().diskFaults = DiskFaults();
    QVERIFY(!saved);
    QCOMPARE(fp->messages, QStringList{QStringLiteral("The file \"analysis.txt\" could not be written: the disk that "
                                                      "holds \"%1\" is full (No space left on device). The earlier "
                                                      "file was kept as it was.")
                                           .arg(dir->path())});
    QCOMPARE(readBytes(path), earlier);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("analysis.txt")});
}

// Over a writable file in a read-only folder, with the temporary folder on
// a full disk (the seam: no room there at all) and room on the target's:
// the save goes through, the new content put together in memory.
void TestAnalysisCommands::saveInAReadOnlyFolderWithAFullTemporaryFolder()
{
    SKIP_AS_ROOT();
    ReadOnlyFolder ro(QStringLiteral("analysis.txt"));
    QVERIFY(ro.ready());
    addPlanes(20);
    testKnobs().diskFaults = DiskFaults{-1, false, false, 0};
    const bool saved = save(ro.path);
    testKnobs().diskFaults = DiskFaults();
    QVERIFY(saved);
    QCOMPARE(fp->messages, QStringList());
    const QByteArray written = ro.contents();
    QVERIFY(written.startsWith(AnalysisFile::stressHeader().toLatin1() + '\n'));
    QCOMPARE(written.count('\n'), 5 + 20);  // five lines ahead of the plane rows
    QCOMPARE(ro.entries(), QStringList{QStringLiteral("analysis.txt")});
}

void TestAnalysisCommands::outOfMemoryStopsTheCommand_data()
{
    QTest::addColumn<bool>("opening");
    QTest::newRow("Open") << true;
    QTest::newRow("Save") << false;
}

// The work of Open or Save over the cores runs out of memory: the command
// stops with a message, the model, the window and the file on disk stay as
// they were, and the same command runs afterwards.
void TestAnalysisCommands::outOfMemoryStopsTheCommand()
{
    QFETCH(bool, opening);
    const QString told = QStringLiteral("The command could not be finished: there is not enough memory.");
    if (opening) {
        // 20 rows read in two pieces, one of them on another thread.
        const KeptKnobs kept;
        testKnobs().parallelRows = 2;
        testKnobs().parallelRowThreads = 2;
        const QString path = file(QStringLiteral("twenty.txt"), stressLines(kVerticalSigma1, "20") + planeRows(20));
        addPlanes(2);
        const QList<double> model = ModelSnapshot::numbers();
        const QStringList shown = windowState(*w);
        testKnobs().failNextTeam = true;
        QVERIFY(!open(path));
        QCOMPARE(fp->messages, QStringList{told});
        QVERIFY(ModelSnapshot::same(ModelSnapshot::numbers(), model));
        QCOMPARE(windowState(*w), shown);
        QVERIFY(open(path));
        QCOMPARE(nPlanes, std::int64_t(20));
    } else {
        // 10 000 planes are formatted in two runs of rows over the cores.
        setPlaneCount(10000);
        const QString path = file(QStringLiteral("analysis.txt"), "earlier");
        testKnobs().failNextTeam = true;
        QVERIFY(!save(path));
        QCOMPARE(fp->messages, QStringList{told});
        QCOMPARE(readBytes(path), QByteArray("earlier"));
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("analysis.txt")});
        QVERIFY(save(path));
        QCOMPARE(readBytes(path).count('\n'), 10000 + 5);
    }
}

// Open reads many rows in more pieces than the kept threads take, and the
// system refuses a thread for another (as under a limit of the address
// space): the user is told that memory ran out, nothing changes, and the
// same Open goes through afterwards.
void TestAnalysisCommands::aThreadRefusedOnOpenIsMemory()
{
    if (coreCount() > 31) QSKIP("the kept threads take every piece");
    const KeptKnobs kept;
    testKnobs().parallelRows = 2;
    testKnobs().parallelRowThreads = 64;
    const QString path = file(QStringLiteral("hundred.txt"), stressLines(kVerticalSigma1, "100") + planeRows(100));
    QVERIFY(open(path));  // the kept threads are there before the knob is set
    QCOMPARE(nPlanes, std::int64_t(100));
    addPlanes(2);
    const QList<double> model = ModelSnapshot::numbers();
    const QStringList shown = windowState(*w);
    fp->messages.clear();
    testKnobs().refuseNextThread = true;
    QVERIFY(!open(path));
    QCOMPARE(fp->messages,
             QStringList{QStringLiteral("The command could not be finished: there is not enough memory.")});
    QVERIFY(!testKnobs().refuseNextThread);
    QVERIFY(ModelSnapshot::same(ModelSnapshot::numbers(), model));
    QCOMPARE(windowState(*w), shown);
    QVERIFY(open(path));
    QCOMPARE(nPlanes, std::int64_t(100));
}

void TestAnalysisCommands::aFailedOpenOrImportLeavesTheAnalysis_data()
{
    QTest::addColumn<bool>("opening");
    QTest::newRow("Open") << true;
    QTest::newRow("Import") << false;
}

// Memory runs out as the new plane records are made, once the file has
// been read: the user is told, and the analysis is the one before, on the
// screen and in what Save writes; the same command goes through afterwards.
void TestAnalysisCommands::aFailedOpenOrImportLeavesTheAnalysis()
{
    QFETCH(bool, opening);
    constexpr int kNew = 3000;
    QVERIFY(open(file(QStringLiteral("axes.txt"), stressLines(kVerticalSigma1, "0"))));
    addPlanes(12);
    w->TextField9->setText(QStringLiteral("4"));
    w->PopupMenu3->setCurrentIndex(5);
    settle();
    const QString before = dir->filePath(QStringLiteral("before.txt"));
    QVERIFY(save(before));
    const QList<double> model = ModelSnapshot::numbers();
    const QStringList shown = windowState(*w);
    const std::vector<std::int64_t> selected = selectedPlanes;

    QByteArray list = "Strike\tDip\n";
    for (int i = 0; i < kNew; ++i) list += QByteArray::number(i % 360) + "\t" + QByteArray::number(i % 90) + '\n';
    const QString path = opening ? file(QStringLiteral("new.txt"), stressLines(kVerticalSigma1, "3000") + planeRows(kNew))
                                 : file(QStringLiteral("list.txt"), list);
    fp->messages.clear();
    // The new records, 3 000 of 152 bytes, are the first allocation that
    // large: what is read from the file before them takes less a plane.
    FailingAllocations::failNextOfAtLeast(kNew * 140);
    const bool done = opening ? open(path) : importList(path);
    FailingAllocations::failNextOfAtLeast(0);
    QVERIFY(!done);
    QCOMPARE(fp->messages,
             QStringList{QStringLiteral("The command could not be finished: there is not enough memory.")});
    QVERIFY(ModelSnapshot::same(ModelSnapshot::numbers(), model));
    QCOMPARE(nPlanes, std::int64_t(12));
    QCOMPARE(selectedPlanes, selected);
    QCOMPARE(windowState(*w), shown);
    QCOMPARE(planeListViolation(*w, link), QString());
    const QString after = dir->filePath(QStringLiteral("after.txt"));
    QVERIFY(save(after));
    QCOMPARE(readBytes(after), readBytes(before));

    QVERIFY(opening ? open(path) : importList(path));
    QCOMPARE(nPlanes, std::int64_t(kNew));
}

// The same as an ordinary user over a writable file in a read-only folder,
// where the file itself is written: the earlier bytes are put back.
void TestAnalysisCommands::saveFailsInAReadOnlyFolderKeepsTheEarlierFile()
{
    SKIP_AS_ROOT();
    ReadOnlyFolder ro(QStringLiteral("analysis.txt"));
    QVERIFY(ro.ready());
    addPlanes(3);
    QVERIFY(save(ro.path));
    const QByteArray earlier = ro.contents();
    QVERIFY(earlier.startsWith(AnalysisFile::stressHeader().toLatin1()));
    addPlanes(20);
    testKnobs().diskFaults = DiskFaults{300, false, false};
    const bool saved = save(ro.path);
    testKnobs().diskFaults = DiskFaults();
    QVERIFY(!saved);
    QCOMPARE(fp->messages, QStringList{QStringLiteral("The file \"analysis.txt\" could not be written: the disk that "
                                                      "holds \"%1\" is full (No space left on device). The earlier "
                                                      "file was kept as it was.")
                                           .arg(ro.folder)});
    QCOMPARE(ro.contents(), earlier);
    QCOMPARE(ro.entries(), QStringList{QStringLiteral("analysis.txt")});
}

// With a static friction of 0 the slip tendency is a division by zero; the
// column says so the same way for every plane and in every save, whether
// rounding left a trace of shear (x/0) or none (0/0: under equal principal
// stresses no plane has shear).
void TestAnalysisCommands::slipTendencyWithoutFriction_data()
{
    QTest::addColumn<QByteArray>("stresses");
    QTest::newRow("σ1 vertical") << QByteArray("100\t0\t90\t50\t0\t0\t20\t90\t0\t0\t10\t0.6\t0\t0");
    QTest::newRow("equal stresses") << QByteArray("50\t0\t90\t50\t0\t0\t50\t90\t0\t0\t10\t0.6\t0\t0");
}

void TestAnalysisCommands::slipTendencyWithoutFriction()
{
    QFETCH(QByteArray, stresses);
    const QByteArray rows = "0\t0\t0\t0\t0\t0\t270\t90\t0\t0\t0\t0\t90\t90\t0\n"
                            "30\t60\t0\t0\t0\t0\t300\t30\t0\t0\t0\t60\t64.34109157\t138.5903779\t0\n";
    QVERIFY(open(file(QStringLiteral("start.txt"), stressLines(stresses, "2") + rows)));
    const QString f1 = dir->filePath(QStringLiteral("f1.txt")), f2 = dir->filePath(QStringLiteral("f2.txt"));
    QVERIFY(save(f1));
    QVERIFY(open(f1));
    QVERIFY(save(f2));
    QVERIFY(fp->messages.isEmpty());
    const auto column15 = [](const QString& path) {
        QStringList c;
        const QList<QByteArray> lines = readBytes(path).split('\n');
        for (int i = 5; i < lines.size(); ++i)
            if (!lines[i].isEmpty()) c << QString::fromLatin1(lines[i].split('\t').value(14));
        return c;
    };
    const QStringList infinite{QStringLiteral("INF"), QStringLiteral("INF")};
    QCOMPARE(column15(f1), infinite);
    QCOMPARE(column15(f2), infinite);
}

void TestAnalysisCommands::saveReplacesAnOldFile()
{
    const QString path = file(QStringLiteral("old.txt"), QByteArray(100000, 'x'));
    QVERIFY(save(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.startsWith(AnalysisFile::stressHeader().toLatin1() + '\n'));
    QVERIFY(!text.contains('x'));
}

// ---------------------------------------------------------------- open

void TestAnalysisCommands::damagedFilesChangeNothing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("message");

    const QString format = AnalysisFile::wrongFormatMessage();
    const QByteArray good = stressLines(kVerticalSigma1, "2") + planeRows(2);
    QTest::newRow("empty file") << QByteArray() << true << format;
    QTest::newRow("a plane list") << QByteArray("Strike\tDip\n30\t60\n") << true << format;
    QTest::newRow("a title changed") << QByteArray(good).replace("Cohesion", "cohesion") << true << format;
    QTest::newRow("short line 2") << QByteArray(good).replace("\t0.6\t0\t0.5\n", "\n") << true << format;
    QTest::newRow("short line 4") << QByteArray(good).replace("= \t2", "= 2") << true << format;
    QTest::newRow("negative count") << stressLines(kVerticalSigma1, "-2") + planeRows(2) << true << format;
    QTest::newRow("ends after line 2") << good.left(good.indexOf("\n\n") + 1) << true << format;
    QTest::newRow("no such file") << QByteArray() << false << QStringLiteral("The file \"damaged.txt\" could not be read");
}

void TestAnalysisCommands::damagedFilesChangeNothing()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, exists);
    QFETCH(QString, message);
    addPlanes(2);
    w->TextField1->setText(QStringLiteral("80"));
    w->TextField4->setText(QStringLiteral("6"));
    w->TextField9->setText(QStringLiteral("-1.5"));
    settle();
    const QList<double> model = ModelSnapshot::numbers();
    const QStringList shown = windowState(*w);

    const QString path = exists ? file(QStringLiteral("damaged.txt"), text) : dir->filePath(QStringLiteral("damaged.txt"));
    QVERIFY(!open(path));
    QCOMPARE(fp->messages.size(), 1);
    QVERIFY2(fp->messages[0].startsWith(message), qPrintable(fp->messages[0]));
    QVERIFY(interactiveUpdate);
    QVERIFY(ModelSnapshot::same(ModelSnapshot::numbers(), model));
    QCOMPARE(windowState(*w), shown);
    // The strength fields still work.
    w->TextField4->setText(QStringLiteral("10"));
    QCOMPARE(Corvale::cohesion, 10.0);
    QCOMPARE(Tensile, -5.0);
}

void TestAnalysisCommands::acceptedPlaneTables_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("planes");
    // What the user is told of a file that held fewer rows than it
    // announced, or whose last row was cut; empty: nothing.
    QTest::addColumn<QString>("told");

    const QString none;
    const QByteArray cutRow = planeRows(3).chopped(1);  // 15 fields, no line end
    QTest::newRow("written by Save") << stressLines(kVerticalSigma1, "3") + planeRows(3) << 3 << none;
    QTest::newRow("blanks around the header") << " " + stressLines(kVerticalSigma1, "1").replace("\n100", "  \n100") +
                                                     planeRows(1)
                                              << 1 << none;
    QTest::newRow("count 5, three rows, empty line")
        << stressLines(kVerticalSigma1, "5") + planeRows(3) + "\n" + planeRows(2) << 3
        << QStringLiteral("The file announced 5 planes but held 3 complete plane rows. The 3 planes it holds were "
                          "opened.");
    QTest::newRow("count 5, ends after three rows")
        << stressLines(kVerticalSigma1, "5") + planeRows(3) << 3
        << QStringLiteral("The file announced 5 planes but held 3 complete plane rows.");
    QTest::newRow("count 2, four rows") << stressLines(kVerticalSigma1, "2") + planeRows(4) << 2 << none;
    QTest::newRow("huge count, two rows")
        << stressLines(kVerticalSigma1, "99999999999999") + planeRows(2) << 2
        << QStringLiteral("The file announced 99999999999999 planes but held 2 complete plane rows.");
    QTest::newRow("count 3, no rows: no plane added")
        << stressLines(kVerticalSigma1, "3") << 0
        << QStringLiteral("The file announced 3 planes but held 0 complete plane rows.");
    QTest::newRow("count 0") << stressLines(kVerticalSigma1, "0") << 0 << none;
    // A file cut inside its last row, before the fields read from every
    // row: the cut row is left out.
    QTest::newRow("count 3, last row cut before its 14th field")
        << stressLines(kVerticalSigma1, "3") + planeRows(2) + "30\t15\t1\t2\t3\t4\t5\t6\t7\t8\t9\t30.3\t90" << 2
        << QStringLiteral("The file announced 3 planes but held 2 complete plane rows (its last row was cut off and "
                          "was left out).");
    // The 14 fields read from every row, and no line end: read as any row.
    QTest::newRow("count 3, last row of 14 fields, no line end")
        << stressLines(kVerticalSigma1, "3") + planeRows(2) + "30\t15\t1\t2\t3\t4\t5\t6\t7\t8\t9\t30.3\t90\t59.7" << 3
        << none;
    // Cut in the slip tendency, which is never read: the 14 numbers read
    // are whole (a TAB ends the 14th).
    QTest::newRow("count 3, last row cut after its 14th field")
        << stressLines(kVerticalSigma1, "3") + planeRows(2) + "30\t15\t1\t2\t3\t4\t5\t6\t7\t8\t9\t30.3\t90\t59.7\t" << 3
        << none;
    QTest::newRow("no line end after a whole last row") << stressLines(kVerticalSigma1, "3") + cutRow << 3 << none;
    // A row with fewer than the 14 numbers read is left out and named by
    // its row and its line; the complete rows are opened.
    QTest::newRow("count 3, a short last row")
        << stressLines(kVerticalSigma1, "3") + planeRows(2) + "10\t20\t30\n" << 2
        << QStringLiteral("The file announced 3 planes but held 2 complete plane rows (plane row 3, line 8 of the "
                          "file, holds fewer than the 14 numbers of a plane and was left out). The 2 planes it holds "
                          "were opened. The file may have been damaged or edited by hand: save under another name if "
                          "you want to keep it as it is.");
    QTest::newRow("count 5, short rows, the last cut")
        << stressLines(kVerticalSigma1, "5") + "1\t2\n" + planeRows(1) + "3\n" + planeRows(2).mid(planeRows(1).size()) +
               "30\t15\t1\t2"
        << 2
        << QStringLiteral("The file announced 5 planes but held 2 complete plane rows (plane rows 1 and 3, lines 6 "
                          "and 8 of the file, hold fewer than the 14 numbers of a plane and were left out; its last "
                          "row was cut off and was left out). The 2 planes it holds were opened. The file may have "
                          "been cut short or may still be being written: save under another name if you want to keep "
                          "it as it is.");
}

void TestAnalysisCommands::acceptedPlaneTables()
{
    QFETCH(QByteArray, text);
    QFETCH(int, planes);
    QFETCH(QString, told);
    addPlanes(4);
    w->TextField10->setText(QStringLiteral("33"));
    QVERIFY(open(file(QStringLiteral("planes.txt"), text)));
    if (told.isEmpty()) {
        QVERIFY2(fp->messages.isEmpty(), qPrintable(fp->messages.join(QLatin1Char('|'))));
    } else {
        QCOMPARE(fp->messages.size(), 1);
        QVERIFY2(fp->messages[0].startsWith(told), qPrintable(fp->messages[0]));
    }
    QVERIFY(interactiveUpdate);
    QCOMPARE(nPlanes, std::int64_t(planes));
    QCOMPARE(planeListViolation(*w, link), QString());
    QCOMPARE(planeChecks(), QString(planes, QLatin1Char('1')));
    if (planes == 0) {
        QCOMPARE(w->PopupMenu3->currentIndex(), -1);
        QVERIFY(selectedPlanes.empty());
        QCOMPARE(w->TextField10->text(), QStringLiteral("33"));  // the angle fields keep their texts
        return;
    }
    // The last plane is chosen, selected and shown.
    QCOMPARE(w->PopupMenu3->currentIndex(), planes);
    QCOMPARE(selectedPlanes, std::vector<std::int64_t>{planes});
    QCOMPARE(planeSelection(), QString(planes - 1, QLatin1Char('0')) + QLatin1Char('1'));
    QCOMPARE(NumText::fromLocal(w->TextField10->text()), 30 + planes / 10.0);
    QCOMPARE(plane[planes].strike, 10.0 * planes);
    QVERIFY(tensorCalculated);
}

void TestAnalysisCommands::openBehindTheTensorWindow()
{
    addPlanes(5);
    TensorWindowVisible = true;
    link->fillPlanesListbox();
    setFrontmostWindow(tensorFront);
    selectedPlanes = {5, 4};
    plane[5].selected = true;
    QVERIFY(open(file(QStringLiteral("two.txt"), stressLines(kVerticalSigma1, "2") + planeRows(2))));
    QCOMPARE(nPlanes, std::int64_t(2));
    QCOMPARE(selectedPlanes, std::vector<std::int64_t>{2});
    QCOMPARE(planeSelection(), QStringLiteral("01"));
    QCOMPARE(link->selectedRows(), QStringLiteral("01"));
    QCOMPARE(planeListViolation(*w, link), QString());
    QVERIFY(link->stereonetRedraws > 0);
}

void TestAnalysisCommands::constructionLines_data()
{
    QTest::addColumn<int>("planes");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");
    QTest::newRow("three planes switch them off") << 3 << true << false;
    QTest::newRow("two planes keep them on") << 2 << true << true;
    QTest::newRow("two planes keep them off") << 2 << false << false;
}

void TestAnalysisCommands::constructionLines()
{
    QFETCH(int, planes);
    QFETCH(bool, before);
    QFETCH(bool, after);
    w->fmt.showConstructionLines = before;
    w->PlotShowConstructionLines()->setChecked(!before);  // the mark is set to match
    QVERIFY(open(file(QStringLiteral("c.txt"), stressLines(kVerticalSigma1, "9") + planeRows(planes))));
    QCOMPARE(w->fmt.showConstructionLines, after);
    QCOMPARE(w->PlotShowConstructionLines()->isChecked(), after);
}

void TestAnalysisCommands::frictionShownAsAngle()
{
    // Coefficient 1 is 45° as an angle, 1 as a coefficient.
    QByteArray values = "100\t0\t90\t50\t0\t0\t20\t90\t0\t0\t10\t1\t0\t1";
    w->PopupMenu1->setCurrentIndex(0);
    w->PopupMenu2->setCurrentIndex(1);
    QVERIFY(open(file(QStringLiteral("f.txt"), stressLines(values, "0"))));
    QCOMPARE(w->TextField6->text(), QStringLiteral("45"));
    QCOMPARE(w->TextField7->text(), QStringLiteral("1"));
    QVERIFY(intFriction == 1.0);
    QVERIFY(slideFriction == 1.0);
}

// A negative cohesion from a file shows in its field; clicking through the
// strength fields without typing changes nothing: Save writes the line
// opened, and the tensile strength stays as it was before Open (the file
// holds none, and a negative cohesion gives none).
void TestAnalysisCommands::negativeCohesionSurvivesBrowsing_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("cohesionSaved");
    QTest::addColumn<QString>("cohesionShown");
    QTest::addColumn<QString>("tensileTyped");  // before Open; empty for none
    QTest::addColumn<QString>("tensileShown");
    QTest::addColumn<double>("tensile");
    QTest::newRow("fresh") << "C" << QByteArray("-10") << "-10" << "" << "" << 0.0;
    QTest::newRow("tensile typed before") << "C" << QByteArray("-10") << "-10" << "7" << "-7" << -7.0;
    QTest::newRow("German") << "de_DE" << QByteArray("-12.5") << "-12,5" << "7" << "-7" << -7.0;
}

void TestAnalysisCommands::negativeCohesionSurvivesBrowsing()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, cohesionSaved);
    QFETCH(QString, cohesionShown);
    QFETCH(QString, tensileTyped);
    QFETCH(QString, tensileShown);
    QFETCH(double, tensile);
    QLocale::setDefault(QLocale(locale));
    const auto clickThrough = [this](QLineEdit* f) {
        clickAt(f);
        settle();
        clickAt(w->TextField14);  // the residual cohesion
        settle();
    };
    if (!tensileTyped.isEmpty()) {
        clickAt(w->TextField5);
        QTest::keyClicks(w->TextField5, tensileTyped);
        clickAt(w->TextField14);
        settle();
    }
    const QByteArray line = "100\t0\t90\t50\t0\t0\t20\t90\t0\t0\t" + cohesionSaved + "\t0.6\t0\t0.5";
    QVERIFY(open(file(QStringLiteral("c.txt"), stressLines(line, "0"))));
    QCOMPARE(w->TextField4->text(), cohesionShown);
    QCOMPARE(w->TextField5->text(), tensileShown);

    clickThrough(w->TextField4);
    clickThrough(w->TextField5);
    clickThrough(w->TextField4);
    QCOMPARE(w->TextField4->text(), cohesionShown);
    QCOMPARE(w->TextField5->text(), tensileShown);
    QCOMPARE(Tensile, tensile);
    QVERIFY(fp->messages.isEmpty());
    const QString path = dir->filePath(QStringLiteral("saved.txt"));
    QVERIFY(save(path));
    QCOMPARE(readBytes(path).split('\n').value(1), line);
}

void TestAnalysisCommands::twoDimensionalAnalysis_data()
{
    QTest::addColumn<QByteArray>("values");
    QTest::addColumn<QString>("sigma2");
    QTest::newRow("0 below σ3: left empty") << QByteArray("50\t0\t90\t0\t0\t0\t10\t90\t0\t0\t0\t0\t0\t0") << QString();
    QTest::newRow("0 above σ1: left empty") << QByteArray("-1\t0\t90\t0\t0\t0\t-5\t90\t0\t0\t0\t0\t0\t0") << QString();
    QTest::newRow("0 between σ3 and σ1") << QByteArray("50\t0\t90\t0\t0\t0\t-5\t90\t0\t0\t0\t0\t0\t0")
                                         << QStringLiteral("0");
}

void TestAnalysisCommands::twoDimensionalAnalysis()
{
    QFETCH(QByteArray, values);
    QFETCH(QString, sigma2);
    w->TextField2->setText(QStringLiteral("30"));
    QVERIFY(open(file(QStringLiteral("2d.txt"), stressLines(values, "0"))));
    QCOMPARE(w->TextField2->text(), sigma2);
    QCOMPARE(sig[2].magnitude, 0.0);
}

void TestAnalysisCommands::axesThatSpanNoFrame()
{
    // A file saved before any tensor was known: every trend and plunge 0.
    QByteArray values = "100\t0\t0\t50\t0\t0\t20\t0\t0\t0\t0\t0\t0\t0";
    QVERIFY(open(file(QStringLiteral("flat.txt"), stressLines(values, "1") + planeRows(1))));
    QVERIFY(!tensorCalculated);
    for (int k = 1; k <= 3; ++k)
        for (int j = 1; j <= 3; ++j) QCOMPARE(TransMatGeo[k][j], 0.0);
    MainMenuBar::instance().updateEnabling();
    QVERIFY(!MainMenuBar::instance().enabled(QStringLiteral("FileImportPlanes")));

    QVERIFY(open(file(QStringLiteral("upright.txt"), stressLines(kVerticalSigma1, "0"))));
    QVERIFY(tensorCalculated);
    MainMenuBar::instance().updateEnabling();
    QVERIFY(MainMenuBar::instance().enabled(QStringLiteral("FileImportPlanes")));
}

// A file whose axes Open settles into a frame (σ2 up to 3° off
// perpendicular, or a left-handed set) with planes measured to those axes:
// Save writes the stresses those planes take on the frame, and the file so
// saved opens and saves again to the same bytes.
void TestAnalysisCommands::planesMeasuredToSettledAxesKeepTheirStresses_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(OffPerpendicularAxes::kCases)); ++i)
        QTest::newRow(OffPerpendicularAxes::kCases[i].name) << i;
}

void TestAnalysisCommands::planesMeasuredToSettledAxesKeepTheirStresses()
{
    QFETCH(int, index);
    const OffPerpendicularAxes::Case& c = OffPerpendicularAxes::kCases[index];
    QVERIFY(open(file(QStringLiteral("settled.txt"), OffPerpendicularAxes::fileText(c))));
    QVERIFY2(fp->messages.isEmpty(), qPrintable(fp->messages.join(QLatin1Char('|'))));
    QCOMPARE(nPlanes, std::int64_t(3));
    const QString path = dir->filePath(QStringLiteral("saved.txt"));
    QVERIFY(save(path));
    const QByteArray saved = readBytes(path);
    const QList<QByteArray> lines = saved.split('\n');
    QCOMPARE(lines.size(), 5 + 3 + 1);
    // Columns 3, 6 and 9: traction, normal and shear.
    const auto column = [&lines](int row, int col) { return lines[4 + row].split('\t').value(col - 1).toDouble(); };
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9; };
    QVERIFY2(near(column(1, 6), c.normal1), lines[5].constData());
    QVERIFY2(near(std::fabs(column(1, 9)), c.shear1), lines[5].constData());
    QVERIFY2(near(std::fabs(column(1, 3)), c.traction1), lines[5].constData());
    // The pole at 45° to σ1 and σ3 in their plane: the top of that circle.
    QVERIFY2(near(column(2, 6), 35) && near(std::fabs(column(2, 9)), 15), lines[6].constData());
    // 0/90/0 gives no direction: no stresses, written 0.
    for (int col : {3, 6, 9}) QCOMPARE(column(3, col), 0.0);

    QVERIFY(open(path));
    QVERIFY(fp->messages.isEmpty());
    const QString again = dir->filePath(QStringLiteral("again.txt"));
    QVERIFY(save(again));
    QCOMPARE(readBytes(again), saved);
}

// ---------------------------------------------------------------- import

void TestAnalysisCommands::openThenImportMatchesATensorSolve()
{
    const QString list = file(QStringLiteral("list.txt"), "Strike\tDip\n30\t60\n120\t45\n200\t10\n");
    // Axes at trend/plunge 10/10, 100/0, 190/80 as a tensor solve leaves
    // them: each row's direction cosines and their arc cosines.
    const double tp[4][2] = {{}, {10, 10}, {100, 0}, {190, 80}};
    for (int k = 1; k <= 3; ++k) {
        const double t = tp[k][0] / kDeg, p = tp[k][1] / kDeg;
        const double row[3] = {std::cos(p) * std::cos(t), std::cos(p) * std::sin(t), std::sin(p)};
        for (int j = 0; j < 3; ++j) TransMatGeo[k][j + 1] = row[j];
        sig[k].axisAlpha = std::acos(row[0]) * kDeg;
        sig[k].axisBeta = std::acos(row[1]) * kDeg;
        sig[k].axisGamma = std::acos(row[2]) * kDeg;
    }
    tensorCalculated = true;
    QVERIFY(importList(list));
    const std::vector<aPlane> solved = plane;

    // The same axes from a file, over stale axis angles.
    newWindow();
    tensorCalculated = true;
    for (int k = 1; k <= 3; ++k) sig[k].axisAlpha = sig[k].axisBeta = sig[k].axisGamma = 0;
    QVERIFY(open(file(QStringLiteral("axes.txt"),
                      stressLines("100\t10\t10\t50\t100\t0\t20\t190\t80\t0\t0\t0\t0\t0", "0"))));
    QVERIFY(importList(list));
    QCOMPARE(nPlanes, std::int64_t(3));
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(near(plane[i].sig1Angle, solved[i].sig1Angle, 1e-9));
        QVERIFY(near(plane[i].sig2Angle, solved[i].sig2Angle, 1e-9));
        QVERIFY(near(plane[i].sig3Angle, solved[i].sig3Angle, 1e-9));
    }
    // Each pole's three angles describe one unit vector.
    for (int i = 1; i <= 3; ++i) {
        double sum = 0;
        for (double a : {plane[i].sig1Angle, plane[i].sig2Angle, plane[i].sig3Angle}) sum += std::pow(std::cos(a / kDeg), 2);
        QVERIFY(near(sum, 1, 1e-9));
    }
}

void TestAnalysisCommands::importReplacesThePlanes()
{
    QVERIFY(open(file(QStringLiteral("axes.txt"), stressLines(kVerticalSigma1, "0"))));
    addPlanes(5);
    const QString list = file(QStringLiteral("two.txt"), "Strike\tDip\n30\t60\n\n 120\t45\tnamed\n");
    QVERIFY(importList(list));
    QCOMPARE(nPlanes, std::int64_t(2));
    QCOMPARE(planeListViolation(*w, link), QString());
    QCOMPARE(planeChecks(), QStringLiteral("11"));
    QCOMPARE(w->PopupMenu3->currentIndex(), 2);
    QCOMPARE(w->PopupMenu3->currentText(), QStringLiteral("Plane 2"));
    QCOMPARE(selectedPlanes, std::vector<std::int64_t>{2});
    // Plane 1 (30/60) against σ1 down, σ2 north, σ3 east: 60°, 64.34°, 138.59°.
    QVERIFY(near(plane[1].sig1Angle, 60, 1e-6));
    QVERIFY(near(plane[1].sig2Angle, 64.341, 1e-3));
    QVERIFY(near(plane[1].sig3Angle, 138.590, 1e-3));
    QCOMPARE(NumText::fromLocal(w->TextField10->text()), plane[2].sig1Angle);
    QCOMPARE(NumText::fromLocal(w->TextField12->text()), plane[2].sig3Angle);
}

void TestAnalysisCommands::importWithoutAPlaneChangesNothing_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::newRow("commas") << QByteArray("strike,dip\n46.8,54.8\n120,45\n");
    QTest::newRow("blanks") << QByteArray("strike dip\n46.8 54.8\n");
    QTest::newRow("header only") << QByteArray("Strike\tDip\n");
    QTest::newRow("no number") << QByteArray("Strike\tDip\nNE\tsteep\n");
}

// A list from which no plane can be read replaces nothing: the two planes
// stay, with the main window in front as behind the tensor window, and the
// user is told which file gave none and what it must hold.
void TestAnalysisCommands::importWithoutAPlaneChangesNothing()
{
    QFETCH(QByteArray, list);
    QVERIFY(open(file(QStringLiteral("axes.txt"), stressLines(kVerticalSigma1, "2") + planeRows(2))));
    TensorWindowVisible = true;
    link->fillPlanesListbox();
    const QList<double> model = ModelSnapshot::numbers();
    const QStringList shown = windowState(*w);
    for (QWidget* front : {static_cast<QWidget*>(w), tensorFront}) {
        setFrontmostWindow(front);
        fp->messages.clear();
        QVERIFY(!importList(file(QStringLiteral("list.csv"), list)));
        QCOMPARE(fp->messages.size(), 1);
        QVERIFY2(fp->messages[0].contains(QLatin1String("\"list.csv\"")) && fp->messages[0].contains(QLatin1String("TAB")),
                 qPrintable(fp->messages[0]));
        QCOMPARE(nPlanes, std::int64_t(2));
        QVERIFY(ModelSnapshot::same(ModelSnapshot::numbers(), model));
        QCOMPARE(windowState(*w), shown);
        QCOMPARE(selectedPlanes, std::vector<std::int64_t>{2});
        QCOMPARE(planeListViolation(*w, link), QString());
    }
}

void TestAnalysisCommands::importBehindTheTensorWindow()
{
    QVERIFY(open(file(QStringLiteral("axes.txt"), stressLines(kVerticalSigma1, "5") + planeRows(5))));
    TensorWindowVisible = true;
    link->fillPlanesListbox();
    setFrontmostWindow(tensorFront);
    selectedPlanes = {5, 3};
    QVERIFY(importList(file(QStringLiteral("two.txt"), "h\n30\t60\n120\t45\n")));
    QCOMPARE(nPlanes, std::int64_t(2));
    QCOMPARE(selectedPlanes, std::vector<std::int64_t>{2});
    QCOMPARE(planeSelection(), QStringLiteral("01"));
    QCOMPARE(link->selectedRows(), QStringLiteral("01"));
    QCOMPARE(planeListViolation(*w, link), QString());
}

void TestAnalysisCommands::importUnreadableChangesNothing()
{
    QVERIFY(open(file(QStringLiteral("axes.txt"), stressLines(kVerticalSigma1, "3") + planeRows(3))));
    const QList<double> model = ModelSnapshot::numbers();
    const QStringList shown = windowState(*w);
    QVERIFY(!importList(dir->filePath(QStringLiteral("gone.txt"))));
    QCOMPARE(fp->messages.size(), 1);
    QVERIFY(fp->messages[0].startsWith(QStringLiteral("The file \"gone.txt\" could not be read")));
    QVERIFY(ModelSnapshot::same(ModelSnapshot::numbers(), model));
    QCOMPARE(windowState(*w), shown);
    QVERIFY(!importList(QString()));  // cancelled
    QCOMPARE(fp->messages.size(), 1);
}

// ---------------------------------------------------------------- what is read at all

// Open and Import read regular files only: a folder, an endless device and
// a pipe (which would block the program until something writes into it)
// get a message at once and change nothing.
void TestAnalysisCommands::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    for (const char* command : {"FileOpenAnalysis", "FileImportPlanes"}) {
        const QString c = QString::fromLatin1(command);
        QTest::addRow("%s folder", command) << c << QStringLiteral("folder") << QStringLiteral("it is a folder, not a file.");
        QTest::addRow("%s /dev/zero", command) << c << QStringLiteral("zero")
                                               << QStringLiteral("it is not a regular file (it is a device, a pipe or a socket).");
        QTest::addRow("%s pipe", command) << c << QStringLiteral("pipe")
                                          << QStringLiteral("it is not a regular file (it is a device, a pipe or a socket).");
    }
}

void TestAnalysisCommands::onlyRegularFilesAreRead()
{
    QFETCH(QString, command);
    QFETCH(QString, kind);
    QFETCH(QString, why);
    QVERIFY(open(file(QStringLiteral("axes.txt"), stressLines(kVerticalSigma1, "3") + planeRows(3))));
    const QList<double> model = ModelSnapshot::numbers();
    const QStringList shown = windowState(*w);
    QString path;
    if (kind == QLatin1String("folder")) {
        path = dir->filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("zero")) {
        path = QStringLiteral("/dev/zero");
    } else {
        path = dir->filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    fp->openAnswers << path;
    QVERIFY(!MainMenuBar::instance().choose(command));
    QCOMPARE(fp->messages, QStringList{QStringLiteral("The file \"%1\" could not be read: %2")
                                           .arg(QFileInfo(path).fileName(), why)});
    QVERIFY(ModelSnapshot::same(ModelSnapshot::numbers(), model));
    QCOMPARE(windowState(*w), shown);
}

// A large file that is no analysis file (here 2 GB of NUL bytes, a sparse
// file that takes no disk space) is refused at its first line; Import
// refuses it as no text. Neither reads the rest.
void TestAnalysisCommands::garbageRefusedAtItsFirstLine_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::newRow("open") << QStringLiteral("FileOpenAnalysis") << AnalysisFile::wrongFormatMessage();
    QTest::newRow("import") << QStringLiteral("FileImportPlanes")
                            << QStringLiteral("The file \"garbage.bin\" could not be read: it is not a text file.");
}

void TestAnalysisCommands::garbageRefusedAtItsFirstLine()
{
    QFETCH(QString, command);
    QFETCH(QString, message);
    QVERIFY(open(file(QStringLiteral("axes.txt"), stressLines(kVerticalSigma1, "3") + planeRows(3))));
    const QList<double> model = ModelSnapshot::numbers();
    const QString path = dir->filePath(QStringLiteral("garbage.bin"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(qint64(2) << 30));
    }
    // A file no larger than the program may hold, so the first line decides.
    testKnobs().memoryLimit = std::uint64_t(16) << 30;
    fp->openAnswers << path;
    const bool read = MainMenuBar::instance().choose(command);
    testKnobs().memoryLimit = 0;
    QVERIFY(!read);
    QCOMPARE(fp->messages, QStringList{message});
    QVERIFY(ModelSnapshot::same(ModelSnapshot::numbers(), model));
}

// A file whose contents would take more memory than the program can hold
// (the limit made small for the test) is refused with a message before it
// is read: by its size, or by the planes its lines would make.
void TestAnalysisCommands::fileLargerThanTheProgramCanHold_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QByteArray list = "Strike\tDip\n";
    for (int i = 0; i < 500; ++i) list += "1\t2\n";  // 2 012 bytes, 501 lines
    const QByteArray analysis = stressLines(kVerticalSigma1, "30") + planeRows(30);  // ~2.6 kB, 36 lines
    QTest::newRow("open, its size") << QStringLiteral("FileOpenAnalysis") << analysis
                                    << QStringLiteral("The file \"big.txt\" is too large to open: it holds");
    QTest::newRow("import, its size") << QStringLiteral("FileImportPlanes") << list
                                      << QStringLiteral("The file \"big.txt\" is too large to open: it holds");
    QTest::newRow("import, its planes") << QStringLiteral("FileImportPlanes") << list.left(600)
                                        << QStringLiteral("The file \"big.txt\" is too large to open: its 149 lines");
}

void TestAnalysisCommands::fileLargerThanTheProgramCanHold()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QVERIFY(open(file(QStringLiteral("axes.txt"), stressLines(kVerticalSigma1, "3") + planeRows(3))));
    const QList<double> model = ModelSnapshot::numbers();
    const QString path = file(QStringLiteral("big.txt"), text);
    // Twice the first file fits; 149 planes of about 200 bytes each do not.
    testKnobs().memoryLimit = std::uint64_t(2 * 1200);
    fp->openAnswers << path;
    const bool read = MainMenuBar::instance().choose(command);
    testKnobs().memoryLimit = 0;
    QVERIFY(!read);
    QCOMPARE(fp->messages.size(), 1);
    QVERIFY2(fp->messages[0].startsWith(message), qPrintable(fp->messages[0]));
    QVERIFY(ModelSnapshot::same(ModelSnapshot::numbers(), model));
}

// A small analysis opened or imported after a large one does not keep the
// large one's room for planes, and Open and Import let go of the buffers
// the last paints kept before they read their file.
void TestAnalysisCommands::memoryGivenBackAfterALargeAnalysis()
{
    int kept = 0;
    const KeptMemory probe([&kept] { ++kept; });
    const int large = 200000;  // 200 000 plane records, far more than 16 MiB
    QVERIFY(open(file(QStringLiteral("large.txt"), stressLines(kVerticalSigma1, "200000") + planeRows(large))));
    QCOMPARE(nPlanes, std::int64_t(large));
    QVERIFY(plane.capacity() >= std::size_t(large + 1));
    QCOMPARE(kept, 1);
    QVERIFY(open(file(QStringLiteral("small.txt"), stressLines(kVerticalSigma1, "3") + planeRows(3))));
    QCOMPARE(nPlanes, std::int64_t(3));
    QVERIFY2(plane.capacity() < 1000, qPrintable(QString::number(plane.capacity())));

    QVERIFY(open(file(QStringLiteral("large.txt"), stressLines(kVerticalSigma1, "200000") + planeRows(large))));
    QVERIFY(importList(file(QStringLiteral("list.txt"), "Strike\tDip\n30\t60\n")));
    QCOMPARE(nPlanes, std::int64_t(1));
    QVERIFY2(plane.capacity() < 1000, qPrintable(QString::number(plane.capacity())));
    QCOMPARE(kept, 4);
    QVERIFY(!save(QString()));  // a Save keeps them
    QCOMPARE(kept, 4);
}

// A file of some 40 MB is read in pieces over the cores, each into its own
// part of the buffer: every row arrives where it belongs. The wait cursor
// shows from the start of the open until the paints it asked for are done;
// a small file opens without it.
void TestAnalysisCommands::largeFileReadInPieces()
{
    const int rows = 12000;
    // Rows of about 3.5 KB: a long slip tendency, which is never read.
    const QByteArray tail = "\t30\t90\t60\t0." + QByteArray(3500, '7') + '\n';
    QByteArray text = stressLines(kVerticalSigma1, "12000");
    text.reserve(text.size() + rows * (tail.size() + 40));
    for (int i = 1; i <= rows; ++i)
        text += QByteArray::number(i / 100.0) + "\t45\t1\t2\t3\t" + QByteArray::number(i) + "\t5\t6\t7\t8\t9" + tail;
    QVERIFY(text.size() > 40 * 1000 * 1000);
    QVERIFY(open(file(QStringLiteral("large.txt"), text)));
    QVERIFY(QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor);
    QVERIFY2(fp->messages.isEmpty(), qPrintable(fp->messages.join(QLatin1Char('|'))));
    QCOMPARE(nPlanes, std::int64_t(rows));
    int wrong = 0, first = 0;
    for (int i = 1; i <= rows; ++i)
        if (plane[static_cast<std::size_t>(i)].strike != i / 100.0 || plane[static_cast<std::size_t>(i)].dip != 45) {
            if (!wrong) first = i;
            ++wrong;
        }
    QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 rows misread, from row %2 on").arg(wrong).arg(first)));
    QTRY_VERIFY(!QGuiApplication::overrideCursor());

    QVERIFY(open(file(QStringLiteral("small.txt"), stressLines(kVerticalSigma1, "3") + planeRows(3))));
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(nPlanes, std::int64_t(3));
}

// The lines of a file of some 40 MB are counted in pieces over the cores:
// a list that the memory can hold as bytes but not as planes is refused
// with the count of its lines, one more than its line ends.
void TestAnalysisCommands::linesOfALargeFileCounted()
{
    const QByteArray list = "Strike\tDip\n" + QByteArray("1\t2\n").repeated(10000000);
    QVERIFY(open(file(QStringLiteral("axes.txt"), stressLines(kVerticalSigma1, "3") + planeRows(3))));
    const QList<double> model = ModelSnapshot::numbers();
    const QString path = file(QStringLiteral("big.txt"), list);
    testKnobs().memoryLimit = std::uint64_t(2 * list.size() + 16);
    QVERIFY(!importList(path));
    testKnobs().memoryLimit = 0;
    QCOMPARE(fp->messages.size(), 1);
    QVERIFY2(fp->messages[0].startsWith(QStringLiteral("The file \"big.txt\" is too large to open: its 10000002 lines")),
             qPrintable(fp->messages[0]));
    QVERIFY(ModelSnapshot::same(ModelSnapshot::numbers(), model));
}

QTEST_MAIN(TestAnalysisCommands)
#include "test_analysiscommands.moc"
