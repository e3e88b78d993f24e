// Planes as fracture data come: two tight sets, half of the planes in each,
// one about strike 45° dip 70°, the other about strike 160° dip 35°, each
// spread by a normal scatter of 2° (fixed seed), dips kept within 0..90.
// Shared by the benchmarks and the tests that draw such planes.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>

namespace benchsets {

class TwoSets {
public:
    explicit TwoSets(unsigned seed = 2024) : rng_(seed) {}
    // The next plane's strike (0..360) and dip (0..90), degrees.
    void next(double& strike, double& dip)
    {
        const bool first = pick_(rng_);
        strike = (first ? 45.0 : 160.0) + scatter_(rng_);
        dip = std::clamp((first ? 70.0 : 35.0) + scatter_(rng_), 0.0, 90.0);
        strike = std::fmod(strike + 360.0, 360.0);
    }

private:
    std::mt19937 rng_;
    std::bernoulli_distribution pick_{0.5};
    std::normal_distribution<double> scatter_{0.0, 2.0};
};

}  // namespace benchsets
