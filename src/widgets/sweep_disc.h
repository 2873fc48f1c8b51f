#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The story ring's colours swept once around a disc, drawn once; the view turns the disc.
class SweepDisc : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit SweepDisc(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};
