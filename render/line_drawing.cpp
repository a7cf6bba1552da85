#include "render/line_drawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/depth_plane.h"
#include "core/numbers.h"
#include "render/view_geometry.h"

namespace kestal {
namespace {

constexpr std::uint8_t kLineDot = 0, kBackground = 255;

bool InPicture(const EngineSettings& settings, int x, int y) {
    return x >= settings.Xoff && x <= settings.Xoff + settings.W - 1 && y >= settings.Yoff &&
           y <= settings.Yoff + settings.H - 1;
}

std::vector<std::uint8_t>& BlueRow(Engine& engine, int y) {
    return engine.picture.blue[static_cast<std::size_t>(y - engine.settings.Yoff)];
}

void SetDot(Engine& engine, int x, int y, std::uint8_t value) {
    std::vector<std::uint8_t>& row = BlueRow(engine, y);
    if (!row.empty()) row[static_cast<std::size_t>(x - engine.settings.Xoff)] = value;
}

// The ground of an edge at dot (x, y): where the line is drawn, and below it where it erases.
void KeepEdgeDepth(Engine& engine, int x, int y, double metres) {
    KeepDepth(engine.picture, y - engine.settings.Yoff, x - engine.settings.Xoff, metres);
}

} // namespace

void DrawLine(Engine& engine, const TerrainSample& P, const TerrainSample& Q, bool sideLimited,
              const ColumnBand* bandGiven) {
    const EngineSettings& settings = engine.settings;
    const ColumnBand band = bandGiven != nullptr ? *bandGiven : WholePicture(settings);
    const int bandLeft = settings.Xoff + band.first, bandRight = settings.Xoff + band.last;
    auto inBand = [&](int x) { return x >= bandLeft && x <= bandRight; };
    // A line dot at (x, y): the rows known to hold only background end below it.
    int* const backgroundRows = band.backgroundRows;
    auto lineDot = [&](int x, int y) {
        SetDot(engine, x, y, kLineDot);
        if (backgroundRows != nullptr) {
            int& known = backgroundRows[x - settings.Xoff];
            known = std::min(known, y - settings.Yoff);
        }
    };
    // The dots of column x from row `from` (picture rows from the bottom) up to below `to` erased.
    auto eraseBelow = [&](int x, int to) {
        int from = settings.Yoff;
        if (backgroundRows != nullptr) {
            int& known = backgroundRows[x - settings.Xoff];
            from = std::max(from, settings.Yoff + known);
            known = std::max(known, to - settings.Yoff);
        }
        for (int below = from; below < to; ++below) SetDot(engine, x, below, kBackground);
    };
    const double xP = PictureX(settings, P), yP = PictureY(settings, P);
    const double xQ = PictureX(settings, Q), yQ = PictureY(settings, Q);
    if (xP <= settings.Xoff - 0.5 && xQ <= settings.Xoff - 0.5) return;
    if (xP >= settings.Xoff + settings.W && xQ >= settings.Xoff + settings.W) return;
    if (yP <= settings.Yoff - 0.5 && yQ <= settings.Yoff - 0.5) return;
    if (xP == xQ) return;
    // Every dot of the edge lies within one column of the rounded ends' columns (a steep edge's
    // rows reach half a row past its ends, less than half a column sideways).
    // (In 64 bits: an end beyond every column is held at the integer limit.)
    if (NearestInt(std::max(xP, xQ)) + 1LL < bandLeft || NearestInt(std::min(xP, xQ)) - 1LL > bandRight) return;

    if (std::abs(xP - xQ) < 1) {
        if (std::abs(yP - yQ) < 1) {
            int x = NearestInt(xQ);
            int y = std::max(NearestInt(yP), settings.Yoff);
            if (InPicture(settings, x, y) && inBand(x)) {
                lineDot(x, y);
                if (KeepsDepth(engine.picture)) KeepEdgeDepth(engine, x, y, Q.distance);
            }
            return;
        }
        // Rows outside the picture draw nothing, so the walk keeps to the picture's rows.
        const int yFirst = std::max(NearestInt(std::min(yP, yQ)), settings.Yoff);
        const int yLast = std::min(NearestInt(std::max(yP, yQ)), settings.Yoff + settings.H - 1);
        const bool keepDepth = KeepsDepth(engine.picture);
        for (int y = yFirst; y <= yLast; ++y) {
            int x = NearestInt(((yQ - y) * xP + (y - yP) * xQ) / (yQ - yP));
            if (!InPicture(settings, x, y) || !inBand(x)) continue;
            lineDot(x, y);
            if (keepDepth) KeepEdgeDepth(engine, x, y, ((yQ - y) * P.distance + (y - yP) * Q.distance) / (yQ - yP));
        }
        return;
    }

    int xs = NearestInt(std::min(xP, xQ)), xe = NearestInt(std::max(xP, xQ));
    if (sideLimited && Q.distance < kSideLimitDistance) {
        double leftLimit = PictureXOfAzimuth(settings, -std::numbers::pi / 2);
        double rightLimit = PictureXOfAzimuth(settings, std::numbers::pi / 2);
        if (xs < leftLimit) xs = NearestInt(leftLimit);
        if (xe > rightLimit) xe = NearestInt(rightLimit);
    }
    // Columns outside the picture draw nothing, so the walk keeps to the picture's columns.
    xs = std::max(xs, bandLeft);
    xe = std::min(xe, bandRight);
    const bool keepDepth = KeepsDepth(engine.picture);
    for (int x = xs; x <= xe; ++x) {
        int y = NearestInt(((xQ - x) * yP + (x - xP) * yQ) / (xQ - xP));
        if (y > settings.Yoff + settings.H - 1) {
            // The edge runs above the picture's top: the ground below it hides the whole column.
            eraseBelow(x, settings.Yoff + settings.H);
            if (keepDepth) {
                const double metres = ((xQ - x) * P.distance + (x - xP) * Q.distance) / (xQ - xP);
                for (int below = settings.Yoff; below < settings.Yoff + settings.H; ++below)
                    KeepEdgeDepth(engine, x, below, metres);
            }
            continue;
        }
        if (!InPicture(settings, x, y)) continue;
        SetDot(engine, x, y, kLineDot);
        eraseBelow(x, y);
        if (backgroundRows != nullptr) backgroundRows[x - settings.Xoff] = y - settings.Yoff;
        if (keepDepth) {
            const double metres = ((xQ - x) * P.distance + (x - xP) * Q.distance) / (xQ - xP);
            for (int below = settings.Yoff; below <= y; ++below) KeepEdgeDepth(engine, x, below, metres);
        }
    }
}

} // namespace kestal
