// The "Inspector" palette driven as a user drives it: what it shows when it
// opens, what typing, clicking, dragging and the colour picker store, which
// canvases it asks to redraw, and the Window > Inspector command.
#include "app/inspectorcommand.h"
#include "inspector/colorswatch.h"
#include "inspector/inspector.h"
#include "mainwindow/diagramcanvas.h"
#include "mainwindow/windowfixture.h"
#include "ui/controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>

#include <cstring>

using namespace Corvale;
using WindowTest::userChooses;

namespace {

// Replaces a field's text by typing, one key at a time; "" clears it.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    // Selecting the whole text first makes the first key replace it, so the field ends up holding
    // exactly the given text; for "" the single Delete removes the selection, leaving an empty
    // field in one edit.
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
}

// Clicks with the left button six pixels in from the left edge and at half the height, a point
// that lies inside even a narrow control rather than at its centre.
void click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2)); }

// Same bits, so that 0.1 + 0.2 is not taken for 0.3.
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Masks off the alpha byte so only red, green and blue are compared; opaque black, 0xFF000000 as
// QRgb, becomes 0x000000.
QRgb rgbOf(const ColorSwatch* s) { return s->fillColor().rgb() & 0xFFFFFF; }

// What every control of the palette shows (the controls of the effective
// circles aside, loaded only with their row): texts, check marks, slider
// values, chosen rows and swatch colours.
QMap<QString, QString> shown(const Inspector* i)
{
    // Keyed by each control's objectName, so a QCOMPARE of two such maps names the control whose
    // value differs.
    QMap<QString, QString> m;
    for (const QLineEdit* f : {i->TextField1, i->TextField2, i->TextField4, i->TextField5, i->TextField6, i->TextField7,
                               i->TextFieldFixedAxis})
        m[f->objectName()] = f->text();
    for (const QCheckBox* c : {i->CheckBox1, i->CheckBox3, i->CheckBox4, i->CheckBox5, i->CheckBox6, i->CheckBox7,
                               i->CheckBox8, i->CheckBoxFixedAxis})
        m[c->objectName()] = c->isChecked() ? "on" : "off";
    for (const QSlider* sl : {i->Slider1, i->Slider3})
        m[sl->objectName()] = QString::number(sl->value());
    for (const QComboBox* c : {i->ComboBox1, i->ComboBox2})
        m[c->objectName()] = c->currentText();
    // The circle selector is recorded by its row index, not its text.
    m["PopupMenu1"] = QString::number(i->PopupMenu1->currentIndex());
    // QColor::name() gives "#rrggbb" in lower case, which is why the expected colours elsewhere
    // are written as "#00aa00" and not "#00AA00".
    for (const ColorSwatch* sw : {i->Rectangle1, i->Rectangle2, i->Rectangle3, i->Rectangle4, i->Rectangle6, i->Rectangle7})
        m[sw->objectName()] = sw->fillColor().name();
    return m;
}

// The controls of the effective-stress circles only.
QList<QWidget*> extras(const Inspector* i) { return {i->CheckBox2, i->Slider2, i->Label6, i->Separator1}; }

}  // namespace

// QtTest runs each private slot as a test, calling init before it and cleanup after it, and feeds
// each slot whose name ends in "_data" as rows to the slot of the same name; open() is the shared
// way to bring the palette up and make it the active window, and w and fake point into the window
// and prompter made fresh for each test.
class TestInspector : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test: the C locale so numbers read and show with a decimal point, a fresh
    // main window, and the fake prompter that records messages and colour-picker calls.
    void init();
    // Runs after every test, including a failed one, so a palette or a German locale set by one
    // test never reaches the next.
    void cleanup();

    void windowCommandMakesOnePalette();
    void paletteFloatsAboveMainWindow();
    void showsDefaultsWhenOpened();
    void circleSelectorLoadsAndHidesExtras();
    void typedTextStores_data();
    void typedTextStores();
    void eachKeystrokeStores();
    void statusLineNamesEveryFieldNotRead();
    void fontSizeRowChosen();
    void fillCheckAndOpacitySliders();
    void checkBoxesSetFlagsAndRedraw_data();
    void checkBoxesSetFlagsAndRedraw();
    void slipTendencyMessage();
    void fixedAxisCheckBox();
    void fixedAxisUnderGermanLocale();
    void openingKeepsEveryStoredValue();
    void opensOnTheStoredSettings_data();
    void opensOnTheStoredSettings();
    void swatches_data();
    void swatches();
    void swatchPressLooksPressed();
    void swatchesTakeTheKeyboard_data();
    void swatchesTakeTheKeyboard();
    void extremeSettingsStillDraw();

private:
    // Opens the palette through the menu command and waits until it is the active window; returns
    // nullptr if that never happens.
    Inspector* open();
    // The main window made by init for the current test.
    Window1* w = nullptr;
    // The prompter seen as the fake, to read what it recorded and to queue colour answers.
    FakePrompter* fake = nullptr;
};

void TestInspector::init()
{
    // Set here as well as in cleanup so the first test also starts on the C locale.
    QLocale::setDefault(QLocale::c());
    w = WindowTest::freshWindow();
    QVERIFY(w);
    // prompter() must hand out a FakePrompter in this test setup; the QVERIFY stops the test if it
    // does not.
    fake = dynamic_cast<FakePrompter*>(&prompter());
    QVERIFY(fake);
}

void TestInspector::cleanup()
{
    // Deleting a null pointer does nothing, so this holds whether or not the test opened a
    // palette.
    delete existingInspector();
    WindowTest::tearDown();
    QLocale::setDefault(QLocale::c());
}

// Window > Inspector as the user chooses it; the palette then in front.
Inspector* TestInspector::open()
{
    // Goes through the same command the Window > Inspector menu item triggers, not through the
    // Inspector class directly.
    MainMenuBar::instance().choose(QStringLiteral("WindowInspector"));
    Inspector* i = existingInspector();
    // Active as a window, then as the application's active widget, so that
    // keys go to its focus.
    if (i && (!QTest::qWaitForWindowActive(i) || !QTest::qWaitFor([i] { return QApplication::activeWindow() == i; })))
        return nullptr;
    // Null when the command made no palette or it never became active, which callers check with
    // QVERIFY.
    return i;
}

void TestInspector::windowCommandMakesOnePalette()
{
    // The shortcut from the main window opens it.
    QTest::keyClick(w, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    Inspector* first = existingInspector();
    QVERIFY(first);
    QVERIFY(QTest::qWaitForWindowActive(first));
    QCOMPARE(first->windowTitle(), QStringLiteral("Inspector"));
    // In Qt tab text a single & marks a mnemonic, so "&&" stands for a literal ampersand in the
    // tab label.
    QCOMPARE(first->TabPanel1->tabText(0), QStringLiteral("Circles && Axes"));
    QCOMPARE(first->TabPanel1->tabText(1), QStringLiteral("Envelopes && points"));

    // Chosen again, also with the palette in front: the same one, in front,
    // its controls not reloaded.
    first->TextField1->setText(QStringLiteral("3"));
    // Brings the main window to the front, so the second choice of the command comes while the
    // palette is behind it.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(MainMenuBar::instance().choose(QStringLiteral("WindowInspector")));
    QCOMPARE(existingInspector(), first);
    QVERIFY(QTest::qWaitForWindowActive(first));
    // The same shortcut, now with the palette active, must reach the command and still find the
    // existing palette.
    QTest::keyClick(first, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(existingInspector(), first);
    // Counts every top-level Inspector, so a second palette hidden behind the first would also be
    // caught.
    int palettes = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        palettes += qobject_cast<Inspector*>(top) ? 1 : 0;
    QCOMPARE(palettes, 1);
    QCOMPARE(first->TextField1->text(), QStringLiteral("3"));

    // Closed, it is gone; the next one loads the current values again and
    // starts on the first tab.
    first->TabPanel1->setCurrentIndex(1);
    // QPointer turns null once the object is destroyed, so QTRY_VERIFY, which keeps the event loop
    // running, waits for closing to end in deletion.
    QPointer<Inspector> gone = first;
    first->close();
    QTRY_VERIFY(gone.isNull());
    QVERIFY(!existingInspector());
    // Changed behind the palette's back, so the "2.5" shown next can only come from loading the
    // stored value when the new palette opens.
    w->fmt.axesWeight = 2.5;
    Inspector* second = open();
    QVERIFY(second);
    QCOMPARE(second->TextField1->text(), QStringLiteral("2.5"));
    QCOMPARE(second->TabPanel1->currentIndex(), 0);
    // The first tab's group is showing and the second tab's group is not.
    QVERIFY(second->GroupBox1->isVisible());
    QVERIFY(!second->GroupBox3->isVisible());
}

void TestInspector::paletteFloatsAboveMainWindow()
{
    Inspector* i = open();
    QVERIFY(i);
    // A Qt::Tool window floats above its parent rather than taking a place among document windows.
    QCOMPARE(i->windowType(), Qt::Tool);
    QVERIFY(i->windowHandle());
    // The transient parent is the main window's native window, which keeps the palette above it.
    QCOMPARE(i->windowHandle()->transientParent(), w->windowHandle());
    QVERIFY(!(i->windowFlags() & Qt::WindowMinMaxButtonsHint));
    QVERIFY(i->windowFlags() & Qt::WindowCloseButtonHint);
    // Fixed size: the form below the menu bar is 280 × 454.
    QCOMPARE(i->minimumSize(), i->maximumSize());
    QCOMPARE(i->width(), 280);
    QCOMPARE(i->height() - i->menuBar->height(), 454);
    // A palette never becomes the frontmost document window.
    QCOMPARE(frontmostWindow(), static_cast<QWidget*>(w));
}

void TestInspector::showsDefaultsWhenOpened()
{
    // Taken before opening, so the comparison below shows that opening alone requests a Mohr
    // redraw.
    const int before = redrawCount(Canvas::Mohr);
    Inspector* i = open();
    QVERIFY(i);
    QVERIFY(redrawCount(Canvas::Mohr) > before);
    QCOMPARE(i->TextField1->text(), QStringLiteral("1"));
    QCOMPARE(i->TextField5->text(), QStringLiteral("1"));
    QCOMPARE(i->TextField6->text(), QStringLiteral("1"));
    QCOMPARE(i->TextField4->text(), QStringLiteral("4"));
    QCOMPARE(i->TextField7->text(), QStringLiteral("0.5"));
    QCOMPARE(i->Slider3->value(), 30);
    QCOMPARE(i->ComboBox1->currentText(), QStringLiteral("18"));
    QCOMPARE(i->ComboBox2->currentText(), QStringLiteral("14"));
    QVERIFY(i->CheckBox4->isChecked());   // highlight plane
    QVERIFY(i->CheckBox5->isChecked());   // preserve geographic coords
    QVERIFY(!i->CheckBox3->isChecked());
    QVERIFY(!i->CheckBox6->isChecked());
    QVERIFY(!i->CheckBox7->isChecked());
    QVERIFY(!i->CheckBox8->isChecked());
    QVERIFY(!i->CheckBoxFixedAxis->isChecked());
    QVERIFY(i->TextFieldFixedAxis->text().isEmpty());
    // The swatches show the defaults: black axes and a red plane, as rgbOf gives them without
    // alpha.
    QCOMPARE(rgbOf(i->Rectangle1), QRgb(0x000000));
    QCOMPARE(rgbOf(i->Rectangle4), QRgb(0xFF0000));
    QCOMPARE(rgbOf(i->Rectangle6), QRgb(0x000000));
    QCOMPARE(rgbOf(i->Rectangle7), QRgb(0x000000));
    // The σ(1)-σ(3) circle.
    QCOMPARE(i->PopupMenu1->currentIndex(), 0);
    QCOMPARE(i->TextField2->text(), QStringLiteral("1"));
    QCOMPARE(rgbOf(i->Rectangle2), QRgb(0x000000));
    QCOMPARE(rgbOf(i->Rectangle3), QRgb(0xFFFFFF));
    // A fill opacity of 0 means the σ1-σ3 circle is unfilled, which is why the fill box is
    // unchecked.
    QCOMPARE(i->Slider1->value(), 0);
    QVERIFY(!i->CheckBox1->isChecked());
    // The controls for the effective circles are hidden while row 0 is chosen.
    for (QWidget* extra : extras(i))
        QVERIFY(!extra->isVisible());
    // Raised swatches: light edge top-left.
    QVERIFY(!i->Rectangle1->looksPressed());
    // The top-left edge drawn light and the bottom-right dark give the raised look; a pressed
    // swatch swaps them.
    QCOMPARE(i->Rectangle1->topLeftBorder(), i->palette().color(QPalette::Light));
    QCOMPARE(i->Rectangle1->bottomRightBorder(), i->palette().color(QPalette::Dark));
    // Nothing changed by looking.
    QCOMPARE(w->fmt.axesWeight, 1.0);
    // Opening only reads: every stored value still holds its default after the controls were
    // filled.
    QCOMPARE(w->fmt.axisTitleFontSize, 18);
    QCOMPARE(w->fmt.numberFontSize, 14);
    QCOMPARE(w->fmt.constructionOpacity, 30.0);
    QCOMPARE(sig[1].circleFillOpacity, 0.0);
    // No prompter message while opening on the defaults.
    QCOMPARE(fake->messages, QStringList());
}

void TestInspector::circleSelectorLoadsAndHidesExtras()
{
    Inspector* i = open();
    QVERIFY(i);
    // Kept to check that showing and hiding the extra controls never changes the fixed palette
    // size.
    const QSize size = i->size();

    userChooses(i->PopupMenu1, 3);  // "Effective stress circles"
    QCOMPARE(i->TextField2->text(), QStringLiteral("1"));
    QCOMPARE(rgbOf(i->Rectangle2), QRgb(0x0000FF));
    QCOMPARE(rgbOf(i->Rectangle3), QRgb(0x0000FF));
    QCOMPARE(i->Slider1->value(), 10);
    QVERIFY(!i->CheckBox1->isChecked());  // stays as it was although filled at 10 %
    QVERIFY(i->CheckBox2->isChecked());
    QCOMPARE(i->Slider2->value(), 15);
    for (QWidget* extra : extras(i))
        QVERIFY(extra->isVisible());
    QCOMPARE(i->size(), size);

    // Edits now go to the effective-stress circles.
    typeInto(i->TextField2, QStringLiteral("3"));
    // The typed 3 goes to fluidPress, the record of row 3, while the σ1-σ3 record keeps its 1.
    QCOMPARE(fluidPress.circleWeight, 3.0);
    QCOMPARE(sig[1].circleWeight, 1.0);
    // The slider showed 10 with the box unchecked; checking it stores a fill of 15, the same value
    // checking gives the σ1-σ3 circle.
    click(i->CheckBox1);
    QCOMPARE(fluidPress.circleFillOpacity, 15.0);

    // Back to σ(1)-σ(2): its style, the extras hidden, the fill box cleared
    // because that circle is unfilled; the effective circles keep theirs.
    userChooses(i->PopupMenu1, 1);
    // Row 1 loads its own values: a weight of 1, a black outline and a fill of 0, so its fill box
    // shows unchecked.
    QCOMPARE(i->TextField2->text(), QStringLiteral("1"));
    QCOMPARE(rgbOf(i->Rectangle2), QRgb(0x000000));
    QCOMPARE(i->Slider1->value(), 0);
    QVERIFY(!i->CheckBox1->isChecked());
    for (QWidget* extra : extras(i))
        QVERIFY(!extra->isVisible());
    // Leaving row 3 leaves the values just typed and clicked for the effective circles untouched.
    QCOMPARE(fluidPress.circleFillOpacity, 15.0);
    QCOMPARE(fluidPress.circleWeight, 3.0);
    QCOMPARE(sig[2].circleFillOpacity, 0.0);
    QCOMPARE(i->size(), size);

    // No row chosen: the circle controls store nothing.
    {
        // The blocker keeps the index change to -1 from calling the palette's handler; it ends
        // with the braces, and the handler is then called once by hand with no row chosen.
        const QSignalBlocker quiet(i->PopupMenu1);
        i->PopupMenu1->setCurrentIndex(-1);
    }
    i->PopupMenu1_Change();
    typeInto(i->TextField2, QStringLiteral("7"));
    // None of the four circle records took the 7, so typing with no row stored nowhere.
    for (const stress* r : {&sig[1], &sig[2], &sig[3], &fluidPress})
        QVERIFY(r->circleWeight != 7.0);
}

// What a stored value is read from, by name.
static double stored(Window1* w, const QString& what)
{
    // Maps each name used by typedTextStores_data to the value that row expects to change.
    if (what == "axesWeight") return w->fmt.axesWeight;
    if (what == "axisTitleFontSize") return static_cast<double>(w->fmt.axisTitleFontSize);
    if (what == "numberFontSize") return static_cast<double>(w->fmt.numberFontSize);
    if (what == "fixedAxisMaxSig") return w->fixedAxisMaxSig;
    if (what == "circleWeight") return sig[1].circleWeight;
    if (what == "planeWeight") return w->fmt.planeWeight;
    if (what == "constructionWeight") return w->fmt.constructionWeight;
    if (what == "envelopeWeight") return w->fmt.envelopeWeight;
    if (what == "fractureWeight") return w->fmt.fractureWeight;
    // A sentinel no row expects, so a misspelt name fails the compare instead of passing.
    return -999;
}

void TestInspector::typedTextStores_data()
{
    // Each row names the control, the text typed into it, the stored value to read and the value
    // it must hold afterwards.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("what");
    QTest::addColumn<double>("expected");

    // Wraps each row's Latin-1 literals into QStrings in the column order declared above.
    auto row = [](const char* name, const char* control, const char* typed, const char* what, double expected) {
        QTest::newRow(name) << QString::fromLatin1(control) << QString::fromLatin1(typed)
                            << QString::fromLatin1(what) << expected;
    };
    row("axes 2.5", "TextField1", "2.5", "axesWeight", 2.5);
    // Run under the C locale set by init, the decimal comma is still read, so "2,5" stores 2.5.
    row("axes decimal comma", "TextField1", "2,5", "axesWeight", 2.5);
    // A text that is no number leaves the weight at its value from before the edit, the default 1.
    row("axes letter keeps the weight", "TextField1", "x", "axesWeight", 1);
    // An empty field counts as 0, unlike a letter, which keeps the old weight.
    row("axes empty", "TextField1", "", "axesWeight", 0);
    // Typed key by key: "3" is read, "3p" and "3px" are no number and stand
    // for the weight from before the edit, not for the "3" on the way.
    row("axes trailing text keeps the weight", "TextField1", "3px", "axesWeight", 1);
    row("axes two numbers keep the weight", "TextField1", "3 4", "axesWeight", 1);
    // Negative weights are stored as 0, the same for every weight field below.
    row("axes negative is 0", "TextField1", "-3", "axesWeight", 0);
    row("circle weight", "TextField2", "2.25", "circleWeight", 2.25);
    row("circle negative is 0", "TextField2", "-1", "circleWeight", 0);
    row("plane radius", "TextField4", "6", "planeWeight", 6);
    row("plane radius negative is 0", "TextField4", "-6", "planeWeight", 0);
    row("construction .25", "TextField7", ".25", "constructionWeight", 0.25);
    row("envelope", "TextField5", "1.5", "envelopeWeight", 1.5);
    // Exponent form is read: "2e1" stores 20.
    row("fracture", "TextField6", "2e1", "fractureWeight", 20);
    row("fracture negative is 0", "TextField6", "-0.5", "fractureWeight", 0);
    // Font sizes are stored whole: 13.9 becomes 13.
    row("title size 13.9", "ComboBox1", "13.9", "axisTitleFontSize", 13);
    // A size of 0 or below is not stored; the default 18 stays.
    row("title size 0 kept", "ComboBox1", "0", "axisTitleFontSize", 18);
    row("title size negative kept", "ComboBox1", "-5", "axisTitleFontSize", 18);
    row("title size letters kept", "ComboBox1", "big", "axisTitleFontSize", 18);
    row("number size 24", "ComboBox2", "24", "numberFontSize", 24);
    // 0.5 keeps the default 14, as "0" keeps 18 above.
    row("number size 0.5 kept", "ComboBox2", "0.5", "numberFontSize", 14);
    row("fixed max 250", "TextFieldFixedAxis", "250", "fixedAxisMaxSig", 250);
    row("fixed max 12.5", "TextFieldFixedAxis", "12.5", "fixedAxisMaxSig", 12.5);
    // The field was empty (0) before the edit.
    row("fixed max letters keep the value", "TextFieldFixedAxis", "abc", "fixedAxisMaxSig", 0);
}

void TestInspector::typedTextStores()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, what);
    QFETCH(double, expected);
    Inspector* i = open();
    QVERIFY(i);
    // Looks the control up by its objectName as given in the row.
    QWidget* c = i->findChild<QWidget*>(control);
    QVERIFY(c);
    QLineEdit* field = qobject_cast<QLineEdit*>(c);
    // For an editable combo box the keys go to its line edit, the widget that holds the typed
    // size.
    if (auto* combo = qobject_cast<QComboBox*>(c))
        field = combo->lineEdit();
    QVERIFY(field);
    const int before = redrawCount(Canvas::Mohr);
    typeInto(field, typed);
    QCOMPARE(stored(w, what), expected);
    // Every edit requests a Mohr redraw, including those whose text is not stored, such as "x".
    QVERIFY(redrawCount(Canvas::Mohr) > before);
    // Counted since init, so no typed edit in the palette ever asks the stereonet to redraw.
    QCOMPARE(redrawCount(Canvas::Stereonet), 0);
}

void TestInspector::eachKeystrokeStores()
{
    Inspector* i = open();
    QVERIFY(i);
    QList<double> seen;
    // Connected after the palette's own handler, so Qt runs it later and it sees the weight
    // already stored for that keystroke.
    QObject::connect(i->TextField1, &QLineEdit::textChanged, i, [&] { seen << w->fmt.axesWeight; });
    typeInto(i->TextField1, QStringLiteral("12"));
    // After "1" the stored weight is 1 and after "12" it is 12: each key stores at once, without
    // Return or leaving the field.
    QCOMPARE(seen, (QList<double>{1, 12}));
}

// The Mohr Circle window's status line names every field whose text is not
// read, the Inspector's with its own; each keeps its value meanwhile.
void TestInspector::statusLineNamesEveryFieldNotRead()
{
    Inspector* i = open();
    QVERIFY(i);
    // "2x" is no number, so the axes weight keeps its 1.
    typeInto(i->TextField1, QStringLiteral("2x"));
    QCOMPARE(w->fmt.axesWeight, 1.0);
    // The status line is the main window's TextField13; it quotes the text typed and says the old
    // value stays.
    QCOMPARE(w->TextField13->text(),
             QStringLiteral("The weight of the axes is not read: \u201C2x\u201D is not a number, so the value it had stays."));
    // The main window's own σ1 field, so the message must combine a field of each window.
    typeInto(w->TextField1, QStringLiteral("7a"));
    typeInto(i->TextField6, QStringLiteral("--1"));
    // The main window's field comes first, then the palette's in order, joined with commas and
    // "and", in the plural form.
    QCOMPARE(w->TextField13->text(),
             QStringLiteral("σ1 (\u201C7a\u201D), the weight of the axes (\u201C2x\u201D) and the weight of the fracture "
                            "envelope (\u201C--1\u201D) are not read: they are no numbers, so the values they had stay."));
    QCOMPARE(w->fmt.fractureWeight, 1.0);
    // Valid text in all three fields removes the status line's "not read" wording.
    for (QLineEdit* f : {w->TextField1, i->TextField1, i->TextField6}) typeInto(f, QStringLiteral("2"));
    QVERIFY(!w->TextField13->text().contains(QLatin1String("not read")));
    QCOMPARE(w->fmt.axesWeight, 2.0);
}

void TestInspector::fontSizeRowChosen()
{
    Inspector* i = open();
    QVERIFY(i);
    // Choosing a row of the list stores its number as the size, 24 here and 9 for row 0 of the
    // number list.
    userChooses(i->ComboBox1, 7);  // "24"
    QCOMPARE(w->fmt.axisTitleFontSize, 24);
    userChooses(i->ComboBox2, 0);  // "9"
    QCOMPARE(w->fmt.numberFontSize, 9);
    // The wheel over the closed list changes nothing.
    QWheelEvent notch(QPointF(20, 10), i->ComboBox1->mapToGlobal(QPointF(20, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent straight to the combo box, bypassing focus and window lookup, as the wheel over the
    // closed list would deliver it.
    QApplication::sendEvent(i->ComboBox1, &notch);
    QCOMPARE(i->ComboBox1->currentText(), QStringLiteral("24"));
    QCOMPARE(w->fmt.axisTitleFontSize, 24);
    // A typed size adds no row.
    typeInto(i->ComboBox1->lineEdit(), QStringLiteral("11"));
    QTest::keyClick(i->ComboBox1->lineEdit(), Qt::Key_Return);
    QCOMPARE(i->ComboBox1->count(), 9);
    QCOMPARE(w->fmt.axisTitleFontSize, 11);
}

void TestInspector::fillCheckAndOpacitySliders()
{
    Inspector* i = open();
    QVERIFY(i);
    // The slider shows 40; checking the box fills at 15 and moves it.
    i->Slider1->setFocus();
    // Two page steps from 0 reach 40, so one page step is 20: 0 + 20 + 20 = 40.
    QTest::keyClick(i->Slider1, Qt::Key_PageUp);
    QTest::keyClick(i->Slider1, Qt::Key_PageUp);
    QCOMPARE(i->Slider1->value(), 40);
    QCOMPARE(sig[1].circleFillOpacity, 40.0);
    QVERIFY(!i->CheckBox1->isChecked());
    // Checking the box ignores the 40 the slider showed and stores a fill of 15, moving the slider
    // to match.
    click(i->CheckBox1);
    QVERIFY(i->CheckBox1->isChecked());
    QCOMPARE(sig[1].circleFillOpacity, 15.0);
    QCOMPARE(i->Slider1->value(), 15);
    // Unchecking empties the fill to 0 and moves the slider back to 0.
    click(i->CheckBox1);
    QCOMPARE(sig[1].circleFillOpacity, 0.0);
    QCOMPARE(i->Slider1->value(), 0);
    // Moving the slider with the box unchecked fills without checking it.
    QTest::keyClick(i->Slider1, Qt::Key_Right);
    QCOMPARE(sig[1].circleFillOpacity, 1.0);
    QVERIFY(!i->CheckBox1->isChecked());

    // The slider reports while dragged: every step stores.
    QList<double> seen;
    QObject::connect(i->Slider1, &QSlider::valueChanged, i, [&] { seen << sig[1].circleFillOpacity; });
    // setSliderDown(true) puts the slider in the dragged state; with tracking on, each new
    // position emits valueChanged, so 10 and then 30 are stored.
    i->Slider1->setSliderDown(true);
    i->Slider1->setSliderPosition(10);
    i->Slider1->setSliderPosition(30);
    i->Slider1->setSliderDown(false);
    QCOMPARE(seen, (QList<double>{10, 30}));

    // The construction slider stores on release only.
    QCOMPARE(i->Slider3->hasTracking(), false);
    i->Slider3->setSliderDown(true);
    i->Slider3->setSliderPosition(70);
    // Still 30 while dragged to 70; only the release at setSliderDown(false) stores 70.
    QCOMPARE(w->fmt.constructionOpacity, 30.0);
    i->Slider3->setSliderDown(false);
    QCOMPARE(w->fmt.constructionOpacity, 70.0);

    // Slider2 and CheckBox2 edit the effective circles whatever is selected.
    userChooses(i->PopupMenu1, 3);
    // CheckBox2 starts checked on row 3, so this click turns showing the circles without fluid
    // off.
    click(i->CheckBox2);
    QCOMPARE(fluidPress.showWithoutFluid, false);
    i->Slider2->setFocus();
    QTest::keyClick(i->Slider2, Qt::Key_PageUp);  // 15 → 35, reported when let go
    QCOMPARE(fluidPress.withoutFluidOpacity, 35.0);
    // Row 2 hides Slider2, yet setting it still edits fluidPress and leaves sig[3]'s fill at its
    // unfilled 0.
    userChooses(i->PopupMenu1, 2);
    i->Slider2->setValue(60);
    QCOMPARE(fluidPress.withoutFluidOpacity, 60.0);
    QCOMPARE(sig[3].circleFillOpacity, 0.0);
}

void TestInspector::checkBoxesSetFlagsAndRedraw_data()
{
    // Each row gives the box to click, the tab it sits on, whether the tensor window counts as
    // open, and how many stereonet redraws one click requests.
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("tensorWindowOpen");
    QTest::addColumn<int>("stereonetRedraws");
    // Only the highlight and slip-tendency boxes redraw the stereonet, and only when the tensor
    // window is open.
    QTest::newRow("highlight, tensor window open") << "CheckBox4" << 1 << true << 1;
    QTest::newRow("highlight, never opened") << "CheckBox4" << 1 << false << 0;
    QTest::newRow("slip tendency, tensor window open") << "CheckBox6" << 1 << true << 1;
    QTest::newRow("slip tendency, never opened") << "CheckBox6" << 1 << false << 0;
    QTest::newRow("sign convention") << "CheckBox3" << 1 << true << 0;
    QTest::newRow("preserve geographic") << "CheckBox5" << 1 << true << 0;
    QTest::newRow("angle to plane") << "CheckBox7" << 1 << true << 0;
    QTest::newRow("Griffith") << "CheckBox8" << 1 << true << 0;
    // CheckBox2 sits on the first tab and shows only with row 3 chosen, which the test sets up
    // before looking for it.
    QTest::newRow("show without fluid") << "CheckBox2" << 0 << true << 0;
}

void TestInspector::checkBoxesSetFlagsAndRedraw()
{
    QFETCH(QString, box);
    QFETCH(int, tab);
    QFETCH(bool, tensorWindowOpen);
    QFETCH(int, stereonetRedraws);
    // A positive friction, so checking slip tendency brings no message and fake->messages stays
    // empty.
    slideFriction = 0.6;
    TensorWindowVisible = tensorWindowOpen;
    Inspector* i = open();
    QVERIFY(i);
    if (box == "CheckBox2")
        userChooses(i->PopupMenu1, 3);
    i->TabPanel1->setCurrentIndex(tab);
    auto* b = i->findChild<QCheckBox*>(box);
    // isVisible is true only after the box's tab is current, so a row with the wrong tab fails
    // here.
    QVERIFY(b && b->isVisible());

    // Reads the stored flag behind each box as 0 or 1, to compare with the box's new check state.
    auto flag = [&]() -> int {
        if (box == "CheckBox3") return tensorSignConv;
        if (box == "CheckBox4") return w->fmt.highlightPlane;
        if (box == "CheckBox5") return PreserveGeogrCoords;
        if (box == "CheckBox6") return plotSlipTendancy;
        if (box == "CheckBox8") return w->fmt.useGriffith;
        if (box == "CheckBox2") return fluidPress.showWithoutFluid;
        return -1;  // CheckBox7 holds nothing
    };
    // Resets the redraw counts kept by the services, so the counts below start at zero for the two
    // clicks.
    services().redrawRequests = {{0, 0}};
    // Two clicks toggle the box on and off; each must request exactly one Mohr redraw, so after
    // click n there are n, and n times the row's stereonet count, e.g. 2 × 1 = 2.
    for (int n = 1; n <= 2; ++n) {
        const bool was = b->isChecked();
        click(b);
        QCOMPARE(b->isChecked(), !was);
        if (box != "CheckBox7")
            QCOMPARE(flag(), int(!was));
        QCOMPARE(redrawCount(Canvas::Mohr), n);
        QCOMPARE(redrawCount(Canvas::Stereonet), n * stereonetRedraws);
    }
    QCOMPARE(fake->messages, QStringList());
    // Cleared by hand because the shown cleanup leaves this global as the row set it.
    TensorWindowVisible = false;
}

void TestInspector::slipTendencyMessage()
{
    QAction* item = MainMenuBar::instance().item(QStringLiteral("PlotColorbySlipTendency"));
    const bool mark = item->isChecked();
    Inspector* i = open();
    QVERIFY(i);
    i->TabPanel1->setCurrentIndex(1);
    // With no static friction, checking slip tendency must tell the user that the plot will not
    // change.
    slideFriction = 0;
    click(i->CheckBox6);
    QVERIFY(plotSlipTendancy);
    QCOMPARE(fake->messages, QStringList{Inspector::noStaticFrictionMessage()});
    QCOMPARE(Inspector::noStaticFrictionMessage(),
             QStringLiteral("The plot will not change until you define a angle/coefficient of static friction"));
    click(i->CheckBox6);  // unchecking never tells
    QVERIFY(!plotSlipTendancy);
    // A negative friction brings no second message: the count below stays 1.
    slideFriction = -0.4;
    click(i->CheckBox6);
    QCOMPARE(fake->messages.size(), 1);
    QCOMPARE(item->isChecked(), mark);  // the menu's mark is not the palette's

    // A new palette opened while the colouring is on without friction tells
    // it again; with friction it opens silently.
    delete i;
    slideFriction = 0;
    // Opening with the colouring on and a friction of 0 tells it again, raising the count to 2.
    QVERIFY(open());
    QCOMPARE(fake->messages.size(), 2);
    delete existingInspector();
    slideFriction = 0.6;
    // With a friction of 0.6 the palette opens silently, and its box shows the stored flag as
    // checked.
    QVERIFY(open());
    QCOMPARE(fake->messages.size(), 2);
    QVERIFY(existingInspector()->CheckBox6->isChecked());
}

void TestInspector::fixedAxisCheckBox()
{
    int paints = 0;
    // Keeps the canvas's own painting and wraps it in a counter, restored at the end of the test.
    auto drawing = w->Canvas1->onPaint;
    w->Canvas1->onPaint = [&](QPainter& p) {
        ++paints;
        drawing(p);
    };
    Inspector* i = open();
    QVERIFY(i);
    // Lets paints and redraw requests from opening finish before the counts are reset.
    QCoreApplication::processEvents();
    services().redrawRequests = {{0, 0}};

    // Checked with an empty field: the focus goes there, nothing redraws.
    click(i->CheckBoxFixedAxis);
    QVERIFY(w->fixedAxes);
    QCOMPARE(i->focusWidget(), static_cast<QWidget*>(i->TextFieldFixedAxis));
    QCOMPARE(redrawCount(Canvas::Mohr), 0);

    // Three keys, three stores: "2", "25" and "250" each request one Mohr redraw, ending at 250.
    QTest::keyClicks(i->TextFieldFixedAxis, QStringLiteral("250"));
    QCOMPARE(w->fixedAxisMaxSig, 250.0);
    QCOMPARE(redrawCount(Canvas::Mohr), 3);

    // Unchecked: painted within the click, the value and text kept.
    const int before = paints;
    // The paint count rises by one before any further event processing, so unchecking paints the
    // canvas during the click itself.
    click(i->CheckBoxFixedAxis);
    QVERIFY(!w->fixedAxes);
    QCOMPARE(paints, before + 1);
    QCOMPARE(w->fixedAxisMaxSig, 250.0);
    QCOMPARE(i->TextFieldFixedAxis->text(), QStringLiteral("250"));

    // Checked with a value: painted at once, the text selected for typing.
    click(i->CheckBoxFixedAxis);
    QCOMPARE(paints, before + 2);
    // The whole text is selected, so the next typed number replaces it.
    QCOMPARE(i->TextFieldFixedAxis->selectedText(), QStringLiteral("250"));
    w->Canvas1->onPaint = drawing;
}

void TestInspector::fixedAxisUnderGermanLocale()
{
    // German uses a decimal comma, so the field must show and read numbers that way.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    w->fixedAxes = true;
    w->fixedAxisMaxSig = 250.5;
    Inspector* i = open();
    QVERIFY(i);
    QCOMPARE(i->TextFieldFixedAxis->text(), QStringLiteral("250,5"));
    // Compared bit for bit: showing 250.5 as "250,5" did not write a rounded value back.
    QVERIFY(same(w->fixedAxisMaxSig, 250.5));
    QVERIFY(i->CheckBoxFixedAxis->isChecked());
    // Opening with fixed axes on puts the focus in the maximum field.
    QCOMPARE(i->focusWidget(), static_cast<QWidget*>(i->TextFieldFixedAxis));
    delete i;

    // No group separator: 1234567.25 comes back whole.
    w->fixedAxisMaxSig = 1234567.25;
    i = open();
    QVERIFY(i);
    QCOMPARE(i->TextFieldFixedAxis->text(), QStringLiteral("1234567,25"));
    QVERIFY(same(w->fixedAxisMaxSig, 1234567.25));

    // Typed as a German user types it.
    typeInto(i->TextFieldFixedAxis, QStringLiteral("99,75"));
    QCOMPARE(w->fixedAxisMaxSig, 99.75);
}

void TestInspector::openingKeepsEveryStoredValue()
{
    // Values no control shows exactly.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Neither 0.1 + 0.2 nor 1/3 has an exact short decimal form, so a text round trip would change
    // their bits.
    w->fmt.axesWeight = 0.1 + 0.2;
    w->fmt.planeWeight = 1e-7;
    w->fmt.constructionWeight = 1.0 / 3.0;
    w->fmt.envelopeWeight = 1e21;
    w->fmt.constructionOpacity = 12.7;
    w->fmt.axisTitleFontSize = 17;
    w->fixedAxes = true;
    w->fixedAxisMaxSig = 0.1 + 0.7;
    sig[1].circleFillOpacity = 12.7;
    sig[2].circleFillOpacity = 0.5;
    sig[2].circleWeight = 2.0 / 3.0;
    fluidPress.withoutFluidOpacity = 33.3;
    // A copy of the format taken before opening, for the bit-for-bit checks below.
    const myPlot f = w->fmt;

    Inspector* i = open();
    QVERIFY(i);
    // Sliders show whole numbers: the stored 12.7 shows as 12, while the stored value keeps its
    // 12.7.
    QCOMPARE(i->Slider3->value(), 12);
    QCOMPARE(i->Slider1->value(), 12);
    // Row 1 loads sig[2], whose fill of 0.5 shows as 0 with the box unchecked, without writing
    // anything back.
    userChooses(i->PopupMenu1, 1);
    QCOMPARE(i->Slider1->value(), 0);
    QVERIFY(!i->CheckBox1->isChecked());
    // Row 3 loads fluidPress, whose 33.3 the hidden slider shows as 33; the checks below show it
    // stays 33.3.
    userChooses(i->PopupMenu1, 3);

    QVERIFY(same(w->fmt.axesWeight, f.axesWeight));
    QVERIFY(same(w->fmt.planeWeight, f.planeWeight));
    QVERIFY(same(w->fmt.constructionWeight, f.constructionWeight));
    QVERIFY(same(w->fmt.envelopeWeight, f.envelopeWeight));
    QVERIFY(same(w->fmt.constructionOpacity, 12.7));
    QCOMPARE(w->fmt.axisTitleFontSize, 17);
    QVERIFY(same(w->fixedAxisMaxSig, 0.1 + 0.7));
    QVERIFY(same(sig[1].circleFillOpacity, 12.7));
    QVERIFY(same(sig[2].circleFillOpacity, 0.5));
    QVERIFY(same(sig[2].circleWeight, 2.0 / 3.0));
    QVERIFY(same(fluidPress.withoutFluidOpacity, 33.3));

    // A user's move of the slider stores its whole value.
    i->Slider2->setValue(34);
    QCOMPARE(fluidPress.withoutFluidOpacity, 34.0);
}

// Each stored setting other than its default shows in its own control when
// the palette opens, and every other control shows its default.
void TestInspector::opensOnTheStoredSettings_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("shows");
    // Each value differs from the fresh window's default, so the row shows which one control
    // changed.
    QTest::newRow("axes weight") << "axesWeight" << "TextField1" << "2.5";
    QTest::newRow("axes colour") << "axesColor" << "Rectangle1" << "#336699";
    QTest::newRow("envelope weight") << "envelopeWeight" << "TextField5" << "3";
    QTest::newRow("envelope colour") << "envelopeColor" << "Rectangle6" << "#00aa00";
    QTest::newRow("fracture weight") << "fractureWeight" << "TextField6" << "0.25";
    QTest::newRow("fracture colour") << "fractureColor" << "Rectangle7" << "#0000cc";
    QTest::newRow("plane weight") << "planeWeight" << "TextField4" << "6";
    QTest::newRow("plane colour") << "planeColor" << "Rectangle4" << "#00ff00";
    QTest::newRow("construction weight") << "constructionWeight" << "TextField7" << "2";
    QTest::newRow("construction opacity") << "constructionOpacity" << "Slider3" << "70";
    QTest::newRow("highlight plane off") << "highlightPlane" << "CheckBox4" << "off";
    QTest::newRow("Griffith") << "useGriffith" << "CheckBox8" << "on";
    QTest::newRow("tensor sign convention") << "tensorSignConv" << "CheckBox3" << "on";
    QTest::newRow("geographic coords off") << "PreserveGeogrCoords" << "CheckBox5" << "off";
    // The friction is set too, so opening with slip tendency on brings no message.
    QTest::newRow("slip tendency") << "plotSlipTendancy" << "CheckBox6" << "on";
    QTest::newRow("title font size") << "axisTitleFontSize" << "ComboBox1" << "24";
    QTest::newRow("number font size") << "numberFontSize" << "ComboBox2" << "10";
    QTest::newRow("σ1-σ3 circle weight") << "sig1.circleWeight" << "TextField2" << "3";
    QTest::newRow("σ1-σ3 circle colour") << "sig1.circleColor" << "Rectangle2" << "#aa0000";
    QTest::newRow("σ1-σ3 fill colour") << "sig1.circleFillColor" << "Rectangle3" << "#ffee00";
    QTest::newRow("σ1-σ3 fill opacity") << "sig1.circleFillOpacity" << "Slider1" << "40";
}

void TestInspector::opensOnTheStoredSettings()
{
    QFETCH(QString, setting);
    QFETCH(QString, control);
    QFETCH(QString, shows);
    // A reference, so the assignments below change the main window's format itself.
    myPlot& f = w->fmt;
    if (setting == "axesWeight") f.axesWeight = 2.5;
    else if (setting == "axesColor") f.axesColor = 0x336699;
    else if (setting == "envelopeWeight") f.envelopeWeight = 3;
    else if (setting == "envelopeColor") f.envelopeColor = 0x00AA00;
    else if (setting == "fractureWeight") f.fractureWeight = 0.25;
    else if (setting == "fractureColor") f.fractureColor = 0x0000CC;
    else if (setting == "planeWeight") f.planeWeight = 6;
    else if (setting == "planeColor") f.planeColor = 0x00FF00;
    else if (setting == "constructionWeight") f.constructionWeight = 2;
    else if (setting == "constructionOpacity") f.constructionOpacity = 70;
    else if (setting == "highlightPlane") f.highlightPlane = false;
    else if (setting == "useGriffith") f.useGriffith = true;
    else if (setting == "tensorSignConv") tensorSignConv = true;
    else if (setting == "PreserveGeogrCoords") PreserveGeogrCoords = false;
    else if (setting == "plotSlipTendancy") plotSlipTendancy = true, slideFriction = 0.6;
    else if (setting == "axisTitleFontSize") f.axisTitleFontSize = 24;
    else if (setting == "numberFontSize") f.numberFontSize = 10;
    else if (setting == "sig1.circleWeight") sig[1].circleWeight = 3;
    else if (setting == "sig1.circleColor") sig[1].circleColor = 0xAA0000;
    else if (setting == "sig1.circleFillColor") sig[1].circleFillColor = 0xFFEE00;
    else if (setting == "sig1.circleFillOpacity") sig[1].circleFillOpacity = 40;
    else QFAIL("unknown setting");

    Inspector* i = open();
    QVERIFY(i);
    // The palette on the defaults of a fresh main window, one control aside.
    QMap<QString, QString> expected = {
        {"TextField1", "1"},  {"TextField2", "1"},    {"TextField4", "4"},   {"TextField5", "1"},
        {"TextField6", "1"},  {"TextField7", "0.5"},  {"TextFieldFixedAxis", ""},
        {"CheckBox1", "off"}, {"CheckBox3", "off"},   {"CheckBox4", "on"},   {"CheckBox5", "on"},
        {"CheckBox6", "off"}, {"CheckBox7", "off"},   {"CheckBox8", "off"},  {"CheckBoxFixedAxis", "off"},
        {"Slider1", "0"},     {"Slider3", "30"},      {"ComboBox1", "18"},   {"ComboBox2", "14"},
        {"PopupMenu1", "0"},  {"Rectangle1", "#000000"}, {"Rectangle2", "#000000"}, {"Rectangle3", "#ffffff"},
        {"Rectangle4", "#ff0000"}, {"Rectangle6", "#000000"}, {"Rectangle7", "#000000"}};
    // The row must name a control the map covers.
    QVERIFY(expected.contains(control));
    // The row's value must differ from the default, or the row would prove nothing.
    QVERIFY(expected[control] != shows);
    expected[control] = shows;
    // The whole map is compared, so any other control that changed would also fail the row.
    QCOMPARE(shown(i), expected);
    QCOMPARE(fake->messages, QStringList());
}

void TestInspector::swatches_data()
{
    // Each row gives the swatch, its tab, the circle row to choose first, the stored colour to
    // read and that colour before the click.
    QTest::addColumn<QString>("swatch");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("circleRow");
    QTest::addColumn<QString>("what");
    QTest::addColumn<uint>("before");

    QTest::newRow("axes") << "Rectangle1" << 0 << 0 << "axesColor" << 0x000000u;
    // Row 3 makes the outline swatch edit the effective circles, whose outline starts blue.
    QTest::newRow("effective outline") << "Rectangle2" << 0 << 3 << "fluidPress.circleColor" << 0x0000FFu;
    // Row 1 makes the fill swatch edit sig[2], whose fill starts white.
    QTest::newRow("σ1-σ2 fill") << "Rectangle3" << 0 << 1 << "sig2.circleFillColor" << 0xFFFFFFu;
    QTest::newRow("plane") << "Rectangle4" << 1 << 0 << "planeColor" << 0xFF0000u;
    QTest::newRow("envelope") << "Rectangle6" << 1 << 0 << "envelopeColor" << 0x000000u;
    QTest::newRow("fracture") << "Rectangle7" << 1 << 0 << "fractureColor" << 0x000000u;
}

void TestInspector::swatches()
{
    QFETCH(QString, swatch);
    QFETCH(int, tab);
    QFETCH(int, circleRow);
    QFETCH(QString, what);
    QFETCH(uint, before);
    Inspector* i = open();
    QVERIFY(i);
    // Row 0 is already chosen when the palette opens, so 0 means no choice.
    if (circleRow)
        userChooses(i->PopupMenu1, circleRow);
    i->TabPanel1->setCurrentIndex(tab);
    auto* s = i->findChild<ColorSwatch*>(swatch);
    QVERIFY(s && s->isVisible());

    auto colour = [&]() -> uint {
        if (what == "axesColor") return w->fmt.axesColor;
        if (what == "fluidPress.circleColor") return fluidPress.circleColor;
        if (what == "sig2.circleFillColor") return sig[2].circleFillColor;
        if (what == "planeColor") return w->fmt.planeColor;
        if (what == "envelopeColor") return w->fmt.envelopeColor;
        if (what == "fractureColor") return w->fmt.fractureColor;
        // A sentinel for an unknown name; no row expects it.
        return 0xDEADBEEF;
    };
    // Kept to check that the σ1-σ3 fill colour is not touched by swatches that edit other values.
    const Color sig1Fill = sig[1].circleFillColor;
    services().redrawRequests = {{0, 0}};

    // Confirmed: the picker opened on the old colour; the new one is shown
    // and stored.
    fake->colorAnswers = {QColor(0x12, 0x34, 0x56)};
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(fake->colorTitles, QStringList{QStringLiteral("Select a Color")});
    // The picker opened on the stored colour, compared without alpha.
    QCOMPARE(fake->colorOpenedOn.value(0).rgb() & 0xFFFFFF, before);
    QCOMPARE(rgbOf(s), QRgb(0x123456));
    QCOMPARE(colour(), 0x123456u);
    // Choosing a colour requests one Mohr redraw.
    QCOMPARE(redrawCount(Canvas::Mohr), 1);

    // Cancelled: nothing changes, the diagram redraws all the same.
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(fake->calls.count(QStringLiteral("color")), 2);
    // The second opening starts from the colour just chosen.
    QCOMPARE(fake->colorOpenedOn.value(1).rgb() & 0xFFFFFF, 0x123456u);
    QCOMPARE(rgbOf(s), QRgb(0x123456));
    QCOMPARE(colour(), 0x123456u);
    // A cancelled pick still requests a Mohr redraw, and none of the stereonet.
    QCOMPARE(redrawCount(Canvas::Mohr), 2);
    QCOMPARE(redrawCount(Canvas::Stereonet), 0);
    if (swatch != "Rectangle3")
        QCOMPARE(sig[1].circleFillColor, sig1Fill);
}

void TestInspector::swatchPressLooksPressed()
{
    Inspector* i = open();
    QVERIFY(i);
    ColorSwatch* s = i->Rectangle1;
    // Pressing alone lowers the swatch: the top-left edge turns dark and no picker opens yet.
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(s->looksPressed());
    QCOMPARE(s->topLeftBorder(), i->palette().color(QPalette::Dark));
    QCOMPARE(fake->calls.count(QStringLiteral("color")), 0);
    // Let go outside the swatch: raised again, the picker opens.
    fake->colorAnswers = {QColor(Qt::green)};
    // Released 200 pixels right and 40 above the swatch's top-left corner, well outside it.
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(200, -40));
    QVERIFY(!s->looksPressed());
    QCOMPARE(s->topLeftBorder(), i->palette().color(QPalette::Light));
    QCOMPARE(fake->calls.count(QStringLiteral("color")), 1);
    // The green answer is stored as the axes colour 0x00FF00.
    QCOMPARE(w->fmt.axesColor, Color(0x00FF00));
    // A right click opens nothing.
    QTest::mouseClick(s, Qt::RightButton, {}, QPoint(10, 10));
    QCOMPARE(fake->calls.count(QStringLiteral("color")), 1);
}

// Tab reaches every swatch right after the control left of it; Space (on
// its release) and Return open the picker through the prompter, as a click
// does, and the colour chosen is stored.
void TestInspector::swatchesTakeTheKeyboard_data()
{
    // Each row names the swatch, the control before it, its tab and the key that must open the
    // picker.
    QTest::addColumn<QString>("swatch");
    QTest::addColumn<QString>("before");  // the control Tab leaves
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("key");
    QTest::newRow("axes, Space") << "Rectangle1" << "TextField1" << 0 << int(Qt::Key_Space);
    QTest::newRow("circle outline, Return") << "Rectangle2" << "TextField2" << 0 << int(Qt::Key_Return);
    // The circle fill swatch is reached from the fill box CheckBox1.
    QTest::newRow("circle fill, Space") << "Rectangle3" << "CheckBox1" << 0 << int(Qt::Key_Space);
    QTest::newRow("plane, Return") << "Rectangle4" << "TextField4" << 1 << int(Qt::Key_Return);
    // Enter, the keypad key, works as Return does.
    QTest::newRow("envelope, Enter") << "Rectangle6" << "TextField5" << 1 << int(Qt::Key_Enter);
    QTest::newRow("fracture, Space") << "Rectangle7" << "TextField6" << 1 << int(Qt::Key_Space);
}

void TestInspector::swatchesTakeTheKeyboard()
{
    QFETCH(QString, swatch);
    QFETCH(QString, before);
    QFETCH(int, tab);
    QFETCH(int, key);
    Inspector* i = open();
    QVERIFY(i);
    i->TabPanel1->setCurrentIndex(tab);
    auto* s = i->findChild<ColorSwatch*>(swatch);
    auto* from = i->findChild<QWidget*>(before);
    QVERIFY(s && from && s->isVisible());

    // The control before the swatch takes the focus, and the swatch is grabbed without it.
    from->setFocus(Qt::MouseFocusReason);
    const QImage unfocused = s->grab().toImage();
    // Tab goes to whatever holds the focus, so the step is made as the user makes it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s));
    const QColor old = s->fillColor();
    // The focus shows: a frame inside the bevel, in a colour that stands
    // out from the fill; the middle keeps the colour.
    const QImage focused = s->grab().toImage();
    // Every changed pixel must differ from the fill's grey level by more than 100 out of 255; e.g.
    // on a black fill, grey 0, each changed pixel is brighter than 100.
    int changed = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            if (focused.pixel(x, y) != unfocused.pixel(x, y)) {
                ++changed;
                QVERIFY(std::abs(qGray(focused.pixel(x, y)) - qGray(old.rgb())) > 100);
            }
    // More than 20 pixels changed, the frame, while the centre pixel keeps the fill colour.
    QVERIFY(changed > 20);
    QCOMPARE(QColor(focused.pixel(focused.width() / 2, focused.height() / 2)).rgb(), old.rgb());

    fake->colorAnswers = {QColor(0x12, 0x34, 0x56)};
    // Space looks pressed while held and opens the picker only when released; Return and Enter
    // open it on the key.
    if (key == Qt::Key_Space) {
        // Pressed while the key is down, the picker on its release.
        QTest::keyPress(s, Qt::Key_Space);
        QVERIFY(s->looksPressed());
        QCOMPARE(fake->calls.count(QStringLiteral("color")), 0);
        QTest::keyRelease(s, Qt::Key_Space);
    } else {
        QTest::keyClick(s, Qt::Key(key));
    }
    QCOMPARE(fake->calls.count(QStringLiteral("color")), 1);
    // The picker opened on the colour shown before the key.
    QCOMPARE(fake->colorOpenedOn.value(0), old);
    QVERIFY(!s->looksPressed());
    QCOMPARE(rgbOf(s), QRgb(0x123456));
    // Read after the pick, to find the stored colour of the row's swatch.
    const QMap<QString, Color> stored = {{"Rectangle1", w->fmt.axesColor},      {"Rectangle2", sig[1].circleColor},
                                         {"Rectangle3", sig[1].circleFillColor}, {"Rectangle4", w->fmt.planeColor},
                                         {"Rectangle6", w->fmt.envelopeColor},   {"Rectangle7", w->fmt.fractureColor}};
    QCOMPARE(stored.value(swatch), Color(0x123456));

    // Shift+Tab goes back; other keys (letters, Tab) open nothing.
    QTest::keyClick(s, Qt::Key_A);
    QTest::keyClick(s, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), from);
    QCOMPARE(fake->calls.count(QStringLiteral("color")), 1);
}

void TestInspector::extremeSettingsStillDraw()
{
    // Gives the main window's fields values before the palette opens.
    WindowTest::settle();
    w->TextField1->setText(QStringLiteral("100"));
    w->TextField3->setText(QStringLiteral("20"));
    Inspector* i = open();
    QVERIFY(i);
    // Each weight field typed "-2", each stored as 0.
    for (QLineEdit* f : {i->TextField1, i->TextField2, i->TextField4, i->TextField5, i->TextField6, i->TextField7})
        typeInto(f, QStringLiteral("-2"));
    // A title size of 0 and a number size of -1 are not stored, so 18 and 14 stay.
    typeInto(i->ComboBox1->lineEdit(), QStringLiteral("0"));
    typeInto(i->ComboBox2->lineEdit(), QStringLiteral("-1"));
    // Turns fixed axes on, so the maximums below are used for drawing.
    click(i->CheckBoxFixedAxis);
    // Each maximum, 0, -5 and 1e308, is typed in turn; grabbing the window paints it, and a
    // non-null image shows that painting finished.
    for (const char* max : {"0", "-5", "1e308"}) {
        typeInto(i->TextFieldFixedAxis, QString::fromLatin1(max));
        const QImage shot = w->grab().toImage();
        QVERIFY(!shot.isNull());
    }
    QCOMPARE(w->fmt.axesWeight, 0.0);
    QCOMPARE(w->fmt.axisTitleFontSize, 18);
    QCOMPARE(w->fmt.numberFontSize, 14);
}

// Makes the QApplication and runs every test slot of the class.
QTEST_MAIN(TestInspector)
#include "test_inspector.moc"
