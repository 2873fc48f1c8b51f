/*
 * Picks the direction and edge of a menu from an estimated height, before any card is laid out,
 * then fits it between the side margins.
 */
#include "glass_menu_placement.h"

#include <algorithm>

namespace {
constexpr qreal gap = 6;
constexpr qreal bottomMargin = 12;
constexpr qreal topRoom = 24;
constexpr qreal sideMargin = 10;
}

qreal glassMenuEstimatedHeight(const QList<bool> &hasSubtitle)
{
    qreal h = 8;
    for (bool subtitle : hasSubtitle)
        h += subtitle ? 72 : 50;
    return h;
}

GlassMenuPlacement placeGlassMenu(const QRectF &anchor, const QList<bool> &hasSubtitle, bool alignRight, qreal width,
                                  const QSizeF &window)
{
    const qreal h = glassMenuEstimatedHeight(hasSubtitle);
    const qreal below = anchor.bottom() + gap;
    GlassMenuPlacement p;
    // Needs both an overflow below and room above. In an 800 high window, an anchor from 700 to
    // 740 with two plain entries (108) would end at 854, past 788; above it would start at 586,
    // past 24, so it opens upwards with its edge at 694.
    p.upwards = below + h > window.height() - bottomMargin && anchor.top() - gap - h > topRoom;
    p.edge = p.upwards ? anchor.top() - gap : below;
    const qreal left = alignRight ? anchor.right() - width : anchor.left();
    // Narrower windows than width + 20 cannot arise (the window's minimum width); keep the left margin then.
    p.left = std::max(sideMargin, std::min(left, window.width() - width - sideMargin));
    return p;
}

QRectF glassMenuPointAnchor(qreal x, qreal y)
{
    // The gap is taken off here because placeGlassMenu adds it again: downwards, the card starts
    // at y - 6 + 1 + 6 = y + 1.
    return QRectF(x, y - gap, 1, 1);
}
