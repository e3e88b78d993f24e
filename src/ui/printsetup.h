// The page set-up kept between prints (Module1_GenStructure::printerSettings)
// and the steps every print command takes before it draws.
//
// The kept string is our own text form of a QPageLayout:
//   "CorvalePage/1;size=A4;width=595.2756;height=841.8898;orientation=Portrait;
//    units=Millimeter;left=10;top=10;right=10;bottom=10;mode=Standard"
// Numbers are written locale-free.
#pragma once

#include <QPageLayout>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;
class QPrinter;

namespace Corvale {

// The text form of a page layout; empty for an invalid layout.
QString pageLayoutToString(const QPageLayout& layout);
// Reads a text form back; false (and `out` untouched) when the text is not
// one of ours or names an impossible page.
bool pageLayoutFromString(const QString& text, QPageLayout& out);

// The whole page the kept page set-up chose, in points and turned as it was
// chosen; an upright A4 page when none was chosen.
QSizeF chosenPageSize();

// File > Page Setup: a page-setup dialog on a fresh printer with the
// platform's defaults (the kept settings are not loaded); a confirmed dialog
// replaces printerSettings, a cancelled one keeps it.
void pageSetupCommand();

// The steps before a print dialog. With printerSettings set, applies them to
// the printer. Without, shows the page-setup dialog first: confirmed, its
// result is kept; cancelled, printing goes on with the default set-up and
// nothing is kept. Returns false when the print command must end at once
// because a confirmed page set-up left no settings.
bool preparePrinter(QPrinter& printer);

enum class PrintStart {
    Abort,      // a confirmed page set-up left no settings: the command returns false
    Cancelled,  // the print dialog was cancelled: nothing printed, the command returns true
    Print,      // the printer is ready for a QPainter
};
// preparePrinter, then the print dialog.
PrintStart beginPrint(QPrinter& printer);

// A Print command from start to end: beginPrint; when the dialog was
// confirmed, `ready`, then one page drawn by `draw` (painter in points, the
// printable area's size); a printing error is shown in a message. Returns
// the command's result: false only when it had to abort.
bool runPrintCommand(const std::function<void()>& ready,
                     const std::function<void(QPainter&, const QSizeF&)>& draw);

}  // namespace Corvale
