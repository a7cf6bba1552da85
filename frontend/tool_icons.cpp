/*
 * Draws the tool bar icons at run time, so no image files are needed. ToolIcon paints each glyph
 * twice on a transparent square, at full strength for the normal state and faded for the disabled
 * one, and Paint holds the shapes. The mesh, peak and USGS glyphs share one mountain outline and
 * differ in colour and caption. All coordinates are pixels of a square of kSize.
 */
#include "frontend/tool_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kestal {

namespace {

constexpr int kSize = 20;

// Writes into the lower part of the icon, rows 9 to 19. Three characters such as "250" need the 8
// pixel font to fit the width; "50" gets 10.
void Caption(QPainter& painter, const QString& text, const QColor& colour) {
    QFont font("DejaVu Sans");
    font.setPixelSize(text.size() > 2 ? 8 : 10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRect(0, 9, kSize, 11), Qt::AlignCenter, text);
}

// The base lies at row 11, so the caption area overlaps its foot; callers draw the caption
// afterwards to keep it on top.
void Mountain(QPainter& painter, const QColor& colour) {
    QPainterPath path;
    path.moveTo(1, 11);
    path.lineTo(7, 2);
    path.lineTo(10, 6);
    path.lineTo(13, 3);
    path.lineTo(19, 11);
    path.closeSubpath();
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    painter.drawPath(path);
}

void Paint(QPainter& painter, ToolGlyph glyph) {
    switch (glyph) {
    case ToolGlyph::Open:
        painter.setPen(QColor(120, 90, 20));
        painter.setBrush(QColor(240, 200, 90));
        painter.drawRect(2, 6, 15, 11);
        painter.drawRect(2, 4, 6, 2);
        painter.setBrush(QColor(250, 225, 130));
        // The front flap comes last because it covers part of the folder's back.
        painter.drawPolygon(QPolygon({QPoint(4, 9), QPoint(19, 9), QPoint(17, 17), QPoint(2, 17)}));
        break;
    case ToolGlyph::Peaks:
        Mountain(painter, QColor(110, 150, 90));
        Caption(painter, "山", QColor(40, 60, 30));
        break;
    case ToolGlyph::Save:
        painter.setPen(QColor(30, 40, 90));
        painter.setBrush(QColor(70, 90, 170));
        painter.drawRect(2, 2, 16, 16);
        painter.setBrush(QColor(235, 235, 235));
        painter.drawRect(5, 2, 10, 6);
        painter.setBrush(QColor(40, 50, 110));
        painter.drawRect(6, 12, 8, 6);
        break;
    case ToolGlyph::Mesh50:
        Mountain(painter, QColor(120, 170, 100));
        Caption(painter, "50", QColor(20, 80, 20));
        break;
    case ToolGlyph::Mesh250:
        Mountain(painter, QColor(120, 160, 190));
        Caption(painter, "250", QColor(20, 50, 110));
        break;
    case ToolGlyph::Usgs:
        Mountain(painter, QColor(190, 150, 100));
        Caption(painter, "US", QColor(110, 60, 20));
        break;
    case ToolGlyph::Draw:
        painter.setPen(QColor(20, 110, 40));
        painter.setBrush(QColor(60, 180, 80));
        painter.drawPolygon(QPolygon({QPoint(5, 3), QPoint(17, 10), QPoint(5, 17)}));
        break;
    case ToolGlyph::Stop:
        painter.setPen(QColor(140, 20, 20));
        painter.setBrush(QColor(215, 50, 40));
        painter.drawRect(4, 4, 12, 12);
        break;
    case ToolGlyph::Exit:
        painter.setPen(QPen(QColor(90, 60, 40), 1));
        painter.setBrush(QColor(200, 170, 130));
        painter.drawRect(4, 2, 11, 16);
        painter.setBrush(QColor(90, 60, 40));
        painter.drawEllipse(11, 9, 2, 2);
        break;
    }
}

} // namespace

QIcon ToolIcon(ToolGlyph glyph) {
    QIcon icon;
    for (const bool enabled : {true, false}) {
        QPixmap pixmap(kSize, kSize);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Set before Paint, so it fades every pen and brush the glyph chooses.
        if (!enabled) painter.setOpacity(0.35);
        Paint(painter, glyph);
        // Finishes the painting before the icon takes the pixmap.
        painter.end();
        icon.addPixmap(pixmap, enabled ? QIcon::Normal : QIcon::Disabled);
    }
    return icon;
}

} // namespace kestal
