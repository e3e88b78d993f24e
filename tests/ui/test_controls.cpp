// The small controls of our own: step arrows, disclosure triangle, picture
// well, the pop-up menu that shortens its shown row, and the value a
// numeric field stands for.
#include "ui/controls.h"
#include "model/numtext.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <algorithm>

using namespace Corvale;

class TestControls : public QObject {
    Q_OBJECT
private slots:
    void arrowsStepByHalf_data();
    void arrowsStepByHalf();
    void arrowsRepeatWhileHeld();
    void disclosureTriangle();
    void imageWellPassesClicks();
    void popupMenuShortensShownRow();
    void popupMenuIgnoresClosedListInput_data();
    void popupMenuIgnoresClosedListInput();
    void popupMenuOpensOnItsKeys_data();
    void popupMenuOpensOnItsKeys();
    void popupMenuArrowsPickWhileOpen();
    void numberFieldStandsForItsValue_data();
    void numberFieldStandsForItsValue();
    void valueHandedOnEveryChange_data();
    void valueHandedOnEveryChange();
};

namespace {

const QStringList kSelectorRows = {QStringLiteral("Add plane"), QStringLiteral("Plane 1"), QStringLiteral("Plane 2")};

// A selector of three rows showing row 1, in a shown window.
PopupMenu* shownSelector(QWidget& window)
{
    auto* popup = new PopupMenu(&window);
    popup->addItems(kSelectorRows);
    popup->setCurrentIndex(1);
    popup->setGeometry(10, 10, 120, 20);
    window.show();
    return popup;
}

void sendWheel(QWidget* w, int notches)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

}  // namespace

void TestControls::arrowsStepByHalf_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("ups");
    QTest::addColumn<int>("downs");
    QTest::newRow("upper arrow") << 3 << 1 << 0;
    QTest::newRow("lower arrow") << 19 << 0 << 1;
}

void TestControls::arrowsStepByHalf()
{
    QFETCH(int, y);
    QFETCH(int, ups);
    QFETCH(int, downs);
    UpDownArrows arrows;
    arrows.resize(13, 23);
    QSignalSpy up(&arrows, &UpDownArrows::up);
    QSignalSpy down(&arrows, &UpDownArrows::down);
    QTest::mouseClick(&arrows, Qt::LeftButton, {}, QPoint(6, y));
    QCOMPARE(up.count(), ups);
    QCOMPARE(down.count(), downs);
    QCOMPARE(arrows.focusPolicy(), Qt::NoFocus);
}

void TestControls::arrowsRepeatWhileHeld()
{
    UpDownArrows arrows;
    arrows.resize(13, 23);
    QSignalSpy up(&arrows, &UpDownArrows::up);
    const auto repeating = [&] {
        const QList<QTimer*> timers = arrows.findChildren<QTimer*>();
        return std::any_of(timers.begin(), timers.end(), [](const QTimer* t) { return t->isActive(); });
    };
    QTest::mousePress(&arrows, Qt::LeftButton, {}, QPoint(6, 3));
    QTRY_VERIFY_WITH_TIMEOUT(up.count() >= 3, 2000);
    QVERIFY(repeating());
    QTest::mouseRelease(&arrows, Qt::LeftButton, {}, QPoint(6, 3));
    QVERIFY(!repeating());  // released: no more steps
}

void TestControls::disclosureTriangle()
{
    DisclosureTriangle t;
    t.resize(18, 18);
    QSignalSpy action(&t, &DisclosureTriangle::action);
    t.setValue(true);  // from code: no event
    QCOMPARE(action.count(), 0);
    QVERIFY(t.value());
    QTest::mouseClick(&t, Qt::LeftButton, {}, QPoint(9, 9));
    QCOMPARE(action.count(), 1);
    QVERIFY(!t.value());
    // A press that is released outside does nothing.
    QTest::mousePress(&t, Qt::LeftButton, {}, QPoint(9, 9));
    QTest::mouseRelease(&t, Qt::LeftButton, {}, QPoint(40, 40));
    QCOMPARE(action.count(), 1);
    QVERIFY(!t.value());
    QCOMPARE(t.focusPolicy(), Qt::NoFocus);
}

void TestControls::imageWellPassesClicks()
{
    ImageWell well;
    QVERIFY(well.testAttribute(Qt::WA_TransparentForMouseEvents));
    QPixmap p(128, 128);
    p.fill(Qt::red);
    well.resize(150, 147);
    well.setImage(p);
    const QImage shot = well.grab().toImage();
    QCOMPARE(QColor(shot.pixel(75, 73)), QColor(Qt::red));  // centred
    QVERIFY(QColor(shot.pixel(5, 73)) != QColor(Qt::red));  // 11 px margin left of a 128 px picture
}

void TestControls::popupMenuShortensShownRow()
{
    const QString whole = QStringLiteral("Coefficient static friction");
    PopupMenu popup;
    popup.addItems({whole, QStringLiteral("Angle")});
    popup.resize(80, 18);
    // The rows keep their whole texts; the box shows the start of the row
    // and "…", no wider than the box.
    QCOMPARE(popup.currentText(), whole);
    const QString shown = popup.shownText();
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    QVERIFY2(shown.size() > 1 && whole.startsWith(shown.chopped(1)), qPrintable(shown));
    QVERIFY(popup.fontMetrics().horizontalAdvance(shown) < 80);
    // A row that fits is shown whole.
    popup.setCurrentIndex(1);
    QCOMPARE(popup.shownText(), QStringLiteral("Angle"));
    popup.setCurrentIndex(0);
    popup.resize(popup.fontMetrics().horizontalAdvance(whole) + 80, 18);
    QCOMPARE(popup.shownText(), whole);
}

void TestControls::popupMenuIgnoresClosedListInput_data()
{
    QTest::addColumn<int>("wheel");  // notches, 0 for a key
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("wheel up") << 1 << 0 << QString();
    QTest::newRow("wheel down") << -1 << 0 << QString();
    QTest::newRow("type-ahead a") << 0 << int(Qt::Key_A) << QStringLiteral("a");
    QTest::newRow("type-ahead p") << 0 << int(Qt::Key_P) << QStringLiteral("p");
    QTest::newRow("down arrow") << 0 << int(Qt::Key_Down) << QString();
    QTest::newRow("up arrow") << 0 << int(Qt::Key_Up) << QString();
    QTest::newRow("page down") << 0 << int(Qt::Key_PageDown) << QString();
    QTest::newRow("home") << 0 << int(Qt::Key_Home) << QString();
    QTest::newRow("end") << 0 << int(Qt::Key_End) << QString();
}

void TestControls::popupMenuIgnoresClosedListInput()
{
    QFETCH(int, wheel);
    QFETCH(int, key);
    QFETCH(QString, text);
    QWidget window;
    PopupMenu* popup = shownSelector(window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy changed(popup, &QComboBox::currentIndexChanged);
    QSignalSpy activated(popup, &QComboBox::activated);
    if (wheel != 0) {
        // A notch over the box does not take the focus from a field either
        // (Qt gives it only to a box whose policy includes the wheel).
        QVERIFY((popup->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus);
        sendWheel(popup, wheel);
    } else {
        popup->setFocus();
        QTest::keyClick(popup, static_cast<Qt::Key>(key), Qt::NoModifier);
        if (!text.isEmpty())
            QTest::keyClicks(popup, text);
    }
    QCOMPARE(popup->currentIndex(), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(activated.count(), 0);
    QVERIFY(!popup->view()->isVisible());
}

void TestControls::popupMenuOpensOnItsKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
}

void TestControls::popupMenuOpensOnItsKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QWidget window;
    PopupMenu* popup = shownSelector(window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    popup->setFocus();
    QTest::keyClick(popup, static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
    QTRY_VERIFY(popup->view()->isVisible());
    QCOMPARE(popup->currentIndex(), 1);
    popup->hidePopup();
    QTRY_VERIFY(!popup->view()->isVisible());
}

void TestControls::popupMenuArrowsPickWhileOpen()
{
    // With the list open the arrows move through it and Return picks.
    QWidget window;
    PopupMenu* popup = shownSelector(window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    popup->showPopup();
    QTRY_VERIFY(popup->view()->isVisible());
    QTest::keyClick(popup->view(), Qt::Key_Down);
    QTest::keyClick(popup->view(), Qt::Key_Return);
    QTRY_VERIFY(!popup->view()->isVisible());
    QCOMPARE(popup->currentIndex(), 2);
}

void TestControls::numberFieldStandsForItsValue_data()
{
    QTest::addColumn<QString>("keys");  // typed after the cursor went to the end; '^' selects all first
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("read");
    // Written 2/3, shown as 0.666666666667.
    QTest::newRow("untouched") << "" << "0.666666666667" << 2.0 / 3 << true;
    // Edited: the text itself, even when it ends as it was.
    QTest::newRow("a digit typed") << "1" << "0.6666666666671" << 0.6666666666671 << true;
    QTest::newRow("typed and taken back") << "1\b" << "0.666666666667" << 0.666666666667 << true;
    // No number: the value from before the edit, not a prefix that read.
    QTest::newRow("a letter typed") << "x" << "0.666666666667x" << 2.0 / 3 << false;
    QTest::newRow("digits, then a letter") << "12x" << "0.66666666666712x" << 2.0 / 3 << false;
    QTest::newRow("typed over") << "^7a5" << "7a5" << 2.0 / 3 << false;
    // A whole text typed over begins an edit anew: 40 is the value before it.
    QTest::newRow("typed over twice") << "^40^7a" << "7a" << 40.0 << false;
}

void TestControls::numberFieldStandsForItsValue()
{
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(bool, read);
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    watchNumberField(field);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    writeShortNumber(field, 2.0 / 3);
    QCOMPARE(field->cursorPosition(), 0);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End);
    for (QChar c : keys) {
        if (c == '^')
            field->selectAll();
        else if (c == '\b')
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, QString(c));
    }
    other->setFocus();  // the field is left as it is
    QCOMPARE(field->text(), text);
    double v = -1;
    QCOMPARE(readNumberField(field, v), read);
    // The very double (QCOMPARE would take 0.666666666667 for 2/3).
    QVERIFY2(v == value, qPrintable(QString::number(v, 'g', 17)));
    QCOMPARE(numberNotRead(field), !read);
    QCOMPARE(field->palette().color(QPalette::Base) == notReadTint(), !read);
    // Entered again with the text no number: still the same value.
    field->setFocus();
    QVERIFY(numberFieldValue(field) == value);
}

void TestControls::valueHandedOnEveryChange_data()
{
    QTest::addColumn<bool>("hand");      // handNumberValue, else copyNumberField
    QTest::addColumn<QString>("start");  // written into the source first ("" leaves it empty)
    QTest::addColumn<QString>("keys");   // typed over the whole source, key by key
    QTest::addColumn<QString>("text");   // the target's text then
    QTest::addColumn<double>("value");   // the value the target stands for
    QTest::addColumn<bool>("filled");
    // A value handed on goes over as the value the source stands for: the
    // 40 from before the edit, not the 7 that read on the way.
    QTest::newRow("hand: no number over 40") << true << "40" << "7a5" << "40" << 40.0 << true;
    QTest::newRow("hand: 1.000,5x over 40") << true << "40" << "1.000,5x" << "40" << 40.0 << true;
    QTest::newRow("hand: a number") << true << "40" << "7.5" << "7.5" << 7.5 << true;
    // A typo in an empty field stands for no value: nothing goes over.
    QTest::newRow("hand: typo in an empty field") << true << "" << "7a5" << "" << 0.0 << false;
    // A copy shows the same text and stands for the same value.
    QTest::newRow("copy: no number over 40") << false << "40" << "7a5" << "7a5" << 40.0 << true;
    QTest::newRow("copy: typo in an empty field") << false << "" << "7a5" << "7a5" << 0.0 << false;
    QTest::newRow("copy: a number") << false << "40" << "7.5" << "7.5" << 7.5 << true;
}

// The target follows the source on every change of its text, as a window
// that mirrors another's field does.
void TestControls::valueHandedOnEveryChange()
{
    QFETCH(bool, hand);
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(bool, filled);
    QWidget window;
    auto* source = new QLineEdit(&window);
    auto* target = new QLineEdit(&window);
    target->move(0, 40);
    watchNumberField(source);
    watchNumberField(target);
    QObject::connect(source, &QLineEdit::textChanged, target, [=] {
        if (hand)
            handNumberValue(source, target);
        else
            copyNumberField(source, target);
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (!start.isEmpty()) writeExactNumber(source, NumText::fromLocal(start));
    source->setFocus();
    source->selectAll();
    QTest::keyClicks(source, keys);
    QCOMPARE(source->text(), keys);
    QCOMPARE(target->text(), text);
    double v = -1;
    QCOMPARE(readNumberField(target, v), !numberNotRead(target));
    QVERIFY2(v == value, qPrintable(QString::number(v, 'g', 17)));
    QCOMPARE(numberFieldFilled(target), filled);
}

QTEST_MAIN(TestControls)
#include "test_controls.moc"
