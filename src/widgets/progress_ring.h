/*
 * Declares a QML item that paints a progress ring from four properties. They share one notify
 * signal, so changing one also re-evaluates bindings on the others.
 */
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A circular progress ring: the value's share of the turn from the top, clockwise, over an optional track.
class ProgressRing : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal value READ value WRITE setValue NOTIFY changed)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY changed)
public:
    explicit ProgressRing(QQuickItem *parent = nullptr);
    qreal value() const { return m_value; }
    // Clamps to 0 to 1 and takes NaN as 0, so value() can differ from what was written.
    void setValue(qreal value);
    qreal strokeWidth() const { return m_stroke; }
    void setStrokeWidth(qreal width);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor trackColor() const { return m_track; }
    void setTrackColor(const QColor &color);
    void paint(QPainter *painter) override;
Q_SIGNALS:
    void changed();
private:
    qreal m_value = 0;
    // In item units; nothing is painted unless the item's shorter side exceeds it.
    qreal m_stroke = 4;
    QColor m_color{0xE8, 0x12, 0x35};
    // With zero alpha the track is skipped.
    QColor m_track{Qt::transparent};
};
