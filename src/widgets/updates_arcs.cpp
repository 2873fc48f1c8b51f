/*
 * Strokes four arcs of one circle and fills a dot at its centre, all in one colour. The setters
 * ignore an equal value and otherwise emit changed, which the constructor ties to update(), so a
 * new colour or dot size leads to a repaint.
 */
#include "updates_arcs.h"

#include <QPainter>
#include <QPainterPath>

#include <numbers>

namespace {

constexpr double degreesPerRadian = 180.0 / std::numbers::pi;

} // namespace

UpdatesArcs::UpdatesArcs(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &UpdatesArcs::changed, this, [this] { update(); });
}

void UpdatesArcs::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT changed();
}

void UpdatesArcs::setDot(qreal dot)
{
    if (dot == m_dot)
        return;
    m_dot = dot;
    Q_EMIT changed();
}

void UpdatesArcs::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2, height() / 2);
    // Half of the 2 wide pen lies outside the radius, so 1.2 leaves 0.2 to the item's side.
    const qreal radius = width() / 2 - 1.2;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    painter->setPen(QPen(m_color, 2, Qt::SolidLine, Qt::RoundCap));
    painter->setBrush(Qt::NoBrush);
    const double pi = std::numbers::pi;
    for (int i = 0; i < 4; ++i) {
        // Clockwise angles with y down; Qt's arcs run counter-clockwise, so both signs flip.
        const double start = i * pi / 2 - (pi / 2 - 0.21);
        // Each arc stops 0.21 radians, about 12 degrees, short of the axis at either end: the
        // first runs from about -78 to -12 degrees.
        const double sweep = pi / 2 - 0.42;
        QPainterPath arc;
        arc.arcMoveTo(circle, -start * degreesPerRadian);
        arc.arcTo(circle, -start * degreesPerRadian, -sweep * degreesPerRadian);
        painter->drawPath(arc);
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    // The radius goes from 2.6 at 0 to 5 at 1.
    const qreal dot = 2.6 + 2.4 * m_dot;
    painter->drawEllipse(centre, dot, dot);
}
