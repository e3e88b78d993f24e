#include "ui/failurereport.h"

#include "ui/services.h"
#include "model/bigmemory.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <new>

namespace Corvale {

namespace {

bool memoryRanOut(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
    }
    return false;
}

// Shows text, which tells of a failure; when even that fails (memory run
// out), the memory message made ready at start-up.
void show(const QString& text, bool memory) noexcept
{
    // The reserve gives the message box room; it is taken again after.
    // What the windows keep to spare work (the last paints' buffers) goes
    // too, made again when next needed: the windows must still be drawn,
    // and Qt's own drawing has no way out when it finds no memory.
    if (memory) {
        releaseMemoryReserve();
        try {
            releaseKeptMemory();
        } catch (...) {
        }
    }
    try {
        prompter().message(text);
    } catch (...) {
        try {
            prompter().memoryRunOut();
        } catch (...) {
        }
    }
    if (memory) keepMemoryReserve();
}

// Posted, made at start-up: the memory message of a paint whose report
// could not be posted the usual way.
QTimer* g_memoryReport = nullptr;

}  // namespace

QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("there is not enough memory");
    } catch (const std::exception& e) {
        return QStringLiteral("an error occurred (%1)").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
    }
    return QStringLiteral("an error occurred");
}

QString memoryRunOutMessage()
{
    // A literal: made without allocating.
    return QStringLiteral("The command could not be finished: there is not enough memory.");
}

void prepareFailureReports()
{
    keepMemoryReserve();
    prompter().prepareMemoryMessage();
    if (!g_memoryReport && QCoreApplication::instance()) {
        g_memoryReport = new QTimer(QCoreApplication::instance());
        g_memoryReport->setSingleShot(true);
        g_memoryReport->setInterval(0);
        QObject::connect(g_memoryReport, &QTimer::timeout, [] { show(memoryRunOutMessage(), true); });
        QObject::connect(g_memoryReport, &QObject::destroyed, [] { g_memoryReport = nullptr; });
    }
}

void reportFailedCommand(std::exception_ptr failure) noexcept
{
    if (memoryRanOut(failure)) {
        show(memoryRunOutMessage(), true);
        return;
    }
    QString text;
    try {
        text = QStringLiteral("The command could not be finished: %1.").arg(failureText(failure));
    } catch (...) {
        show(memoryRunOutMessage(), true);
        return;
    }
    show(text, false);
}

void paintWhite(QWidget& canvas) noexcept
{
    try {
        QPainter(&canvas).fillRect(canvas.rect(), Qt::white);
    } catch (...) {
    }
}

void PaintFailures::report(std::exception_ptr failure) noexcept
{
    if (shown_) return;
    shown_ = true;
    const bool memory = memoryRanOut(failure);
    try {
        const QString text = QStringLiteral("%1 could not be drawn: %2.").arg(picture_, failureText(failure));
        QTimer::singleShot(0, QCoreApplication::instance(), [text, memory] { show(text, memory); });
    } catch (...) {
        // No room to post it: the report made ready at start-up.
        if (g_memoryReport) g_memoryReport->start();
    }
}

}  // namespace Corvale
