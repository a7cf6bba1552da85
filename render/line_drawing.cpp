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

} // namespace

void DrawLine(const Engine& engine, BandCanvas& canvasGiven, const DrawnSample& P, const DrawnSample& Q,
              bool sideLimited) {
    const EngineSettings& settings = engine.settings;
    // Copies of the canvas (a view of the same planes) and of the picture's frame, which stay in
    // registers while the dots are written.
    BandCanvas canvas = canvasGiven;
    const int Xoff = settings.Xoff, Yoff = settings.Yoff, W = settings.W, H = settings.H;
    auto inPicture = [&](int x, int y) { return x >= Xoff && x <= Xoff + W - 1 && y >= Yoff && y <= Yoff + H - 1; };
    auto setDot = [&](int x, int y, std::uint8_t value) { canvas.PutLineDot(y - Yoff, x - Xoff, value); };
    // The ground of an edge at dot (x, y): where the line is drawn, and below it where it erases.
    auto keepEdgeDepth = [&](int x, int y, double metres) { canvas.KeepDepth(y - Yoff, x - Xoff, metres); };
    const int bandLeft = Xoff + canvas.First(), bandRight = Xoff + canvas.Last();
    auto inBand = [&](int x) { return x >= bandLeft && x <= bandRight; };
    // A line dot at (x, y): the rows known to hold only background end below it.
    auto lineDot = [&](int x, int y) {
        setDot(x, y, kLineDot);
        if (int* known = canvas.KnownBackground(x - Xoff)) *known = std::min(*known, y - Yoff);
    };
    // The dots of column x from row `from` (picture rows from the bottom) up to below `to` erased.
    auto eraseBelow = [&](int x, int to) {
        int from = Yoff;
        if (int* known = canvas.KnownBackground(x - Xoff)) {
            from = std::max(from, Yoff + *known);
            *known = std::max(*known, to - Yoff);
        }
        canvas.PutLineDots(from - Yoff, to - Yoff, x - Xoff, kBackground);
    };
    const double xP = PictureX(settings, P), yP = PictureY(settings, P);
    const double xQ = PictureX(settings, Q), yQ = PictureY(settings, Q);
    if (xP <= Xoff - 0.5 && xQ <= Xoff - 0.5) return;
    if (xP >= Xoff + W && xQ >= Xoff + W) return;
    if (yP <= Yoff - 0.5 && yQ <= Yoff - 0.5) return;
    if (xP == xQ) return;
    // Every dot of the edge lies within one column of the rounded ends' columns (a steep edge's
    // rows reach half a row past its ends, less than half a column sideways).
    // (In 64 bits: an end beyond every column is held at the integer limit.)
    if (NearestInt(std::max(xP, xQ)) + 1LL < bandLeft || NearestInt(std::min(xP, xQ)) - 1LL > bandRight) return;

    if (std::abs(xP - xQ) < 1) {
        if (std::abs(yP - yQ) < 1) {
            int x = NearestInt(xQ);
            int y = std::max(NearestInt(yP), Yoff);
            if (inPicture(x, y) && inBand(x)) {
                lineDot(x, y);
                if (canvas.KeepsDepth()) keepEdgeDepth(x, y, Q.distance);
            }
            return;
        }
        // Rows outside the picture draw nothing, so the walk keeps to the picture's rows.
        const int yFirst = std::max(NearestInt(std::min(yP, yQ)), Yoff);
        const int yLast = std::min(NearestInt(std::max(yP, yQ)), Yoff + H - 1);
        const bool keepDepth = canvas.KeepsDepth();
        for (int y = yFirst; y <= yLast; ++y) {
            int x = NearestInt(((yQ - y) * xP + (y - yP) * xQ) / (yQ - yP));
            if (!inPicture(x, y) || !inBand(x)) continue;
            lineDot(x, y);
            if (keepDepth) keepEdgeDepth(x, y, ((yQ - y) * P.distance + (y - yP) * Q.distance) / (yQ - yP));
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
    const bool keepDepth = canvas.KeepsDepth();
    for (int x = xs; x <= xe; ++x) {
        int y = NearestInt(((xQ - x) * yP + (x - xP) * yQ) / (xQ - xP));
        if (y > Yoff + H - 1) {
            // The edge runs above the picture's top: the ground below it hides the whole column.
            eraseBelow(x, Yoff + H);
            if (keepDepth) {
                const double metres = ((xQ - x) * P.distance + (x - xP) * Q.distance) / (xQ - xP);
                for (int below = Yoff; below < Yoff + H; ++below) keepEdgeDepth(x, below, metres);
            }
            continue;
        }
        if (!inPicture(x, y)) continue;
        setDot(x, y, kLineDot);
        eraseBelow(x, y);
        if (int* known = canvas.KnownBackground(x - Xoff)) *known = y - Yoff;
        if (keepDepth) {
            const double metres = ((xQ - x) * P.distance + (x - xP) * Q.distance) / (xQ - xP);
            for (int below = Yoff; below <= y; ++below) keepEdgeDepth(x, below, metres);
        }
    }
}

} // namespace kestal
