#pragma once
// The natural scene: the landscape as a photograph of it looks. The sweep draws the terrain as
// for every scene and keeps, for every dot it writes, the grid place of its ground (BandCanvas
// ::KeepGroundPlace); afterwards
// each ground dot is coloured from its place: the ground cover of its height, slope, aspect and
// season, water on flat connected patches, the sun's light with the shadows the terrain casts,
// the sky's light, and the air between it and the eye. Skyline and ridge edges are blended by
// the part of each dot the nearer ground covers.

#include <array>

#include "core/engine_state.h"

namespace kestal {

// Before the sweep: reads the ground of the view into the natural scene's height grid, finds its
// water and the shadows of the hour, and gives the picture its planes of ground places and its
// depth plane. Does nothing unless the sky set-up prepared the natural scene.
void PrepareNaturalGround(Engine& engine);

// After the sweep: colours every ground dot and blends the edges of the ground against the sky
// and against farther ground.
void ShadeNaturalScene(Engine& engine);

// The ground cover of the natural scene, linear reflectance (red, green, blue).
struct GroundCover {
    const char* what;
    std::array<float, 3> albedo;
};
// What covers ground at height metres with slope (radians) facing a direction whose cosine from
// north is facesNorth (1 a slope facing north, -1 south), in a month (1..12) under the snow line;
// detail, -1..1, is the ground's own variation at its place.
std::array<float, 3> GroundAlbedo(double height, double slope, double facesNorth, int month, double snowLine,
                                  double detail);

} // namespace kestal
