#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The ticks of the activity indicator, drawn once; the view turns them in steps.
class SpinnerTicks : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    static constexpr int ticks = 8;
    explicit SpinnerTicks(QQuickItem *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    void paint(QPainter *painter) override;
signals:
    void colorChanged();
private:
    QColor m_color{0x8E, 0x8E, 0x93};
};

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
    void setValue(qreal value);
    qreal strokeWidth() const { return m_stroke; }
    void setStrokeWidth(qreal width);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor trackColor() const { return m_track; }
    void setTrackColor(const QColor &color);
    void paint(QPainter *painter) override;
signals:
    void changed();
private:
    qreal m_value = 0;
    qreal m_stroke = 4;
    QColor m_color{0xE8, 0x12, 0x35};
    QColor m_track{Qt::transparent};
};

// The story ring's colours swept once around a disc, drawn once; the view turns the disc.
class SweepDisc : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit SweepDisc(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};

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
signals:
    void changed();
private:
    QColor m_color{0x11, 0x1B, 0x21};
    qreal m_dot = 0;
};
