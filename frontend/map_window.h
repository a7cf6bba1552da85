#pragma once
// The map window: a shaded-relief map of the terrain around the viewpoint, drawn from the same
// data files as the drawing, with the places the data do not cover greyed out, the view's
// direction and angle as a wedge out to the farthest distance, and the peaks of the list as dots.
// A click moves the viewpoint there; dragging from the viewpoint turns the view.

#include <QImage>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/engine_state.h"
#include "engine/terrain_map.h"

class QLabel;

namespace kestal {

// The shaded relief of a map: light from the north-west, colours by height, sea blue, no data grey.
QImage ShadedRelief(const TerrainMap& map);

class MapView : public QWidget {
    Q_OBJECT
public:
    explicit MapView(QWidget* parent = nullptr);
    void setMap(TerrainMap map);
    const TerrainMap& map() const { return map_; }
    const QImage& relief() const { return relief_; }
    // The view drawn over the map: bearing and picture angle in degrees, the farthest distance in metres.
    void setView(double bearing, double angle, double farthest);
    void setPeaks(std::vector<PeakPlace> peaks) {
        peaks_ = std::move(peaks);
        update();
    }
    // The map dot under a point of the widget, and back.
    QPointF dotAt(QPointF widgetPoint) const;
    QPointF widgetPointOf(QPointF dot) const;
    // The wedge's bearing under a point of the widget (degrees from north through east).
    double bearingAt(QPointF widgetPoint) const;

signals:
    void placeChosen(double latitude, double longitude); // decimal degrees on the data's grid
    void bearingDragged(double bearing);
    void hovered(QString text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double Scale() const;
    QPointF Origin() const;
    TerrainMap map_;
    QImage relief_;
    double bearing_ = 0, angle_ = 60, farthest_ = 50000;
    std::vector<PeakPlace> peaks_;
    std::optional<QPointF> pressedAt_;
    bool turning_ = false;
};

class TFormMap : public QWidget {
    Q_OBJECT
public:
    explicit TFormMap(QWidget* parent = nullptr);
    MapView* View() const { return view_; }
    // A new map (the viewpoint or the data changed); problem says why there is none.
    void ShowMap(TerrainMap map);

private:
    MapView* view_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace kestal
