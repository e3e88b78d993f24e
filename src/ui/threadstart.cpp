#include "ui/threadstart.h"

#include "model/bigmemory.h"
#include "model/parallel.h"

#include <QSemaphore>
#include <QString>
#include <QThreadPool>

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <memory>

namespace Corvale {

namespace {

// Set when Qt says that it could not start a thread ("QThread::start:
// Thread creation error", or "… Thread stack size error"): QThreadPool
// starts its threads without looking whether they began, and Qt says so
// only here.
std::atomic<bool> g_threadRefused{false};
QtMessageHandler g_previousHandler = nullptr;

void noteRefusal(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(QLatin1String("QThread::start:"))) g_threadRefused = true;
    if (g_previousHandler) g_previousHandler(type, context, text);
}

// Whether the system starts a thread for the pool on a stack of that size
// now, with room left for the threads that Qt and the system libraries
// start later (kSpareThreads). Qt's pool is handed a piece only then, so
// that no piece of it goes to a thread that never starts.
bool threadStarts(std::size_t stackBytes) { return threadsStartNow(1 + kSpareThreads, stackBytes); }

// A piece handed to Qt's pool went to a thread that did not start.
std::atomic<bool> g_pieceLost{false};

}  // namespace

bool qtPoolLostAPiece() { return g_pieceLost; }

int startQtPoolThreads(QThreadPool& pool, int wanted, std::size_t stackBytes)
{
    pool.setStackSize(static_cast<uint>(stackBytes));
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
        if (!threadStarts(stackBytes)) break;
        g_threadRefused = false;
        pool.start([start] {
            ++start->running;
            start->begun.release();
            start->go.acquire();
        });
        ++handed;
        if (g_threadRefused) {
            // Refused all the same (another process took the room meanwhile):
            // its piece never runs, and the pool counts it busy for good.
            ++refused;
            g_pieceLost = true;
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

bool threadsCanStart() { return threadsStartNow(kThreadsToStart, kThreadStack); }

bool startThreads()
{
    const int qt = startQtPoolThreads(*QThreadPool::globalInstance(), coreCount(), kThreadStack);
    startThreadPool();
    return qt > 0;
}

}  // namespace Corvale
