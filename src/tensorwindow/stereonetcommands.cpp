/*
 * Registers the tensor window's stereonet menu handlers on a window through the shared menu bar.
 * The five item toggles flip their check marks and ask the stereonet canvas to redraw. The output
 * commands (save SVG, save PDF, copy, print) each free kept memory first, then draw from the
 * view's current inputs and, for PDF and copy, its net geometry.
 */
#include "tensorwindow/stereonetcommands.h"

#include "tensorwindow/planesdetail.h"
#include "tensorwindow/stereonetoutput.h"
#include "tensorwindow/stereonetview.h"
#include "model/bigmemory.h"
#include "ui/menubar.h"
#include "ui/services.h"

#include <QPointer>

namespace Corvale {

const QStringList& stereonetItemNames()
{
    // Built once, on the first call; the returned reference stays valid for the program's life.
    static const QStringList names = {QStringLiteral("StereonetPrincipalStresses"), QStringLiteral("StereonetPlanes"),
                                      QStringLiteral("StereonetPoles"), QStringLiteral("StereonetTmaxonplane"),
                                      QStringLiteral("StereonetTractions")};
    return names;
}

bool toggleStereonetItem(const QString& name)
{
    MainMenuBar& bar = MainMenuBar::instance();
    bar.setChecked(name, !bar.checked(name));
    requestRedraw(Canvas::Stereonet);
    return true;
}

void setStereonetItemDefaults()
{
    MainMenuBar& bar = MainMenuBar::instance();
    for (const QString& name : stereonetItemNames())
        bar.setChecked(name, name != QLatin1String("StereonetTractions"));
}

void registerStereonetCommands(QWidget* window, StereonetView* view)
{
    MainMenuBar& bar = MainMenuBar::instance();
    // `name` is captured by value, so each handler toggles only its own item.
    for (const QString& name : stereonetItemNames())
        bar.registerWindowHandler(window, name, [name] { return toggleStereonetItem(name); });

    // The exports of many planes take the room of the buffers the last
    // paints kept.
    QPointer<StereonetView> v(view);
    // QPointer turns null once the view is destroyed, so each output handler then returns false
    // instead of touching it.
    bar.registerWindowHandler(window, QStringLiteral("FileSaveSVG"), [v] {
        if (!v) return false;
        releaseKeptMemory();
        return saveStereonetSvg(v->currentInputs());
    });
    bar.registerWindowHandler(window, QStringLiteral("FileSavePDF"), [v] {
        if (!v) return false;
        releaseKeptMemory();
        return saveStereonetPdf(v->currentInputs(), v->netGeometry());
    });
    bar.registerWindowHandler(window, QStringLiteral("EditCopy"), [v] {
        // Copy acts only while the stereonet has focus; otherwise it returns false.
        if (!v || !v->stereonetHasFocus()) return false;
        releaseKeptMemory();
        return copyStereonet(v->currentInputs(), v->netGeometry(), true);
    });
    bar.registerWindowHandler(window, QStringLiteral("FilePrint"), [v] {
        if (!v) return false;
        releaseKeptMemory();
        return printStereonet(v->currentInputs());
    });
    bar.registerWindowHandler(window, QStringLiteral("WindowPlaneDetail"),
                              [window] { return showPlanesDetail(window); });
}

}  // namespace Corvale
