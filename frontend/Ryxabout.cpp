/*
 * Sets up a small fixed-size box and routes mouse clicks on it to one of two actions, hiding it or
 * giving it a random light colour. An event filter sees the events of the child widgets first and
 * consumes the clicks it handles; clicks on the bare box reach mouseReleaseEvent instead. Closing
 * only hides the box, so the same object can be shown again with its last colour.
 */
#include "frontend/Ryxabout.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <chrono>
#include <random>

#include "core/version.h"
#include "ui_Ryxabout.h"

namespace kestal {

namespace {

// The program's icon: a snow-capped range under an evening sky.
QPixmap ProgramIconPixmap() {
    // A new pixmap has undefined contents; the gradient fill covers all 48 by 48 pixels before the
    // shapes are drawn over it.
    QPixmap icon(48, 48);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 48);
    sky.setColorAt(0, QColor(40, 70, 150));
    sky.setColorAt(1, QColor(240, 170, 110));
    painter.fillRect(icon.rect(), sky);
    QPainterPath range;
    range.moveTo(0, 48);
    range.lineTo(0, 34);
    range.lineTo(14, 18);
    range.lineTo(22, 26);
    range.lineTo(32, 12);
    range.lineTo(48, 32);
    range.lineTo(48, 48);
    range.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 90, 80));
    painter.drawPath(range);
    QPainterPath snow;
    // The snow shares the summit point (32, 12) with the range and roughly follows its slopes, so
    // both outlines have to be changed together.
    snow.moveTo(27, 18.5);
    snow.lineTo(32, 12);
    snow.lineTo(37, 18.5);
    snow.lineTo(34, 17);
    snow.lineTo(31, 19);
    snow.closeSubpath();
    painter.setBrush(QColor(250, 250, 250));
    painter.drawPath(snow);
    return icon;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::AboutBox>()) {
    ui->setupUi(this);
    // The about box writes the two digits of the minor version apart: "Version 1.7.1".
    ui->Version->setText(
        QStringLiteral("Version %1.%2.%3").arg(kVersionMajor).arg(kVersionMinor / 10).arg(kVersionMinor % 10));
    setFixedSize(317, 170);
    setModal(false);
    ui->ProgramIcon->setPixmap(ProgramIconPixmap());
    // Colour changes only the palette, and a child widget paints its palette's Window colour only
    // when it fills its own background.
    ui->Panel1->setAutoFillBackground(true);
    setAutoFillBackground(true);
    connect(ui->Button1, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
    for (QWidget* clickable : std::initializer_list<QWidget*>{ui->Panel1, ui->ProgramIcon, ui->Version, ui->Copyright,
                                                              ui->Label3, ui->Comments})
        clickable->installEventFilter(this);
    // The size is already fixed, so rect().center() is the offset (158, 84) from the corner to the
    // middle. Without a primary screen the position is left alone.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Defined here because the unique_ptr can delete Ui::AboutBox only where that type is complete;
// the header just declares it.
TAboutBox::~TAboutBox() = default;

void TAboutBox::OKButtonClick() { hide(); }

// The box and the panel are set separately, each from a copy of its own palette, so their other
// colours stay as they are.
void TAboutBox::Colour(const QColor& colour) {
    for (QWidget* part : std::initializer_list<QWidget*>{this, ui->Panel1}) {
        QPalette palette = part->palette();
        palette.setColor(QPalette::Window, colour);
        part->setPalette(palette);
    }
}

void TAboutBox::ProgramIconClick() {
    // Seeded from the clock at every click, as the box always did; a light colour, every channel
    // in 100 to 255.
    std::mt19937 random(
        static_cast<std::mt19937::result_type>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> channel(0, 155);
    const int r = channel(random) + 100, g = channel(random) + 100, b = channel(random) + 100;
    Colour(QColor(r, g, b));
}

// Returning true keeps a handled release from the label and so from its parent, where
// mouseReleaseEvent would close the box after a mere colour change. A double-click brings two
// releases, so it recolours the box twice.
bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    const bool click = event->type() == QEvent::MouseButtonRelease;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    if (watched == ui->Comments && (click || doubleClick)) {
        OKButtonClick();
        return true;
    }
    if (click && watched != ui->Comments) {
        ProgramIconClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::mouseReleaseEvent(QMouseEvent* event) {
    OKButtonClick();
    event->accept();
}

} // namespace kestal
