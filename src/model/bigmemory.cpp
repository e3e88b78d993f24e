#include "model/bigmemory.h"

#include "model/testknobs.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
