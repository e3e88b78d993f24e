// Allocations that fail on purpose, as when memory has run out: a test
// program built with failingallocations.cpp replaces the global operator
// new (and delete) with one that can be told to fail, for the program's
// own allocations and for Qt's alike. Unarmed it allocates as usual.
#pragma once

#include <cstddef>

namespace FailingAllocations {

// The next allocation of at least `bytes` bytes fails (std::bad_alloc),
// once; 0 disarms.
void failNextOfAtLeast(std::size_t bytes);
// Every allocation fails while set.
void failEvery(bool on);
// The allocations asked for while failEvery was set.
long attemptsWhileFailing();

// Every allocation fails while it lives; attempts() counts those asked for.
class EveryAllocationFails {
public:
    EveryAllocationFails();
    ~EveryAllocationFails();
    EveryAllocationFails(const EveryAllocationFails&) = delete;
    EveryAllocationFails& operator=(const EveryAllocationFails&) = delete;
    long attempts() const;

private:
    long before_;
};

}  // namespace FailingAllocations
