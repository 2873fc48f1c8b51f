#include "soft_shadow.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::Literals::StringLiterals;

void gaussianBlur(QImage &alpha, qreal deviation, int reach)
{
    if (reach < 1 || deviation <= 0 || alpha.format() != QImage::Format_Alpha8)
        return;
    std::vector<float> kernel(2 * reach + 1);
    float sum = 0;
    for (int i = -reach; i <= reach; ++i)
        sum += kernel[i + reach] = std::exp(-0.5f * float(i * i) / float(deviation * deviation));
    for (float &k : kernel)
        k /= sum;
    std::vector<float> line(std::max(alpha.width(), alpha.height()));
    // One line of `length` pixels `step` bytes apart from `first`, for each of `count` lines `next` bytes apart.
    const auto pass = [&](uchar *first, qsizetype next, int count, qsizetype step, int length) {
        for (int n = 0; n < count; ++n) {
            uchar *p = first + n * next;
            for (int i = 0; i < length; ++i)
                line[i] = p[i * step];
            for (int i = 0; i < length; ++i) {
                float v = 0;
                for (int k = std::max(0, i - reach); k <= std::min(length - 1, i + reach); ++k)
                    v += line[k] * kernel[k - i + reach];
                p[i * step] = uchar(std::lround(std::clamp(v, 0.0f, 255.0f)));
            }
        }
    };
    const qsizetype row = alpha.bytesPerLine();
    pass(alpha.bits(), row, alpha.height(), 1, alpha.width());
    pass(alpha.bits(), 1, alpha.width(), row, alpha.height());
}

SoftShadow::SoftShadow(QQuickItem *parent)
    : SharedPicture(parent)
{
}

template<typename T> void SoftShadow::set(T &field, const T &value)
{
    if (setPictureField(field, value))
        emit changed();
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
    return u"shadow|%1|%2|%3"_s.arg(m_radius).arg(m_blur).arg(m_color.name(QColor::HexArgb));
}

void SoftShadow::paintPicture(QPainter *painter, const QSizeF &size) const
{
    // The painter is scaled to the device pixels; the blur is worked out in them.
    const qreal dpr = painter->transform().m11();
    const qreal reach = std::ceil(std::max<qreal>(m_blur, 0));
    QImage alpha(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))),
                 QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter shape(&alpha);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.scale(dpr, dpr);
        QPainterPath path;
        path.addRoundedRect(QRectF(reach, reach, size.width() - 2 * reach, size.height() - 2 * reach), m_radius,
                            m_radius);
        shape.fillPath(path, Qt::black);
    }
    // A blur of radius r spreads as a Gaussian of deviation (r + 1) / 3.3333, cut off at r.
    gaussianBlur(alpha, (m_blur * dpr + 1) / 3.3333, int(std::lround(m_blur * dpr)));
    QImage shadow(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(m_color);
    QPainter tint(&shadow);
    tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    tint.drawImage(0, 0, alpha);
    tint.end();
    painter->save();
    painter->resetTransform();
    painter->drawImage(0, 0, shadow);
    painter->restore();
}
