#include "text_balance.h"

#include <QTextLayout>

#include <algorithm>
#include <cmath>

int TextBalance::lines(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // As Qt Quick lays out its text (not at the screen's hinted advances).
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++count;
    }
    layout.endLayout();
    return count;
}

qreal TextBalance::width(const QString &text, const QFont &font, qreal available)
{
    if (available <= 0 || text.isEmpty())
        return std::max<qreal>(available, 0);
    const int count = lines(text, font, available);
    if (count <= 1)
        return available;
    // Fewer lines never come from a narrower width: halve the range between too narrow and wide enough.
    qreal narrow = available / count;
    qreal wide = available;
    while (wide - narrow > 0.5) {
        const qreal middle = (narrow + wide) / 2;
        (lines(text, font, middle) <= count ? wide : narrow) = middle;
    }
    // A pixel to spare, so the item's own layout rounds to the same breaks.
    return std::min(available, std::ceil(wide) + 1);
}
