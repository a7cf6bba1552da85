/*
 * Paints a small outline map of a chosen region into a new image. The coastlines are constant
 * tables of longitude and latitude. PaintRegionMap picks the region's frame in degrees, and a
 * MapPainter built from that frame and the image turns each table into a polygon in pixels. Fill
 * draws the polygons one over another, then the caption and border go on top. Nothing is kept
 * between calls.
 */
#include "frontend/region_maps.h"

#include <QPainter>
#include <QPolygonF>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <span>

namespace kestal {

namespace {

// Outline points: longitude, latitude in degrees (east and north positive), rough coastlines.
struct GeoPoint {
    double longitude, latitude;
};

// clang-format off
constexpr GeoPoint kHokkaido[] = {
    {140.0, 41.5}, {141.2, 41.4}, {141.7, 42.6}, {143.3, 42.0}, {145.8, 43.3}, {145.2, 44.3},
    {142.0, 45.5}, {141.6, 45.4}, {141.4, 43.3}, {140.4, 43.3}, {139.9, 42.6}};
constexpr GeoPoint kHonshu[] = {
    {141.4, 41.4}, {141.9, 40.0}, {142.0, 39.0}, {140.9, 38.0}, {140.9, 36.9}, {140.8, 35.7},
    {139.8, 35.0}, {138.8, 34.6}, {137.0, 34.6}, {136.8, 34.3}, {135.7, 33.5}, {135.0, 34.3},
    {133.0, 34.4}, {131.0, 34.0}, {130.9, 34.3}, {131.5, 34.7}, {133.0, 35.6}, {135.5, 35.6},
    {136.0, 36.2}, {136.8, 37.3}, {137.3, 36.8}, {138.5, 37.4}, {139.5, 38.3}, {140.0, 39.6},
    {139.9, 40.6}, {140.4, 41.3}};
constexpr GeoPoint kShikoku[] = {
    {132.5, 33.3}, {133.0, 32.7}, {134.3, 33.3}, {134.7, 33.8}, {134.2, 34.3}, {133.0, 34.1}};
constexpr GeoPoint kKyushu[] = {
    {130.9, 33.9}, {131.9, 33.1}, {131.4, 31.4}, {130.7, 31.0}, {130.2, 31.3}, {130.3, 32.6},
    {129.8, 32.8}, {129.6, 33.3}, {130.4, 33.6}};
// The Alps: land all round, the Ligurian and Adriatic seas in the south, the range in brown.
constexpr GeoPoint kLigurianSea[] = {
    {4.0, 42.0}, {4.0, 43.4}, {6.0, 43.1}, {7.5, 43.8}, {8.8, 44.4}, {9.8, 44.0}, {10.5, 42.9},
    {11.2, 42.0}};
constexpr GeoPoint kAdriatic[] = {
    {12.3, 44.2}, {12.3, 45.3}, {13.0, 45.7}, {13.8, 45.6}, {14.0, 45.1}, {15.0, 44.4},
    {16.5, 43.4}, {17.0, 42.0}, {14.5, 42.0}, {13.5, 43.6}};
constexpr GeoPoint kAlpsRange[] = {
    {5.8, 44.0}, {7.0, 44.2}, {7.7, 45.3}, {9.0, 46.0}, {10.5, 46.3}, {12.0, 46.4}, {13.5, 46.3},
    {15.5, 47.0}, {14.0, 47.6}, {12.0, 47.6}, {10.0, 47.4}, {8.0, 46.8}, {6.7, 46.4}, {6.0, 45.5},
    {5.6, 44.6}};
constexpr GeoPoint kHispaniola[] = {
    {-74.4, 18.4}, {-72.8, 18.1}, {-71.4, 17.6}, {-70.5, 18.2}, {-69.6, 18.4}, {-68.4, 18.6},
    {-68.9, 19.0}, {-69.6, 19.1}, {-69.9, 19.6}, {-70.8, 19.9}, {-71.7, 19.8}, {-72.8, 19.9},
    {-73.4, 19.6}, {-72.7, 19.0}, {-72.8, 18.6}, {-73.8, 18.6}};
constexpr GeoPoint kMadagascar[] = {
    {49.3, -12.0}, {50.5, -15.4}, {49.8, -17.0}, {48.0, -22.0}, {47.1, -24.9}, {45.2, -25.6},
    {44.0, -25.0}, {43.3, -22.0}, {44.4, -19.5}, {44.0, -17.0}, {46.3, -15.7}, {47.8, -14.4}};

// West must be less than east and south less than north, since the scale is divided by both spans.
struct MapFrame {
    double west, east, south, north; // degrees shown
    const char* caption;
};
// clang-format on

class MapPainter {
public:
    // A degree of longitude is narrowed by the cosine of the middle latitude, which keeps shapes
    // roughly true. Japan in a 200 by 155 image: the middle is 38.25, so 18 degrees of longitude
    // count as about 14.14; the scale is min(200 / 14.14, 155 / 15.5) = 10, a degree of longitude
    // takes about 7.85 pixels, and the left margin is about 29.3.
    MapPainter(QImage& image, const MapFrame& frame) : frame_(frame) {
        const double midLatitude = (frame.south + frame.north) / 2 * std::numbers::pi / 180;
        const double wide = (frame.east - frame.west) * std::cos(midLatitude);
        const double tall = frame.north - frame.south;
        scale_ = std::min(image.width() / wide, image.height() / tall);
        lonScale_ = scale_ * std::cos(midLatitude);
        offsetX_ = (image.width() - wide * scale_) / 2;
        offsetY_ = (image.height() - tall * scale_) / 2;
    }

    // Latitude is subtracted from north because y grows downwards. In the Japan example, 140.0,
    // 41.5 lands at about x 119.6, y 45. Points outside the frame are kept and simply fall in the
    // margins or off the image.
    QPolygonF Outline(std::span<const GeoPoint> points) const {
        QPolygonF polygon;
        for (const GeoPoint& p : points)
            polygon << QPointF(offsetX_ + (p.longitude - frame_.west) * lonScale_,
                               offsetY_ + (frame_.north - p.latitude) * scale_);
        return polygon;
    }

private:
    MapFrame frame_;
    double scale_ = 1, lonScale_ = 1, offsetX_ = 0, offsetY_ = 0;
};

const QColor kSea(170, 205, 235), kLand(150, 196, 120), kCoast(60, 90, 50), kRange(170, 130, 90);

// The last point is joined to the first by drawPolygon, so the tables do not repeat it. The pen
// and brush stay set afterwards.
void Fill(QPainter& painter, const QPolygonF& outline, const QColor& colour, const QColor& edge) {
    painter.setPen(QPen(edge, 1));
    painter.setBrush(colour);
    painter.drawPolygon(outline);
}

} // namespace

QImage PaintRegionMap(RegionMap region, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    const bool allLand = region == RegionMap::Alps;
    image.fill(allLand ? kLand : kSea);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    MapFrame frame{};
    // A new region needs a case in both switches; without one here the frame stays all zero and
    // the scale has no meaning.
    switch (region) {
    case RegionMap::Japan: frame = {128.5, 146.5, 30.5, 46.0, "Japan"}; break;
    case RegionMap::Alps: frame = {4.5, 16.5, 42.5, 48.5, "Alps"}; break;
    case RegionMap::Hispaniola: frame = {-75.0, -68.0, 16.5, 21.0, "Hispaniola"}; break;
    case RegionMap::Madagascar: frame = {42.0, 52.0, -26.5, -11.0, "Madagascar"}; break;
    }
    const MapPainter map(image, frame);
    switch (region) {
    case RegionMap::Japan:
        for (std::span<const GeoPoint> island :
             {std::span<const GeoPoint>(kHokkaido), std::span<const GeoPoint>(kHonshu),
              std::span<const GeoPoint>(kShikoku), std::span<const GeoPoint>(kKyushu)})
            Fill(painter, map.Outline(island), kLand, kCoast);
        break;
    case RegionMap::Alps:
        // The seas are laid over an image already filled with land, the reverse of the other
        // regions.
        Fill(painter, map.Outline(kLigurianSea), kSea, kCoast);
        Fill(painter, map.Outline(kAdriatic), kSea, kCoast);
        Fill(painter, map.Outline(kAlpsRange), kRange, kRange.darker(140));
        break;
    case RegionMap::Hispaniola: Fill(painter, map.Outline(kHispaniola), kLand, kCoast); break;
    case RegionMap::Madagascar: Fill(painter, map.Outline(kMadagascar), kLand, kCoast); break;
    }
    painter.setPen(QPen(QColor(40, 40, 40)));
    // Without this, the border's drawRect would fill the whole map with the last outline's colour.
    painter.setBrush(Qt::NoBrush);
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    // The box ends one row above the bottom, which leaves that row to the border.
    painter.drawText(QRect(2, size.height() - 14, size.width() - 4, 13), Qt::AlignRight | Qt::AlignVCenter,
                     QString::fromLatin1(frame.caption));
    painter.setPen(QPen(QColor(90, 90, 90)));
    // The outline reaches one pixel beyond the rectangle's size, so the full size would put the
    // right and bottom lines outside the image.
    painter.drawRect(QRect(0, 0, size.width() - 1, size.height() - 1));
    return image;
}

} // namespace kestal
