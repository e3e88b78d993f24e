// The application object: version text, Import Planes enabling, Page Setup
// and the print preamble, Help, the About box and the page set-up string.
#include "app/aboutwindow.h"
#include "app/app.h"
#include "ui/controls.h"
#include "support/fakeprompter.h"
#include "ui/menubar.h"
#include "ui/printsetup.h"
#include "ui/services.h"
#include "model/corvale.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Corvale;

// Qt Test suite that drives the application singleton, its menu bar and its print, help and About
// paths, with dialogs and file viewing replaced by a fake prompter and swappable services.
// initTestCase builds the app and menu handlers once. init resets the model and services and
// installs a fresh FakePrompter before every test, so each test scripts its answers
// (pageSetupAnswers, printAnswers, pageSetupResult) and then reads back calls, messages and the
// layouts each dialog opened on. State shared across tests includes
// Module1_GenStructure::printerSettings, tensorCalculated, the frontmost window and the single
// About window. Every test that opens the About box closes it and flushes deferred deletes, so the
// next test starts with no About window.
class TestApp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void shortVersion();
    void openSwitchesAutoQuitOn();
    void importPlanesFollowsTensorCalculated();

    void pageLayoutRoundTrip_data();
    void pageLayoutRoundTrip();
    void pageLayoutRejectsForeignText_data();
    void pageLayoutRejectsForeignText();

    void pageSetupConfirmedTwice();
    void pageSetupCancelledKeepsEarlier();
    void firstPrintAsksForPageSetup();
    void firstPrintConfirmedKeepsSetup();

    void helpWithManual();
    void helpWithoutManual();
    void helpWithoutViewer();

    void aboutMadeOnce();
    void aboutClosesOnBackgroundNotText();
    void aboutTexts();

private:
    FakePrompter* fake = nullptr;
    QWidget* mainWin = nullptr;
    QWidget* tensorWin = nullptr;
};

// The model and services are reset before NewAppInstance so the instance is built on empty state.
// The two plain widgets are the windows later passed to setFrontmostWindow.
void TestApp::initTestCase()
{
    resetModel();
    resetServices();
    NewAppInstance();
    ApplicationAddMenuHandlers();
    mainWin = new QWidget;
    tensorWin = new QWidget;
}

// Teardown: any About box still alive, then the two windows, then the menu bar singleton, and last
// the app itself.
void TestApp::cleanupTestCase()
{
    if (About_Window* a = existingAboutWindow())
        delete a;
    delete mainWin;
    delete tensorWin;
    MainMenuBar::destroy();
    destroyApp();
}

// fake is re-pointed at the newly installed prompter, so answers and recorded calls never carry
// over from an earlier test. Tests such as firstPrintAsksForPageSetup run after one that stored a
// set-up, and still expect an empty one, so they rely on these resets.
void TestApp::init()
{
    resetModel();
    resetServices();
    fake = &installFakePrompter();
}

// For example, versions 2, 1 and 0 must give "v. 2.1.0". The regex then also rejects empty or
// negative parts, because "-1" does not match \d+.
void TestApp::shortVersion()
{
    const App& a = app();
    QCOMPARE(a.shortVersion(), QStringLiteral("v. %1.%2.%3").arg(a.majorVersion).arg(a.minorVersion).arg(a.bugVersion));
    QVERIFY(QRegularExpression(QStringLiteral("^v\\. \\d+\\.\\d+\\.\\d+$")).match(a.shortVersion()).hasMatch());
}

void TestApp::openSwitchesAutoQuitOn()
{
    // The flag is first turned off, so the check below proves that Event_Open is what turned it
    // on.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    app().Event_Open();
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    // The About box is a palette: it never keeps the program running.
    QVERIFY(!aboutWindow().testAttribute(Qt::WA_QuitOnClose));
    // The box is closed and its deferred deletion run now, so later tests that look up or count
    // About windows start from none.
    aboutWindow().close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestApp::importPlanesFollowsTensorCalculated()
{
    MainMenuBar& bar = MainMenuBar::instance();
    // Whatever registers for the item later, the rule decides.
    bar.registerAppHandler(QStringLiteral("FileImportPlanes"), [] { return true; });
    // Three front windows are tried (main, tensor and none), each with the flag false and then
    // true. The item's enabled state and whether choose succeeds must follow tensorCalculated
    // alone.
    for (QWidget* front : {mainWin, tensorWin, static_cast<QWidget*>(nullptr)}) {
        setFrontmostWindow(front);
        tensorCalculated = false;
        bar.updateEnabling();
        QVERIFY(!bar.enabled(QStringLiteral("FileImportPlanes")));
        QVERIFY(!bar.choose(QStringLiteral("FileImportPlanes")));
        tensorCalculated = true;
        bar.updateEnabling();
        QVERIFY(bar.enabled(QStringLiteral("FileImportPlanes")));
        QVERIFY(bar.choose(QStringLiteral("FileImportPlanes")));
    }
}

// The width column is the page size's own width in the given unit. Letter landscape therefore
// expects 8.5 in, not 11, because QPageSize::size ignores the layout's orientation.
void TestApp::pageLayoutRoundTrip_data()
{
    QTest::addColumn<QPageLayout>("layout");
    QTest::addColumn<double>("width");  // of the page, in its own unit
    QTest::addColumn<int>("unit");

    QTest::newRow("A4 portrait, mm") << QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                                    QMarginsF(10, 12.5, 14, 16), QPageLayout::Millimeter)
                                     << 210.0 << int(QPageSize::Millimeter);
    QTest::newRow("Letter landscape, inch") << QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape,
                                                           QMarginsF(0.5, 0.75, 0.5, 1), QPageLayout::Inch)
                                            << 8.5 << int(QPageSize::Inch);
    // ExactMatch keeps 300×200 pt from being snapped to a standard size, so the id stays Custom.
    // Full-page mode with zero margins checks that the mode survives the round trip.
    QPageLayout custom(QPageSize(QSizeF(300, 200), QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    custom.setMode(QPageLayout::FullPageMode);
    QTest::newRow("custom, full page") << custom << 300.0 << int(QPageSize::Point);
}

void TestApp::pageLayoutRoundTrip()
{
    QFETCH(QPageLayout, layout);
    QFETCH(double, width);
    QFETCH(int, unit);
    // The kept text never depends on the locale of the run.
    QLocale::setDefault(QLocale(QLocale::German));
    const QString text = pageLayoutToString(layout);
    // The C locale is restored right after the call, before any check can return early, so a
    // failure cannot leave German as the default for later tests.
    QLocale::setDefault(QLocale::c());
    QVERIFY(!text.isEmpty());
    QVERIFY(!text.contains(QLatin1Char(',')));

    QPageLayout back;
    QVERIFY(pageLayoutFromString(text, back));
    QCOMPARE(back.pageSize().id(), layout.pageSize().id());
    // A tolerance of 0.01 allows for unit conversion when the size is read back.
    QVERIFY(qAbs(back.pageSize().size(QPageSize::Unit(unit)).width() - width) < 0.01);
    QCOMPARE(back.orientation(), layout.orientation());
    QCOMPARE(back.units(), layout.units());
    QCOMPARE(back.margins(), layout.margins());
    QCOMPARE(back.mode(), layout.mode());
    // Writing the parsed layout again must give the same text, so the stored form is stable.
    QCOMPARE(pageLayoutToString(back), text);
}

void TestApp::pageLayoutRejectsForeignText_data()
{
    QTest::addColumn<QString>("text");
    // Each bad row is made by editing one field of a valid string. If the format ever stops
    // containing these exact substrings, replace does nothing, the row stays valid and the test
    // fails.
    const QString good = pageLayoutToString(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                                        QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    QTest::newRow("empty") << QString();
    QTest::newRow("another program's") << QStringLiteral("paper=a4");
    QTest::newRow("no orientation") << QString(good).replace(QStringLiteral("Portrait"), QStringLiteral("Sideways"));
    QTest::newRow("negative margin") << QString(good).replace(QStringLiteral("left=10"), QStringLiteral("left=-1"));
    QTest::newRow("margin not a number")
        << QString(good).replace(QStringLiteral("left=10"), QStringLiteral("left=nan"));
    QTest::newRow("custom page of no size")
        << QString(good)
               .replace(QStringLiteral("size=A4"), QStringLiteral("size=Custom"))
               .replace(QRegularExpression(QStringLiteral("width=[^;]*")), QStringLiteral("width=0"));
}

void TestApp::pageLayoutRejectsForeignText()
{
    QFETCH(QString, text);
    // out starts as a non-default A5 landscape layout, so "left untouched on failure" can be told
    // apart from being reset to defaults.
    QPageLayout out(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(1, 2, 3, 4));
    const QPageLayout before = out;
    QVERIFY(!pageLayoutFromString(text, out));
    QVERIFY(out.isEquivalentTo(before));
}

// Two clearly different layouts, so the stored text shows which dialog result was kept.
static QPageLayout a5Landscape()
{
    return QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(5, 6, 7, 8),
                       QPageLayout::Millimeter);
}

static QPageLayout b5Portrait()
{
    return QPageLayout(QPageSize(QPageSize::B5), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                       QPageLayout::Millimeter);
}

void TestApp::pageSetupConfirmedTwice()
{
    // A fresh QPrinter gives the platform defaults that each Page Setup dialog is expected to open
    // on.
    const QPageLayout defaults = QPrinter().pageLayout();
    // One answer is used per dialog, in order. Both are confirmed here, so each result replaces
    // printerSettings.
    fake->pageSetupAnswers = {true, true};
    fake->pageSetupResult = a5Landscape();
    QVERIFY(MainMenuBar::instance().choose(QStringLiteral("FilePageSetup")));
    QCOMPARE(Module1_GenStructure::printerSettings, pageLayoutToString(a5Landscape()));

    fake->pageSetupResult = b5Portrait();
    QVERIFY(MainMenuBar::instance().choose(QStringLiteral("FilePageSetup")));
    QCOMPARE(Module1_GenStructure::printerSettings, pageLayoutToString(b5Portrait()));

    // Both dialogs opened on the platform's defaults, not on the kept set-up.
    QCOMPARE(fake->pageSetupOpenedOn.size(), 2);
    for (const QPageLayout& seen : fake->pageSetupOpenedOn) {
        QCOMPARE(seen.pageSize().id(), defaults.pageSize().id());
        QCOMPARE(seen.orientation(), defaults.orientation());
    }
    // A confirmed Page Setup shows no message.
    QVERIFY(fake->messages.isEmpty());
}

void TestApp::pageSetupCancelledKeepsEarlier()
{
    // The second dialog is cancelled, so the A5 set-up from the first must stay.
    fake->pageSetupAnswers = {true, false};
    fake->pageSetupResult = a5Landscape();
    QVERIFY(app().FilePageSetup_Action());
    fake->pageSetupResult = b5Portrait();
    QVERIFY(app().FilePageSetup_Action());  // cancelled: still handled
    QCOMPARE(Module1_GenStructure::printerSettings, pageLayoutToString(a5Landscape()));

    // The next print uses the kept set-up without asking.
    fake->calls.clear();
    fake->printAnswers = {true};
    QPrinter printer;
    // With a set-up kept, beginPrint skips Page Setup, so calls holds only "print" and the print
    // dialog opens on A5 landscape.
    QCOMPARE(beginPrint(printer), PrintStart::Print);
    QCOMPARE(fake->calls, QStringList{QStringLiteral("print")});
    QCOMPARE(fake->printOpenedOn.last().pageSize().id(), QPageSize::A5);
    QCOMPARE(fake->printOpenedOn.last().orientation(), QPageLayout::Landscape);
}

void TestApp::firstPrintAsksForPageSetup()
{
    // Page set-up cancelled at the first print: the print dialog still
    // shows, with the defaults, and the next print asks again.
    fake->pageSetupAnswers = {false, false};
    // Both print dialogs are cancelled too. Each printer lives in its own scope and is destroyed
    // before the next print begins.
    fake->printAnswers = {false, false};
    {
        QPrinter printer;
        QCOMPARE(beginPrint(printer), PrintStart::Cancelled);
    }
    // A cancelled Page Setup stores nothing.
    QVERIFY(Module1_GenStructure::printerSettings.isEmpty());
    {
        QPrinter printer;
        QCOMPARE(beginPrint(printer), PrintStart::Cancelled);
    }
    QCOMPARE(fake->calls, (QStringList{QStringLiteral("pageSetup"), QStringLiteral("print"),
                                       QStringLiteral("pageSetup"), QStringLiteral("print")}));
    QVERIFY(Module1_GenStructure::printerSettings.isEmpty());
}

void TestApp::firstPrintConfirmedKeepsSetup()
{
    QTemporaryDir dir;
    fake->pageSetupAnswers = {true};
    fake->pageSetupResult = b5Portrait();
    fake->printAnswers = {true, true};
    fake->printToPdf = dir.filePath(QStringLiteral("page.pdf"));
    {
        QPrinter printer;
        QCOMPARE(beginPrint(printer), PrintStart::Print);
        // The printer is ready for painting.
        QPainter p;
        QVERIFY(p.begin(&printer));
        p.drawLine(0, 0, 10, 10);
        QVERIFY(p.end());
    }
    QVERIFY(QFile::exists(fake->printToPdf));
    QCOMPARE(Module1_GenStructure::printerSettings, pageLayoutToString(b5Portrait()));
    {
        QPrinter printer;
        // preparePrinter applies the kept B5 set-up without any dialog, which is why calls still
        // holds only the first two entries.
        QVERIFY(preparePrinter(printer));
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::B5);
    }
    QCOMPARE(fake->calls, (QStringList{QStringLiteral("pageSetup"), QStringLiteral("print")}));
}

void TestApp::helpWithManual()
{
    QTemporaryDir dir;
    // The program looks for its resources in the temporary folder. openInViewer is replaced so
    // nothing is really opened and the requested path is recorded.
    services().resourcesOverride = dir.path();
    QFile manual(dir.filePath(QStringLiteral("CV UsersManual.pdf")));
    QVERIFY(manual.open(QIODevice::WriteOnly));
    manual.write("%PDF-1.4\n");
    manual.close();
    QStringList opened;
    services().openInViewer = [&](const QString& path) {
        opened << path;
        return true;
    };
    QVERIFY(MainMenuBar::instance().choose(QStringLiteral("HelpCorvaleHelp")));
    // The viewer gets exactly the manual's path, with no message shown.
    QCOMPARE(opened, QStringList{manual.fileName()});
    QVERIFY(fake->messages.isEmpty());
}

void TestApp::helpWithoutManual()
{
    QTemporaryDir dir;
    services().resourcesOverride = dir.path();
    // The counter proves the viewer is never called when the manual is missing.
    int opened = 0;
    services().openInViewer = [&](const QString&) {
        ++opened;
        return true;
    };
    QVERIFY(app().HelpCorvaleHelp_Action());
    QCOMPARE(opened, 0);
    QCOMPARE(fake->messages,
             QStringList{QStringLiteral("The \"CV UsersManual\" pdf file has been moved out of the resources "
                                        "folder for this program and cannot be found!")});
    // A folder of that name is not the manual either.
    fake->messages.clear();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("CV UsersManual.pdf")));
    QVERIFY(app().HelpCorvaleHelp_Action());
    QCOMPARE(opened, 0);
    QCOMPARE(fake->messages.size(), 1);
}

void TestApp::helpWithoutViewer()
{
    QTemporaryDir dir;
    services().resourcesOverride = dir.path();
    QFile manual(dir.filePath(QStringLiteral("CV UsersManual.pdf")));
    QVERIFY(manual.open(QIODevice::WriteOnly));
    manual.close();
    // A viewer that reports failure must lead to a message instead of silence.
    services().openInViewer = [](const QString&) { return false; };
    QVERIFY(app().HelpCorvaleHelp_Action());
    // Not a silent failure, and the message says where the manual is: the
    // PDF, and its HTML copy when there is one.
    QCOMPARE(fake->messages.size(), 1);
    QVERIFY(fake->messages[0].contains(QStringLiteral("could not be opened")));
    const QString pdf = QDir::toNativeSeparators(manual.fileName());
    // The PDF path appears in quotes with native separators, for example backslashes on Windows.
    QVERIFY2(fake->messages[0].contains(QLatin1Char('"') + pdf + QLatin1Char('"')), qPrintable(fake->messages[0]));
    QVERIFY(!fake->messages[0].contains(QLatin1String("manual.html")));
    // The HTML copy is looked for at manual/manual.html under the resources folder.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("manual")));
    QFile html(dir.filePath(QStringLiteral("manual/manual.html")));
    QVERIFY(html.open(QIODevice::WriteOnly));
    html.close();
    fake->messages.clear();
    QVERIFY(app().HelpCorvaleHelp_Action());
    QCOMPARE(fake->messages.size(), 1);
    QVERIFY(fake->messages[0].contains(QLatin1Char('"') + pdf + QLatin1Char('"')));
    QVERIFY2(fake->messages[0].contains(QLatin1Char('"') + QDir::toNativeSeparators(html.fileName()) +
                                        QLatin1Char('"')),
             qPrintable(fake->messages[0]));
    // Without the PDF the program's own message names the HTML copy.
    QVERIFY(manual.remove());
    fake->messages.clear();
    QVERIFY(app().HelpCorvaleHelp_Action());
    // value(0) gives an empty string when there is no message, so the check fails instead of
    // indexing past the end.
    QVERIFY(fake->messages.value(0).startsWith(App::manualMissingMessage()));
    QVERIFY(fake->messages.value(0).contains(QDir::toNativeSeparators(html.fileName())));
}

// Counts About windows among all top-level widgets, which proves a second request reused the first
// box.
static int aboutWindowsAlive()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += qobject_cast<About_Window*>(w) != nullptr;
    return n;
}

// Runs deletions posted with deleteLater, so a closed About box is actually gone before
// existingAboutWindow or a QPointer is checked.
static void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestApp::aboutMadeOnce()
{
    setFrontmostWindow(mainWin);
    QVERIFY(MainMenuBar::instance().choose(QStringLiteral("WindowAboutCorvale")));
    About_Window* first = existingAboutWindow();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QVERIFY(app().WindowAboutCorvale_Action());
    QCOMPARE(existingAboutWindow(), first);
    QCOMPARE(aboutWindowsAlive(), 1);
    // A floating window of fixed size with a close button only, which never
    // becomes the frontmost document window.
    QVERIFY(first->windowFlags() & Qt::Tool);
    QVERIFY(first->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(first->windowFlags() & Qt::WindowMinMaxButtonsHint));
    // A fixed 376×374 size: equal minimum and maximum sizes mean the box cannot be resized.
    QCOMPARE(first->size(), QSize(376, 374));
    QCOMPARE(first->minimumSize(), first->maximumSize());
    QCOMPARE(first->windowTitle(), QStringLiteral("About Corvale"));
    QCOMPARE(frontmostWindow(), mainWin);
    first->close();
    flushDeletes();
    QVERIFY(!existingAboutWindow());
}

void TestApp::aboutClosesOnBackgroundNotText()
{
    QVERIFY(app().WindowAboutCorvale_Action());
    // QPointer becomes null once the box is deleted, which is how the checks below detect a close.
    QPointer<About_Window> about = existingAboutWindow();
    // The window must be exposed before synthetic mouse clicks reach it.
    QVERIFY(QTest::qWaitForWindowExposed(about.data()));

    // A click into the description selects or scrolls; the box stays.
    QTest::mouseClick(about->TextArea1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    flushDeletes();
    QVERIFY(about);
    QVERIFY(about->isVisible());

    // A click on the background closes and ends it.
    QTest::mouseClick(about.data(), Qt::LeftButton, {}, QPoint(5, 170));
    flushDeletes();
    QVERIFY(!about);

    // The next About makes a new one, and a click on its title closes it too
    // (labels take no clicks).
    QVERIFY(app().WindowAboutCorvale_Action());
    about = existingAboutWindow();
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowExposed(about.data()));
    // The point lies inside the title label. A click there still closes the box.
    QTest::mouseClick(about->Label1, Qt::LeftButton, {}, QPoint(100, 10));
    flushDeletes();
    QVERIFY(!about);
}

void TestApp::aboutTexts()
{
    About_Window& about = aboutWindow();
    QCOMPARE(about.Label1->text(), QStringLiteral("Corvale"));
    QVERIFY(about.Label1->font().bold());
    QCOMPARE(about.Label2->text(), app().shortVersion());
    QCOMPARE(about.Label4->text(), QStringLiteral("64-bit version"));
    QCOMPARE(about.Label3->text().count(QLatin1Char('\n')), 1);  // two lines
    QVERIFY(about.TextArea1->isReadOnly());
    // The text area fills the lower half: it starts at y 177, is 177 high and ends at y 354,
    // inside the 374-pixel-tall box.
    QCOMPARE(about.TextArea1->geometry(), QRect(0, 177, 376, 177));
    QCOMPARE(about.ImageWell1->geometry(), QRect(9, 14, 150, 147));
    // The picture comes from the resources folder next to the program.
    QVERIFY(!about.ImageWell1->image().isNull());

    const QString text = About_Window::descriptionText();
    // Paragraphs are separated by a blank line written as two CRLF pairs, giving exactly two
    // parts.
    const QStringList paragraphs = text.split(QStringLiteral("\r\n\r\n"));
    QCOMPARE(paragraphs.size(), 2);
    QCOMPARE(paragraphs[0],
             QStringLiteral("A simple program to plot Mohrs Circle for stress in two or three dimensions. Failure "
                            "envelopes can also be plotted. The user can specify pore pressures and do simple "
                            "calculations such as how much pore pressure is needed or how much does σ1 need to "
                            "rise to cause new fractures, etc."));
    QVERIFY(!text.endsWith(QLatin1Char('\n')) && !text.endsWith(QLatin1Char('\r')));
    // Sentences are counted as ". " separators plus one: four separators mean five sentences,
    // because the last sentence has no space after its full stop.
    QCOMPARE(paragraphs[1].count(QStringLiteral(". ")) + 1, 5);  // five sentences
    QVERIFY(about.TextArea1->toPlainText().startsWith(QStringLiteral("A simple program")));
    // The box is closed and flushed so no About window outlives this last test before
    // cleanupTestCase.
    about.close();
    flushDeletes();
}

// QTEST_MAIN provides main and the application object that the widget tests need.
QTEST_MAIN(TestApp)
#include "test_app.moc"
