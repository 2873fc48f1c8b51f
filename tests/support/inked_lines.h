#pragma once

// The lines of text as drawn: in an area of a picture, each run of rows holding ink (pixels clearly darker than
// the area's lightest) as the rectangle from its leftmost to its rightmost inked pixel. For checks of how a text
// wrapped, seen as a person sees it.
#include <QImage>
#include <QList>
#include <QQuickItem>
#include <QRect>
#include <QString>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

inline QList<QRect> inkedLines(const QImage &image, QRect area, int contrast = 60)
{
    area = area.intersected(image.rect());
    int paper = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            paper = std::max(paper, image.pixelColor(x, y).lightness());
    QList<QRect> lines;
    bool open = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int left = area.right() + 1;
        int right = area.left() - 1;
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y).lightness() < paper - contrast) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (left > right) {
            open = false;
            continue;
        }
        const QRect row(left, y, right - left + 1, 1);
        if (open)
            lines.last() = lines.last().united(row);
        else
            lines.append(row);
        open = true;
    }
    return lines;
}

// A wrapped text item as drawn in `picture` (the window's): empty when its last line is at least 0.6 as long as
// its first, so no word stands alone on it; else what was seen.
inline QString unbalancedLines(const QImage &picture, const QQuickItem *item)
{
    const QList<QRect> lines =
        inkedLines(picture, item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toRect());
    if (!lines.isEmpty() && lines.last().width() >= 0.6 * lines.first().width())
        return QString();
    return u"%1: %2 lines, the first %3 wide, the last %4"_s
        .arg(item->objectName())
        .arg(lines.size())
        .arg(lines.isEmpty() ? 0 : lines.first().width())
        .arg(lines.isEmpty() ? 0 : lines.last().width());
}
