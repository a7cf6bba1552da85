#pragma once
// The natural scene's sky and air: single scattering of sunlight by the air's molecules (Rayleigh)
// and its haze (Mie), with the ozone's absorption, over a spherical Earth. The light that reaches
// the eye is tabulated once per drawing: the transmission to the top of the air by height and
// direction, the sky by elevation and azimuth from the sun, and for the terrain the light scattered
// into the line of sight and the transmission along it by elevation, azimuth and distance.

#include <array>
#include <cstdint>
#include <vector>

#include "core/engine_state.h"

namespace kestal {

using Radiance = std::array<float, 3>; // red, green, blue; the sun's irradiance outside the air is 1

// The light of the hour for the natural scene: the sun's direction and the air's haze set the
// tables, the exposure and the sky's light on level ground. farthest: metres of the aerial table.
void PrepareNaturalAir(NaturalScene& natural, double turbidity, double farthest, int threads);

// What the air lets through from a place at height metres toward a direction whose sine of
// elevation is mu, up to the top of the air (0 when the Earth is in the way).
Radiance TransmissionToSpace(const NaturalScene& natural, double height, double mu);

// A direction from the eye: elevation and azimuth from the sun (radians), with the cosines and the
// sine the tables need and its places in the sky's and the air's tables, worked out once for a
// picture row or column (LookOf; a look combined from a row's and a column's takes the elevation's
// fields from the one and the azimuth's from the other).
struct Look {
    double elevation = 0, cosElevation = 1, sinElevation = 0;
    double azimuthFromSun = 0, cosAzimuth = 1;
    double skyElevationIndex = 0, airElevationIndex = 0; // by elevation
    double skyAzimuthIndex = 0, airAzimuthIndex = 0;     // by azimuth from the sun
};
Look LookOf(double elevation, double azimuthFromSun);
// A look in the elevation of row and the azimuth of column.
Look LookAcross(const Look& row, const Look& column);

// The sky's light seen from the eye in a direction.
Radiance SkyLight(const NaturalScene& natural, const Look& look);

// Along the line of sight at elevation and azimuth from the sun, over distance metres: the light
// scattered into it and what it lets through.
struct AirBetween {
    Radiance inscattered{};
    Radiance transmission{1, 1, 1};
};
// The air's table taken at a picture row's elevation (by azimuth from the sun and distance), so
// that each dot of the row reads it from a small block that stays in the cache.
using AirRow = std::vector<float>;
void AirRowOf(const NaturalScene& natural, const Look& row, AirRow& table);
AirBetween AirAlong(const NaturalScene& natural, const AirRow& row, const Look& look, double distance);

// The sun's light reaching a place at height metres, per unit of the irradiance outside the air.
Radiance SunlightAt(const NaturalScene& natural, double height);

// The picture's byte of a radiance channel: exposed, toned like a photograph and dithered by
// dither (-0.5..0.5 of a step).
int PictureByte(const NaturalScene& natural, float radiance, float dither);
// The three bytes of a dot's radiance with its dither, each as PictureByte gives it.
std::array<std::uint8_t, 3> PictureBytes(const NaturalScene& natural, const Radiance& radiance,
                                         const std::array<float, 3>& dither);

// Dither values in -0.5..0.5 for the red, green and blue of the dot (column, row), the same for
// every drawing.
std::array<float, 3> DotDither(int column, int row);

// Paints every sky dot of the picture from the tables (the sun, moon, planets and stars follow).
void PaintNaturalSky(Engine& engine, int threads);

// Without a date the natural scene is lit by a fixed mid-morning sun: from the east-south-east,
// 35 degrees high.
constexpr double kMorningSunAzimuthDegrees = 120, kMorningSunAltitudeDegrees = 35;

// The natural scene's season: the local (Japan) month of a day number, 1..12.
int MonthOfDayNumber(double dayNumber);
// The snow line of a month, metres: the season's snow on the mountains of central Japan.
float SeasonSnowLine(int month);

// Paints the sun's disc (radius in radians) over the sky of a dated natural drawing, in the colour
// the air gives its light, its rim blended.
void PaintNaturalSunDisc(Engine& engine, double discRadius);

// Sets up the natural scene for a drawing in colour: its light (the drawing's sun, azimuth and
// altitude in radians, when it has a date, else the morning sun), season, air and sky tables, and
// paints its sky. centreBearing, centreElevation: the picture centre, radians.
void SetUpNaturalSky(Engine& engine, double sunAzimuth, double sunAltitude, double centreBearing,
                     double centreElevation);

} // namespace kestal
