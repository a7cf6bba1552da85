#pragma once
// The paint box of the compass: shows what its paint handler draws and reports the mouse.

#include <QImage>
#include <QWidget>
#include <functional>

namespace kestal {

class CompassBox : public QWidget {
    Q_OBJECT
public:
    explicit CompassBox(QWidget* parent = nullptr);

    // Draws the box's picture on a canvas of the box's size.
    void setPaintHandler(std::function<void(QImage&)> handler) { paintHandler_ = std::move(handler); }
    // The picture as last painted.
    const QImage& canvas() const { return canvas_; }
    // Paints the picture now, without waiting for the window system.
    void paintNow();

signals:
    void mouseMoved(QPoint position);
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::function<void(QImage&)> paintHandler_;
    QImage canvas_;
    bool pressed_ = false;
};

} // namespace kestal
