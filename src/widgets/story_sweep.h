#pragma once

#include "shared_picture.h"

// The story ring's colours swept once around a disc, turned by `turn` (0 to 1, a full turn clockwise). The
// disc is painted once into a texture every ring of the window shares; a step of the turn changes only the
// matrix of the node that holds it, so it neither repaints nor uploads a picture.
class StorySweep : public SharedPicture
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal turn READ turn WRITE setTurn NOTIFY turnChanged)
public:
    explicit StorySweep(QQuickItem *parent = nullptr);

    qreal turn() const { return m_turn; }
    void setTurn(qreal turn);

Q_SIGNALS:
    void turnChanged();

protected:
    QRectF pictureRect() const override;
    QString pictureKey() const override;
    void paintPicture(QPainter *painter, const QSizeF &size) const override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;

private:
    qreal m_turn = 0;
};
