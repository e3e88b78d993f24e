// The threads started at start-up: Qt's drawing pool gets its threads then,
// keeps them and starts no other (a paint never waits for a thread that the
// system may refuse), a refusal is found then, and every thread started
// after the bound takes a stack of the program's size.
#include "ui/threadstart.h"

#include "model/bigmemory.h"
#include "model/parallel.h"

#include <QDir>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include <pthread.h>

#include <atomic>
#include <thread>

using namespace Corvale;

namespace {

int processThreads() { return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

// The stack size of the thread calling it.
std::size_t ownStack()
{
    pthread_attr_t attr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    return size;
}

}  // namespace

class TestThreadStart : public QObject {
    Q_OBJECT
private slots:
    // Four threads started, each on a stack of its size; then a burst of
    // pieces, more than the threads and each holding its thread until all
    // have been handed on, runs on those four, and no thread is started.
    void poolThreadsStartOnceAndStay()
    {
        QThreadPool pool;
        QCOMPARE(startQtPoolThreads(pool, 4, std::size_t(1) << 20), 4);
        QCOMPARE(pool.maxThreadCount(), 4);
        const int threads = processThreads();
        QSemaphore handedOn;
        std::atomic<int> ran{0};
        std::atomic<std::size_t> smallestStack{~std::size_t(0)}, largestStack{0};
        for (int k = 0; k < 12; ++k)
            pool.start([&] {
                handedOn.acquire();
                handedOn.release();
                const std::size_t s = ownStack();
                for (std::size_t m = smallestStack; s < m && !smallestStack.compare_exchange_weak(m, s);) {}
                for (std::size_t m = largestStack; s > m && !largestStack.compare_exchange_weak(m, s);) {}
                ++ran;
            });
        QCOMPARE(processThreads(), threads);
        handedOn.release();
        QTRY_COMPARE(ran.load(), 12);
        QCOMPARE(smallestStack.load(), std::size_t(1) << 20);
        QCOMPARE(largestStack.load(), std::size_t(1) << 20);
        QCOMPARE(processThreads(), threads);
    }

    // A stack too small to run on (one byte) makes the thread refused, as a
    // limit of processes or of the address space does: found at once,
    // before the pool is handed a piece that no thread would run (the pool
    // would wait for it for good as it goes).
    void aRefusedThreadIsFoundAtStart()
    {
        QElapsedTimer clock;
        clock.start();
        {
            QThreadPool pool;
            QCOMPARE(startQtPoolThreads(pool, 4, 1), 0);
            QCOMPARE(pool.activeThreadCount(), 0);
        }
        QVERIFY(!qtPoolLostAPiece());
        QVERIFY(clock.elapsed() < 5000);
    }

    // The program's own threads (a member of a team, a piece run beside)
    // have stacks of kThreadStack, not the 8 MB a thread takes by default.
    void ownThreadsGetSizedStacks()
    {
        std::atomic<std::size_t> member{0}, beside{0};
        runTogether(2, [&](int k) {
            if (k == 1) member = ownStack();
        });
        runBeside([&] { beside = ownStack(); });
        QTRY_VERIFY(beside != 0);
        QCOMPARE(member.load(), kThreadStack);
        QCOMPARE(beside.load(), kThreadStack);
    }
};

QTEST_MAIN(TestThreadStart)
#include "test_threadstart.moc"
