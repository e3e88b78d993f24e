/*
 * Builds a main window with three planes of set strikes and dips, enters a symmetric tensor into
 * the tensor window, calculates it on its first and second tabs, and saves pictures of both
 * windows under /tmp; it checks only that the main window can be made.
 */
#include "mainwindow/windowfixture.h"
#include "app/planecommands.h"
#include "tensorwindow/tensorwindow.h"
#include <QTabWidget>
#include <QPushButton>
#include <QTableWidget>
class Shot : public QObject {
    Q_OBJECT
private slots:
    void shots()
    {
        QVERIFY(WindowTest::freshWindow());
        Window1* w = existingWindow1();
        w->TextField1->setText("100"); w->TextField3->setText("20");
        for (int i = 0; i < 3; ++i) PlaneCommands::_CalculateAddPlane_Action();
        // Planes count from 1, so the three added planes are 1 to 3.
        Corvale::plane[1].strike = 45; Corvale::plane[1].dip = 30;
        Corvale::plane[2].strike = 120; Corvale::plane[2].dip = 75;
        Corvale::plane[3].strike = 300; Corvale::plane[3].dip = 10;
        TensorWindow& t = tensorWindowInstance();
        t.show(); t.activateWindow(); QTest::qWaitForWindowActive(&t);
        const char* v[9] = {"50", "10", "-5", "10", "30", "8", "-5", "8", "20"};
        // The nine entries fill TextField[1] to [9] row by row.
        for (int i = 0; i < 9; ++i) t.TextField[i + 1]->setText(v[i]);
        t.PushButton1->click();
        // The pause lets the window repaint before it is grabbed.
        QTest::qWait(200);
        t.grab().save("/tmp/i13_tab1.png");
        t.TabPanel1->setCurrentIndex(1);
        t.TextField[11]->setText("0"); t.TextField[19]->show(); t.TextField[19]->setText("0");
        t.PushButton1->click();
        QTest::qWait(200);
        t.grab().save("/tmp/i13_tab2.png");
        w->grab().save("/tmp/i13_main.png");
    }
};
QTEST_MAIN(Shot)
#include "shot_tmp.moc"
