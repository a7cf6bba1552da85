/*
 * Paints the compass dial into an image and turns a click on it back into a direction. The dial is
 * drawn as outlines with QPainter, whose areas are then flooded pixel by pixel up to an outline of
 * a given colour, so outline colours must stay exact and each painter must be finished before a
 * flood. Directions are bearings in degrees, 0 at the top and growing clockwise.
 */
#include "frontend/compass.h"

#include <QPainter>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/numbers.h"

namespace kestal {

namespace {

constexpr QRgb kBlack = 0xff000000, kWhite = 0xffffffff, kGrey = 0xff808080, kRed = 0xffff0000, kBlue = 0xff0000ff;

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

} // namespace

// Fills the 4-connected area around start. Alpha is ignored in comparisons, and a start outside
// the image, on the border or already in the fill colour changes nothing.
void FloodFillToBorder(QImage& canvas, QPoint start, QRgb border, QRgb fill) {
    const QRect bounds = canvas.rect();
    if (!bounds.contains(start)) return;
    auto at = [&canvas](int x, int y) { return canvas.pixel(x, y) | 0xff000000; };
    border |= 0xff000000;
    if (at(start.x(), start.y()) == border || at(start.x(), start.y()) == (fill | 0xff000000)) return;
    std::vector<QPoint> pending{start};
    while (!pending.empty()) {
        const QPoint p = pending.back();
        pending.pop_back();
        if (!bounds.contains(p)) continue;
        const QRgb here = at(p.x(), p.y());
        // Pixels already filled stop the search too, which is what makes it end.
        if (here == border || here == (fill | 0xff000000)) continue;
        canvas.setPixel(p, fill);
        pending.emplace_back(p.x() + 1, p.y());
        pending.emplace_back(p.x() - 1, p.y());
        pending.emplace_back(p.x(), p.y() + 1);
        pending.emplace_back(p.x(), p.y() - 1);
    }
}

void PaintCompass(QImage& canvas, int direction, int angle, QRgb background) {
    canvas.fill(background);
    const double W = canvas.width(), H = canvas.height();
    const int centreX = NearestInt(W / 2), centreY = NearestInt(H / 2);
    {
        QPainter painter(&canvas);
        // Smoothed edges would hold blended colours that differ from the border, and the fill
        // would leak through.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgb(kBlack), 0));
        painter.drawEllipse(QRect(QPoint(5, 5), QPoint(NearestInt(W - 5) - 1, NearestInt(H - 5) - 1)));
    }
    FloodFillToBorder(canvas, QPoint(centreX, centreY), kBlack, kWhite);

    // The cross lines come after the white fill, which stops only at black and would paint over
    // them.
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor::fromRgb(kGrey), 0));
    painter.drawLine(centreX, NearestInt(H), centreX, 0);
    painter.drawLine(centreX, 0, NearestInt(W / 2 + 4), 4);
    painter.drawLine(0, centreY, NearestInt(W), centreY);

    painter.setPen(QPen(QColor::fromRgb(kRed), 0));
    painter.setBrush(QColor::fromRgb(kWhite));
    const QRect inner(QPoint(6, 6), QPoint(NearestInt(W - 6) - 1, NearestInt(H - 6) - 1));
    // A full circle is drawn without the radii a pie would add.
    if (angle == 360) {
        painter.drawEllipse(inner);
    } else {
        // The arc runs counter-clockwise from the bearing D + A/2 to D - A/2; on the painter's
        // scale angles count counter-clockwise from east in sixteenths of a degree.
        const double startBearing = direction + angle / 2.0;
        // Direction 90 with angle 40 starts at bearing 110, so at -20 degrees (-320), and spans
        // 640 up to +20.
        painter.drawPie(inner, NearestInt((90.0 - startBearing) * 16.0), angle * 16);
    }
    painter.end();

    if (angle > 1) {
        const double d = Radians(direction);
        // The seed lies halfway out along the sector's middle; y grows downwards, hence the minus.
        const QPoint seed(NearestInt(W / 2 + std::sin(d) * W / 4), NearestInt(H / 2 - std::cos(d) * H / 4));
        FloodFillToBorder(canvas, seed, kRed, kBlue);
    }
}

// Gives -180 to 180, or nothing at the centre. In a 100 by 100 box, (75, 25) gives -45 + 90 = 45
// and (25, 25) gives 45 + 90 - 180 = -45.
std::optional<int> CompassClickDirection(int x, int y, int w, int h) {
    if (x == w / 2 && y == h / 2) return std::nullopt;
    const double dx = x - w / 2.0, dy = y - h / 2.0;
    if (dx == 0) return dy > 0 ? -180 : 0;
    int d = NearestInt(std::atan(dy / dx) * 180.0 / std::numbers::pi + 90.0);
    if (dx < 0) d -= 180;
    return d;
}

} // namespace kestal
