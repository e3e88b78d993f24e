// The page set-up of a printer that Qt's own page-setup dialog refuses: a
// machine with no printer installed prints to PDF files, and Qt shows its
// page-setup dialog for real printers only. Paper size, orientation and
// margins, as that dialog offers them.
#pragma once

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QPrinter;
class QRadioButton;

namespace Corvale {

class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    // Starts from the printer's page layout; accept() gives it the chosen one.
    explicit PageSetupDialog(QPrinter& printer, QWidget* parent = nullptr);

    QComboBox* paper = nullptr;
    QRadioButton* portrait = nullptr;
    QRadioButton* landscape = nullptr;
    QDoubleSpinBox* left = nullptr;
    QDoubleSpinBox* top = nullptr;
    QDoubleSpinBox* right = nullptr;
    QDoubleSpinBox* bottom = nullptr;

    void accept() override;

private:
    QPrinter& printer_;
};

}  // namespace Corvale
