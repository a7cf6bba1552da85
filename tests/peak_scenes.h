#pragma once
// A small landscape with named summits for the tests of peaks in the picture.

#include <cmath>
#include <string>

#include "core/engine_state.h"
#include "tests/independent_sight.h"
#include "tests/render_scene.h"

namespace kestal::peak_test {

// Latitude and longitude of the 250 m grid node nearest to a place (nodes sit at cell centres).
inline double NodeLatitude(double latitude) { return (std::floor((latitude - 34) * 480) + 0.5) / 480 + 34; }
inline double NodeLongitude(double longitude) { return (std::floor(longitude * 320) + 0.5) / 320; }

inline double Bump(double latitude, double longitude, double centreLatitude, double centreLongitude, double radius) {
    const double north = (latitude - centreLatitude) * 111000;
    const double east = (longitude - centreLongitude) * 111000 * std::cos(independent::Radians(centreLatitude));
    return std::exp(-(north * north + east * east) / (radius * radius));
}

// The scene: the eye 10 m above a plain at 100 m, facing north over a ridge 10 km away; behind it a
// low summit 20 km away that the ridge hides, a high summit 30 km away that rises above the ridge,
// and a very high summit 60 km away, beyond the farthest distance of 40 km.
struct ThreeSummits {
    const double eyeLatitude = 35.9, eyeLongitude = 138.5;
    PeakPlace hidden{"隠れ岳", NodeLatitude(35.9 + 20 / 111.0), NodeLongitude(138.5 - 0.03), 1000};
    PeakPlace beyond{"遠見山", NodeLatitude(35.9 + 60 / 111.0), NodeLongitude(138.5 + 0.05), 3500};
    PeakPlace inView{"高嶺", NodeLatitude(35.9 + 30 / 111.0), NodeLongitude(138.5 + 0.09), 3000};
    const double ridgeLatitude = 35.9 + 10 / 111.0;

    double Height(double latitude, double longitude) const {
        const double across = (latitude - ridgeLatitude) * 111000;
        double h = 100 + 600 * std::exp(-across * across / (1500.0 * 1500.0));
        for (const PeakPlace* peak : {&hidden, &beyond, &inView})
            h += (peak->height - 100) * Bump(latitude, longitude, peak->latitude, peak->longitude, 1500);
        return h;
    }
    render_test::SceneOptions Options(DrawMode mode) const {
        render_test::SceneOptions options;
        options.latitude = eyeLatitude;
        options.longitude = eyeLongitude;
        options.bearing = 0;
        options.centreElevation = 0;
        options.farthest = 40000;
        options.mode = mode;
        return options;
    }
    void Write(const std::string& folder) const {
        render_test::WriteSemTerrain(folder, 35.7, 36.6, 138.2, 138.9,
                                     [this](double lat, double lon) { return Height(lat, lon); });
    }
};

} // namespace kestal::peak_test
