/*
 * Paints the colour disc as a shared picture and shows it through a transform node that carries
 * the turn. setTurn just schedules an update; updatePaintNode then has SharedPicture supply the
 * picture's node and sets a rotation about the disc's centre on the wrapper.
 */
#include "story_sweep.h"

#include <QConicalGradient>
#include <QPainter>
#include <QSGTransformNode>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

StorySweep::StorySweep(QQuickItem *parent)
    : SharedPicture(parent)
{
}

void StorySweep::setTurn(qreal turn)
{
    if (turn == m_turn)
        return;
    m_turn = turn;
    update();
    Q_EMIT turnChanged();
}

QRectF StorySweep::pictureRect() const
{
    const qreal side = std::min(width(), height());
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

QString StorySweep::pictureKey() const
{
    // The drawing depends on nothing but its size, since the turn is left to the matrix, so one
    // key serves every instance.
    return u"storySweep"_s;
}

void StorySweep::paintPicture(QPainter *painter, const QSizeF &size) const
{
    // The sweep runs clockwise from three o'clock; Qt's conical gradient runs the other way.
    const QRectF disc(QPointF(0, 0), size);
    QConicalGradient sweep(disc.center(), 0);
    const QColor colours[] = {QColor(0xFF, 0x45, 0x60), QColor(0xFF, 0x9F, 0x0A), QColor(0xAF, 0x52, 0xDE),
                              QColor(0xFF, 0x45, 0x60)};
    for (int i = 0; i < 4; ++i)
        sweep.setColorAt(1.0 - i / 3.0, colours[i]);
    painter->setPen(Qt::NoPen);
    painter->setBrush(sweep);
    painter->drawEllipse(disc);
}

QSGNode *StorySweep::updatePaintNode(QSGNode *old, UpdatePaintNodeData *data)
{
    auto *turner = static_cast<QSGTransformNode *>(old);
    QSGNode *picture = turner ? turner->firstChild() : nullptr;
    // The base class must get back its own node, not the wrapper, and a node has to be without a
    // parent before it is appended again.
    if (picture)
        turner->removeChildNode(picture);
    picture = SharedPicture::updatePaintNode(picture, data);
    if (!picture) {
        delete turner;
        return nullptr;
    }
    if (!turner)
        turner = new QSGTransformNode;
    turner->appendChildNode(picture);
    const QPointF centre = pictureRect().center();
    QMatrix4x4 matrix;
    // The calls apply to a point in reverse order: centre to origin, rotate, move back. A turn of
    // 0.25 gives 90 degrees.
    matrix.translate(float(centre.x()), float(centre.y()));
    matrix.rotate(float(360.0 * m_turn), 0, 0, 1);
    matrix.translate(float(-centre.x()), float(-centre.y()));
    turner->setMatrix(matrix);
    return turner;
}
