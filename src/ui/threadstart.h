// The threads the program and Qt's drawing need, started at start-up,
// where a refusal (a limit of processes or of the address space) can still
// be told, and kept for the whole run.
//
// Qt's raster engine splits some paints (images drawn scaled or turned,
// conversions of large images) over its global thread pool and waits for
// the pieces; a pool thread that the system refused never runs its piece,
// and the paint would wait for good. So that pool is given its threads
// now, they never expire, and it may have no more: once started, no paint
// depends on a thread starting.
#pragma once

#include "model/parallel.h"

#include <cstddef>

class QThreadPool;

namespace Corvale {

// Starts up to `wanted` threads of `pool` (stacks of stackBytes, never
// expiring) and bounds the pool to the threads handed work, so that it
// never starts another. The threads that run: 0 when the system refused
// every one.
int startQtPoolThreads(QThreadPool& pool, int wanted, std::size_t stackBytes);

// Whether the threads that the window system and Qt's drawing need at the
// least (its event thread, a D-Bus connection's, one to draw, and room for
// kSpareThreads more: kThreadsToStart at once) can be started now: asked before the
// application is made, since Qt goes on without its event thread when
// the system refuses it, and then answers nothing.
constexpr int kThreadsToStart = 3 + kSpareThreads;
bool threadsCanStart();

// A piece handed to a pool went to a thread that the system refused after
// all: the pool waits for it for good when it is destroyed, so the program
// ends without destroying it.
bool qtPoolLostAPiece();

// Qt's global pool with a thread per core (startQtPoolThreads, stacks of
// kThreadStack), then the
// program's own pool (startThreadPool). False when Qt's pool got no thread
// at all: the program cannot draw and should not go on.
bool startThreads();

}  // namespace Corvale
