// What a fuzzed reader must leave: either the model as it was (a refused
// file) or a model that keeps its invariants with every number finite.
#pragma once

#include "files/modelsnapshot.h"
#include "model/corvale.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace FuzzCheck {

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void invariants()
{
    using namespace Corvale;
    if (static_cast<std::int64_t>(plane.size()) != nPlanes + 1) fail("plane.size() != nPlanes + 1");
    for (double x : ModelSnapshot::numbers())
        if (!std::isfinite(x)) fail("a number of the model is not finite");
    for (std::int64_t s : selectedPlanes)
        if (s < 1 || s > nPlanes) fail("the selection names a missing plane");
}

}  // namespace FuzzCheck
