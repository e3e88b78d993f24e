#include "model/bigmemory.h"

#include "model/testknobs.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <pthread.h>
#endif

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace Corvale {

void adviseHugePages(void* p, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHuge - 1);
    if (p && last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

namespace {
std::mutex& keptLock()
{
    static std::mutex lock;
    return lock;
}
std::vector<KeptMemory*>& keptMemory()
{
    static std::vector<KeptMemory*> kept;
    return kept;
}
}  // namespace

KeptMemory::KeptMemory(std::function<void()> release) : release_(std::move(release))
{
    std::lock_guard<std::mutex> lock(keptLock());
    keptMemory().push_back(this);
}

KeptMemory::~KeptMemory()
{
    std::lock_guard<std::mutex> lock(keptLock());
    std::vector<KeptMemory*>& kept = keptMemory();
    kept.erase(std::remove(kept.begin(), kept.end(), this), kept.end());
}

void releaseKeptMemory()
{
    // A release may make or end a KeptMemory of its own: each is called
    // from a list taken first, and only while it is still registered.
    std::vector<KeptMemory*> all;
    {
        std::lock_guard<std::mutex> lock(keptLock());
        all = keptMemory();
    }
    for (KeptMemory* k : all) {
        std::function<void()> release;
        {
            std::lock_guard<std::mutex> lock(keptLock());
            const std::vector<KeptMemory*>& now = keptMemory();
            if (std::find(now.begin(), now.end(), k) == now.end()) continue;
            release = k->release_;
        }
        if (release) release();
    }
    giveBackFreedMemory();
}

void giveBackFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void giveBackLargeBlocksAtOnce()
{
#if defined(__GLIBC__)
    // Blocks of 4 MiB or more are mapped on their own and unmapped when
    // freed; a heap keeps at most 8 MiB free at its end. Set, the two no
    // longer grow with the blocks freed.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

void ensureRoom(std::uint64_t bytes)
{
    if (bytes > memoryTheProgramCanHold()) throw std::bad_alloc();
    if (bytes == 0) return;
#if defined(__linux__)
    void* p = ::mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    ::munmap(p, static_cast<std::size_t>(bytes));
#else
    void* p = std::malloc(static_cast<std::size_t>(bytes));
    if (!p) throw std::bad_alloc();
    std::free(p);
#endif
}

namespace {
// Enough for a message box and what showing it takes (its window, its
// picture on the screen, the fonts).
constexpr std::size_t kReserveBytes = std::size_t(16) << 20;
void* g_reserve = nullptr;
}  // namespace

void keepMemoryReserve()
{
    if (g_reserve) return;
#if defined(__linux__)
    void* p = ::mmap(nullptr, kReserveBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                     -1, 0);
    g_reserve = p == MAP_FAILED ? nullptr : p;
#else
    g_reserve = std::malloc(kReserveBytes);
#endif
}

void releaseMemoryReserve()
{
    if (!g_reserve) return;
#if defined(__linux__)
    ::munmap(g_reserve, kReserveBytes);
#else
    std::free(g_reserve);
#endif
    g_reserve = nullptr;
}

bool memoryReserveHeld() { return g_reserve != nullptr; }

void boundThreadMemory()
{
#if defined(__GLIBC__)
    // Each thread that allocates may otherwise get a heap of its own, up to
    // eight per core, each holding 64 MB of address space: the threads
    // share two besides the main one. Large blocks do not come from them.
    mallopt(M_ARENA_MAX, 3);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) == 0) {
        if (pthread_attr_setstacksize(&attr, kThreadStack) == 0) pthread_setattr_default_np(&attr);
        pthread_attr_destroy(&attr);
    }
#endif
}

std::uint64_t memoryTheProgramCanHold()
{
    if (const std::uint64_t limit = testKnobs().memoryLimit) return limit;
    std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
#if defined(__unix__) || defined(__APPLE__)
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) limit = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    rlimit as{};
    if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY)
        limit = std::min<std::uint64_t>(limit, static_cast<std::uint64_t>(as.rlim_cur));
#endif
    // One buffer holds the whole file.
    return std::min<std::uint64_t>(limit, static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()));
}

}  // namespace Corvale
