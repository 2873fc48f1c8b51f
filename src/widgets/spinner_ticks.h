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
Q_SIGNALS:
    void colorChanged();
private:
    QColor m_color{0x8E, 0x8E, 0x93};
};
