// How the Mohr diagram keeps up with large plane sets:
//   first_paint_ms PLANES MS  the first paint of a new plane set (new
//                             orientations, new point colours) into a
//                             1200 × 900 image
//   redraw_ms PLANES MS       resolution and full paint after a typed σ1
//   drag_frame_ms PLANES MS   one frame of an angle drag in the main window
//   pdf_ms PLANES MS          Save PDF of the diagram (the document written)
//   pdf_bytes PLANES BYTES    the size of that PDF
//   mohr_print_ms PLANES MS   Print of the diagram to a PDF printer, once
// Medians of several runs, for 10^5 and 10^6 planes.
#include "app/app.h"
#include "mainwindow/diagramcanvas.h"
#include "mainwindow/window1.h"
#include "mohr/stressonplane.h"
#include "render/surface.h"
#include "ui/menubar.h"
#include "ui/diagramprint.h"
#include "render/pdfcontent.h"
#include "render/pdfdocument.h"
#include "ui/printpage.h"
#include "benchdiagram.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Corvale;

namespace {

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(int runs, const std::function<void()>& step)
{
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        step();
        ms.push_back(msSince(t0));
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void paintInto(QImage& image, MohrDiagramState& w, const DiagramInputs& in)
{
    // Kept from one paint to the next, as the main window keeps them.
    static PainterSurface::PointBuffers buffers;
    QPainter p(&image);
    PainterSurface g(p);
    g.keepPointBuffersIn(&buffers);
    paintDiagram(g, w, in);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QImage image(1200, 900, QImage::Format_ARGB32_Premultiplied);

    {
        // The program has drawn another diagram before: fonts, and the
        // pictures of the colours points take, are there once per run.
        const DiagramInputs warm = benchdiagram::setUp(20000);
        MohrDiagramState w;
        benchdiagram::openWindow(w);
        paintInto(image, w, warm);
    }
    for (int planes : {100000, 1000000}) {
        const DiagramInputs in = benchdiagram::setUp(planes);
        MohrDiagramState w;
        benchdiagram::openWindow(w);
        // Each run a new set: orientations never resolved before.
        double nudge = 0;
        std::vector<double> firstMs;
        for (int r = 0; r < 5; ++r) {
            nudge += 1e-9;
            for (std::int64_t i = 1; i <= nPlanes; ++i) plane[static_cast<std::size_t>(i)].sig1Angle += nudge;
            const auto t0 = std::chrono::steady_clock::now();
            resolvePlanesIfChanged();  // what the redraw request of the change does
            paintInto(image, w, in);
            firstMs.push_back(msSince(t0));
        }
        std::sort(firstMs.begin(), firstMs.end());
        std::printf("first_paint_ms %d %.2f\n", planes, firstMs[firstMs.size() / 2]);

        double s1 = 100;
        const double redraw = median(planes >= 1000000 ? 7 : 11, [&] {
            s1 += 0.5;  // a typed σ1: every plane resolved anew, then painted
            sig[1].magnitude = s1;
            resolvePlanesIfChanged();
            paintInto(image, w, in);
        });
        std::printf("redraw_ms %d %.2f\n", planes, redraw);

        {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("My Corvale.pdf"));
            const double pdf = median(planes >= 1000000 ? 3 : 5, [&] {
                PdfDocument doc(in.canvasWidth, in.canvasHeight);
                doc.drawPage([&](QPainter& p) {
                    w.savingPDF = true;
                    PdfPageSurface g(doc, p);
                    allDraw(g, w, in);
                    g.flush();
                    w.savingPDF = false;
                });
                doc.save(path);
            });
            std::printf("pdf_ms %d %.2f\n", planes, pdf);
            std::printf("pdf_bytes %d %lld\n", planes, static_cast<long long>(QFile(path).size()));
        }
        {
            // File > Print to a PDF printer: the printed page's drawing.
            QTemporaryDir dir;
            QPrinter printer;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
            const auto t0 = std::chrono::steady_clock::now();
            printPage(printer, [&](QPainter& p, const QSizeF& page) { drawPrintedDiagram(p, page, w, in); });
            std::printf("mohr_print_ms %d %.2f\n", planes, msSince(t0));
        }
    }

    // A drag in the main window holding 10^6 planes, every one drawn: each
    // frame shows the diagram as painted and draws the line.
    {
        NewAppInstance();
        ApplicationAddMenuHandlers();
        Window1& window = window1();
        benchdiagram::setUp(1000000);
        window.TextField1->setText(QStringLiteral("100"));
        window.TextField2->setText(QStringLiteral("50"));
        window.TextField3->setText(QStringLiteral("20"));
        MainMenuBar::instance().setChecked(QStringLiteral("MohrCirclesAllThree"), true);
        MainMenuBar::instance().setPlaneItems(nPlanes);
        window.resize(1200, 900);
        window.show();
        QApplication::processEvents();
        DiagramCanvas* canvas = window.Canvas1;
        {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 400), canvas->mapToGlobal(QPointF(100, 400)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &press);
        }
        canvas->repaint();
        int x = 110;
        const double frame = median(41, [&] {
            x += 3;
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 300), canvas->mapToGlobal(QPointF(x, 300)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &move);
            canvas->repaint();
        });
        std::printf("drag_frame_ms %d %.2f\n", 1000000, frame);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, 300), canvas->mapToGlobal(QPointF(x, 300)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &release);
    }
    return 0;
}
