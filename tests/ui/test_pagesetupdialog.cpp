// The page set-up dialog used when no real printer is installed: it starts
// from the printer's layout and hands the chosen one back on OK only.
#include "ui/pagesetupdialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPageLayout>
#include <QPrinter>
#include <QRadioButton>
#include <QtTest>

using namespace Corvale;

// Each test reads and sets the dialog's widgets directly, as a user would, and then checks the
// printer's layout.
class TestPageSetupDialog : public QObject {
    Q_OBJECT
private slots:
    void startsFromThePrinter()
    {
        QPrinter printer;
        // PDF output lets the QPrinter hold a page layout without a real printer being installed.
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The four margins differ (5, 6, 7, 8 mm), so the left and bottom checks would catch
        // swapped sides.
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape,
                                          QMarginsF(5, 6, 7, 8), QPageLayout::Millimeter));
        PageSetupDialog d(printer);
        QCOMPARE(d.paper->currentText(), QPageSize::name(QPageSize::Letter));
        QVERIFY(d.landscape->isChecked());
        QCOMPARE(d.left->value(), 5.0);
        QCOMPARE(d.bottom->value(), 8.0);
    }

    void okGivesTheChosenLayout()
    {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        PageSetupDialog d(printer);
        // The paper is chosen by its QPageSize name, so the test does not depend on the order of
        // the combo's entries.
        d.paper->setCurrentIndex(d.paper->findText(QPageSize::name(QPageSize::A3)));
        d.landscape->setChecked(true);
        d.top->setValue(25);
        // Calling accept() directly sets the dialog's result without an event loop.
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        const QPageLayout l = printer.pageLayout();
        QCOMPARE(l.pageSize().id(), QPageSize::A3);
        QCOMPARE(l.orientation(), QPageLayout::Landscape);
        // The top margin is read in millimetres and compared within a tolerance, not exactly.
        QVERIFY(qAbs(l.margins(QPageLayout::Millimeter).top() - 25) < 1e-6);
    }

    void cancelLeavesThePrinter()
    {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QPageLayout before = printer.pageLayout();
        PageSetupDialog d(printer);
        // Flipping the shown orientation makes a real change, whichever way it started, that
        // reject must discard.
        d.landscape->setChecked(!d.landscape->isChecked());
        d.reject();
        QVERIFY(printer.pageLayout().isEquivalentTo(before));
    }
};

QTEST_MAIN(TestPageSetupDialog)
#include "test_pagesetupdialog.moc"
