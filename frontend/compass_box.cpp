/*
 * Keeps a picture in canvas_, redrawn through the paint handler at every paint event, and turns
 * Qt's mouse events into the box's own signals.
 */
#include "frontend/compass_box.h"

#include <QMouseEvent>
#include <QPainter>

namespace kestal {

CompassBox::CompassBox(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void CompassBox::paintNow() {
    if (canvas_.size() != size()) canvas_ = QImage(size(), QImage::Format_RGB32);
    if (paintHandler_) paintHandler_(canvas_);
    else canvas_.fill(palette().color(QPalette::Button));
}

void CompassBox::paintEvent(QPaintEvent*) {
    paintNow();
    QPainter painter(this);
    painter.drawImage(0, 0, canvas_);
}

void CompassBox::mouseMoveEvent(QMouseEvent* event) { emit mouseMoved(event->position().toPoint()); }

void CompassBox::mousePressEvent(QMouseEvent* event) {
    // The press tells where the mouse is, as a motion to that place would.
    emit mouseMoved(event->position().toPoint());
    pressed_ = event->button() == Qt::LeftButton;
}

void CompassBox::mouseReleaseEvent(QMouseEvent* event) {
    if (pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    pressed_ = false;
}

// Qt sends this in place of the second press, so pressed_ stays false and the second release emits
// no further clicked: a double click gives one clicked and one doubleClicked.
void CompassBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}

} // namespace kestal
