#include "model/parallel.h"

#include <atomic>
#include <exception>
#include <memory>

#include <pthread.h>

namespace Corvale::detail {

namespace {

// The members of one call that run on kept threads; the caller waits until
// `left` is 0. Lives on the caller's stack.
struct Team {
    void (*call)(void*, int);
    void* context;
    std::mutex mutex;
    std::condition_variable done;
    int left = 0;

    void finished()
    {
        // Under the lock: once the caller sees 0 it may leave and the team
        // is gone, so nothing touches it after the lock is let go.
        const std::lock_guard<std::mutex> lock(mutex);
        if (--left == 0) done.notify_one();
    }
};

class Pool;

// One kept thread: it sleeps until a member of a team is handed to it.
struct Worker {
    std::mutex mutex;
    std::condition_variable wake;
    Team* team = nullptr;
    int member = 0;
    bool stop = false;
    std::thread thread;
};

// Set once the pool is taken down at exit, or in the child of a fork (and
// never cleared): a call after that (from a static destructor, or in the
// child) starts threads of its own. Constant-initialised, so it can be read
// at any time of the run.
std::atomic<bool> poolGone{false};
// Set in the child of a fork: the kept threads stayed behind in the parent.
std::atomic<bool> forkedChild{false};

void leftBehindByFork()
{
    forkedChild = true;
    poolGone = true;
}

class Pool {
public:
    Pool()
    {
        pthread_atfork(nullptr, nullptr, leftBehindByFork);
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const int count = static_cast<int>(std::min(cores, 32u)) - 1;
        workers_.reserve(static_cast<std::size_t>(std::max(0, count)));
        for (int k = 0; k < count; ++k) {
            workers_.push_back(std::make_unique<Worker>());
            Worker* w = workers_.back().get();
            w->thread = std::thread([this, w] { serve(*w); });
            idle_.push_back(w);
        }
    }

    ~Pool()
    {
        poolGone = true;
        if (forkedChild) {
            // The threads are not there to stop: their records are left
            // as they are.
            new std::vector<std::unique_ptr<Worker>>(std::move(workers_));
            return;
        }
        for (const std::unique_ptr<Worker>& w : workers_) {
            {
                const std::lock_guard<std::mutex> lock(w->mutex);
                w->stop = true;
            }
            w->wake.notify_one();
        }
        for (const std::unique_ptr<Worker>& w : workers_) w->thread.join();
    }

    // Up to `wanted` idle workers, taken out of the idle set.
    int claim(int wanted, Worker** into)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        int got = 0;
        while (got < wanted && !idle_.empty()) {
            into[got++] = idle_.back();
            idle_.pop_back();
        }
        return got;
    }

    static void hand(Worker& w, Team& team, int member)
    {
        {
            const std::lock_guard<std::mutex> lock(w.mutex);
            w.team = &team;
            w.member = member;
        }
        w.wake.notify_one();
    }

private:
    void serve(Worker& w)
    {
        for (;;) {
            Team* team = nullptr;
            int member = 0;
            {
                std::unique_lock<std::mutex> lock(w.mutex);
                w.wake.wait(lock, [&] { return w.team != nullptr || w.stop; });
                if (!w.team) return;  // stopped, with nothing handed to it
                team = w.team;
                member = w.member;
                w.team = nullptr;
            }
            team->call(team->context, member);
            // Free for the next call before the team hears of the end, so
            // a call right after this one finds it idle.
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                idle_.push_back(&w);
            }
            team->finished();
        }
    }

    std::vector<std::unique_ptr<Worker>> workers_;
    std::mutex mutex_;
    std::vector<Worker*> idle_;
};

Pool* pool()
{
    if (poolGone) return nullptr;
    static Pool kept;
    return poolGone ? nullptr : &kept;
}

}  // namespace

void runTeam(int members, void (*call)(void*, int), void* context)
{
    if (members <= 1) {
        call(context, 0);
        return;
    }
    Team team;
    team.call = call;
    team.context = context;
    // Members 1 .. members − 1: kept threads first, a thread of its own for
    // each one left over.
    const int others = members - 1;
    std::vector<Worker*> claimed(static_cast<std::size_t>(others));
    Pool* p = pool();
    const int kept = p ? p->claim(others, claimed.data()) : 0;
    team.left = kept;
    for (int k = 0; k < kept; ++k) Pool::hand(*claimed[static_cast<std::size_t>(k)], team, k + 1);
    std::vector<std::thread> started;
    started.reserve(static_cast<std::size_t>(others - kept));
    for (int k = kept + 1; k < members; ++k) started.emplace_back([call, context, k] { call(context, k); });

    std::exception_ptr failed;
    try {
        call(context, 0);
    } catch (...) {
        failed = std::current_exception();
    }
    {
        std::unique_lock<std::mutex> lock(team.mutex);
        team.done.wait(lock, [&] { return team.left == 0; });
    }
    for (std::thread& t : started) t.join();
    if (failed) std::rethrow_exception(failed);
}

}  // namespace Corvale::detail
