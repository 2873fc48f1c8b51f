#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The statuses tab's icon: four arcs with gaps on the axes and a centre dot that grows with `dot` (0 to 1).
class UpdatesArcs : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal dot READ dot WRITE setDot NOTIFY changed)
public:
    explicit UpdatesArcs(QQuickItem *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal dot() const { return m_dot; }
    void setDot(qreal dot);
    void paint(QPainter *painter) override;
Q_SIGNALS:
    void changed();
private:
    QColor m_color{0x11, 0x1B, 0x21};
    qreal m_dot = 0;
};
