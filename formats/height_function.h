#pragma once
// What the format writers sample: a height, or a colour, at a place.

#include <cstdint>
#include <functional>

namespace kestal {

// Height in metres at latitude and longitude in decimal degrees (north and east positive) on the
// file's own datum; NaN writes "no data".
using HeightFunction = std::function<double(double latitude, double longitude)>;
// Colour (blue, green, red) at latitude and longitude; for the LANDSAT pictures.
struct Bgr {
    std::uint8_t blue, green, red;
};
using ColourFunction = std::function<Bgr(double latitude, double longitude)>;

} // namespace kestal
