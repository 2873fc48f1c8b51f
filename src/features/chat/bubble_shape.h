#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The body of a message bubble: a rounded box whose one corner on the sender's side at the bottom is barely
// rounded, filled with a gradient from the top-left corner to the bottom-right one (one colour for a plain fill).
class BubbleShape : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    // The colour at the bottom-right corner; invalid: the plain colour.
    Q_PROPERTY(QColor endColor READ endColor WRITE setEndColor NOTIFY lookChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY lookChanged)
    Q_PROPERTY(qreal tailRadius READ tailRadius WRITE setTailRadius NOTIFY lookChanged)
    // The barely rounded corner is the bottom-right one (own messages), else the bottom-left one.
    Q_PROPERTY(bool tailRight READ tailRight WRITE setTailRight NOTIFY lookChanged)

public:
    explicit BubbleShape(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor endColor() const { return m_endColor; }
    void setEndColor(const QColor &color);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    qreal tailRadius() const { return m_tailRadius; }
    void setTailRadius(qreal radius);
    bool tailRight() const { return m_tailRight; }
    void setTailRight(bool right);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void lookChanged();

private:
    template <typename T>
    void set(T &field, const T &value);

    QColor m_color = Qt::white;
    QColor m_endColor;
    qreal m_radius = 18;
    qreal m_tailRadius = 4;
    bool m_tailRight = false;
};
