// Rows of bits, 64 to a word: bit x of a row is bit x % 64 of its word
// x / 64 (pixels covered whole, blocks covered whole, cells taken).
#pragma once

#include <algorithm>
#include <cstdint>

namespace Corvale::BitRows {

// Bits lo..hi (0 ≤ lo ≤ hi ≤ 63) of a word.
inline std::uint64_t bitsOf(int lo, int hi)
{
    return (hi - lo == 63 ? ~std::uint64_t(0) : ((std::uint64_t(1) << (hi - lo + 1)) - 1)) << lo;
}

// Bits a..b (0 ≤ a ≤ b) of the row are all set.
inline bool allSet(const std::uint64_t* row, int a, int b)
{
    for (int w = a / 64; w <= b / 64; ++w) {
        const std::uint64_t want = bitsOf(std::max(a, 64 * w) - 64 * w, std::min(b, 64 * w + 63) - 64 * w);
        if ((row[w] & want) != want) return false;
    }
    return true;
}

// Sets bits a..b (0 ≤ a ≤ b) of the row.
inline void set(std::uint64_t* row, int a, int b)
{
    for (int w = a / 64; w <= b / 64; ++w) row[w] |= bitsOf(std::max(a, 64 * w) - 64 * w, std::min(b, 64 * w + 63) - 64 * w);
}

}  // namespace Corvale::BitRows
