// Work over the cores: parallelChunks splits a range into chunks and runs
// each once, runTogether runs a team whose members all run at once (a
// StepBarrier between their steps needs every one of them running), and
// both may be called in a row, from several threads at once and from inside
// each other without waiting for ever. A member that throws ends the call
// with its exception once the others have stopped, never a hang or an
// abort; the cores counted are those the process may run on.
#include "model/parallel.h"
#include "support/knobs.h"

#include <QtTest>

#include <csignal>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

using namespace Corvale;

namespace {

// Runs `body` on a thread of its own and waits at most a minute for it:
// a team that waits for a member that never runs fails the test instead of
// hanging it.
void withinAMinute(const std::function<void()>& body)
{
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread runner([&] {
        body();
        const std::lock_guard<std::mutex> lock(m);
        done = true;
        cv.notify_one();
    });
    std::unique_lock<std::mutex> lock(m);
    if (!cv.wait_for(lock, std::chrono::minutes(1), [&] { return done; }))
        qFatal("the work did not end within a minute: a team member never ran");
    lock.unlock();
    runner.join();
}

// The exit status of a child of fork (which dies with the test program).
int exitStatusOf(pid_t child)
{
    int status = -1;
    withinAMinute([&] { waitpid(child, &status, 0); });
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Calls of work(first, last) seen, in order of their first index.
using Chunks = std::vector<std::pair<std::int64_t, std::int64_t>>;

Chunks chunksOf(std::int64_t count, std::int64_t minPerChunk, int maxThreads)
{
    std::mutex m;
    Chunks seen;
    withinAMinute([&] {
        parallelChunks(count, minPerChunk, maxThreads, [&](std::int64_t first, std::int64_t last) {
            const std::lock_guard<std::mutex> lock(m);
            seen.emplace_back(first, last);
        });
    });
    std::sort(seen.begin(), seen.end());
    return seen;
}

}  // namespace

class TestParallel : public QObject {
    Q_OBJECT
private slots:
    void chunks_data();
    void chunks();
    void everyIndexOnce_data();
    void everyIndexOnce();
    void teamRunsAtOnce_data();
    void teamRunsAtOnce();
    void nestedCalls();
    void manyCallsInARow();
    void callsFromSeveralThreads();
    void exceptionOfTheCallersShare();
    void failingMemberLetsTheOthersGo_data();
    void failingMemberLetsTheOthersGo();
    void barrierMetAfterAFailure();
    void chunkFailsOnAKeptThread();
    void afterAFork();
    void coresOfTheAffinity();
    void piecesBesideRunInOrder();
    void aThreadTheSystemRefusesIsMemory();
};

void TestParallel::chunks_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("minPerChunk");
    QTest::addColumn<int>("maxThreads");
    QTest::addColumn<QString>("expected");  // "first-last" per chunk
    QTest::newRow("nothing") << qint64(0) << qint64(1) << 4 << "";
    QTest::newRow("too few for two chunks") << qint64(19) << qint64(10) << 4 << "1-19";
    QTest::newRow("one thread") << qint64(1000) << qint64(1) << 1 << "1-1000";
    // 100 over 4 threads: chunks of 25.
    QTest::newRow("even") << qint64(100) << qint64(10) << 4 << "1-25 26-50 51-75 76-100";
    // 10 items, at least 3 a chunk: 3 threads, chunks of ⌈10/3⌉ = 4.
    QTest::newRow("uneven") << qint64(10) << qint64(3) << 8 << "1-4 5-8 9-10";
    // 9 items over 8 threads: chunks of 2, so only 5 chunks.
    QTest::newRow("fewer chunks than threads") << qint64(9) << qint64(1) << 8 << "1-2 3-4 5-6 7-8 9-9";
    // More threads asked than there are cores (and than kept): 12 of 1.
    QTest::newRow("more threads than cores") << qint64(12) << qint64(1) << 12
                                             << "1-1 2-2 3-3 4-4 5-5 6-6 7-7 8-8 9-9 10-10 11-11 12-12";
}

// The chunks are those of the split by hand, each seen once.
void TestParallel::chunks()
{
    QFETCH(qint64, count);
    QFETCH(qint64, minPerChunk);
    QFETCH(int, maxThreads);
    QFETCH(QString, expected);
    QStringList seen;
    for (const auto& [first, last] : chunksOf(count, minPerChunk, maxThreads))
        seen << QStringLiteral("%1-%2").arg(first).arg(last);
    QCOMPARE(seen.join(QLatin1Char(' ')), expected);
}

void TestParallel::everyIndexOnce_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("minPerChunk");
    QTest::addColumn<int>("maxThreads");
    QTest::newRow("every core") << qint64(1000003) << qint64(1000) << 0;
    QTest::newRow("32 threads at most") << qint64(100000) << qint64(1) << 64;
    QTest::newRow("small chunks") << qint64(777) << qint64(7) << 0;
}

// Each index of 1..count is worked on exactly once, however split.
void TestParallel::everyIndexOnce()
{
    QFETCH(qint64, count);
    QFETCH(qint64, minPerChunk);
    QFETCH(int, maxThreads);
    std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count) + 1);
    withinAMinute([&] {
        parallelChunks(count, minPerChunk, maxThreads, [&](std::int64_t first, std::int64_t last) {
            for (std::int64_t i = first; i <= last; ++i) ++hits[static_cast<std::size_t>(i)];
        });
    });
    QCOMPARE(hits[0].load(), 0);
    for (std::int64_t i = 1; i <= count; ++i)
        if (hits[static_cast<std::size_t>(i)] != 1)
            QFAIL(qPrintable(QStringLiteral("index %1 worked on %2 times").arg(i).arg(hits[static_cast<std::size_t>(i)])));
}

void TestParallel::teamRunsAtOnce_data()
{
    QTest::addColumn<int>("members");
    const int cores = coreCount();
    QTest::newRow("two") << 2;
    QTest::newRow("as many as cores") << cores;
    QTest::newRow("more than cores") << 2 * cores + 3;
}

// Every member k of a team runs once, member 0 on the caller and each other
// on a thread of its own; the members meet at a StepBarrier between steps,
// which returns only when all of them run at the same time.
void TestParallel::teamRunsAtOnce()
{
    QFETCH(int, members);
    constexpr int kSteps = 50;
    std::vector<int> runs(static_cast<std::size_t>(members), 0);
    std::vector<std::thread::id> ids(static_cast<std::size_t>(members));
    std::thread::id caller;
    int lastRuns = 0;
    withinAMinute([&] {
        caller = std::this_thread::get_id();
        StepBarrier barrier(members);
        runTogether(members, [&](int k) {
            ++runs[static_cast<std::size_t>(k)];
            ids[static_cast<std::size_t>(k)] = std::this_thread::get_id();
            for (int step = 0; step < kSteps; ++step) barrier.arrive([&] { ++lastRuns; });
        });
    });
    QCOMPARE(lastRuns, kSteps);  // once a step, by the last to arrive
    for (int k = 0; k < members; ++k) QCOMPARE(runs[static_cast<std::size_t>(k)], 1);
    QCOMPARE(ids[0], caller);
    QCOMPARE(static_cast<int>(std::set<std::thread::id>(ids.begin(), ids.end()).size()), members);
}

// A team inside a team inside chunks: the inner calls find the kept threads
// busy with the outer ones and still run every member at once.
void TestParallel::nestedCalls()
{
    const int outer = coreCount(), inner = 3;
    constexpr std::int64_t kCount = 4000;
    std::vector<std::atomic<int>> hits(static_cast<std::size_t>(outer) * inner * (kCount + 1));
    std::atomic<int> teams{0};
    withinAMinute([&] {
        parallelChunks(outer, 1, outer, [&](std::int64_t first, std::int64_t last) {
            for (std::int64_t o = first - 1; o < last; ++o) {
                StepBarrier barrier(inner);
                runTogether(inner, [&](int k) {
                    barrier.arrive([&] { ++teams; });
                    const std::size_t base = (static_cast<std::size_t>(o) * inner + static_cast<std::size_t>(k)) *
                                             static_cast<std::size_t>(kCount + 1);
                    parallelChunks(kCount, 100, 0, [&](std::int64_t a, std::int64_t b) {
                        for (std::int64_t i = a; i <= b; ++i) ++hits[base + static_cast<std::size_t>(i)];
                    });
                    barrier.arrive([] {});
                });
            }
        });
    });
    QCOMPARE(teams.load(), outer);
    for (int o = 0; o < outer; ++o)
        for (int k = 0; k < inner; ++k)
            for (std::int64_t i = 1; i <= kCount; ++i) {
                const std::size_t at = (static_cast<std::size_t>(o) * inner + static_cast<std::size_t>(k)) *
                                           static_cast<std::size_t>(kCount + 1) +
                                       static_cast<std::size_t>(i);
                if (hits[at] != 1) QFAIL(qPrintable(QStringLiteral("team %1, member %2, index %3: %4 times")
                                                        .arg(o).arg(k).arg(i).arg(hits[at])));
            }
}

// Thousands of calls one after the other: each sums 1..n, n(n + 1)/2.
void TestParallel::manyCallsInARow()
{
    withinAMinute([] {
        for (int call = 0; call < 3000; ++call) {
            const std::int64_t n = 1000 + call;
            std::atomic<std::int64_t> sum{0};
            parallelChunks(n, 10, 0, [&](std::int64_t first, std::int64_t last) {
                std::int64_t part = 0;
                for (std::int64_t i = first; i <= last; ++i) part += i;
                sum += part;
            });
            if (sum != n * (n + 1) / 2) qFatal("call %d summed %lld", call, static_cast<long long>(sum.load()));
            std::atomic<int> members{0};
            runTogether(3, [&](int) { ++members; });
            if (members != 3) qFatal("call %d ran %d members", call, members.load());
        }
    });
}

// Several threads call at once and share the kept threads between them.
void TestParallel::callsFromSeveralThreads()
{
    constexpr int kCallers = 4, kCalls = 300;
    std::atomic<int> wrong{0};
    withinAMinute([&] {
        std::vector<std::thread> callers;
        for (int c = 0; c < kCallers; ++c)
            callers.emplace_back([&, c] {
                for (int call = 0; call < kCalls; ++call) {
                    const std::int64_t n = 500 + 37 * c + call;
                    std::atomic<std::int64_t> sum{0};
                    parallelChunks(n, 5, 0, [&](std::int64_t first, std::int64_t last) {
                        for (std::int64_t i = first; i <= last; ++i) sum += i;
                    });
                    if (sum != n * (n + 1) / 2) ++wrong;
                    StepBarrier barrier(4);
                    std::atomic<int> steps{0};
                    runTogether(4, [&](int) {
                        barrier.arrive([&] { ++steps; });
                        barrier.arrive([&] { ++steps; });
                    });
                    if (steps != 2) ++wrong;
                }
            });
        for (std::thread& t : callers) t.join();
    });
    QCOMPARE(wrong.load(), 0);
}

// What the caller's own share throws comes out of the call once every
// other chunk is done (they start their work only after it has thrown),
// and the next call runs as usual.
void TestParallel::exceptionOfTheCallersShare()
{
    constexpr std::int64_t kCount = 80;
    std::vector<std::atomic<int>> hits(kCount + 1);
    bool thrown = false;
    withinAMinute([&] {
        std::mutex m;
        std::condition_variable cv;
        bool throwing = false;
        try {
            parallelChunks(kCount, 1, 8, [&](std::int64_t first, std::int64_t last) {
                if (first == 1) {
                    {
                        const std::lock_guard<std::mutex> lock(m);
                        throwing = true;
                    }
                    cv.notify_all();
                    throw std::runtime_error("first chunk");
                }
                {
                    std::unique_lock<std::mutex> lock(m);
                    cv.wait(lock, [&] { return throwing; });
                }
                for (std::int64_t i = first; i <= last; ++i) ++hits[static_cast<std::size_t>(i)];
            });
        } catch (const std::runtime_error&) {
            thrown = true;
        }
    });
    QVERIFY(thrown);
    // Chunks of 10: 1..10 threw, 11..80 all done before the call returned.
    for (std::int64_t i = 1; i <= kCount; ++i) QCOMPARE(hits[static_cast<std::size_t>(i)].load(), i <= 10 ? 0 : 1);
    QCOMPARE(chunksOf(20, 1, 2), (Chunks{{1, 10}, {11, 20}}));
}

void TestParallel::failingMemberLetsTheOthersGo_data()
{
    QTest::addColumn<int>("members");
    QTest::addColumn<int>("failing");      // the member that throws, -1: last() throws
    QTest::addColumn<int>("failingStep");  // the step before whose barrier it throws
    QTest::newRow("member 0 before the first barrier") << 4 << 0 << 0;
    QTest::newRow("a kept member before the first barrier") << 4 << 2 << 0;
    QTest::newRow("the last member between steps") << 3 << 2 << 3;
    QTest::newRow("more members than cores") << 2 * coreCount() + 3 << 1 << 1;
    QTest::newRow("last() of a step") << 4 << -1 << 2;
}

// Members meet at a barrier between steps; one throws before a step's
// barrier once the others are there (or the step's last() throws). The
// others are let go with TeamFailed, the member's own exception comes out
// of the call, nothing hangs, and the next team runs as usual.
void TestParallel::failingMemberLetsTheOthersGo()
{
    QFETCH(int, members);
    QFETCH(int, failing);
    QFETCH(int, failingStep);
    constexpr int kSteps = 5;
    std::atomic<int> letGo{0}, completed{0}, lastRuns{0}, arriving{0};
    QString thrown;
    withinAMinute([&] {
        StepBarrier barrier(members);
        try {
            runTogether(members, [&](int k) {
                try {
                    for (int step = 0; step < kSteps; ++step) {
                        if (k == failing && step == failingStep) {
                            while (arriving < members - 1) std::this_thread::yield();
                            throw std::runtime_error("member's own");
                        }
                        if (step == failingStep) ++arriving;
                        barrier.arrive([&] {
                            if (failing < 0 && step == failingStep) throw std::runtime_error("last()'s own");
                            ++lastRuns;
                        });
                    }
                    ++completed;
                } catch (const TeamFailed&) {
                    ++letGo;
                    throw;
                }
            });
        } catch (const TeamFailed&) {
            thrown = QStringLiteral("TeamFailed");
        } catch (const std::runtime_error& e) {
            thrown = QString::fromLatin1(e.what());
        }
    });
    QCOMPARE(thrown, failing < 0 ? QStringLiteral("last()'s own") : QStringLiteral("member's own"));
    // No step's barrier was passed by all once the failure came.
    QCOMPARE(lastRuns.load(), failingStep);
    QCOMPARE(completed.load(), 0);
    QCOMPARE(letGo.load(), members - 1);
    std::atomic<int> next{0};
    withinAMinute([&] {
        StepBarrier again(members);
        runTogether(members, [&](int) { again.arrive([&] { ++next; }); });
    });
    QCOMPARE(next.load(), 1);
}

// A barrier the team first meets at after a member failed (the others
// learnt of the failure at another barrier) lets them go at once too.
void TestParallel::barrierMetAfterAFailure()
{
    constexpr int kMembers = 4;
    std::atomic<int> letGoTwice{0};
    QString thrown;
    withinAMinute([&] {
        StepBarrier first(kMembers), later(kMembers);
        try {
            runTogether(kMembers, [&](int k) {
                if (k == 1) throw std::runtime_error("member's own");
                try {
                    first.arrive([] {});
                } catch (const TeamFailed&) {
                    try {
                        later.arrive([] {});
                    } catch (const TeamFailed&) {
                        ++letGoTwice;
                    }
                }
            });
        } catch (const std::runtime_error& e) {
            thrown = QString::fromLatin1(e.what());
        }
    });
    QCOMPARE(thrown, QStringLiteral("member's own"));
    QCOMPARE(letGoTwice.load(), kMembers - 1);
}

// A chunk on a kept thread that runs out of memory: std::bad_alloc comes
// out of the call (it used to end the program), every other chunk is done,
// and the kept threads serve the next call.
void TestParallel::chunkFailsOnAKeptThread()
{
    if (coreCount() < 2) QSKIP("one core: no thread is kept");
    constexpr std::int64_t kCount = 4000;
    std::vector<std::atomic<int>> hits(kCount + 1);
    std::thread::id caller, failedOn;
    std::int64_t failedFirst = 0;
    bool outOfMemory = false;
    withinAMinute([&] {
        caller = std::this_thread::get_id();
        try {
            parallelChunks(kCount, 1, 0, [&](std::int64_t first, std::int64_t last) {
                if (last == kCount) {
                    failedOn = std::this_thread::get_id();
                    failedFirst = first;
                    throw std::bad_alloc();
                }
                for (std::int64_t i = first; i <= last; ++i) ++hits[static_cast<std::size_t>(i)];
            });
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    });
    QVERIFY(outOfMemory);
    QVERIFY(failedOn != caller);
    QVERIFY(failedFirst > 1);
    for (std::int64_t i = 1; i <= kCount; ++i)
        QCOMPARE(hits[static_cast<std::size_t>(i)].load(), i < failedFirst ? 1 : 0);
    QCOMPARE(chunksOf(20, 1, 2), (Chunks{{1, 10}, {11, 20}}));
}

// The child of a fork has none of the threads its parent kept: its calls
// start threads of their own and still run every member at once.
void TestParallel::afterAFork()
{
#if defined(__SANITIZE_THREAD__)
    QSKIP("ThreadSanitizer starts no thread in the child of a fork");
#endif
    std::atomic<int> warm{0};
    runTogether(3, [&](int) { ++warm; });  // the parent's threads are kept now
    QCOMPARE(warm.load(), 3);
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        StepBarrier barrier(4);
        std::atomic<int> steps{0};
        runTogether(4, [&](int) { barrier.arrive([&] { ++steps; }); });
        std::atomic<std::int64_t> sum{0};
        parallelChunks(1000, 10, 0, [&](std::int64_t first, std::int64_t last) {
            for (std::int64_t i = first; i <= last; ++i) sum += i;
        });
        _exit(steps == 1 && sum == 500500 ? 0 : 1);
    }
    QVERIFY(child > 0);
    QCOMPARE(exitStatusOf(child), 0);
}

// A process bound to fewer cores than the machine has (as taskset or a
// container binds it) splits its work over those: bound to one core, one
// chunk; to two, two chunks.
void TestParallel::coresOfTheAffinity()
{
#if defined(__SANITIZE_THREAD__)
    // It takes the threads a child starts for ones its parent had.
    QSKIP("ThreadSanitizer follows no thread started in the child of a fork");
#endif
    cpu_set_t all;
    CPU_ZERO(&all);
    QCOMPARE(sched_getaffinity(0, sizeof all, &all), 0);
    for (const int bound : {1, 2}) {
        if (CPU_COUNT(&all) < bound) continue;
        const pid_t child = fork();
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            cpu_set_t some;
            CPU_ZERO(&some);
            for (int cpu = 0, taken = 0; taken < bound; ++cpu) {
                if (!CPU_ISSET(cpu, &all)) continue;
                CPU_SET(cpu, &some);
                ++taken;
            }
            if (sched_setaffinity(0, sizeof some, &some) != 0) _exit(2);
            std::atomic<int> chunks{0};
            parallelChunks(1000, 1, 0, [&](std::int64_t, std::int64_t) { ++chunks; });
            _exit(coreCount() == bound && chunks == bound ? 0 : 1);
        }
        QVERIFY(child > 0);
        QCOMPARE(exitStatusOf(child), 0);
    }
}

// Pieces handed on beside the caller run one after another, in the order
// handed on, on one thread that is not the caller's, while the caller goes
// on; a piece that throws (memory run out) ends alone.
void TestParallel::piecesBesideRunInOrder()
{
    std::mutex m;
    std::condition_variable cv;
    std::vector<int> order;
    std::set<std::thread::id> threads;
    bool released = false;
    // The first piece waits until the caller, back from every hand-on,
    // lets it go: the caller never waited for it.
    Corvale::runBeside([&] {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return released; });
        order.push_back(1);
        threads.insert(std::this_thread::get_id());
    });
    Corvale::runBeside([] { throw std::bad_alloc(); });
    for (int k = 2; k <= 4; ++k)
        Corvale::runBeside([&, k] {
            const std::lock_guard<std::mutex> lock(m);
            order.push_back(k);
            threads.insert(std::this_thread::get_id());
            cv.notify_all();
        });
    {
        const std::lock_guard<std::mutex> lock(m);
        QVERIFY(order.empty());
        released = true;
    }
    cv.notify_all();
    std::unique_lock<std::mutex> lock(m);
    QVERIFY(cv.wait_for(lock, std::chrono::seconds(60), [&] { return order.size() == 4; }));
    QCOMPARE(order, (std::vector<int>{1, 2, 3, 4}));
    QCOMPARE(threads.size(), std::size_t(1));
    QVERIFY(!threads.count(std::this_thread::get_id()));
}

// A thread the system cannot start (as under a limit of the address space,
// where its stack cannot be mapped: "Resource temporarily unavailable") is
// memory run out, std::bad_alloc, so that the user is told so: for a member
// of a team beyond the kept threads, and for the thread of the pieces run
// beside the caller. The members that did start ran to their end, the
// refused piece never runs, and the next calls run whole.
void TestParallel::aThreadTheSystemRefusesIsMemory()
{
    const KeptKnobs kept;
    runTogether(2, [](int) {});  // the kept threads are there before the knob is set
    // More members than the pool keeps threads (at most 31): some start
    // threads of their own.
    const int members = std::min(coreCount(), 32) + 8;
    std::atomic<int> ran{0};
    auto team = [&] {
        bool memory = false;
        withinAMinute([&] {
            try {
                runTogether(members, [&](int) { ++ran; });
            } catch (const std::bad_alloc&) {
                memory = true;
            } catch (...) {
                // any other failure is not memory run out
            }
        });
        return memory;
    };
    testKnobs().refuseNextThread = true;
    QVERIFY(team());
    QVERIFY(!testKnobs().refuseNextThread);
    QVERIFY(ran.load() < members);
    ran = 0;
    QVERIFY(!team());
    QCOMPARE(ran.load(), members);

    // The thread of the pieces ends when none waits; until it has, a piece
    // handed on goes to it and no thread is started.
    std::mutex m;
    std::condition_variable cv;
    std::vector<int> pieces;
    auto piece = [&](int k) {
        return [&, k] {
            const std::lock_guard<std::mutex> lock(m);
            pieces.push_back(k);
            cv.notify_all();
        };
    };
    int refused = 0;
    for (int attempt = 1; attempt <= 200 && !refused; ++attempt) {
        testKnobs().refuseNextThread = true;
        try {
            runBeside(piece(attempt));
        } catch (const std::bad_alloc&) {
            refused = attempt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QVERIFY(refused > 0);
    QVERIFY(!testKnobs().refuseNextThread);
    // The pieces run in the order handed on: once the last is there, every
    // one that was taken has run.
    runBeside(piece(-1));
    std::unique_lock<std::mutex> lock(m);
    QVERIFY(cv.wait_for(lock, std::chrono::seconds(60), [&] { return !pieces.empty() && pieces.back() == -1; }));
    QCOMPARE(std::count(pieces.begin(), pieces.end(), refused), std::ptrdiff_t(0));
    QCOMPARE(pieces.size(), std::size_t(refused));
}

QTEST_GUILESS_MAIN(TestParallel)
#include "test_parallel.moc"
