// A colour as the program keeps it: 24-bit RGB, 0xRRGGBB.
#pragma once

#include <cstdint>

namespace Corvale {

using Color = std::uint32_t;

}  // namespace Corvale
