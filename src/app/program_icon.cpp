/*
 * Paints vector shapes on a 64-unit square afresh for each size, so no listed size is a scaled
 * copy of another.
 */
#include "app/program_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kalvex {
namespace {

QPixmap drawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Coordinates below are in 64ths of the icon: at size 16 the factor is 0.25, so the 3-unit
    // wire is 0.75 pixels wide.
    painter.scale(size / 64.0, size / 64.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor("#1f3a5f"));
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    const QColor source("#9fd3ff"), target("#ff9d4d");
    QPen wire(source, 3);
    wire.setJoinStyle(Qt::RoundJoin);
    painter.setPen(wire);
    painter.setBrush(Qt::NoBrush);
    const QPointF sourceTriangle[] = {{12, 50}, {30, 14}, {48, 50}};
    painter.drawPolygon(sourceTriangle, 3);

    // Part transparent, so that the source triangle drawn before it shows through.
    QColor fill = target;
    fill.setAlphaF(0.55f);
    wire.setColor(target);
    painter.setPen(wire);
    painter.setBrush(fill);
    const QPointF targetTriangle[] = {{12, 50}, {44, 20}, {48, 50}};
    painter.drawPolygon(targetTriangle, 3);

    // The pattern counts in pen widths: at width 2, a 3-unit dash and a 2-unit gap.
    QPen dashed(Qt::white, 2);
    dashed.setDashPattern({1.5, 1.0});
    painter.setPen(dashed);
    painter.drawLine(QPointF(30, 14), QPointF(44, 20));

    painter.setPen(Qt::NoPen);
    // Drawn last to cover the line ends; white marks the corners both triangles share.
    const std::pair<QPointF, QColor> dots[] = {
        {{12, 50}, Qt::white}, {{48, 50}, Qt::white}, {{30, 14}, source}, {{44, 20}, target}};
    for (const auto& [centre, colour] : dots) {
        painter.setBrush(colour);
        painter.drawEllipse(centre, 3.5, 3.5);
    }
    return pixmap;
}

} // namespace

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(drawIcon(size));
    return icon;
}

} // namespace kalvex
