// Where the frosted pop-up menu opens: below its anchor, or above it when it would overflow the window's bottom.
#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

struct GlassMenuPlacement
{
    qreal left = 0;
    // Downwards: the card's top edge. Upwards: the card's bottom edge.
    qreal edge = 0;
    bool upwards = false;
};

// Menu widths of the callers.
namespace GlassMenuWidth {
constexpr qreal button = 252;
constexpr qreal atPoint = 232;
constexpr qreal language = 220;
constexpr qreal forward = 280;
}

// The estimated height that decides the direction: 72 per entry with a subtitle, 50 per other entry, plus 8.
qreal glassMenuEstimatedHeight(const QList<bool> &hasSubtitle);

// `hasSubtitle` has one flag per entry, in order; `window` is the window's size; `anchor` in window coordinates.
GlassMenuPlacement placeGlassMenu(const QRectF &anchor, const QList<bool> &hasSubtitle, bool alignRight, qreal width,
                                  const QSizeF &window);

// The anchor of a menu opened at a point: a 1 x 1 rectangle 6 px above it.
QRectF glassMenuPointAnchor(qreal x, qreal y);
