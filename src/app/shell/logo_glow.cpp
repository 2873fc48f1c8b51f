/*
 * Draws the logo's glow as a picture that is named by a key and painted on request. The setters
 * change the fields that both the key and the painting read, and ask for an update only when a
 * value really changes.
 */
#include "logo_glow.h"

#include "soft_shadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

LogoGlow::LogoGlow(QQuickItem *parent)
    : SharedPicture(parent)
{
}

void LogoGlow::setColor(const QColor &color)
{
    if (setPictureField(m_color, color))
        Q_EMIT changed();
}

void LogoGlow::setGlowRadius(qreal radius)
{
    if (qFuzzyCompare(m_glowRadius, radius))
        return;
    m_glowRadius = radius;
    update();
    Q_EMIT changed();
}

void LogoGlow::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(m_cornerRadius, radius))
        return;
    m_cornerRadius = radius;
    update();
    Q_EMIT changed();
}

QString LogoGlow::pictureKey() const
{
    if (m_color.alpha() == 0)
        return {};
    // Holds each field that paintPicture() reads; a new one that alters the pixels belongs here
    // too.
    return u"logoGlow|%1|%2|%3"_s.arg(m_glowRadius).arg(m_cornerRadius).arg(m_color.name(QColor::HexArgb));
}

void LogoGlow::paintPicture(QPainter *painter, const QSizeF &size) const
{
    // The painter is scaled to the device pixels; the blur is worked out in them.
    const qreal ratio = painter->transform().m11();
    const int reach = int(std::round(m_glowRadius * ratio));
    // Only the width counts, so the item is expected to be square. At ratio 2, a width of 140 and
    // a glow of 30 give a reach of 60 and a side of 280 - 120 = 160.
    const int side = std::max(1, int(std::round(size.width() * ratio)) - 2 * reach);
    QImage image = SoftShadow::picture(QSize(side, side), reach, m_cornerRadius * ratio, m_color);
    image.setDevicePixelRatio(ratio);
    painter->drawImage(QRectF(QPointF(0, 0), size), image);
}
