#pragma once
// Names of the visible peaks set into the picture above the skyline, each with a thin leader line
// down to its summit, white with a dark outline so that they read on every colour mode.

#include <string>
#include <vector>

#include "core/engine_state.h"

namespace kestal {

class LabelFont;

// Dots, top-left origin.
struct LabelBox {
    int left = 0, top = 0, width = 0, height = 0;
    int Right() const { return left + width; }  // one past the last column
    int Bottom() const { return top + height; } // one past the last row
};
struct LabelRequest {
    int summitX = 0, summitY = 0; // the summit's dot
    int width = 0, height = 0;    // the label's size, outline included
    // A second, flatter layout, tried when the first finds no room (0: none).
    int flatWidth = 0, flatHeight = 0;
};
struct LabelPlacement {
    bool placed = false;
    bool flat = false; // placed in the second layout
    LabelBox box;
};

// Places the labels in the order given (the first wins when space is short): each as low as it can
// stand above the skyline over its columns and above its summit, centred over the summit where the
// picture's edges allow, clear of every label and leader line placed before it. skylineTop holds for
// each column the top row of the ground drawn there (H where there is none). A label that finds no
// room below the picture's top is tried in its flatter layout, and left out if that finds none.
std::vector<LabelPlacement> PlaceLabels(const std::vector<LabelRequest>& requests, int W, int H,
                                        const std::vector<int>& skylineTop);

// The two lines of a peak's label: its name, and under it its height in whole metres.
struct LabelLines {
    std::string name, height;
};
LabelLines PeakLabelLines(const PeakPlace& peak);

// Dot size of the label text for a picture H dots high.
int LabelPixelSize(int H);

// Names the visible peaks of sights in the picture, nearer and higher ones (those that rise higher
// in the view) first, in the planes the drawing mode shows; reads the depth plane for the skyline.
// Returns how many were named.
int DrawPeakLabels(const EngineSettings& settings, ImagePlanes& picture, const std::vector<PeakSight>& sights,
                   const LabelFont& font);

} // namespace kestal
