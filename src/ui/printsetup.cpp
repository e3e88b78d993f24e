/*
 * Keeps the page layout chosen in page setup as text in Module1_GenStructure::printerSettings and
 * puts it back on printers before printing. pageLayoutToString writes a tag followed by key=value
 * fields joined by semicolons, and pageLayoutFromString hands back a layout only when the tag and
 * every field check out. preparePrinter applies the kept text to a printer, or asks for page setup
 * first when nothing is kept. beginPrint then shows the print dialog, and runPrintCommand prints
 * one page through printPage under a busy cursor and shows any error it reports.
 */
#include "ui/printsetup.h"

#include "render/pdfdocument.h"
#include "ui/busycursor.h"
#include "ui/printpage.h"
#include "ui/services.h"
#include "model/corvale.h"
#include "model/numtext.h"

#include <QHash>
#include <QMarginsF>
#include <QPageSize>
#include <QPrinter>
#include <QStringList>

#include <cmath>

namespace Corvale {

namespace {

// The first field of every stored text; a text that starts with anything else is refused whole.
const QString kMagic = QStringLiteral("CorvalePage/1");

struct UnitName {
    QPageLayout::Unit unit;
    const char* name;
};
// unitName and unitFromName search this table in both directions, so each unit needs its own name
// here.
const UnitName kUnits[] = {
    {QPageLayout::Millimeter, "Millimeter"}, {QPageLayout::Point, "Point"},   {QPageLayout::Inch, "Inch"},
    {QPageLayout::Pica, "Pica"},             {QPageLayout::Didot, "Didot"}, {QPageLayout::Cicero, "Cicero"},
};

QString unitName(QPageLayout::Unit u)
{
    for (const UnitName& n : kUnits)
        if (n.unit == u)
            return QString::fromLatin1(n.name);
    return QStringLiteral("Point");
}

bool unitFromName(const QString& s, QPageLayout::Unit& u)
{
    for (const UnitName& n : kUnits)
        if (s == QLatin1String(n.name)) {
            u = n.unit;
            return true;
        }
    return false;
}

// Tries every size id up to LastPageSize except Custom and compares its key; false when none
// matches, and the caller then reads width and height instead.
bool standardSize(const QString& key, QPageSize::PageSizeId& id)
{
    for (int i = 0; i <= static_cast<int>(QPageSize::LastPageSize); ++i) {
        const auto candidate = static_cast<QPageSize::PageSizeId>(i);
        if (candidate == QPageSize::Custom)
            continue;
        if (QPageSize::key(candidate) == key) {
            id = candidate;
            return true;
        }
    }
    return false;
}

// True only when the field exists, parses as a plain number and is finite.
bool number(const QHash<QString, QString>& fields, const char* key, double& x)
{
    auto it = fields.constFind(QString::fromLatin1(key));
    return it != fields.constEnd() && NumText::parsePlain(*it, x) && std::isfinite(x);
}

}  // namespace

QString pageLayoutToString(const QPageLayout& layout)
{
    if (!layout.isValid())
        return QString();
    const QPageSize size = layout.pageSize();
    // A size with no valid definition size writes its width and height from an empty QSizeF.
    const QSizeF points = size.definitionSize().isValid() ? size.size(QPageSize::Point) : QSizeF();
    const QMarginsF m = layout.margins();
    QStringList parts;
    parts << kMagic;
    // "Custom" is never matched by standardSize, so reading a custom size always goes through
    // width and height in points.
    parts << QStringLiteral("size=") + (size.id() == QPageSize::Custom ? QStringLiteral("Custom") : size.key());
    parts << QStringLiteral("width=") + NumText::plain(points.width());
    parts << QStringLiteral("height=") + NumText::plain(points.height());
    parts << QStringLiteral("orientation=") +
                 (layout.orientation() == QPageLayout::Landscape ? QStringLiteral("Landscape")
                                                                 : QStringLiteral("Portrait"));
    parts << QStringLiteral("units=") + unitName(layout.units());
    parts << QStringLiteral("left=") + NumText::plain(m.left());
    parts << QStringLiteral("top=") + NumText::plain(m.top());
    parts << QStringLiteral("right=") + NumText::plain(m.right());
    parts << QStringLiteral("bottom=") + NumText::plain(m.bottom());
    parts << QStringLiteral("mode=") +
                 (layout.mode() == QPageLayout::FullPageMode ? QStringLiteral("FullPage") : QStringLiteral("Standard"));
    return parts.join(QLatin1Char(';'));
}

bool pageLayoutFromString(const QString& text, QPageLayout& out)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    // An empty text splits into one empty part, so it fails the tag test here.
    if (parts.isEmpty() || parts.first() != kMagic)
        return false;
    QHash<QString, QString> fields;
    for (int i = 1; i < parts.size(); ++i) {
        // A part without '=' or with an empty key refuses the whole text; only the first '='
        // splits, so a value may contain more, and a repeated key keeps its last value.
        const int eq = parts[i].indexOf(QLatin1Char('='));
        if (eq <= 0)
            return false;
        fields.insert(parts[i].left(eq), parts[i].mid(eq + 1));
    }

    QPageSize size;
    QPageSize::PageSizeId id;
    // A missing or unknown size name falls back to width and height, both of which must be above
    // zero.
    if (standardSize(fields.value(QStringLiteral("size")), id)) {
        size = QPageSize(id);
    } else {
        double w = 0, h = 0;
        if (!number(fields, "width", w) || !number(fields, "height", h) || w <= 0 || h <= 0)
            return false;
        size = QPageSize(QSizeF(w, h), QPageSize::Point, QString(), QPageSize::ExactMatch);
    }
    if (!size.isValid())
        return false;

    QPageLayout::Orientation orientation;
    const QString o = fields.value(QStringLiteral("orientation"));
    if (o == QLatin1String("Portrait"))
        orientation = QPageLayout::Portrait;
    else if (o == QLatin1String("Landscape"))
        orientation = QPageLayout::Landscape;
    else
        return false;

    QPageLayout::Unit units;
    if (!unitFromName(fields.value(QStringLiteral("units")), units))
        return false;

    // Margins are in the stored units, not points, and none may be negative.
    double l = 0, t = 0, r = 0, b = 0;
    if (!number(fields, "left", l) || !number(fields, "top", t) || !number(fields, "right", r) ||
        !number(fields, "bottom", b) || l < 0 || t < 0 || r < 0 || b < 0)
        return false;

    const QString mode = fields.value(QStringLiteral("mode"));
    if (mode != QLatin1String("Standard") && mode != QLatin1String("FullPage"))
        return false;

    QPageLayout layout(size, orientation, QMarginsF(l, t, r, b), units);
    layout.setMode(mode == QLatin1String("FullPage") ? QPageLayout::FullPageMode : QPageLayout::StandardMode);
    if (!layout.isValid())
        return false;
    // out is assigned only on success, so a refused text leaves the caller's layout as it was.
    out = layout;
    return true;
}

// An unreadable or empty kept text gives A4 portrait; fullRect ignores margins, so this is the
// whole sheet in points.
QSizeF chosenPageSize()
{
    QPageLayout layout;
    if (!pageLayoutFromString(Module1_GenStructure::printerSettings, layout))
        layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    return layout.fullRect(QPageLayout::Point).size();
}

void pageSetupCommand()
{
    QPrinter printer;  // the platform's defaults; the kept settings are not loaded
    // Kept only when the dialog is accepted; a cancel leaves the earlier text in place.
    if (prompter().pageSetup(printer))
        Module1_GenStructure::printerSettings = pageLayoutToString(printer.pageLayout());
}

// Kept text is applied without any dialog, and text that cannot be read leaves the printer's
// layout yet still returns true. With nothing kept, page setup is shown once; a cancel still lets
// printing go on. False only when an accepted layout gives no text, which pageLayoutToString does
// for an invalid layout.
bool preparePrinter(QPrinter& printer)
{
    QString& kept = Module1_GenStructure::printerSettings;
    if (!kept.isEmpty()) {
        QPageLayout layout;
        if (pageLayoutFromString(kept, layout))
            printer.setPageLayout(layout);
        return true;
    }
    if (prompter().pageSetup(printer)) {
        kept = pageLayoutToString(printer.pageLayout());
        if (kept.isEmpty())
            return false;
    }
    return true;
}

// Abort when preparation fails; otherwise the print dialog decides between Print and Cancelled.
PrintStart beginPrint(QPrinter& printer)
{
    if (!preparePrinter(printer))
        return PrintStart::Abort;
    return prompter().print(printer) ? PrintStart::Print : PrintStart::Cancelled;
}

// False only on Abort; a cancelled dialog or a failed print returns true, the failure shown as a
// message when printPage gave one. ready runs after the dialog and before draw.
bool runPrintCommand(const std::function<void()>& ready,
                     const std::function<void(QPainter&, const QSizeF&)>& draw)
{
    QPrinter printer;
    switch (beginPrint(printer)) {
    case PrintStart::Abort:
        return false;
    case PrintStart::Cancelled:
        return true;
    case PrintStart::Print:
        break;
    }
    // The print dialog gone from the screen, the program busy while the
    // page prints.
    BusyCursor busy(BusyCursor::AfterDialog);
    if (ready) ready();
    QString error;
    const bool printed = printPage(printer, draw, &error);
    // The busy cursor ends before any message is shown.
    busy.end();
    if (!printed && !error.isEmpty()) prompter().message(error);
    return true;
}

}  // namespace Corvale
