/*
 * Replaces every global operator new and delete so that a test can make allocations fail on
 * demand. Each form of new goes through allocate: the throwing forms turn its null into
 * std::bad_alloc, and the nothrow forms return the null. There are two modes. failEvery makes
 * every allocation fail and counts the attempts. A size threshold fails the first request of at
 * least that many bytes once and then disarms itself. Every form of delete calls std::free,
 * matching the malloc and posix_memalign that allocate uses. EveryAllocationFails turns failEvery
 * on for its lifetime and counts attempts from its own start.
 */
#include "support/failingallocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Zero means the one-shot failure is disarmed.
std::atomic<std::size_t> g_failAtLeast{0};
std::atomic<bool> g_failEvery{false};
// Only counted while failEvery is set.
std::atomic<long> g_attempts{0};

void* allocate(std::size_t bytes, std::size_t alignment = 0) noexcept
{
    if (g_failEvery.load(std::memory_order_relaxed)) {
        g_attempts.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    std::size_t threshold = g_failAtLeast.load(std::memory_order_relaxed);
    // The compare-exchange puts the threshold back to 0, so it fails exactly one allocation even
    // when threads race. Armed at 1000, a 500-byte request succeeds and a 2000-byte one fails and
    // disarms.
    if (threshold != 0 && bytes >= threshold && g_failAtLeast.compare_exchange_strong(threshold, 0)) return nullptr;
    // malloc(0) may return null, which would look like a failure here, so at least one byte is
    // asked for.
    if (bytes == 0) bytes = 1;
    // Alignments up to max_align_t are already met by malloc; only larger ones need
    // posix_memalign.
    if (alignment > alignof(std::max_align_t)) {
        void* p = nullptr;
        return posix_memalign(&p, alignment, bytes) == 0 ? p : nullptr;
    }
    return std::malloc(bytes);
}

void* allocateOrThrow(std::size_t bytes, std::size_t alignment = 0)
{
    if (void* p = allocate(bytes, alignment)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return allocateOrThrow(n); }
void* operator new[](std::size_t n) { return allocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return allocateOrThrow(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateOrThrow(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace FailingAllocations {

void failNextOfAtLeast(std::size_t bytes) { g_failAtLeast = bytes; }
void failEvery(bool on) { g_failEvery = on; }
long attemptsWhileFailing() { return g_attempts; }

EveryAllocationFails::EveryAllocationFails() : before_(g_attempts) { g_failEvery = true; }
EveryAllocationFails::~EveryAllocationFails() { g_failEvery = false; }
// Measured against the count taken at construction, so attempts made before this scope are not
// included.
long EveryAllocationFails::attempts() const { return g_attempts - before_; }

}  // namespace FailingAllocations
