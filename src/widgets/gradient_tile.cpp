/*
 * Paints a rounded rectangle with a two-colour diagonal gradient and describes it by a key; a
 * setter emits changed() only when setPictureField() returns true.
 */
#include "gradient_tile.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

GradientTile::GradientTile(QQuickItem *parent)
    : SharedPicture(parent)
{
}

void GradientTile::setRadius(qreal radius)
{
    if (setPictureField(m_radius, radius))
        Q_EMIT changed();
}

void GradientTile::setFrom(const QColor &colour)
{
    if (setPictureField(m_from, colour))
        Q_EMIT changed();
}

void GradientTile::setTo(const QColor &colour)
{
    if (setPictureField(m_to, colour))
        Q_EMIT changed();
}

// HexArgb keeps the alpha, so colours that differ only in transparency, such as #80ff0000 and
// #ffff0000, give different keys.
QString GradientTile::pictureKey() const
{
    return u"tile|%1|%2|%3"_s.arg(m_radius).arg(m_from.name(QColor::HexArgb), m_to.name(QColor::HexArgb));
}

void GradientTile::paintPicture(QPainter *painter, const QSizeF &size) const
{
    QPainterPath tile;
    tile.addRoundedRect(QRectF(QPointF(0, 0), size), m_radius, m_radius);
    // The gradient ends at the far corner, so it follows the diagonal of tiles that are not square
    // too.
    QLinearGradient fill(QPointF(0, 0), QPointF(size.width(), size.height()));
    fill.setColorAt(0, m_from);
    fill.setColorAt(1, m_to);
    painter->fillPath(tile, fill);
}
