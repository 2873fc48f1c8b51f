#include "logo_glow.h"

#include "soft_shadow.h"

#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

LogoGlow::LogoGlow(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &LogoGlow::changed, this, [this] { update(); });
}

void LogoGlow::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT changed();
}

void LogoGlow::setGlowRadius(qreal radius)
{
    if (qFuzzyCompare(m_glowRadius, radius))
        return;
    m_glowRadius = radius;
    Q_EMIT changed();
}

void LogoGlow::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(m_cornerRadius, radius))
        return;
    m_cornerRadius = radius;
    Q_EMIT changed();
}

void LogoGlow::paint(QPainter *painter)
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int reach = int(std::round(m_glowRadius * ratio));
    const int side = std::max(1, int(std::round(width() * ratio)) - 2 * reach);
    QImage image = SoftShadow::picture(QSize(side, side), reach, m_cornerRadius * ratio, m_color);
    image.setDevicePixelRatio(ratio);
    painter->drawImage(QRectF(0, 0, width(), height()), image);
}
