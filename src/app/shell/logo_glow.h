// The soft accent shadow the logo casts: a rounded square blurred on the CPU once per size and colour, so that
// the first frame of the splash compiles no blur shader (a glow effect cost it about 185 ms on a software
// renderer). The item is the square grown by `glowRadius` on every side. The picture sits in the texture atlas
// with the logo's own, so the splash samples one texture in one way: a painted item's texture of its own made
// a software renderer build one more shader variant on the first frames.
#pragma once

#include "shared_picture.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

class LogoGlow : public SharedPicture
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    // How far the glow reaches beyond the square.
    Q_PROPERTY(qreal glowRadius READ glowRadius WRITE setGlowRadius NOTIFY changed)
    // The square's own corner radius.
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY changed)

public:
    explicit LogoGlow(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal glowRadius() const { return m_glowRadius; }
    void setGlowRadius(qreal radius);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

Q_SIGNALS:
    void changed();

protected:
    QString pictureKey() const override;
    void paintPicture(QPainter *painter, const QSizeF &size) const override;

private:
    QColor m_color;
    qreal m_glowRadius = 0;
    qreal m_cornerRadius = 0;
};
