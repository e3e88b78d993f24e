// File > Save SVG while the main window is in front: the Mohr diagram as
// an SVG file.
#include "mainwindow/diagramcanvas.h"
#include "mainwindow/window1.h"
#include "svg/mohrsvg.h"
#include "ui/busycursor.h"
#include "ui/filetypes.h"
#include "ui/menubar.h"
#include "ui/services.h"

using namespace Corvale;

bool Window1::SaveSVG()
{
    const QString path =
        prompter().saveFile(FileTypes1::ImageSvg().filter(), QStringLiteral("CorvaleCircles.svg"));
    if (path.isEmpty()) return false;
    // In the frame the canvas shows; the window's own state is left alone.
    BusyCursor busy(BusyCursor::AfterDialog);
    QString message;
    const DiagramInputs in = diagramInputs();
    MohrDiagramState shown = *this;
    const DiagramFrame f = diagramFrame(*this, in);
    shown.theScale = f.scale;
    shown.oX = f.oX;
    shown.oY = f.oY;
    const bool written = saveMohrSVG(path, shown, in, &message);
    busy.end();
    if (!written) {
        prompter().message(message);
        return false;
    }
    return true;
}

bool Window1::FileSaveSVG_Action()
{
    SaveSVG();
    return true;
}

void Window1::registerSvgCommand()
{
    MainMenuBar::instance().registerWindowHandler(this, QStringLiteral("FileSaveSVG"),
                                                  [this] { return FileSaveSVG_Action(); });
}
