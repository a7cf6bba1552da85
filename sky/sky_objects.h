#pragma once
// The sun, the moon, the planets and the bright stars painted into the freshly painted sky.

#include <array>
#include <optional>
#include <span>

#include "core/engine_state.h"
#include "sky/precise_sky.h"
#include "sky/sky_positions.h"

namespace kestal {

// How horizontal positions map to picture dots.
struct SkyFrame {
    int W = 0, H = 0;      // picture size in dots
    double Hs = 0, Vs = 0; // dots per radian
    double e0 = 0;         // picture-centre elevation, radians
    double a0 = 0;         // picture-centre bearing from north through east, radians
};

// What the sky set-up hands over for the objects of one drawing.
struct SkyObjectsInput {
    ObserverTime observer;
    HorizontalPosition sun, moon;
    double moonAge = 0;    // days, 0 to a synodic month
    double t = 0;          // series time, days
    double viewHeight = 0; // metres above sea level
    // The precise sky of the date, or null for the system's series: then its planets and stars,
    // disc sizes and the moon's phase and lit side replace those of the series.
    const PreciseSky* precise = nullptr;
};

struct PictureDot {
    int x = 0, y = 0; // column, row from the bottom
};

// The dot of a horizontal position, or nothing when it falls outside the picture or on its first
// row or column.
std::optional<PictureDot> ProjectSkyObject(const SkyFrame& frame, const HorizontalPosition& position);

// The 104 catalogue objects, mostly the brightest stars, in the order they are painted.
std::span<const SkyPosition> StarCatalogue();
// Their proper motions, in the same order.
std::span<const StarMotion> StarMotions();

// The brightness of a dot for a magnitude; negative for objects too faint to be seen.
int StarDotBrightness(double magnitude);
// Whether a point of the moon's disc is lit; longitude runs from 0 at the limb the light reaches
// first to pi at the other.
bool MoonPointLit(double longitude, double moonAge);

// A dot of the given magnitude at (x, y): brightens the pixel when the dot outshines its blue and red.
void PaintStarDot(ImagePlanes& picture, int x, int y, double magnitude);

// Whether a point (x right, y up, in disc radii) of the moon's disc is lit, the sun standing in the
// direction (towardX, towardY) from the moon on the sky and phaseAngle (radians) away from the
// observer as seen from the moon.
bool MoonDiscPointLit(double x, double y, double towardX, double towardY, double phaseAngle);

// Sun disc, moon disc, and while the sun is down the planets and the catalogue objects.
void PaintSkyObjects(ImagePlanes& picture, const std::array<float, 3>& sunLight, const SkyFrame& frame,
                     const SkyObjectsInput& input);

} // namespace kestal
