#pragma once
// A synthetic landscape around 35° N 138° E, invented for the sample data: ridged mountain ranges
// with valleys between them, a high range running north through 35°40′ N 138°14′ E, a tall volcano
// cone, a few flat lakes at heights the renderer paints as water, and the sea where the land ends.
// It is deterministic: the same position always gives the same height.

#include <vector>

namespace kestal::tools {

// A flat lake: every point within radius of the centre lies at exactly level.
struct SampleLake {
    double latitude, longitude; // degrees, WGS84
    double level;               // metres; a height the renderer recognises as a lake surface
    double radius;              // kilometres
};

class SampleLandscape {
public:
    SampleLandscape();
    // Height in metres at a WGS84 position in decimal degrees; NaN on the sea.
    double Height(double latitude, double longitude) const;
    const std::vector<SampleLake>& Lakes() const { return lakes_; }

private:
    // The landscape before the lakes and the two viewpoint corrections.
    double Relief(double x, double y) const;

    std::vector<SampleLake> lakes_;
    // Added at the summit of the high range so that it stands just below the main form's eye
    // height, and at the default viewpoint so that it stands on an open hill; metres.
    double summitCorrection_ = 0;
    double hillCorrection_ = 0;
};

// Heights of the model as the GSI mesh files hold them: the files are on the Tokyo-datum grid, and
// the engine moves every node by +12″ of latitude and −12″ of longitude when it draws, so the node
// at (latitude, longitude) of the file carries the model's height at the shifted position.
double SampleHeightOnTokyoGrid(const SampleLandscape& landscape, double latitude, double longitude);

} // namespace kestal::tools
