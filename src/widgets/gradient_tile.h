#pragma once

#include "shared_picture.h"

#include <QColor>

// A rounded tile filled corner to corner (top left to bottom right) with two colours; a radius of half the
// side makes it a disc. Its edges are smoothed without a layer of its own.
class GradientTile : public SharedPicture
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor from READ from WRITE setFrom NOTIFY changed)
    Q_PROPERTY(QColor to READ to WRITE setTo NOTIFY changed)
public:
    explicit GradientTile(QQuickItem *parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QColor from() const { return m_from; }
    void setFrom(const QColor &colour);
    QColor to() const { return m_to; }
    void setTo(const QColor &colour);

Q_SIGNALS:
    void changed();

protected:
    QString pictureKey() const override;
    void paintPicture(QPainter *painter, const QSizeF &size) const override;

private:
    qreal m_radius = 0;
    QColor m_from;
    QColor m_to;
};
