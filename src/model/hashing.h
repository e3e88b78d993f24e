// Small hashing steps for checks that something changed (sprite caches,
// the stereonet's plane fingerprint).
#pragma once

#include <cstdint>
#include <cstring>

namespace Corvale {

// splitmix64's finaliser: every bit of the input reaches every bit out.
inline std::uint64_t mix64(std::uint64_t x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

// The bits of a double, as they stand.
inline std::uint64_t bitsOf(double v)
{
    std::uint64_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

}  // namespace Corvale
