#include "picture/peak_labels.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "core/depth_plane.h"
#include "core/numbers.h"
#include "picture/text_raster.h"

namespace kestal {
namespace {

constexpr int kSkylineGap = 4; // dots between a label and the ground or summit below it
constexpr int kLabelGap = 1;   // dots kept free around a label
constexpr int kOutline = 1;    // dots of dark outline around the text
constexpr int kShiftStep = 4;  // dots between the places a label may take across

bool Overlap(const LabelBox& a, const LabelBox& b, int gap) {
    return a.left < b.Right() + gap && b.left < a.Right() + gap && a.top < b.Bottom() + gap && b.top < a.Bottom() + gap;
}

// The leader line of a placed label: one column wide, from under the label down to above the summit.
LabelBox Leader(const LabelRequest& request, const LabelBox& box) {
    return {request.summitX, box.Bottom(), 1, std::max(0, request.summitY - box.Bottom())};
}

} // namespace

std::vector<LabelPlacement> PlaceLabels(const std::vector<LabelRequest>& requests, int W, int H,
                                        const std::vector<int>& skylineTop) {
    std::vector<LabelPlacement> placements(requests.size());
    std::vector<LabelBox> labels, leaders;
    auto skyline = [&](int column) {
        if (column < 0 || static_cast<std::size_t>(column) >= skylineTop.size()) return H;
        return skylineTop[static_cast<std::size_t>(column)];
    };
    // Summits of the picture's columns, summed from the left: summitsLeftOf[x] counts columns < x.
    std::vector<int> summitsLeftOf(static_cast<std::size_t>(W) + 1, 0);
    for (const LabelRequest& request : requests)
        if (request.summitX >= 0 && request.summitX < W) ++summitsLeftOf[static_cast<std::size_t>(request.summitX) + 1];
    for (std::size_t x = 1; x < summitsLeftOf.size(); ++x) summitsLeftOf[x] += summitsLeftOf[x - 1];
    auto SummitsUnder = [&](int left, int right) {
        return summitsLeftOf[static_cast<std::size_t>(right)] - summitsLeftOf[static_cast<std::size_t>(left)];
    };
    auto clearOfOthers = [&](const LabelBox& box, const LabelBox& leader) {
        for (const LabelBox& other : labels)
            if (Overlap(box, other, kLabelGap) || (leader.height > 0 && Overlap(leader, other, 0))) return false;
        for (const LabelBox& other : leaders)
            if (other.height > 0 && Overlap(box, other, 0)) return false;
        return true;
    };
    // Tries one layout of request i; true when it found a place.
    auto tryPlace = [&](std::size_t i, int width, int height) {
        const LabelRequest& request = requests[i];
        if (width <= 0 || height <= 0 || width > W) return false;
        // The places the label may take across: centred over its summit, or shifted either way in
        // steps while the summit stays under it, nearest the centre first; each as low as the
        // skyline under it allows.
        struct Across {
            int left, lowestTop;
        };
        std::vector<Across> candidates;
        const int centred = request.summitX - width / 2;
        for (int step = 0; step <= width / 2; step += kShiftStep) {
            for (int sign : {-1, 1}) {
                if (step == 0 && sign == 1) continue;
                const int left = std::clamp(centred + sign * step, 0, W - width);
                if (request.summitX < left || request.summitX >= left + width) continue;
                int lowestBottom = request.summitY;
                for (int column = left; column < left + width; ++column)
                    lowestBottom = std::min(lowestBottom, skyline(column));
                candidates.push_back({left, lowestBottom - kSkylineGap - height});
            }
        }
        int highestStart = -1;
        for (const Across& candidate : candidates) highestStart = std::max(highestStart, candidate.lowestTop);
        // First without covering another peak's summit (a label still to come there could then
        // never reach its own with a leader line), then, if that finds no room, covering them.
        for (bool spareOthers : {true, false}) {
            for (int top = highestStart; top >= 0; --top) {
                for (const Across& candidate : candidates) {
                    if (top > candidate.lowestTop) continue;
                    if (spareOthers && SummitsUnder(candidate.left, candidate.left + width) > 1) continue;
                    const LabelBox box{candidate.left, top, width, height};
                    const LabelBox leader = Leader(request, box);
                    if (!clearOfOthers(box, leader)) continue;
                    placements[i].placed = true;
                    placements[i].box = box;
                    labels.push_back(box);
                    leaders.push_back(leader);
                    return true;
                }
            }
        }
        return false;
    };
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const LabelRequest& request = requests[i];
        if (request.summitX < 0 || request.summitX >= W) continue;
        if (tryPlace(i, request.width, request.height)) continue;
        if (request.flatWidth > 0 && tryPlace(i, request.flatWidth, request.flatHeight)) placements[i].flat = true;
    }
    return placements;
}

LabelLines PeakLabelLines(const PeakPlace& peak) { return {peak.name, std::to_string(NearestInt(peak.height)) + "m"}; }

int LabelPixelSize(int H) { return std::clamp(H / 25, 12, 18); }

namespace {

// Two lines set one under the other, each centred.
TextMask Stacked(const TextMask& upper, const TextMask& lower) {
    TextMask mask;
    mask.width = std::max(upper.width, lower.width);
    mask.height = upper.height + lower.height;
    mask.coverage.assign(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height), 0);
    auto copy = [&](const TextMask& line, int top) {
        const int left = (mask.width - line.width) / 2;
        for (int y = 0; y < line.height; ++y)
            for (int x = 0; x < line.width; ++x)
                mask.coverage[static_cast<std::size_t>(top + y) * static_cast<std::size_t>(mask.width) +
                              static_cast<std::size_t>(left + x)] = line.At(x, y);
    };
    copy(upper, 0);
    copy(lower, upper.height);
    return mask;
}

// Moves a plane byte toward a target by coverage (0..255).
std::uint8_t Blend(std::uint8_t value, int target, int coverage) {
    return static_cast<std::uint8_t>(NearestInt(value + (target - value) * coverage / 255.0));
}

// Paints dot (x, y) (top-left origin) toward white (light) or black in the planes the mode shows.
void PaintDot(const EngineSettings& settings, ImagePlanes& picture, int x, int y, bool light, int coverage) {
    if (coverage <= 0 || x < 0 || x >= settings.W || y < 0 || y >= settings.H) return;
    const auto row = static_cast<std::size_t>(settings.H - 1 - y), column = static_cast<std::size_t>(x);
    switch (settings.drawMode) {
    case DrawMode::LineDrawing:
        // Two colours only: a plane byte of 0 is a white dot.
        if (coverage >= 128 && !picture.blue[row].empty()) picture.blue[row][column] = light ? 0 : 255;
        break;
    case DrawMode::Monochrome:
    case DrawMode::Infrared:
        if (!picture.green[row].empty())
            picture.green[row][column] = Blend(picture.green[row][column], light ? 255 : 0, coverage);
        break;
    default:
        for (auto* plane : {&picture.red, &picture.green, &picture.blue}) {
            if (!(*plane)[row].empty()) (*plane)[row][column] = Blend((*plane)[row][column], light ? 255 : 0, coverage);
        }
        break;
    }
}

// The sketch file shows how much each dot differs from the dot below it, so a label is set there
// as differences: walking up each column, a dot steps away from the one below by as much as it
// should be dark (dark text on the white sketch), and keeps its value where it should be white.
// Where the label ends at its top the column returns to the sky's value in one step, which shows
// as a faint line over the label.
constexpr double kSketchStep = 255.0 / 3.5; // a step of all three planes that the sketch shows black

void SketchColumn(const EngineSettings& settings, ImagePlanes& picture, int x, int bottom, int top,
                  const std::function<int(int y)>& coverage) {
    if (x < 0 || x >= settings.W) return;
    auto planeRow = [&](int y) { return static_cast<std::size_t>(settings.H - 1 - y); };
    const auto column = static_cast<std::size_t>(x);
    int previous =
        bottom < settings.H && !picture.green[planeRow(bottom)].empty() ? picture.green[planeRow(bottom)][column] : 255;
    for (int y = bottom - 1; y >= top; --y) {
        if (y < 0 || y >= settings.H) continue;
        const int step = NearestInt(coverage(y) * kSketchStep / 255);
        const int value = previous + step <= 255 ? previous + step : previous - step;
        for (auto* plane : {&picture.red, &picture.green, &picture.blue})
            if (!(*plane)[planeRow(y)].empty()) (*plane)[planeRow(y)][column] = static_cast<std::uint8_t>(value);
        previous = value;
    }
}

void SketchLabel(const EngineSettings& settings, ImagePlanes& picture, const LabelBox& box, const TextMask& mask,
                 const LabelRequest& request) {
    SketchColumn(settings, picture, request.summitX, request.summitY - 1, box.Bottom(), [](int) { return 255; });
    for (int x = box.left; x < box.Right(); ++x) {
        SketchColumn(settings, picture, x, box.Bottom(), box.top,
                     [&](int y) { return mask.At(x - box.left - kOutline, y - box.top - kOutline); });
    }
}

} // namespace

int DrawPeakLabels(const EngineSettings& settings, ImagePlanes& picture, const std::vector<PeakSight>& sights,
                   const LabelFont& font) {
    const int W = settings.W, H = settings.H;
    std::vector<const PeakSight*> visible;
    for (const PeakSight& sight : sights)
        if (sight.visible) visible.push_back(&sight);
    std::stable_sort(visible.begin(), visible.end(),
                     [](const PeakSight* a, const PeakSight* b) { return a->elevation > b->elevation; });

    // The skyline: the top row of the ground drawn in each column.
    std::vector<int> skylineTop(static_cast<std::size_t>(W), H);
    for (int column = 0; column < W; ++column) {
        for (int row = H - 1; row >= 0; --row) {
            if (DepthAt(picture, row, column) != kNoGround) {
                skylineTop[static_cast<std::size_t>(column)] = H - 1 - row;
                break;
            }
        }
    }

    // Each label in two lines, or, where that finds no room under the picture's top, in one.
    std::vector<TextMask> masks, flatMasks;
    std::vector<LabelRequest> requests;
    for (const PeakSight* sight : visible) {
        const LabelLines lines = PeakLabelLines(sight->peak);
        masks.push_back(Stacked(font.Render(lines.name), font.Render(lines.height)));
        flatMasks.push_back(font.Render(lines.name + " " + lines.height));
        requests.push_back({NearestInt(sight->labelX), NearestInt(sight->labelY), masks.back().width + 2 * kOutline,
                            masks.back().height + 2 * kOutline, flatMasks.back().width + 2 * kOutline,
                            flatMasks.back().height + 2 * kOutline});
    }
    const std::vector<LabelPlacement> placements = PlaceLabels(requests, W, H, skylineTop);

    int named = 0;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        if (!placements[i].placed) continue;
        ++named;
        const LabelBox& box = placements[i].box;
        const TextMask& mask = placements[i].flat ? flatMasks[i] : masks[i];
        const LabelRequest& request = requests[i];
        if (settings.drawMode == DrawMode::Sketch) {
            SketchLabel(settings, picture, box, mask, request);
            continue;
        }
        // The leader line, with a dark dot on each side.
        for (int y = box.Bottom(); y < request.summitY - 1; ++y) {
            PaintDot(settings, picture, request.summitX - 1, y, false, 160);
            PaintDot(settings, picture, request.summitX + 1, y, false, 160);
            PaintDot(settings, picture, request.summitX, y, true, 255);
        }
        // The outline: the text's coverage spread by a dot in every direction, then the text.
        for (int y = 0; y < box.height; ++y) {
            for (int x = 0; x < box.width; ++x) {
                int spread = 0;
                for (int dy = -kOutline; dy <= kOutline; ++dy)
                    for (int dx = -kOutline; dx <= kOutline; ++dx)
                        spread = std::max(spread, int(mask.At(x - kOutline + dx, y - kOutline + dy)));
                PaintDot(settings, picture, box.left + x, box.top + y, false, spread);
            }
        }
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x)
                PaintDot(settings, picture, box.left + kOutline + x, box.top + kOutline + y, true, mask.At(x, y));
    }
    return named;
}

} // namespace kestal
