// The program's doors to the platform: dialogs and message boxes, the
// frontmost document window, the modifier keys, the clipboard, the default
// viewer, the resources folder and the redraw requests of the two canvases.
//
// Everything goes through services(), so tests can put fakes in place (a
// scripted prompter, a resources folder of their own, a viewer that records)
// and no test ever waits on a modal dialog.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QMessageBox;
class QMimeData;
class QPrinter;
class QCursor;

namespace Corvale {

// Modal dialogs and message boxes.
class Prompter {
public:
    virtual ~Prompter() = default;
    // A modal message box with the text and an OK button.
    virtual void message(const QString& text) = 0;
    // Makes ready what memoryRunOut shows (called once the application
    // exists, at start-up).
    virtual void prepareMemoryMessage() {}
    // The message that memory has run out ("The command could not be
    // finished: there is not enough memory."), from what was made ready:
    // for when message() itself fails for want of memory. Throws nothing.
    virtual void memoryRunOut() noexcept = 0;
    // Open-file dialog with a Qt filter ("text/plain (*.txt *.text …)");
    // the chosen path, or an empty string when cancelled.
    virtual QString openFile(const QString& filter) = 0;
    // Save-file dialog with a filter and a default file name; the chosen
    // path, or an empty string when cancelled.
    virtual QString saveFile(const QString& filter, const QString& defaultName) = 0;
    // Page-setup dialog for the printer, attached to no window. True when
    // confirmed; the printer then holds the chosen page layout.
    virtual bool pageSetup(QPrinter& printer) = 0;
    // Print dialog. True when confirmed; the printer is then ready for a
    // QPainter.
    virtual bool print(QPrinter& printer) = 0;
    // Colour picker starting on `color`; true and the new colour in `color`
    // when confirmed.
    virtual bool chooseColor(QColor& color, const QString& title) = 0;
};

// The real dialogs of Qt.
class QtPrompter : public Prompter {
public:
    ~QtPrompter() override;
    void message(const QString& text) override;
    void prepareMemoryMessage() override;
    void memoryRunOut() noexcept override;
    QString openFile(const QString& filter) override;
    QString saveFile(const QString& filter, const QString& defaultName) override;
    bool pageSetup(QPrinter& printer) override;
    bool print(QPrinter& printer) override;
    bool chooseColor(QColor& color, const QString& title) override;

private:
    // The memory message, made at start-up, shown again each time.
    QPointer<QMessageBox> memoryBox_;
};

// The two canvases whose redraws are requested by name.
enum class Canvas { Mohr = 0, Stereonet = 1 };

struct AppServices {
    // Dialogs and message boxes; a QtPrompter unless a test put a fake here.
    std::shared_ptr<Prompter> prompter;

    // The last activated document window (main or tensor window). Floating
    // palettes, the About box and message boxes never set it.
    QPointer<QWidget> frontmost;

    // The modifier keys held now (Shift, Alt). Production: asks the platform.
    std::function<Qt::KeyboardModifiers()> keyboardModifiers;

    // Puts data on the clipboard; takes ownership of it.
    std::function<void(QMimeData*)> setClipboard;

    // Opens a file in the operating system's default viewer; false when no
    // viewer could be started.
    std::function<bool(const QString& path)> openInViewer;

    // When not empty, replaces <executable folder>/resources.
    QString resourcesOverride;

    // The widgets behind the two canvases and how often a redraw was asked
    // of each.
    std::array<QPointer<QWidget>, 2> canvasWidgets;
    std::array<int, 2> redrawRequests{{0, 0}};
    // Of those, the requests that announced a change of the planes'
    // selection alone (requestSelectionRedraw).
    std::array<int, 2> selectionRedrawRequests{{0, 0}};
    // Told of every redraw request after it is counted (a sheet that shows
    // what the diagram shows follows it); set and cleared by its owner.
    std::function<void(Canvas)> redrawWatch;
    // Told of every redraw request of the Mohr diagram (not of an overlay
    // over it), after the planes' stresses were brought up to date and
    // before the canvas is invalidated: the main window refreshes what it
    // shows of them (the status line). Set and cleared by its owner.
    std::function<void()> diagramInputsChanged;
};

// The one set of services.
AppServices& services();
// Puts the production services back (a QtPrompter, the real clipboard, the
// real viewer, no resources override, no frontmost window, counters 0).
void resetServices();

// Shorthands.
Prompter& prompter();
QWidget* frontmostWindow();
void setFrontmostWindow(QWidget* w);
bool shiftKey();
bool altKey();
// The folder of the program's resource files, without a trailing slash.
QString resourcesFolder();
// Path of a file in the resources folder.
QString resourcePath(const QString& fileName);

// What a redraw request announces: a drawing over an unchanged canvas, a
// change of the planes' selection alone, or any change.
enum class RedrawKind { Overlay, Selection, Full };

// A canvas widget that makes its pictures on other threads: told of each
// redraw request of its canvas, before the widget is invalidated, so that
// a picture on its way that the change makes stale can be given up at once.
class BackgroundCanvas {
public:
    virtual ~BackgroundCanvas() = default;
    virtual void redrawRequested(RedrawKind kind) = 0;
};

// Registers the widget that draws a canvas (nullptr to forget it).
void setCanvasWidget(Canvas c, QWidget* w);
// Asks a canvas to redraw: counts the request and invalidates the widget;
// the paint event follows from the event loop. For the Mohr diagram the
// request announces a change of what it is drawn from: the planes'
// stresses are resolved anew when their inputs changed
// (resolvePlanesIfChanged) and diagramInputsChanged is told, so the paint
// only draws.
void requestRedraw(Canvas c);
// The same request for a drawing over an unchanged canvas (the angle line
// of a drag): counted and invalidated, nothing resolved.
void requestOverlayRedraw(Canvas c);
int redrawCount(Canvas c);
// The same request as requestOverlayRedraw, announcing that nothing the
// canvas draws has changed since the last request but the planes' selected
// flags: a canvas may then draw only what the selection alters. Any other
// change made before the paint must come with a request of its own.
void requestSelectionRedraw(Canvas c);
// How many of the redraw requests of a canvas were selection requests.
int selectionRedrawCount(Canvas c);

// The cross-hair cursor of the diagram canvases, made from
// "crossCursImg.png" with its hot spot at (8, 7); a standard cross cursor
// when the picture cannot be read. Read once and kept for the run.
QCursor crossCursor();

}  // namespace Corvale
