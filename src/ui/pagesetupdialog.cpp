/*
 * Edits a printer's page layout in a dialog: paper size from a fixed list, orientation, and four
 * margins in millimetres, each filled from the printer's current layout. The printer is changed
 * only when OK is pressed. accept() then builds a new QPageLayout from the controls and writes it
 * to the printer. Cancel leaves the printer as it was.
 */
#include "ui/pagesetupdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Corvale {

namespace {

// The paper sizes offered, in this order; each combo entry keeps its id as int data so accept()
// can turn it back into a size.
const QPageSize::PageSizeId kSizes[] = {QPageSize::A4,  QPageSize::Letter, QPageSize::Legal,
                                        QPageSize::A3,  QPageSize::A5,     QPageSize::B5,
                                        QPageSize::Tabloid};

QDoubleSpinBox* marginBox(double mm)
{
    auto* box = new QDoubleSpinBox;
    // The range is set before the value so that a margin up to 100 mm is kept; a larger one is
    // clamped to 100.
    box->setRange(0, 100);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(mm);
    return box;
}

}  // namespace

PageSetupDialog::PageSetupDialog(QPrinter& printer, QWidget* parent) : QDialog(parent), printer_(printer)
{
    setWindowTitle(QStringLiteral("Page Setup"));
    const QPageLayout now = printer.pageLayout();
    // The margins are read in millimetres, the same unit accept() writes them in.
    const QMarginsF m = now.margins(QPageLayout::Millimeter);

    paper = new QComboBox;
    for (QPageSize::PageSizeId id : kSizes) paper->addItem(QPageSize::name(id), static_cast<int>(id));
    // A printer size that is not in kSizes gives -1 here, so the combo shows A4, and OK would then
    // set the printer to A4.
    const int current = paper->findData(static_cast<int>(now.pageSize().id()));
    paper->setCurrentIndex(current < 0 ? 0 : current);

    portrait = new QRadioButton(QStringLiteral("Portrait"));
    landscape = new QRadioButton(QStringLiteral("Landscape"));
    (now.orientation() == QPageLayout::Landscape ? landscape : portrait)->setChecked(true);
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(portrait);
    orientation->addWidget(landscape);

    left = marginBox(m.left());
    top = marginBox(m.top());
    right = marginBox(m.right());
    bottom = marginBox(m.bottom());

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Paper:"), paper);
    form->addRow(QStringLiteral("Orientation:"), orientation);
    form->addRow(QStringLiteral("Left margin:"), left);
    form->addRow(QStringLiteral("Top margin:"), top);
    form->addRow(QStringLiteral("Right margin:"), right);
    form->addRow(QStringLiteral("Bottom margin:"), bottom);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void PageSetupDialog::accept()
{
    const auto id = static_cast<QPageSize::PageSizeId>(paper->currentData().toInt());
    // The margins are in left, top, right, bottom order, as QMarginsF takes them.
    const QPageLayout layout(QPageSize(id), landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(left->value(), top->value(), right->value(), bottom->value()),
                             QPageLayout::Millimeter);
    printer_.setPageLayout(layout);
    QDialog::accept();
}

}  // namespace Corvale
