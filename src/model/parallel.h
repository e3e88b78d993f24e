// Work over a long range split into chunks over the machine's cores. Only
// for pure computations on data that each chunk owns: no chunk may touch a
// widget or anything another chunk writes.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace Corvale {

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
    std::vector<std::thread> workers;
    const std::int64_t chunk = (count + threads - 1) / threads;
    for (std::int64_t k = 1; k < threads; ++k) {
        const std::int64_t first = 1 + k * chunk, last = std::min(count, (k + 1) * chunk);
        if (first <= last) workers.emplace_back([&work, first, last] { work(first, last); });
    }
    work(std::int64_t(1), std::min(count, chunk));
    for (std::thread& w : workers) w.join();
}

// Calls work(k) for k = 0 .. threads − 1 at once, each on a thread of its
// own (k = 0 on the calling thread), and returns when all are done.
template <typename Work>
void runTogether(int threads, Work&& work)
{
    std::vector<std::thread> workers;
    for (int k = 1; k < threads; ++k) workers.emplace_back([&work, k] { work(k); });
    work(0);
    for (std::thread& w : workers) w.join();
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
