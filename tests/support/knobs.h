// The test knobs (model/testknobs.h) kept for a scope: a test sets what it
// needs through testKnobs() and every knob is as before when it ends, also
// when a check fails half-way.
#pragma once

#include "model/testknobs.h"

namespace Corvale {

class KeptKnobs {
public:
    KeptKnobs() : kept_(testKnobs()) {}
    ~KeptKnobs() { testKnobs() = kept_; }
    KeptKnobs(const KeptKnobs&) = delete;
    KeptKnobs& operator=(const KeptKnobs&) = delete;

private:
    TestKnobs kept_;
};

// Every knob back to its default (for a test's cleanup()).
inline void resetTestKnobs() { testKnobs() = TestKnobs(); }

}  // namespace Corvale
