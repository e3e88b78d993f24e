// Large buffers (a million-plane file, its rows, the plane records) are
// first touched a page at a time, and on a virtual machine each page's first
// touch is costly. Asking for huge pages before the first touch makes that
// about 500 times fewer touches. Only advice: where the system has no huge
// pages nothing changes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Corvale {

// Advises huge pages for the whole 2 MiB blocks inside [p, p + bytes).
void adviseHugePages(void* p, std::size_t bytes);

// Reserves room for n elements and advises huge pages for it, before any
// element is written.
template <typename T, typename A>
void reserveLarge(std::vector<T, A>& v, std::size_t n)
{
    v.reserve(n);
    adviseHugePages(v.data(), v.capacity() * sizeof(T));
}

// Makes v ready to hold n elements: room for them reserved at once (on huge
// pages) when it has too little, and its memory given back to the system
// when it holds room for far more (more than twice n and more than 16 MiB
// to spare), so a large list replaced by a small one keeps nothing of it.
// The elements are dropped when it reallocates; room, when larger than n,
// is what it reserves then, leaving space for elements added later.
template <typename T, typename A>
void fitCapacity(std::vector<T, A>& v, std::size_t n, std::size_t room = 0)
{
    const std::size_t spare = v.capacity() > n ? v.capacity() - n : 0;
    const bool tooLittle = v.capacity() < n;
    const bool farTooMuch = spare > n && spare * sizeof(T) > (std::size_t(16) << 20);
    if (!tooLittle && !farTooMuch) return;
    std::vector<T, A>().swap(v);
    reserveLarge(v, room > n ? room : n);
}

// Buffers kept from one step to the next to spare making them again (the
// last paint's buffers): a step that needs much memory (reading a large
// file) lets them go first with releaseKeptMemory, and they are made again
// when next needed. A KeptMemory offers its owner's release while it
// lives; both are used on the thread that made them (the GUI thread).
class KeptMemory {
public:
    explicit KeptMemory(std::function<void()> release);
    ~KeptMemory();
    KeptMemory(const KeptMemory&) = delete;
    KeptMemory& operator=(const KeptMemory&) = delete;

private:
    std::function<void()> release_;
    friend void releaseKeptMemory();
};
// Runs the release of every KeptMemory, and gives what they freed back to
// the system.
void releaseKeptMemory();

// Gives the memory that was freed, but that the allocator keeps for later
// use, back to the system: after a step that took much memory.
void giveBackFreedMemory();
// Has the allocator give large blocks back to the system as soon as they
// are freed, on whichever thread they were made (by default glibc keeps up
// to 64 MB free at the end of each thread's heap, and malloc_trim does not
// take it back). Called once at start-up.
void giveBackLargeBlocksAtOnce();
// Calls giveBackFreedMemory when it goes, if the step it was made first in
// took a tenth of a second or more (a quick step takes little memory, and
// going over the allocator's heaps takes a few hundredths of a second when
// they are large): it runs once the step has freed what it took, whichever
// way the step ends.
class FreedMemoryGivenBack {
public:
    FreedMemoryGivenBack() : start_(std::chrono::steady_clock::now()) {}
    ~FreedMemoryGivenBack()
    {
        if (std::chrono::steady_clock::now() - start_ >= std::chrono::milliseconds(100)) giveBackFreedMemory();
    }
    FreedMemoryGivenBack(const FreedMemoryGivenBack&) = delete;
    FreedMemoryGivenBack& operator=(const FreedMemoryGivenBack&) = delete;

private:
    std::chrono::steady_clock::time_point start_;
};

// The bytes of memory the program may fill: the machine's physical memory,
// or less where the process is limited (an address-space limit). Files
// whose contents would need more are refused before they are read. Tests
// set another figure through TestKnobs::memoryLimit.
std::uint64_t memoryTheProgramCanHold();

// Throws std::bad_alloc unless `bytes` more could be had now: more than
// memoryTheProgramCanHold(), or more than the address space has room for
// at this moment (a trial mapping, given back at once, nothing touched).
// For code that hands work to a library that does not survive a failed
// allocation (Qt's item views): the room is made sure of before.
void ensureRoom(std::uint64_t bytes);

// Memory kept in reserve for the report that memory has run out: taken at
// start-up (address space only, nothing touched), given back while the
// report is shown, so that the message box has room, and taken again
// afterwards. Used on the GUI thread.
void keepMemoryReserve();
void releaseMemoryReserve();
bool memoryReserveHeld();

// Bounds what the threads of the program hold of the address space beyond
// what it uses: glibc's per-thread heaps (at most a few, each reserving 64
// MB), and the stack of every thread started from now on (kThreadStack
// instead of the 8 MB a thread takes by default). Called once at start-up,
// before any thread starts.
constexpr std::size_t kThreadStack = std::size_t(2) << 20;
void boundThreadMemory();

// An allocator that leaves elements made without a value uninitialised, so
// a vector of plain numbers grows without writing zeros that the next step
// overwrites (and the pages are first touched by the threads that fill them).
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

}  // namespace Corvale
