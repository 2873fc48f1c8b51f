/*
 * Paints a ring whose arc grows with a value from 0 to 1. Each setter emits changed only when its
 * property really changes, and the constructor ties that signal to update(), which schedules the
 * repaint.
 */
#include "progress_ring.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

ProgressRing::ProgressRing(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &ProgressRing::changed, this, [this] { update(); });
}

void ProgressRing::setValue(qreal value)
{
    // NaN would pass through std::clamp and never compare equal to m_value, so it becomes 0 first.
    value = std::clamp(std::isnan(value) ? 0.0 : value, 0.0, 1.0);
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT changed();
}

void ProgressRing::setStrokeWidth(qreal width)
{
    if (width == m_stroke)
        return;
    m_stroke = width;
    Q_EMIT changed();
}

void ProgressRing::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT changed();
}

void ProgressRing::setTrackColor(const QColor &color)
{
    if (color == m_track)
        return;
    m_track = color;
    Q_EMIT changed();
}

void ProgressRing::paint(QPainter *painter)
{
    const qreal side = std::min(width(), height());
    if (side <= m_stroke)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // The pen straddles the outline, hence the inset of half a stroke: side 40 with stroke 4 gives
    // a 36 wide circle.
    const QRectF ring((width() - side) / 2 + m_stroke / 2, (height() - side) / 2 + m_stroke / 2, side - m_stroke,
                      side - m_stroke);
    if (m_track.alpha() > 0) {
        painter->setPen(QPen(m_track, m_stroke));
        painter->drawEllipse(ring);
    }
    if (m_value > 0) {
        // A value of 0.25 gives a span of -1440, a quarter turn clockwise. Flat caps keep the arc
        // from reaching past its share.
        painter->setPen(QPen(m_color, m_stroke, Qt::SolidLine, Qt::FlatCap));
        // Qt counts sixteenths of a degree, counter-clockwise from three o'clock.
        painter->drawArc(ring, 90 * 16, -int(std::round(m_value * 360 * 16)));
    }
}
