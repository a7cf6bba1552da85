#pragma once
// What the natural scene keeps for one drawing: the light of the hour, the tables of the sky and
// the air, the ground of the whole view as a height grid (with its water and shadows), and beside
// the picture, for every dot the fill writes, the place of its ground on the grid.

#include <array>
#include <cstdint>
#include <vector>

namespace kestal {

struct NaturalScene {
    bool active = false; // the scene is NATURAL in a colour mode and the sky set-up prepared it

    // The light: the sun's direction (the drawing's own sun with a date, else the fixed morning sun).
    double sunAzimuth = 0;                         // radians from north through east
    double sunAltitude = 0;                        // radians above the horizon
    double sinSunAltitude = 0, cosSunAltitude = 1; // of the sun's altitude
    double eyeHeight = 0;                          // metres above sea level
    double centreBearing = 0, centreElevation = 0; // the picture centre, radians
    double pictureWidth = 1, pictureHeight = 0.5;  // the picture's angles across and up, radians
    float exposure = 1;                            // radiance to the picture's brightness
    std::array<float, 3> skyIrradiance{};          // red, green, blue on a level surface, sun's irradiance 1
    std::array<float, 3> sunwardSky{};             // the part of it from the half of the sky toward the sun
    float snowLine = 2900;                         // metres: snow lies above it (lower on slopes facing north)
    int month = 5;                                 // 1..12: the season of the ground cover

    // Tables of the air, from the eye: see sky/physical_sky.h for their layout.
    std::vector<float> transmittance;           // to the top of the air, by height and direction
    std::vector<float> skyView;                 // the sky's light, by elevation and azimuth from the sun
    std::vector<float> aerial;                  // light and transmission along the line of sight, by distance too
    double aerialDistance = 1;                  // metres: the farthest distance of the aerial table
    std::vector<float> rayleighPhase, miePhase; // by the cosine of the angle to the sun
    std::vector<float> sunlight; // the sun's light by height, red, green, blue every kSunlightStep metres

    // The ground of the view: grid rows firstRow.., columns firstColumn.., row-major from the south.
    int firstRow = 0, rows = 0, firstColumn = 0, columns = 0;
    int stride = 1;                             // grid steps between the nodes kept
    double eyeRow = 0, eyeColumn = 0;           // the eye's place on the drawing's grid
    double rowMetres = 250, columnMetres = 250; // metres between the nodes kept, north-south and east-west
    std::vector<float> heights;                 // metres
    std::vector<float> shadowDepth;  // metres the node lies below the light grazing the ground toward the sun
    std::vector<std::uint8_t> water; // 1 where the node lies on a flat connected patch (a lake, the sea)

    // Beside the picture, W x H dots from the bottom row: the grid place of the ground drawn at
    // each dot, and the upper edge (rows, continuous) of the triangle that wrote it at its column.
    int width = 0, height = 0;
    std::vector<float> gridRow, gridColumn, edgeTop;
};

} // namespace kestal
