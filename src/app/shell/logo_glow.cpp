#include "logo_glow.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One pass of a box blur of `radius` over the alpha of each row (or column) of `image`.
void boxBlur(QImage &image, int radius, bool rows)
{
    const int w = image.width();
    const int h = image.height();
    const int lines = rows ? h : w;
    const int length = rows ? w : h;
    std::vector<int> line(length);
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> uchar & {
            return rows ? image.scanLine(l)[i] : image.scanLine(i)[l];
        };
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        int sum = 0;
        const int window = 2 * radius + 1;
        for (int i = -radius; i <= radius; ++i)
            sum += line[std::clamp(i, 0, length - 1)] * (i >= 0 && i < length);
        for (int i = 0; i < length; ++i) {
            at(i) = uchar(sum / window);
            const int in = i + radius + 1;
            const int out = i - radius;
            sum += (in < length ? line[in] : 0) - (out >= 0 ? line[out] : 0);
        }
    }
}

} // namespace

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

QImage LogoGlow::picture(int side, int reach, qreal cornerRadius, const QColor &color)
{
    // The square's alpha, blurred three times (close to a Gaussian) so that it fades out over `reach`.
    QImage mask(side + 2 * reach, side + 2 * reach, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(reach, reach, side, side), cornerRadius, cornerRadius);
    }
    const int radius = std::max(1, reach / 3);
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(mask, radius, true);
        boxBlur(mask, radius, false);
    }
    QImage glow(mask.size(), QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    QPainter painter(&glow);
    painter.fillRect(glow.rect(), color);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
    return glow;
}

void LogoGlow::paint(QPainter *painter)
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int reach = int(std::round(m_glowRadius * ratio));
    const int side = std::max(1, int(std::round(width() * ratio)) - 2 * reach);
    QImage image = picture(side, reach, m_cornerRadius * ratio, m_color);
    image.setDevicePixelRatio(ratio);
    painter->drawImage(QRectF(0, 0, width(), height()), image);
}
