/*
 * Paints a ring of rounded ticks about the item's centre, in one colour whose alpha falls from
 * tick to tick. The colour is the state kept here; paint derives the rest from the item's size.
 */
#include "spinner_ticks.h"

#include <QPainter>

#include <algorithm>

SpinnerTicks::SpinnerTicks(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SpinnerTicks::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void SpinnerTicks::paint(QPainter *painter)
{
    const qreal radius = std::min(width(), height()) / 2;
    if (radius <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(width() / 2, height() / 2);
    const qreal tickWidth = radius / 4.2;
    const QRectF tick(-tickWidth / 2, -radius, tickWidth, radius * 0.48);
    // The leading tick (straight up) is solid; the others fade behind it as it turns clockwise.
    for (int i = 0; i < ticks; ++i) {
        QColor c = m_color;
        // Tick 0 keeps the colour's full alpha, tick 4 has 0.6 of it and tick 7 has 0.3.
        c.setAlphaF(c.alphaF() * (1.0 - 0.8 * i / ticks));
        painter->save();
        // Negative angles place later ticks anticlockwise, 45 degrees apart; save and restore keep
        // the rotations from adding up.
        painter->rotate(-360.0 * i / ticks);
        painter->setPen(Qt::NoPen);
        painter->setBrush(c);
        painter->drawRoundedRect(tick, tickWidth / 2, tickWidth / 2);
        painter->restore();
    }
}
