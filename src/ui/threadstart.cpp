#include "ui/threadstart.h"

#include "model/bigmemory.h"
#include "model/parallel.h"

#include <QSemaphore>
#include <QString>
#include <QThreadPool>

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>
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

// Whether the system starts `count` threads at once on stacks of that
// size now: they are started, each waiting until all are, then joined.
// Qt's pool is handed a piece only then, so that no piece of it goes to a
// thread that never starts.
bool threadsStart(int count, std::size_t stackBytes)
{
    struct Gate {
        std::mutex mutex;
        std::condition_variable open;
        bool go = false;
    } gate;
    const auto wait = [](void* g) -> void* {
        Gate& gate = *static_cast<Gate*>(g);
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.open.wait(lock, [&] { return gate.go; });
        return nullptr;
    };
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    std::vector<pthread_t> started;
    started.reserve(static_cast<std::size_t>(count));
    bool all = pthread_attr_setstacksize(&attr, stackBytes) == 0;
    for (int k = 0; all && k < count; ++k) {
        pthread_t id;
        all = pthread_create(&id, &attr, wait, &gate) == 0;
        if (all) started.push_back(id);
    }
    pthread_attr_destroy(&attr);
    {
        const std::lock_guard<std::mutex> lock(gate.mutex);
        gate.go = true;
    }
    gate.open.notify_all();
    for (const pthread_t id : started) pthread_join(id, nullptr);
    return all;
}

bool threadStarts(std::size_t stackBytes) { return threadsStart(1, stackBytes); }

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

bool threadsCanStart() { return threadsStart(kThreadsToStart, kThreadStack); }

bool startThreads()
{
    const int qt = startQtPoolThreads(*QThreadPool::globalInstance(), coreCount(), kThreadStack);
    startThreadPool();
    return qt > 0;
}

}  // namespace Corvale
