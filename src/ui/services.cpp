/*
 * Provides the Qt dialogs behind Prompter and the program's one AppServices set, made on first use
 * and filled with the production services. The shorthand functions all read through services(), so
 * a fake put into the set by a test takes effect everywhere at once. A redraw request is counted
 * for its canvas, passed to the registered widget (and first to its BackgroundCanvas side, if it
 * has one), then reported to redrawWatch. A Mohr request first brings the planes' stresses up to
 * date and tells diagramInputsChanged.
 */
#include "ui/services.h"

#include "ui/failurereport.h"

#include "mohr/stressonplane.h"

#include "ui/clipboardfile.h"
#include "ui/pagesetupdialog.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

#include <optional>

namespace Corvale {

// ---------------------------------------------------------------- QtPrompter

void QtPrompter::message(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                    QMessageBox::Ok, frontmostWindow());
    box.exec();
}

// The QPointer is null when the box is already gone, so only a live box is deleted.
QtPrompter::~QtPrompter()
{
    // A widget goes only while the application does.
    if (memoryBox_ && QCoreApplication::instance()) delete memoryBox_.data();
}

void QtPrompter::prepareMemoryMessage()
{
    // A second call returns at once, so at most one box is made; without a QApplication no widget
    // can be made at all.
    if (memoryBox_ || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    memoryBox_ = new QMessageBox(QMessageBox::NoIcon, QCoreApplication::applicationName(), memoryRunOutMessage(),
                                 QMessageBox::Ok);
    // Its widgets, style and window are made now, not when memory has run out.
    memoryBox_->ensurePolished();
    memoryBox_->adjustSize();
    // winId() makes the native window now.
    memoryBox_->winId();
}

void QtPrompter::memoryRunOut() noexcept
{
    // exec() may itself throw when memory is short; the exception is swallowed because an
    // exception leaving a noexcept function ends the program.
    try {
        if (memoryBox_) memoryBox_->exec();
    } catch (...) {
    }
}

QString QtPrompter::openFile(const QString& filter)
{
    return QFileDialog::getOpenFileName(frontmostWindow(), QString(), QString(), filter);
}

QString QtPrompter::saveFile(const QString& filter, const QString& defaultName)
{
    return QFileDialog::getSaveFileName(frontmostWindow(), QString(), defaultName, filter);
}

bool QtPrompter::pageSetup(QPrinter& printer)
{
    // Qt's dialog serves real printers only; without one (pages then go to
    // PDF files) our own dialog offers the same choices.
    if (printer.outputFormat() != QPrinter::NativeFormat) {
        PageSetupDialog dialog(printer);
        return dialog.exec() == QDialog::Accepted;
    }
    // No parent: the page-setup dialog belongs to no window.
    QPageSetupDialog dialog(&printer, nullptr);
    return dialog.exec() == QDialog::Accepted;
}

bool QtPrompter::print(QPrinter& printer)
{
    QPrintDialog dialog(&printer, frontmostWindow());
    return dialog.exec() == QDialog::Accepted;
}

bool QtPrompter::chooseColor(QColor& color, const QString& title)
{
    const QColor chosen = QColorDialog::getColor(color, frontmostWindow(), title);
    // QColorDialog::getColor returns an invalid colour on cancel, which leaves `color` as it was.
    if (!chosen.isValid())
        return false;
    color = chosen;
    return true;
}

// ---------------------------------------------------------------- services

namespace {

void installProduction(AppServices& s)
{
    s.prompter = std::make_shared<QtPrompter>();
    s.frontmost = nullptr;
    s.keyboardModifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
    // setClipboard owns `data`: with no clipboard it is deleted here, so a request never leaks it.
    s.setClipboard = [](QMimeData* data) {
        if (QClipboard* cb = QGuiApplication::clipboard())
            cb->setMimeData(clipboardContentsInFile(data));
        else
            delete data;
    };
    s.openInViewer = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    s.resourcesOverride.clear();
    // canvasWidgets, redrawWatch and diagramInputsChanged are not touched, so registered widgets
    // and watches survive a reset.
    s.redrawRequests = {{0, 0}};
    s.selectionRedrawRequests = {{0, 0}};
    // The canvas widgets and the redraw watch belong to their windows, which
    // outlive a reset.
}

AppServices& instance()
{
    // The flag makes the first call install the production services and every later call return
    // the same object unchanged.
    static AppServices s;
    static bool ready = false;
    if (!ready) {
        ready = true;
        installProduction(s);
    }
    return s;
}

}  // namespace

AppServices& services() { return instance(); }

void resetServices() { installProduction(instance()); }

Prompter& prompter() { return *services().prompter; }

QWidget* frontmostWindow() { return services().frontmost.data(); }

void setFrontmostWindow(QWidget* w) { services().frontmost = w; }

bool shiftKey() { return services().keyboardModifiers().testFlag(Qt::ShiftModifier); }

bool altKey() { return services().keyboardModifiers().testFlag(Qt::AltModifier); }

QString resourcesFolder()
{
    const AppServices& s = services();
    if (!s.resourcesOverride.isEmpty())
        return s.resourcesOverride;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/resources");
}

QString resourcePath(const QString& fileName) { return resourcesFolder() + QLatin1Char('/') + fileName; }

void setCanvasWidget(Canvas c, QWidget* w) { services().canvasWidgets[static_cast<int>(c)] = w; }

namespace {

void announceRedraw(Canvas c, RedrawKind kind)
{
    AppServices& s = services();
    const int i = static_cast<int>(c);
    // The counters go up before the widget and the watch are told, so a watch reading redrawCount
    // sees this request already counted.
    ++s.redrawRequests[i];
    if (kind == RedrawKind::Selection) ++s.selectionRedrawRequests[i];
    if (QWidget* w = s.canvasWidgets[i].data()) {
        // Only a widget that also derives from BackgroundCanvas is told, and before update(), so a
        // stale background picture can be dropped before the paint is queued.
        if (auto* background = dynamic_cast<BackgroundCanvas*>(w)) background->redrawRequested(kind);
        w->update();
    }
    // The watch is told even when no widget is registered for the canvas.
    if (s.redrawWatch)
        s.redrawWatch(c);
}

}  // namespace

void requestOverlayRedraw(Canvas c) { announceRedraw(c, RedrawKind::Overlay); }

void requestRedraw(Canvas c)
{
    if (c == Canvas::Mohr) {
        // What the diagram shows may have changed: the planes' stresses and
        // the window's own lines follow now, not in the paint.
        resolvePlanesIfChanged();
        // A copy of the function is called, so the callback can replace or clear
        // diagramInputsChanged while it runs.
        if (const auto follow = services().diagramInputsChanged) follow();
    }
    announceRedraw(c, RedrawKind::Full);
}

int redrawCount(Canvas c) { return services().redrawRequests[static_cast<int>(c)]; }

void requestSelectionRedraw(Canvas c) { announceRedraw(c, RedrawKind::Selection); }

int selectionRedrawCount(Canvas c) { return services().selectionRedrawRequests[static_cast<int>(c)]; }

QCursor crossCursor()
{
    static std::optional<QCursor> cursor;
    if (!cursor) {
        QPixmap picture(resourcePath(QStringLiteral("crossCursImg.png")));
        if (picture.isNull())
            return QCursor(Qt::CrossCursor);  // try the file again next time
        // The cursor is kept only once the picture loads; until then each call tries the file
        // again and hands back the standard cross.
        cursor = QCursor(picture, 8, 7);
    }
    return *cursor;
}

}  // namespace Corvale
