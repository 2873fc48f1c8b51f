#pragma once

#include "shared_picture.h"

#include <QColor>

// The soft shadow a rounded shape of the item's size casts: the shape in the colour, blurred so that it fades
// out over `blur`, moved down by `offsetY`. Baked once per size and shared; put it under the shape
// (z: -1 in the shape).
class SoftShadow : public SharedPicture
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY changed)
public:
    explicit SoftShadow(QQuickItem *parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);
    qreal offsetY() const { return m_offsetY; }
    void setOffsetY(qreal offset);

    // A rounded rectangle of `shape` pixels in the colour, blurred on the CPU to fade out over `reach` pixels,
    // in an image grown by `reach` on every side.
    static QImage picture(QSize shape, int reach, qreal cornerRadius, const QColor &color);

Q_SIGNALS:
    void changed();

protected:
    QRectF pictureRect() const override;
    QString pictureKey() const override;
    void paintPicture(QPainter *painter, const QSizeF &size) const override;

private:
    template<typename T> void set(T &field, const T &value);

    qreal m_radius = 0;
    QColor m_color{0, 0, 0, 64};
    qreal m_blur = 8;
    qreal m_offsetY = 0;
};
