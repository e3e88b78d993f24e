// The knobs by which tests, benchmarks and fuzzers steer the program: every
// setting that exists only so that they can reach a path (a failure, a
// threshold lowered, fewer threads) is a field of TestKnobs, read by the
// code that obeys it, and nowhere else. The product never writes a knob:
// each default is the product's own behaviour (a count of -1 or 0 stands
// for the constant the reading code keeps, so the product's values stay
// beside the code they tune).
//
// The rule: what changes what the program does is a knob here; what tests
// only read of an object (StereonetView::netPaintCount, netPatchCount,
// netDrawsGivenUp, an object's state) stays an accessor on that object.
//
// Every knob may be read and written from any thread without a data race
// (they are read on the pool's threads and on the stereonet's drawing
// thread); still, set a knob before the command, paint or drawing it steers
// begins, so that the work sees one value throughout, and put it back
// afterwards: tests keep and restore the knobs with KeptKnobs
// (tests/support/knobs.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace Corvale {

// One value of TestKnobs: atomic, yet copied and assigned like a plain
// value, so the whole set can be kept and put back.
template <typename T>
class TestKnob {
public:
    constexpr TestKnob(T value) : value_(value) {}
    TestKnob(const TestKnob& o) : value_(o.get()) {}
    TestKnob& operator=(const TestKnob& o)
    {
        value_.store(o.get(), std::memory_order_relaxed);
        return *this;
    }
    TestKnob& operator=(T value)
    {
        value_.store(value, std::memory_order_relaxed);
        return *this;
    }
    T get() const { return value_.load(std::memory_order_relaxed); }
    operator T() const { return get(); }
    // Reads the value and puts `value` in its place, at once.
    T exchange(T value) { return value_.exchange(value); }

private:
    std::atomic<T> value_;
};

// A function of TestKnobs that the program runs at a given point: set and
// run from any threads at once (a run holds on to the function it began).
class TestHook {
public:
    TestHook() = default;
    TestHook(const TestHook& o) : f_(o.load()) {}
    TestHook& operator=(const TestHook& o)
    {
        std::atomic_store(&f_, o.load());
        return *this;
    }
    TestHook& operator=(std::function<void()> f)
    {
        std::atomic_store(&f_, f ? std::make_shared<const std::function<void()>>(std::move(f)) : nullptr);
        return *this;
    }
    // Runs the function, when one is set; what it throws comes out here.
    void operator()() const
    {
        if (const std::shared_ptr<const std::function<void()>> f = load()) (*f)();
    }

private:
    std::shared_ptr<const std::function<void()>> load() const { return std::atomic_load(&f_); }
    std::shared_ptr<const std::function<void()>> f_;
};

// Faults of the disks a SaveFile writes to (model/savefile.cpp), as on a
// full disk; read by SaveFile when it writes, puts back and recovers.
struct DiskFaults {
    // The disk of the target has this many bytes free: writes beyond them
    // fail with "No space left on device". -1 (default): no limit.
    TestKnob<std::int64_t> targetDiskFree = -1;
    // The earlier bytes of a file written in place cannot be put back
    // after a failed copy. Default false.
    TestKnob<bool> restoreFails = false;
    // No recovery file can be made. Default false.
    TestKnob<bool> recoveryFails = false;
    // As targetDiskFree, for the disk of the temporary folder where the new
    // content is put together when the target is written in place.
    TestKnob<std::int64_t> tempDiskFree = -1;
};

struct TestKnobs {
    // ---- model
    // The next team of two or more members (a call of parallelChunks or
    // runTogether that splits its work, model/parallel.cpp) fails in member
    // 1 with std::bad_alloc instead of running that member's share, as when
    // the share runs out of memory; the team takes the flag back as it
    // starts. Default false.
    TestKnob<bool> failNextTeam = false;
    // The next thread the program starts (model/parallel.cpp: a kept thread
    // of the pool, one for a team member beyond them, the one that runs
    // pieces beside the caller) is refused as the system refuses one under a
    // limit of memory (std::system_error, "Resource temporarily
    // unavailable"); the start takes the flag back. Default false.
    TestKnob<bool> refuseNextThread = false;
    // memoryTheProgramCanHold() (model/bigmemory.cpp) answers this many
    // bytes, and ensureRoom refuses more. 0 (default): the real figure.
    TestKnob<std::uint64_t> memoryLimit = 0;
    // See DiskFaults. Default: no faults.
    DiskFaults diskFaults;

    // ---- mohr
    // The plane stresses' resolution (mohr/stressonplane.cpp) runs on at
    // most this many threads; 0 (default): the machine's cores for large
    // plane sets (small sets always stay on the calling thread).
    TestKnob<int> resolutionThreads = 0;
    // false: the resolution takes the arc tangents and arc sines one plane
    // at a time from the standard library. Default true: on vectors where
    // the build has the vector math library.
    TestKnob<bool> resolutionVectorised = true;
    // A PainterSurface (render/surface.cpp) draws in at most this many bands
    // (rowBands) and blends a batch of points on at most this many threads;
    // 0 (default): one per core. Tests compare the banded picture with the
    // one drawn on one thread.
    TestKnob<int> maxBands = 0;

    // ---- files
    // An analysis file with at least this many plane rows has them read
    // over the cores (files/analysisfile.cpp), in chunks of at least half
    // as many rows; rows below 2 count as 2. -1 (default): 40 000. Fuzzing
    // and tests lower it to reach the chunked reading with small files.
    TestKnob<std::int64_t> parallelRows = -1;
    // ... over at most this many threads; 0 (default): every core.
    TestKnob<int> parallelRowThreads = 0;

    // ---- tensorwindow
    // A printed stereonet (tensorwindow/stereonetoutput.cpp) with more
    // planes than this puts its planes on the page as one picture. -1
    // (default): kPrintPictureAbove.
    TestKnob<std::int64_t> printPictureAbove = -1;
    // A StereonetView (tensorwindow/stereonetview.cpp) draws a net of at
    // least this many planes on its drawing thread; 0: every net. -1
    // (default): the view's own threshold, nets whose drawing may take a
    // noticeable time.
    TestKnob<std::int64_t> backgroundPlanes = -1;
    // Run on a StereonetView's drawing thread as each picture there begins,
    // before it reads anything (tests hold a drawing there); what it throws
    // fails the picture. Default: none.
    TestHook beforeBackgroundDraw;
    // Run on a StereonetView's drawing thread as each picture there (drawn
    // or given up) has read its model copy for the last time, just before
    // the copy goes back to be made again (tests hold a drawing there);
    // what it throws fails the picture. Default: none.
    TestHook beforeCopyHandedBack;
};

// The one set of knobs of the program.
TestKnobs& testKnobs();

}  // namespace Corvale
