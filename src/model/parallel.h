// Work over a long range split into chunks over the machine's cores. Only
// for pure computations on data that each chunk owns: no chunk may touch a
// widget or anything another chunk writes.
//
// A chunk or a member of a team may throw (std::bad_alloc when memory runs
// out): the others go on to their end (those waiting at a StepBarrier of the
// team are let go with TeamFailed), and the first exception comes out of
// the call once every one of them has stopped. A thread the system cannot
// start for want of memory (EAGAIN, ENOMEM) is std::bad_alloc as well.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <type_traits>

namespace Corvale {

// The number of cores this process may run on (its CPU affinity), at least
// 1. Every split of work over the cores is sized by it.
int coreCount();

// Threads that the program leaves room for when it starts its own at
// start-up: those that Qt and the system libraries start later (a D-Bus
// connection's, for one), which Qt waits for without end where the system
// refuses them.
constexpr int kSpareThreads = 3;

// Whether the system starts `count` threads at once on stacks of that size
// now: they are started, each waiting until all are, then joined, and
// their places are given back before this returns.
bool threadsStartNow(int count, std::size_t stackBytes);

// Starts the pool's kept threads now (otherwise they start on first use),
// at start-up, where a thread the system refuses leaves a smaller pool
// rather than failing a step, and room is left for kSpareThreads more; the
// threads kept.
int startThreadPool();

// What a member waiting at a StepBarrier throws, and what one that arrives
// there later throws, once another member of its team has failed. The
// call's exception is the failing member's, not this one.
class TeamFailed : public std::exception {
public:
    const char* what() const noexcept override;
};

class StepBarrier;

// Hands `work` on to run beside the calling thread and returns at once:
// the pieces handed on run one after another, in the order handed on, on a
// thread the pool starts for them when none is running (it ends when no
// piece waits). Throws std::bad_alloc, the piece not kept, when that thread
// cannot be started. A piece may run teams of its own. What a piece throws
// ends that piece alone; a piece that must report a failure catches it
// itself. For work that must not hold up the GUI thread (a picture drawn
// from a copy of the model).
void runBeside(std::function<void()> work);

namespace detail {

struct Team;

// Runs call(context, k) for k = 0 .. members − 1 at once: k = 0 on the
// calling thread, every other on a thread of its own, and returns when all
// are done. The threads come from a set kept for the whole run (started on
// first use); members beyond the threads free at the moment (a call made
// from inside another, or more members than cores) each get a thread
// started for them alone, so every member runs at the same time as the
// others and nested calls never wait for each other. In the child of a
// fork every member but 0 gets a thread started for it. An exception of a
// member is kept; the first one is thrown once all members have stopped.
void runTeam(int members, void (*call)(void*, int), void* context);

// Ties a barrier to the team the calling thread is a member of (nothing
// outside a team), so that a member that fails breaks it; breaks it at once
// when a member of that team has failed already.
void joinTeam(StepBarrier& barrier);
// Unties a barrier from its team (when it ends before the team does).
void leaveTeam(StepBarrier& barrier);

}  // namespace detail

// Calls work(first, last) (inclusive, from 1) on chunks covering 1..count.
// Fewer than 2·minPerChunk items, or maxThreads 1, run on the calling thread
// as one chunk; maxThreads 0 uses every core.
template <typename Work>
void parallelChunks(std::int64_t count, std::int64_t minPerChunk, int maxThreads, Work&& work)
{
    if (count < 1) return;
    const int cores = maxThreads > 0 ? maxThreads : coreCount();
    const std::int64_t threads =
        std::min<std::int64_t>({static_cast<std::int64_t>(cores), 32, count / std::max<std::int64_t>(1, minPerChunk)});
    if (threads <= 1) {
        work(std::int64_t(1), count);
        return;
    }
    struct Split {
        std::int64_t count, chunk;
        Work& work;
    } split{count, (count + threads - 1) / threads, work};
    // Every chunk but perhaps the last is `chunk` long, and none is empty.
    const int chunks = static_cast<int>((count + split.chunk - 1) / split.chunk);
    detail::runTeam(chunks, [](void* context, int k) {
        Split& s = *static_cast<Split*>(context);
        const std::int64_t first = 1 + k * s.chunk, last = std::min(s.count, (k + 1) * s.chunk);
        s.work(first, last);
    }, &split);
}

// Calls work(k) for k = 0 .. threads − 1 at once, each on a thread of its
// own (k = 0 on the calling thread), and returns when all are done.
template <typename Work>
void runTogether(int threads, Work&& work)
{
    if (threads <= 1) {
        work(0);
        return;
    }
    using W = std::remove_reference_t<Work>;
    W* const w = &work;
    detail::runTeam(threads, [](void* context, int k) { (*static_cast<W*>(context))(k); },
                    const_cast<void*>(static_cast<const void*>(w)));
}

// Where a team of `count` threads (runTogether) waits for each other between
// steps: arrive(last) returns once all have arrived; the last to arrive runs
// last() first, alone, and what it wrote is seen by every thread after.
// When a member of the team fails, the barrier breaks for good: arrive
// throws TeamFailed in every member waiting or arriving. A barrier outlives
// the call whose members meet at it, or is met by the members of one team.
class StepBarrier {
public:
    explicit StepBarrier(int count) : count_(count) {}
    ~StepBarrier()
    {
        if (team_) detail::leaveTeam(*this);
    }
    StepBarrier(const StepBarrier&) = delete;
    StepBarrier& operator=(const StepBarrier&) = delete;

    template <typename Last>
    void arrive(Last&& last)
    {
        detail::joinTeam(*this);
        std::unique_lock<std::mutex> lock(mutex_);
        if (broken_) throw TeamFailed();
        const std::uint64_t step = step_;
        if (++arrived_ == count_) {
            last();
            arrived_ = 0;
            ++step_;
            wake_.notify_all();
            return;
        }
        wake_.wait(lock, [&] { return step_ != step || broken_; });
        if (step_ == step) throw TeamFailed();
    }

    // Lets every member waiting here go, and every one that arrives later,
    // with TeamFailed.
    void breakDown()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            broken_ = true;
        }
        wake_.notify_all();
    }

private:
    friend void detail::joinTeam(StepBarrier&);
    friend void detail::leaveTeam(StepBarrier&);
    friend struct detail::Team;

    std::mutex mutex_;
    std::condition_variable wake_;
    int count_;
    int arrived_ = 0;
    std::uint64_t step_ = 0;
    bool broken_ = false;
    // The team whose members meet here now; read and written under the
    // team's lock.
    detail::Team* team_ = nullptr;
};

}  // namespace Corvale
