/*
 * Draws a message bubble as a single filled path. The property setters go through set(), which
 * stores a value and emits lookChanged only when it differs. The constructor ties that signal to
 * update(), so a change schedules a repaint, and paint() then derives the outline from the current
 * fields and item size.
 */
#include "bubble_shape.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

BubbleShape::BubbleShape(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &BubbleShape::lookChanged, this, [this] { update(); });
}

template <typename T>
void BubbleShape::set(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT lookChanged();
}

void BubbleShape::setColor(const QColor &color) { set(m_color, color); }
void BubbleShape::setEndColor(const QColor &color) { set(m_endColor, color); }
void BubbleShape::setRadius(qreal radius) { set(m_radius, radius); }
void BubbleShape::setTailRadius(qreal radius) { set(m_tailRadius, radius); }
void BubbleShape::setTailRight(bool right) { set(m_tailRight, right); }

void BubbleShape::paint(QPainter *painter)
{
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0)
        return;
    // Corners never overlap, however small the bubble.
    const auto fit = [&](qreal r) { return std::clamp(r, qreal(0), std::min(w, h) / 2); };
    // In a 100 by 30 bubble the limit is 15, so a radius of 18 becomes 15 while a tail radius of 4
    // stays 4.
    const qreal big = fit(m_radius);
    const qreal tail = fit(m_tailRadius);
    const qreal bottomLeft = m_tailRight ? big : tail;
    const qreal bottomRight = m_tailRight ? tail : big;

    QPainterPath path;
    path.moveTo(big, 0);
    path.lineTo(w - big, 0);
    // Qt measures arc angles counter-clockwise from three o'clock, so a sweep of -90 turns
    // clockwise. Each arc begins where the line before it ended.
    path.arcTo(w - 2 * big, 0, 2 * big, 2 * big, 90, -90);
    path.lineTo(w, h - bottomRight);
    path.arcTo(w - 2 * bottomRight, h - 2 * bottomRight, 2 * bottomRight, 2 * bottomRight, 0, -90);
    path.lineTo(bottomLeft, h);
    path.arcTo(0, h - 2 * bottomLeft, 2 * bottomLeft, 2 * bottomLeft, 270, -90);
    path.lineTo(0, big);
    path.arcTo(0, 0, 2 * big, 2 * big, 180, -90);
    path.closeSubpath();

    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    if (m_endColor.isValid()) {
        QLinearGradient gradient(0, 0, w, h);
        gradient.setColorAt(0, m_color);
        gradient.setColorAt(1, m_endColor);
        painter->setBrush(gradient);
    } else {
        painter->setBrush(m_color);
    }
    painter->drawPath(path);
}
