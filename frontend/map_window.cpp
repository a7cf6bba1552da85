/*
 * Turns a grid of terrain heights into a shaded picture and lets the user aim on it. TFormMap
 * hands a map to MapView, which keeps the relief as a ready image and draws it, centred and
 * scaled, under the wedge, the peaks and the viewpoint in the map's middle. dotAt and
 * widgetPointOf convert between widget points and map dots for painting and mouse alike. Dragging
 * the wedge or clicking a place only emits a signal; the wedge turns when setView brings the new
 * bearing.
 */
#include "frontend/map_window.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestal {

namespace {

constexpr double kPi = std::numbers::pi;

// Colours by height above sea level: a row per step, in order (metres, red, green, blue).
struct HeightColour {
    double metres;
    int red, green, blue;
};
// clang-format off
constexpr HeightColour kHeightColours[] = {
    {0, 120, 170, 100},   {300, 160, 195, 120}, {800, 200, 200, 140},
    {1500, 190, 160, 110}, {2500, 160, 130, 110}, {3500, 235, 235, 235},
};
// clang-format on

QColor ColourOf(double height) {
    const HeightColour* below = &kHeightColours[0];
    for (const HeightColour& step : kHeightColours) {
        if (height < step.metres) {
            // Blends the two rows around the height: 550 m lies halfway from 300 to 800, so red is
            // 180 and blue 130. From 3500 m up the last row's colour is used as it is.
            const double t = (height - below->metres) / (step.metres - below->metres);
            return QColor::fromRgbF(static_cast<float>((below->red + t * (step.red - below->red)) / 255),
                                    static_cast<float>((below->green + t * (step.green - below->green)) / 255),
                                    static_cast<float>((below->blue + t * (step.blue - below->blue)) / 255));
        }
        below = &step;
    }
    return QColor(below->red, below->green, below->blue);
}

} // namespace

QImage ShadedRelief(const TerrainMap& map) {
    QImage image(map.size, map.size, QImage::Format_RGB32);
    if (map.size <= 0) return image;
    // Heights are stored row by row. The clamp lets the slope code ask for neighbours beyond the
    // edge and get the edge dot.
    auto at = [&map](int x, int y) {
        x = std::clamp(x, 0, map.size - 1);
        y = std::clamp(y, 0, map.size - 1);
        return map
            .heights[static_cast<std::size_t>(y) * static_cast<std::size_t>(map.size) + static_cast<std::size_t>(x)];
    };
    // Light from the north-west, 45 degrees high.
    const double lightX = -std::sqrt(0.5) * std::cos(kPi / 4), lightY = -std::sqrt(0.5) * std::cos(kPi / 4);
    const double lightZ = std::sin(kPi / 4);
    for (int y = 0; y < map.size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < map.size; ++x) {
            const float height = at(x, y);
            // Tested first, since comparisons with NaN are false and the dot would otherwise go on
            // to be shaded.
            if (std::isnan(height)) {
                // Outside the data: grey, hatched.
                line[x] = ((x + y) / 4) % 2 == 0 ? qRgb(150, 150, 150) : qRgb(175, 175, 175);
                continue;
            }
            if (height <= map.seaLevel + 0.01) {
                line[x] = qRgb(150, 190, 230);
                continue;
            }
            auto neighbour = [&](int dx, int dy) {
                const float h = at(x + dx, y + dy);
                // A neighbour without data counts as level with the dot; its NaN would otherwise
                // spread into the slope and the colour.
                return std::isnan(h) ? static_cast<double>(height) : static_cast<double>(h);
            };
            const double dzdx = (neighbour(1, 0) - neighbour(-1, 0)) / (2 * map.metresPerDot);
            const double dzdy = (neighbour(0, 1) - neighbour(0, -1)) / (2 * map.metresPerDot);
            // The surface normal (-dz/dx, -dz/dy, 1), y pointing south.
            const double length = std::sqrt(dzdx * dzdx + dzdy * dzdy + 1);
            // The cosine of the angle between normal and light: 0.707 on flat ground, 1 on a 45
            // degree slope facing north-west, negative where the slope turns away from the light.
            const double light = (-dzdx * lightX - dzdy * lightY + lightZ) / length;
            // Flat ground gets about 0.95 and the best lit slope 1.2, which can carry a channel
            // past 255 (235 becomes 282), hence the clamps below.
            const double shade = std::clamp(0.35 + 0.85 * light, 0.0, 1.2);
            const QColor colour = ColourOf(height);
            line[x] = qRgb(std::clamp(static_cast<int>(colour.red() * shade), 0, 255),
                           std::clamp(static_cast<int>(colour.green() * shade), 0, 255),
                           std::clamp(static_cast<int>(colour.blue() * shade), 0, 255));
        }
    }
    return image;
}

// ---------------------------------------------------------------------------------------------

MapView::MapView(QWidget* parent) : QWidget(parent) {
    setObjectName("MapView");
    setMinimumSize(300, 300);
    setMouseTracking(true);
}

void MapView::setMap(TerrainMap map) {
    map_ = std::move(map);
    // Shading is done once per map, so a repaint only scales the image.
    relief_ = ShadedRelief(map_);
    update();
}

void MapView::setView(double bearing, double angle, double farthest) {
    bearing_ = bearing;
    angle_ = angle;
    farthest_ = farthest;
    update();
}

double MapView::Scale() const {
    // Without a map the scale is 1, as dotAt divides by it.
    if (map_.size <= 0) return 1;
    return std::min(width(), height()) / static_cast<double>(map_.size);
}

QPointF MapView::Origin() const {
    // Centres the square map: 200 dots in a 600 by 400 widget give scale 2 and origin (100, 0).
    const double side = map_.size * Scale();
    return QPointF((width() - side) / 2, (height() - side) / 2);
}

// Whole numbers mean the middles of dots, hence the half. In the same 600 by 400 widget the point
// (300, 200) is dot 99.5 each way, the map's middle.
QPointF MapView::dotAt(QPointF widgetPoint) const { return (widgetPoint - Origin()) / Scale() - QPointF(0.5, 0.5); }
QPointF MapView::widgetPointOf(QPointF dot) const { return (dot + QPointF(0.5, 0.5)) * Scale() + Origin(); }

double MapView::bearingAt(QPointF widgetPoint) const {
    const QPointF centre = widgetPointOf(QPointF((map_.size - 1) / 2.0, (map_.size - 1) / 2.0));
    const QPointF d = widgetPoint - centre;
    // The arguments are swapped and y is negated because bearings start at north and widget y
    // grows downwards: right of the centre gives 90, left gives -90, made 270 below.
    double bearing = std::atan2(d.x(), -d.y()) * 180 / kPi;
    if (bearing < 0) bearing += 360;
    return bearing;
}

void MapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(60, 60, 60));
    if (map_.size <= 0) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(QRectF(Origin(), QSizeF(map_.size * Scale(), map_.size * Scale())), relief_);
    const QPointF centre = widgetPointOf(QPointF((map_.size - 1) / 2.0, (map_.size - 1) / 2.0));
    // The wedge: the picture's angle about its bearing, out to the farthest distance.
    const double reach = farthest_ / map_.metresPerDot * Scale();
    QPainterPath wedge;
    // With bearing 90 and angle 40 the arc starts at 20 degrees in Qt's measure and sweeps back
    // 40, evenly about east. The path runs from the centre to the arc, and closeSubpath leads it
    // back.
    wedge.moveTo(centre);
    const QRectF circle(centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
    // Qt's angles run counter-clockwise from east; bearings clockwise from north.
    wedge.arcTo(circle, 90 - bearing_ + angle_ / 2, -std::min(angle_, 360.0));
    wedge.closeSubpath();
    painter.setPen(QPen(QColor(200, 30, 30), 2));
    painter.setBrush(QColor(255, 60, 60, 60));
    painter.drawPath(wedge);
    // The peaks of the list.
    painter.setPen(Qt::NoPen);
    QFont font = painter.font();
    font.setPointSizeF(8);
    painter.setFont(font);
    int named = 0;
    for (const PeakPlace& peak : peaks_) {
        double x = 0, y = 0;
        MapDotOf(map_, peak.latitude, peak.longitude, x, y);
        if (x < 0 || y < 0 || x > map_.size - 1 || y > map_.size - 1) continue;
        const QPointF at = widgetPointOf(QPointF(x, y));
        painter.setBrush(QColor(90, 40, 10));
        painter.drawEllipse(at, 2.5, 2.5);
        // Each peak on the map has its dot by now; names go only to the first 40 of 1500 m or
        // more, in list order.
        if (peak.height >= 1500 && named < 40) {
            painter.setPen(QColor(40, 20, 0));
            painter.drawText(at + QPointF(4, -3), QString::fromStdString(peak.name));
            painter.setPen(Qt::NoPen);
            ++named;
        }
    }
    // The viewpoint.
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(QColor(200, 30, 30));
    painter.drawEllipse(centre, 5, 5);
}

void MapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || map_.size <= 0) return;
    pressedAt_ = event->position();
    const QPointF centre = widgetPointOf(QPointF((map_.size - 1) / 2.0, (map_.size - 1) / 2.0));
    // A press inside the wedge turns the view; anywhere else it is a click that moves the viewpoint.
    const double reach = farthest_ / map_.metresPerDot * Scale();
    const QPointF d = event->position() - centre;
    // The signed turn from the view's bearing, so that north is no seam: a press at 10 with the
    // view at 350 gives 200 - 180 = 20, not -340.
    double off = std::fmod(bearingAt(event->position()) - bearing_ + 540, 360.0) - 180;
    // Presses within 6 dots of the centre do not turn the view; so near, a tiny movement would
    // swing the bearing widely.
    turning_ = std::hypot(d.x(), d.y()) <= reach && std::abs(off) <= angle_ / 2 && std::hypot(d.x(), d.y()) > 6;
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    if (pressedAt_ && turning_ && (event->buttons() & Qt::LeftButton)) {
        emit bearingDragged(bearingAt(event->position()));
        return;
    }
    if (map_.size <= 0) return;
    const QPointF dot = dotAt(event->position());
    if (dot.x() < -0.5 || dot.y() < -0.5 || dot.x() > map_.size - 0.5 || dot.y() > map_.size - 0.5) return;
    double latitude = 0, longitude = 0;
    MapPlaceOf(map_, dot.x(), dot.y(), latitude, longitude);
    // At the far edge of 200 dots, 199.5 rounds to 200, which the clamp takes back to the last
    // index.
    const int x = std::clamp(static_cast<int>(std::lround(dot.x())), 0, map_.size - 1);
    const int y = std::clamp(static_cast<int>(std::lround(dot.y())), 0, map_.size - 1);
    const float height =
        map_.heights[static_cast<std::size_t>(y) * static_cast<std::size_t>(map_.size) + static_cast<std::size_t>(x)];
    emit hovered(std::isnan(height)
                     ? QString("北緯 %1°  東経 %2°  データなし").arg(latitude, 0, 'f', 4).arg(longitude, 0, 'f', 4)
                     : QString("北緯 %1°  東経 %2°  標高 %3 m")
                           .arg(latitude, 0, 'f', 4)
                           .arg(longitude, 0, 'f', 4)
                           .arg(std::lround(height)));
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedAt_) return;
    // Up to 4 dots of movement still count as a click, even inside the wedge, so a still press
    // there chooses a place. A longer movement that began outside the wedge emits nothing here.
    const bool moved = (event->position() - *pressedAt_).manhattanLength() > 4;
    if (turning_ && moved) {
        emit bearingDragged(bearingAt(event->position()));
    } else if (!moved) {
        const QPointF dot = dotAt(event->position());
        if (dot.x() >= -0.5 && dot.y() >= -0.5 && dot.x() <= map_.size - 0.5 && dot.y() <= map_.size - 0.5) {
            double latitude = 0, longitude = 0;
            MapPlaceOf(map_, dot.x(), dot.y(), latitude, longitude);
            emit placeChosen(latitude, longitude);
        }
    }
    pressedAt_.reset();
    turning_ = false;
}

// ---------------------------------------------------------------------------------------------

TFormMap::TFormMap(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("FormMap");
    setWindowTitle("Kestal - 地図");
    resize(620, 660);
    auto* layout = new QVBoxLayout(this);
    view_ = new MapView(this);
    layout->addWidget(view_, 1);
    status_ = new QLabel("クリックで視点を移し、扇形をドラッグすると向きが変わります。", this);
    status_->setObjectName("MapStatus");
    // Two lines are reserved, so a longer text does not change the map's size.
    status_->setFixedHeight(status_->fontMetrics().height() * 2 + 4);
    status_->setWordWrap(true);
    layout->addWidget(status_);
    connect(view_, &MapView::hovered, status_, &QLabel::setText);
}

void TFormMap::ShowMap(TerrainMap map) {
    if (!map.problem.empty())
        status_->setText(QString("地図を描けません：%1").arg(QString::fromStdString(map.problem)));
    // The move comes last, after the problem text has been read from the map.
    view_->setMap(std::move(map));
}

} // namespace kestal
