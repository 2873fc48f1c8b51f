/*
 * Fills the largest circle that fits centred in the item with a conical gradient through three
 * colours and back to the first. It keeps no state of its own, so the picture follows from the
 * size.
 */
#include "sweep_disc.h"

#include <QConicalGradient>
#include <QPainter>

#include <algorithm>

SweepDisc::SweepDisc(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SweepDisc::paint(QPainter *painter)
{
    const qreal side = std::min(width(), height());
    if (side <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // The sweep runs clockwise from three o'clock; Qt's conical gradient runs the other way.
    const QRectF disc((width() - side) / 2, (height() - side) / 2, side, side);
    QConicalGradient sweep(disc.center(), 0);
    const QColor colours[] = {QColor(0xFF, 0x45, 0x60), QColor(0xFF, 0x9F, 0x0A), QColor(0xAF, 0x52, 0xDE),
                              QColor(0xFF, 0x45, 0x60)};
    // The stops fall at 1, 2/3, 1/3 and 0; equal colours at both ends hide the seam.
    for (int i = 0; i < 4; ++i)
        sweep.setColorAt(1.0 - i / 3.0, colours[i]);
    painter->setPen(Qt::NoPen);
    painter->setBrush(sweep);
    painter->drawEllipse(disc);
}
