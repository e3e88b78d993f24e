#include "ui/fieldtext.h"

#include "model/numtext.h"

#include <QLineEdit>

namespace Corvale {

void writeFieldText(QLineEdit* field, const QString& text)
{
    field->setText(text);
    field->setCursorPosition(0);
}

double writeComputedNumber(QLineEdit* field, double x)
{
    const QString text = NumText::computed(x);
    writeFieldText(field, text);
    return NumText::fromLocal(text);
}

void focusAndSelectFromStart(QLineEdit* field, Qt::FocusReason reason)
{
    field->setFocus(reason);
    // Selected from the end back to the start: the cursor ends at 0.
    const int n = static_cast<int>(field->text().size());
    field->setSelection(n, -n);
}

}  // namespace Corvale
