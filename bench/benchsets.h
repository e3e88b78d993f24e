// Planes as fracture data come, each kind from a fixed seed, strikes within
// 0..360 and dips kept within 0..90. Shared by the benchmarks and the tests
// that draw such planes.
//  - TwoSets: two tight sets, half of the planes in each, one about strike
//    45° dip 70°, the other about strike 160° dip 35°, each spread by a
//    normal scatter of 2°.
//  - ThreeSets: three sets, a third of the planes in each: 030/80 ±6°,
//    120/65 ±8° and 075/30 ±5° (strike/dip, each angle spread evenly within
//    the ± bound).
//  - TightSet: one set, every plane within about 1° of 045/60 (strike and
//    dip each spread evenly within ±0.7°), as a single joint set or a fault
//    zone gives.
//  - Flat: sub-horizontal bedding, the commonest plane data there is: strike
//    even over 0..360 to 0.01°, dip even over 0..1 to 0.001°.
//  - Close: two sets half a degree apart, half of the planes in each, the
//    sets taking turns: strike 44.75..45.25 / dip 59.75..60.25 and strike
//    45.25..45.75 / dip 60.25..60.75, even, to 0.001°.
//  - Vertical: one set across north, strike 359..1 and dip 89..90, even, to
//    0.001°.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <string_view>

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

// Sets of planes about given strikes and dips, each angle spread evenly
// within ± its set's bound, the sets taking turns.
class EvenSets {
public:
    struct Set {
        double strike, dip, spread;
    };
    template <int N>
    EvenSets(const Set (&sets)[N], unsigned seed) : sets_(sets), count_(N), rng_(seed)
    {
    }
    void next(double& strike, double& dip)
    {
        const Set& s = sets_[turn_];
        turn_ = (turn_ + 1) % count_;
        std::uniform_real_distribution<double> spread(-s.spread, s.spread);
        strike = std::fmod(s.strike + spread(rng_) + 360.0, 360.0);
        dip = std::clamp(s.dip + spread(rng_), 0.0, 90.0);
    }

private:
    const Set* sets_;
    int count_;
    int turn_ = 0;
    std::mt19937 rng_;
};

inline constexpr EvenSets::Set kThreeSets[] = {{30, 80, 6}, {120, 65, 8}, {75, 30, 5}};
inline constexpr EvenSets::Set kTightSet[] = {{45, 60, 0.7}};

class ThreeSets : public EvenSets {
public:
    explicit ThreeSets(unsigned seed = 2025) : EvenSets(kThreeSets, seed) {}
};

class TightSet : public EvenSets {
public:
    explicit TightSet(unsigned seed = 2026) : EvenSets(kTightSet, seed) {}
};

// Planes whose strike and dip are each spread evenly over a range and kept
// to a step (0.01° say), the ranges taking turns. A strike range may cross
// north (359..361 is 359..1).
class EvenRanges {
public:
    struct Range {
        double strikeFrom, strikeTo, strikeStep, dipFrom, dipTo, dipStep;
    };
    template <int N>
    EvenRanges(const Range (&ranges)[N], unsigned seed) : ranges_(ranges), count_(N), rng_(seed)
    {
    }
    void next(double& strike, double& dip)
    {
        const Range& r = ranges_[turn_];
        turn_ = (turn_ + 1) % count_;
        strike = std::fmod(stepped(r.strikeFrom, r.strikeTo, r.strikeStep) + 360.0, 360.0);
        dip = std::clamp(stepped(r.dipFrom, r.dipTo, r.dipStep), 0.0, 90.0);
    }

private:
    double stepped(double from, double to, double step)
    {
        std::uniform_real_distribution<double> even(from, to);
        return std::round(even(rng_) / step) * step;
    }
    const Range* ranges_;
    int count_;
    int turn_ = 0;
    std::mt19937 rng_;
};

inline constexpr EvenRanges::Range kFlat[] = {{0, 360, 0.01, 0, 1, 0.001}};
inline constexpr EvenRanges::Range kClose[] = {{44.75, 45.25, 0.001, 59.75, 60.25, 0.001},
                                               {45.25, 45.75, 0.001, 60.25, 60.75, 0.001}};
inline constexpr EvenRanges::Range kVertical[] = {{359, 361, 0.001, 89, 90, 0.001}};

// The orientation mixes the benchmarks run on, and the suffix each one's
// lines carry before the unit ("" for random planes).
enum class Mix { Random, TwoSets, ThreeSets, TightSet, Flat, Close, Vertical };

inline const char* suffix(Mix mix)
{
    switch (mix) {
    case Mix::TwoSets: return "_sets";
    case Mix::ThreeSets: return "_three";
    case Mix::TightSet: return "_tight";
    case Mix::Flat: return "_flat";
    case Mix::Close: return "_close";
    case Mix::Vertical: return "_vert";
    case Mix::Random: break;
    }
    return "";
}

// The mix's suffix without its "_": the word that names it on a command
// line ("" for random planes).
inline const char* word(Mix mix)
{
    const char* s = suffix(mix);
    return *s ? s + 1 : s;
}

// The mixes other than random planes.
inline constexpr Mix kMixes[] = {Mix::TwoSets, Mix::ThreeSets, Mix::TightSet, Mix::Flat, Mix::Close, Mix::Vertical};

// The mix a word names (word()), random planes for any other word.
inline Mix named(const char* w)
{
    for (const Mix mix : kMixes)
        if (std::string_view(w) == word(mix)) return mix;
    return Mix::Random;
}

// Calls `take(strike, dip)` for `count` planes of the mix (not Random).
template <class Take>
void generate(Mix mix, int count, Take take)
{
    double strike = 0, dip = 0;
    if (mix == Mix::TwoSets) {
        TwoSets source;
        for (int i = 1; i <= count; ++i) source.next(strike, dip), take(i, strike, dip);
    } else if (mix == Mix::ThreeSets) {
        ThreeSets source;
        for (int i = 1; i <= count; ++i) source.next(strike, dip), take(i, strike, dip);
    } else if (mix == Mix::TightSet) {
        TightSet source;
        for (int i = 1; i <= count; ++i) source.next(strike, dip), take(i, strike, dip);
    } else if (mix != Mix::Random) {
        EvenRanges source = mix == Mix::Flat    ? EvenRanges(kFlat, 2027)
                            : mix == Mix::Close ? EvenRanges(kClose, 2028)
                                                : EvenRanges(kVertical, 2029);
        for (int i = 1; i <= count; ++i) source.next(strike, dip), take(i, strike, dip);
    }
}

}  // namespace benchsets
