// Writing into a text field from code: the field shows the beginning of
// what was written (a long number shows its sign and integer part, not its
// tail), and a number that code computed shows at most 12 significant
// digits, read back by the field exactly as shown.
#pragma once

#include <QString>

class QLineEdit;

namespace Corvale {

// Sets the field's text (raising its change handler, as typing does) with
// the cursor at the start.
void writeFieldText(QLineEdit* field, const QString& text);

// Writes a computed number (NumText::computed, in the current locale) with
// the cursor at the start, and returns the value the field now holds: the
// number read back from the text, which is what the model must store.
double writeComputedNumber(QLineEdit* field, double x);

// Gives the field the focus and selects all its text, keeping the cursor
// (and so the view) at the start.
void focusAndSelectFromStart(QLineEdit* field, Qt::FocusReason reason = Qt::OtherFocusReason);

}  // namespace Corvale
