// What the tests of values typed through the real windows share: an exact
// comparison of doubles, a file's stresses and plane rows, and the user's
// clicks and keys (into a field, a selector's row, a tab, a radio button,
// Calculate, the axes of the principal-stress tab).
#pragma once

#include "tensorwindow/chainfixture.h"

#include "tensorwindow/tensorwindow.h"
#include "model/numtext.h"
#include "ui/controls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

namespace WindowTest {

// The very same double (QCOMPARE compares doubles fuzzily).
inline bool exactly(double a, double b)
{
    if (a == b) return true;
    qWarning("%.17g is not %.17g", a, b);
    return false;
}

// σ1 100 vertical, σ2 50 at 000/00, σ3 20 at 090/00; cohesion 10, static
// friction 0.6.
inline const QByteArray kUpright = "100\t0\t90\t50\t0\t0\t20\t90\t0\t0\t10\t0.6\t0\t0.6";

// A plane row by strike and dip alone (stresses and angles left for the
// program): the pole is at strike − 90, plunge 90 − dip.
inline QByteArray strikeDipRow(double strike, double dip)
{
    double pt = strike - 90;
    if (pt < 0) pt += 360;
    return NumText::plain(strike).toLatin1() + '\t' + NumText::plain(dip).toLatin1() + "\t0\t0\t0\t0\t" +
           NumText::plain(pt).toLatin1() + '\t' + NumText::plain(90 - dip).toLatin1() + "\t0\t0\t0\t0\t0\t0\t0\n";
}

// The user clicks into a field and leaves it as it is.
inline void clickInto(QLineEdit* f)
{
    clickAt(f);
    settle();
    settle();
}

// The user opens the selector with a click and clicks the row.
inline void clickRow(QComboBox* box, int row)
{
    clickAt(box);
    QAbstractItemView* view = box->view();
    QTRY_VERIFY(view->isVisible());
    const QModelIndex index = box->model()->index(row, 0);
    view->scrollTo(index);
    clickAt(view->viewport(), view->visualRect(index).center());
    QTRY_VERIFY(!view->isVisible());
    reactivateAfterPopup(box->window());
}

// The user clicks into a field and types over its whole text key by key.
inline void typeInto(QLineEdit* f, const QString& text)
{
    clickInto(f);
    f->selectAll();
    QTest::keyClick(f, Qt::Key_Delete);
    QTest::keyClicks(f, text);
}

inline bool marked(const QLineEdit* f)
{
    return Corvale::numberNotRead(f) && f->palette().color(QPalette::Base) == Corvale::notReadTint();
}

// The user clicks a tab of the window's tab panel.
inline void clickTab(QTabWidget* tabs, int index)
{
    clickAt(tabs->tabBar(), tabs->tabBar()->tabRect(index).center());
    settle();
}

// The user clicks a radio button on its circle.
inline void clickRadio(QRadioButton* b)
{
    clickAt(b, QPoint(5, b->height() / 2));
    settle();
}

// The user clicks Calculate.
inline void calculate(TensorWindow* t)
{
    clickAt(t->PushButton1);
    settle();
}

// The axes typed on the principal-stress tab (rows σ1, σ3, σ2): σ1 030/10,
// σ3 trend 120.
inline void typeAxes30By10And120(TensorWindow* t)
{
    typeInto(t->TextField[12], QStringLiteral("30"));
    typeInto(t->TextField[11], QStringLiteral("10"));
    typeInto(t->TextField[15], QStringLiteral("120"));
}

}  // namespace WindowTest
