#include "ui/threadstart.h"

#include "model/bigmemory.h"
#include "model/parallel.h"

#include <QSemaphore>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace Corvale {

namespace {

// Set when Qt says that it could not start a thread: QThreadPool starts
// its threads without looking whether they began, and says so only here.
std::atomic<bool> g_threadRefused{false};
QtMessageHandler g_previousHandler = nullptr;

void noteRefusal(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("Thread creation error"))) g_threadRefused = true;
    if (g_previousHandler) g_previousHandler(type, context, text);
}

}  // namespace

int startQtPoolThreads(QThreadPool& pool, int wanted)
{
    pool.setStackSize(static_cast<uint>(kThreadStack));
    pool.setExpiryTimeout(-1);
    // Each piece holds its thread until every piece that will run has
    // begun, so that each gets a thread of its own; the state outlives
    // this call for pieces still ending.
    struct Start {
        QSemaphore begun;
        QSemaphore go;
        std::atomic<int> running{0};
    };
    const auto start = std::make_shared<Start>();
    int handed = 0, refused = 0;
    g_previousHandler = qInstallMessageHandler(noteRefusal);
    for (int k = 0; k < wanted; ++k) {
        g_threadRefused = false;
        pool.start([start] {
            ++start->running;
            start->begun.release();
            start->go.acquire();
        });
        ++handed;
        if (g_threadRefused) {
            // Its piece never runs, and the pool counts it busy for good.
            ++refused;
            break;
        }
    }
    qInstallMessageHandler(g_previousHandler);
    // A thread that started runs its piece at once; ten seconds is far
    // beyond what that takes.
    start->begun.tryAcquire(handed - refused, 10000);
    const int running = start->running;
    start->go.release(handed);
    // No more threads than those handed a piece: with every one of them
    // busy, a piece waits for one (the refused one counts busy for good).
    pool.setMaxThreadCount(handed);
    return running;
}

bool startThreads()
{
    const int qt = startQtPoolThreads(*QThreadPool::globalInstance(), coreCount());
    startThreadPool();
    return qt > 0;
}

}  // namespace Corvale
