// Times the stress resolution (every output) on 10^6 planes with random
// unit poles. Prints "planes_per_second N" with the machine's cores and
// "planes_per_second_1core N" on one thread.
#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/testknobs.h"
#include "mohr/stressonplane.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

int main()
{
    using namespace Corvale;
    using Module1_GenStructure::kDeg;
    // Planes are numbered from 1, so the loop below fills plane[1] to plane[kPlanes].
    constexpr std::int64_t kPlanes = 1000000;

    resetModel();
    sig[1].magnitude = 100;
    sig[2].magnitude = 50;
    sig[3].magnitude = 20;
    // A general rotation: 30° about down, then 40° about the new east axis.
    const double a = 30 / kDeg, b = 40 / kDeg;
    // The two rotations are multiplied as rz·rx into the 1-based TransMatGeo.
    const double rz[3][3] = {{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}};
    const double rx[3][3] = {{1, 0, 0}, {0, std::cos(b), -std::sin(b)}, {0, std::sin(b), std::cos(b)}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += rz[i][k] * rx[k][j];
            TransMatGeo[i + 1][j + 1] = s;
        }

    setPlaneCount(kPlanes);
    std::mt19937_64 rng(12345);
    std::normal_distribution<double> nd;
    for (std::int64_t i = 1; i <= kPlanes; ++i) {
        // Three independent normal components, divided by their length, give a direction spread
        // evenly over the sphere; acos of each component is that direction's angle to an axis, in
        // degrees.
        double v[3] = {nd(rng), nd(rng), nd(rng)};
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        plane[i].sig1Angle = std::acos(v[0] / len) * kDeg;
        plane[i].sig2Angle = std::acos(v[1] / len) * kDeg;
        plane[i].sig3Angle = std::acos(v[2] / len) * kDeg;
    }

    // Adding up the shear of the middle plane keeps each run's result in use, and it is printed.
    double checksum = 0;
    auto median = [&](int threads) {
        // A thread count of 0 runs on all cores and 1 on one thread.
        testKnobs().resolutionThreads = threads;
        std::vector<double> seconds;
        for (int run = 0; run < 7; ++run) {
            const auto t0 = std::chrono::steady_clock::now();
            CalcStressOnPlane();
            const auto t1 = std::chrono::steady_clock::now();
            seconds.push_back(std::chrono::duration<double>(t1 - t0).count());
            checksum += plane[kPlanes / 2].shear;
        }
        std::sort(seconds.begin(), seconds.end());
        // With seven sorted runs this is index 3, the fourth fastest.
        return seconds[seconds.size() / 2];
    };
    const double all = median(0);
    const double one = median(1);
    std::printf("checksum %.6f\n", checksum);
    // For example, a median of 0.5 s gives 2000000 planes per second.
    std::printf("planes_per_second %.0f\n", kPlanes / all);
    std::printf("planes_per_second_1core %.0f\n", kPlanes / one);
    return 0;
}
