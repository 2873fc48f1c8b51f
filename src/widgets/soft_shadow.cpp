/*
 * Draws a blurred, rounded shadow as a shared picture. pictureRect grows the item's bounds by the
 * blur's reach and shifts them by the offset; paintPicture takes that reach off again to find the
 * shape, and picture() builds the image from a blurred alpha mask filled with the colour. Setters
 * go through set(), which requests a frame and emits changed only for a new value.
 */
#include "soft_shadow.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// One pass of a box blur of `radius` over the alpha of each row (or column) of `image`.
void boxBlur(QImage &image, int radius, bool rows)
{
    const int w = image.width();
    const int h = image.height();
    const int lines = rows ? h : w;
    const int length = rows ? w : h;
    // A copy of the line is needed because the pass overwrites pixels that the sliding sum still
    // has to subtract.
    std::vector<int> line(length);
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> uchar & {
            return rows ? image.scanLine(l)[i] : image.scanLine(i)[l];
        };
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        int sum = 0;
        const int window = 2 * radius + 1;
        // Pixels outside the image count as zero; the clamp only keeps the index valid.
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

QImage SoftShadow::picture(QSize shape, int reach, qreal cornerRadius, const QColor &color)
{
    // The shape's alpha, blurred three times (close to a Gaussian) so that it fades out over `reach`.
    QImage mask(shape.width() + 2 * reach, shape.height() + 2 * reach, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(QPointF(reach, reach), QSizeF(shape)), cornerRadius, cornerRadius);
    }
    // Each pass spreads the edge by `radius`, so three passes share the reach: 12 gives 4 per
    // pass.
    const int radius = std::max(1, reach / 3);
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(mask, radius, true);
        boxBlur(mask, radius, false);
    }
    QImage glow(mask.size(), QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    QPainter painter(&glow);
    painter.fillRect(glow.rect(), color);
    // Scales the flat colour by the mask's alpha, so a translucent colour keeps its own alpha as
    // the upper limit.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
    return glow;
}

SoftShadow::SoftShadow(QQuickItem *parent)
    : SharedPicture(parent)
{
}

template<typename T> void SoftShadow::set(T &field, const T &value)
{
    if (setPictureField(field, value))
        Q_EMIT changed();
}

void SoftShadow::setRadius(qreal radius) { set(m_radius, radius); }
void SoftShadow::setColor(const QColor &color) { set(m_color, color); }
void SoftShadow::setBlur(qreal blur) { set(m_blur, blur); }
void SoftShadow::setOffsetY(qreal offset) { set(m_offsetY, offset); }

QRectF SoftShadow::pictureRect() const
{
    const qreal reach = std::ceil(std::max<qreal>(m_blur, 0));
    return boundingRect().adjusted(-reach, -reach, reach, reach).translated(0, m_offsetY);
}

QString SoftShadow::pictureKey() const
{
    if (m_color.alpha() == 0)
        return {};
    // The size is left out because the base class adds it to its key, and the offset because it
    // only moves the picture; an offset change reuses the texture.
    return u"shadow|%1|%2|%3"_s.arg(m_radius).arg(m_blur).arg(m_color.name(QColor::HexArgb));
}

void SoftShadow::paintPicture(QPainter *painter, const QSizeF &size) const
{
    // The painter is scaled to the device pixels; the blur is worked out in them.
    const qreal dpr = painter->transform().m11();
    // Must round the blur up just as pictureRect does, or the shape comes out the wrong size. Blur
    // 9.5 at ratio 2 gives 20, so a 100 x 40 item arrives as 240 x 120 pixels and yields a 200 x
    // 80 shape.
    const int reach = int(std::lround(std::ceil(std::max<qreal>(m_blur, 0)) * dpr));
    const QSize shape(std::max(1, int(std::lround(size.width() * dpr)) - 2 * reach),
                      std::max(1, int(std::lround(size.height() * dpr)) - 2 * reach));
    painter->save();
    // The picture is already in device pixels; with the scale left on it would be enlarged a
    // second time.
    painter->resetTransform();
    painter->drawImage(0, 0, picture(shape, reach, m_radius * dpr, m_color));
    painter->restore();
}
