#pragma once
// The compass of the main form: a round picture of the view direction and the horizontal picture
// angle, painted on a canvas of the paint box's size.

#include <QImage>
#include <QPoint>
#include <optional>

namespace kestal {

// Fills the 4-connected area around start with fill, up to pixels of the border colour (a start on
// the border colour fills nothing).
void FloodFillToBorder(QImage& canvas, QPoint start, QRgb border, QRgb fill);

// Paints the compass on the whole canvas: black outline, white disc, grey axes with the half arrow
// head of north, the red pie of the picture angle and, for an angle above 1 degree, the view's
// wedge in blue. direction: degrees clockwise from north; angle: degrees across the picture.
void PaintCompass(QImage& canvas, int direction, int angle, QRgb background);

// The direction, in whole degrees, that a click at (x, y) on a compass of width w and height h
// points to; nothing for a click at the centre.
std::optional<int> CompassClickDirection(int x, int y, int w, int h);

} // namespace kestal
