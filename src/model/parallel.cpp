#include "model/parallel.h"

#include "model/bigmemory.h"
#include "model/testknobs.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

#if defined(__linux__)
#include <dirent.h>
#endif

namespace Corvale {

int coreCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

const char* TeamFailed::what() const noexcept { return "another member of the team failed"; }

namespace {

// The threads of the process that the system still holds.
int taskCount()
{
#if defined(__linux__)
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
#else
    return 0;
#endif
}

}  // namespace

bool threadsStartNow(int count, std::size_t stackBytes)
{
    const int before = taskCount();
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
    // A thread joined still counts against a limit of processes for a
    // moment, until the system has let it go: the threads started next
    // (Qt's own) are not to find it in their way.
    for (int k = 0; k < 200 && taskCount() > before; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return all;
}

namespace {

// A thread on a stack of kThreadStack bytes (a std::thread takes the
// system's default, 8 MB of address space on Linux): joined or detached
// as a std::thread is.
class Thread {
public:
    Thread() = default;
    Thread(Thread&& o) noexcept : id_(o.id_), joinable_(o.joinable_) { o.joinable_ = false; }
    Thread& operator=(Thread&& o) noexcept
    {
        if (joinable_) std::terminate();
        id_ = o.id_;
        joinable_ = o.joinable_;
        o.joinable_ = false;
        return *this;
    }
    ~Thread()
    {
        if (joinable_) std::terminate();
    }

    // Starts f; throws std::system_error with the system's refusal.
    template <typename F>
    explicit Thread(F&& f)
    {
        auto* work = new std::function<void()>(std::forward<F>(f));
        pthread_attr_t attr;
        int code = pthread_attr_init(&attr);
        if (code == 0) {
            pthread_attr_setstacksize(&attr, kThreadStack);
            code = pthread_create(&id_, &attr, &Thread::run, work);
            pthread_attr_destroy(&attr);
        }
        if (code != 0) {
            delete work;
            throw std::system_error(code, std::generic_category());
        }
        joinable_ = true;
    }

    bool joinable() const { return joinable_; }
    void join()
    {
        pthread_join(id_, nullptr);
        joinable_ = false;
    }
    void detach()
    {
        pthread_detach(id_);
        joinable_ = false;
    }

private:
    static void* run(void* work)
    {
        const std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(work));
        (*f)();
        return nullptr;
    }

    pthread_t id_{};
    bool joinable_ = false;
};

// Starts a thread running f. A thread the system cannot start for want of
// memory or of room for one more (EAGAIN, ENOMEM: under a limit of the
// address space its stack cannot be mapped) is memory run out, and comes
// out as std::bad_alloc, like any other allocation that fails; any other
// refusal comes out as it is.
template <typename F>
Thread startThread(F&& f)
{
    try {
        if (testKnobs().refuseNextThread.exchange(false))
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return Thread(std::forward<F>(f));
    } catch (const std::system_error& e) {
        if (e.code() == std::errc::resource_unavailable_try_again || e.code() == std::errc::not_enough_memory)
            throw std::bad_alloc();
        throw;
    }
}

}  // namespace

namespace detail {

// The members of one call; the caller waits until those on kept threads
// are done (`left` is 0) and joins the threads started for the others.
// Lives on the caller's stack.
struct Team {
    void (*call)(void*, int);
    void* context;
    int failingMember = -1;  // TestKnobs::failNextTeam
    std::mutex mutex;
    std::condition_variable done;
    int left = 0;
    std::exception_ptr failure;  // the first member's exception
    std::vector<StepBarrier*> barriers;

    void finished()
    {
        // Under the lock: once the caller sees 0 it may leave and the team
        // is gone, so nothing touches it after the lock is let go.
        const std::lock_guard<std::mutex> lock(mutex);
        if (--left == 0) done.notify_one();
    }

    // Keeps the first failure and breaks the barriers the members meet at.
    void fail(std::exception_ptr e)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (failure) return;
        failure = std::move(e);
        for (StepBarrier* b : barriers) b->breakDown();
    }

    // Once every member has stopped: the barriers no longer belong to it.
    void end()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (StepBarrier* b : barriers) b->team_ = nullptr;
        barriers.clear();
    }
};

namespace {

// The team whose member the thread runs now.
thread_local Team* currentTeam = nullptr;

// Member k of a team, on whichever thread runs it; what it throws is kept
// by the team.
void runMember(Team& team, int k)
{
    Team* const outer = currentTeam;
    currentTeam = &team;
    try {
        if (k == team.failingMember) throw std::bad_alloc();
        team.call(team.context, k);
    } catch (...) {
        team.fail(std::current_exception());
    }
    currentTeam = outer;
}

// One kept thread: it sleeps until a member of a team is handed to it.
struct Worker {
    std::mutex mutex;
    std::condition_variable wake;
    Team* team = nullptr;
    int member = 0;
    bool stop = false;
    Thread thread;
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
        const int count = std::min(coreCount(), 32) - 1;
        workers_.reserve(static_cast<std::size_t>(std::max(0, count)));
        idle_.reserve(static_cast<std::size_t>(std::max(0, count)));
        // A thread the system refuses leaves the pool smaller; members
        // beyond it get threads of their own, or fail with the refusal.
        try {
            for (int k = 0; k < count; ++k) {
                // Room is left for the threads that libraries start later.
                if (!threadsStartNow(1 + kSpareThreads, kThreadStack)) break;
                auto w = std::make_unique<Worker>();
                w->thread = startThread([this, p = w.get()] { serve(*p); });
                idle_.push_back(w.get());
                workers_.push_back(std::move(w));
            }
        } catch (...) {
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

    int size() const { return static_cast<int>(workers_.size()); }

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
            runMember(*team, member);
            // Free for the next call before the team hears of the end, so
            // a call right after this one finds it idle (idle_ has room for
            // every worker: this never allocates).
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

}  // namespace detail

int startThreadPool()
{
    detail::Pool* p = detail::pool();
    return p ? p->size() : 0;
}

namespace detail {

void runTeam(int members, void (*call)(void*, int), void* context)
{
    if (members <= 1) {
        call(context, 0);
        return;
    }
    Team team;
    team.call = call;
    team.context = context;
    if (testKnobs().failNextTeam.exchange(false)) team.failingMember = 1;
    // Members 1 .. members − 1: kept threads first, a thread of its own for
    // each one left over. What may fail to allocate is allocated before any
    // member is handed on.
    const int others = members - 1;
    std::vector<Worker*> claimed(static_cast<std::size_t>(others));
    std::vector<Thread> started;
    started.reserve(static_cast<std::size_t>(others));
    Pool* p = pool();
    const int kept = p ? p->claim(others, claimed.data()) : 0;
    team.left = kept;
    for (int k = 0; k < kept; ++k) Pool::hand(*claimed[static_cast<std::size_t>(k)], team, k + 1);
    try {
        for (int k = kept + 1; k < members; ++k) started.push_back(startThread([&team, k] { runMember(team, k); }));
    } catch (...) {
        // The system refused a thread: the members without one never run,
        // so those that wait for them are let go.
        team.fail(std::current_exception());
    }
    runMember(team, 0);
    {
        std::unique_lock<std::mutex> lock(team.mutex);
        team.done.wait(lock, [&] { return team.left == 0; });
    }
    for (Thread& t : started) t.join();
    team.end();
    if (team.failure) std::rethrow_exception(team.failure);
}

void joinTeam(StepBarrier& barrier)
{
    Team* const team = currentTeam;
    if (!team) return;
    const std::lock_guard<std::mutex> lock(team->mutex);
    if (barrier.team_ == nullptr) {
        // What this push throws is the arriving member's own failure.
        team->barriers.push_back(&barrier);
        barrier.team_ = team;
    }
    if (team->failure && barrier.team_ == team) barrier.breakDown();
}

void leaveTeam(StepBarrier& barrier)
{
    Team* const team = barrier.team_;
    const std::lock_guard<std::mutex> lock(team->mutex);
    team->barriers.erase(std::remove(team->barriers.begin(), team->barriers.end(), &barrier), team->barriers.end());
    barrier.team_ = nullptr;
}

}  // namespace detail

namespace {

// A piece run to its end, whatever it throws.
void runPiece(const std::function<void()>& piece)
{
    try {
        piece();
    } catch (...) {
        // The piece's own failure: what runs after it goes on.
    }
}

// The thread runBeside hands its pieces to, and the pieces waiting. The
// thread ends when no piece waits, and the next piece starts another: what
// a thread keeps of its own (Qt's font caches) goes with it, not at exit.
class Beside {
public:
    ~Beside()
    {
        // In the child of a fork the thread stayed behind in the parent.
        if (detail::forkedChild) {
            new Thread(std::move(thread_));  // its record is left as it is
            return;
        }
        if (thread_.joinable()) thread_.join();
    }

    void hand(std::function<void()> work)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            pieces_.push_back(std::move(work));
            if (ended_ && thread_.joinable()) thread_.join();  // it has left serve()
            if (!thread_.joinable()) {
                ended_ = false;
                try {
                    thread_ = startThread([this] { serve(); });
                } catch (...) {
                    // No thread runs it: the piece is not kept for the next.
                    pieces_.pop_back();
                    throw;
                }
            }
        }
    }

private:
    void serve()
    {
        for (;;) {
            std::function<void()> piece;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (pieces_.empty()) {
                    ended_ = true;
                    return;
                }
                piece = std::move(pieces_.front());
                pieces_.pop_front();
            }
            runPiece(piece);
        }
    }

    std::mutex mutex_;
    std::deque<std::function<void()>> pieces_;
    Thread thread_;
    bool ended_ = false;  // the thread has left serve()
};

}  // namespace

void runBeside(std::function<void()> work)
{
    // In the child of a fork, or once the pool is taken down, the kept
    // thread is not there: the piece gets a thread of its own.
    if (detail::poolGone) {
        startThread([piece = std::move(work)] { runPiece(piece); }).detach();
        return;
    }
    static Beside kept;
    kept.hand(std::move(work));
}

}  // namespace Corvale
