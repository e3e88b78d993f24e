// Work over a long range split into chunks over the machine's cores. Only
// for pure computations on data that each chunk owns: no chunk may touch a
// widget or anything another chunk writes.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace Corvale {

namespace detail {

// Runs call(context, k) for k = 0 .. members − 1 at once: k = 0 on the
// calling thread, every other on a thread of its own, and returns when all
// are done. The threads come from a set kept for the whole run (started on
// first use); members beyond the threads free at the moment (a call made
// from inside another, or more members than cores) each get a thread
// started for them alone, so every member runs at the same time as the
// others and nested calls never wait for each other. In the child of a
// fork every member but 0 gets a thread started for it. `call` must not
// throw on the other threads; an exception from member 0 is passed on once
// all others are done.
void runTeam(int members, void (*call)(void*, int), void* context);

}  // namespace detail

// Calls work(first, last) (inclusive, from 1) on chunks covering 1..count.
// Fewer than 2·minPerChunk items, or maxThreads 1, run on the calling thread
// as one chunk; maxThreads 0 uses every core.
template <typename Work>
void parallelChunks(std::int64_t count, std::int64_t minPerChunk, int maxThreads, Work&& work)
{
    if (count < 1) return;
    const unsigned cores = maxThreads > 0 ? static_cast<unsigned>(maxThreads)
                                          : std::max(1u, std::thread::hardware_concurrency());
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
class StepBarrier {
public:
    explicit StepBarrier(int count) : count_(count) {}
    template <typename Last>
    void arrive(Last&& last)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const std::uint64_t step = step_;
        if (++arrived_ == count_) {
            last();
            arrived_ = 0;
            ++step_;
            wake_.notify_all();
            return;
        }
        wake_.wait(lock, [&] { return step_ != step; });
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    int count_;
    int arrived_ = 0;
    std::uint64_t step_ = 0;
};

}  // namespace Corvale
