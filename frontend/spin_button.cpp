/*
 * Shows two arrow buttons, one above the other, and passes their clicks on as the widget's own
 * signals.
 */
#include "frontend/spin_button.h"

#include <QToolButton>

namespace kestal {

SpinButton::SpinButton(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    up_->setObjectName("UpButton");
    down_->setObjectName("DownButton");
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* half : {up_, down_}) {
        half->setFocusPolicy(Qt::NoFocus);
        // While a half is held down it keeps sending clicked, so one long press gives many steps.
        half->setAutoRepeat(true);
        half->setIconSize(QSize(7, 7));
    }
    connect(up_, &QToolButton::clicked, this, &SpinButton::upClicked);
    connect(down_, &QToolButton::clicked, this, &SpinButton::downClicked);
}

void SpinButton::resizeEvent(QResizeEvent*) {
    const int upper = height() / 2;
    up_->setGeometry(0, 0, width(), upper);
    // The lower half takes the odd dot: height 21 gives 10 and 11.
    down_->setGeometry(0, upper, width(), height() - upper);
}

} // namespace kestal
