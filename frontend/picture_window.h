#pragma once
// The picture window: each finished drawing shown inside the program, fit to the window or at
// 100 %, zoomed with the wheel and moved by dragging; the last drawings kept as tabs; where the
// file went, with the folder to open; saving as PNG or BMP and copying; and the readout of the
// dot under the mouse (its direction, and over ground the ground point, over a peak its name).

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/engine_state.h"
#include "render/ground_point.h"

class QCheckBox;
class QLabel;
class QTabBar;
class QToolButton;

namespace kestal {

// The picture as shown: its scale and place in the widget.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);
    void setImage(const QImage& image, bool keepView);
    const QImage& image() const { return image_; }
    void fitToWindow();
    void actualSize();
    double scale() const { return scale_; }
    bool fitting() const { return fit_; }
    // The picture's dot under a point of the widget (dot centres are whole numbers); nothing off the picture.
    std::optional<QPointF> dotAt(QPointF widgetPoint) const;
    QPointF widgetPointOf(QPointF dot) const;
    // Zooms by the factor about a point of the widget.
    void zoomAt(QPointF widgetPoint, double factor);

signals:
    void hovered(QPointF dot);
    void left();
    void clicked(QPointF dot);
    // A sideways drag over a picture fit to the window: the dots it moved (the view turns).
    void dragged(double dots);
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Place();
    QImage image_;
    bool fit_ = true;
    double scale_ = 1;
    QPointF offset_; // widget position of the picture's top-left corner
    std::optional<QPointF> pressedAt_, lastDrag_;
    bool moved_ = false;
};

// One drawing as the window keeps it.
struct ShownDrawing {
    QString file; // absolute path of the picture file; empty for a live view
    QImage image;
    std::shared_ptr<const DrawingSight> sight;
    std::vector<PeakSight> peaks; // the visible peaks of the list
    QString warning;              // what the drawing did not find of its data
    QSize shownAs;                // the size it is shown at (a reduced preview at its picture's size); empty: its own
};

class TFormPicture : public QWidget {
    Q_OBJECT
public:
    explicit TFormPicture(QWidget* parent = nullptr);

    // A finished drawing: a tab of its own in front (the oldest goes beyond the last few).
    void AddDrawing(ShownDrawing drawing);
    // The live view while the user aims: the first tab, replaced at each new preview.
    void ShowLive(const QImage& image, std::shared_ptr<const DrawingSight> sight, std::vector<PeakSight> peaks,
                  bool reduced, QSize pictureSize);
    int DrawingCount() const { return static_cast<int>(drawings_.size()); }
    const ShownDrawing* Current() const;
    PictureView* View() const { return view_; }
    bool LiveWanted() const;

    // The readout of a dot of the shown picture, as shown and copied.
    QString ReadoutText(QPointF dot) const;
    // Saves the shown picture; the format follows the name's extension (.png or .bmp).
    bool SavePicture(const QString& file);
    void CopyPicture();
    void OpenFolder();

    // What the window calls for the parts outside it; tests put their own in place.
    void SetSaveDialogRunner(std::function<QString()> runner) { saveDialog_ = std::move(runner); }
    void SetUrlOpener(std::function<void(const QString&)> opener) { urlOpener_ = std::move(opener); }
    void SetViewerOpener(std::function<void(const QString&)> opener) { viewerOpener_ = std::move(opener); }

signals:
    void turned(double degrees); // a sideways drag asks the view to turn by this many degrees
    void turnEnded();
    void liveToggled(bool on);

private:
    void ShowCurrent(bool keepView);
    void Hover(QPointF dot);
    void Click(QPointF dot);
    static constexpr int kKeptDrawings = 8;
    std::vector<ShownDrawing> drawings_; // the live view first when there is one
    bool hasLive_ = false;
    QTabBar* tabs_ = nullptr;
    PictureView* view_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    QLabel* readoutLabel_ = nullptr;
    QLabel* warningLabel_ = nullptr;
    QCheckBox* live_ = nullptr;
    bool readoutKept_ = false;
    std::function<QString()> saveDialog_;
    std::function<void(const QString&)> urlOpener_;
    std::function<void(const QString&)> viewerOpener_;
};

} // namespace kestal
