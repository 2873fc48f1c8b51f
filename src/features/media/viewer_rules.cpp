#include "viewer_rules.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace ViewerRules {

namespace {

Zoom bounded(Zoom zoom, const QSizeF &view)
{
    zoom.scale = std::clamp(zoom.scale, minZoom, maxZoom);
    const double minX = view.width() - view.width() * zoom.scale;
    const double minY = view.height() - view.height() * zoom.scale;
    zoom.shift.setX(std::clamp(zoom.shift.x(), std::min(minX, 0.0), 0.0));
    zoom.shift.setY(std::clamp(zoom.shift.y(), std::min(minY, 0.0), 0.0));
    return zoom;
}

} // namespace

QString savedName(const QString &url)
{
    const QUrl parsed(url);
    const QString encodedPath = parsed.path(QUrl::FullyEncoded);
    QString name = QUrl::fromPercentEncoding(encodedPath.section(u'/', -1).toUtf8());
    if (name.isEmpty())
        name = u"photo.jpg"_s;
    if (!name.contains(u'.'))
        name += u".jpg"_s;
    // Only the last part of anything that reads as a path on either system, without a drive.
    name = name.section(QRegularExpression(u"[/\\\\]"_s), -1);
    static const QRegularExpression drive(u"^[A-Za-z]:"_s);
    name.remove(drive);
    // Characters Windows refuses in names, and control characters.
    static const QRegularExpression unsafe(u"[<>:\"|?*\\x{00}-\\x{1F}\\x{7F}]"_s);
    name.replace(unsafe, u"_"_s);
    // Windows drops trailing dots and spaces; a name of dots alone is a folder reference.
    while (!name.isEmpty() && (name.endsWith(u'.') || name.endsWith(u' ')))
        name.chop(1);
    if (name.isEmpty() || std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c == u'.'; }))
        name = u"photo.jpg"_s;
    return u"Kestrivel_"_s + name;
}

QString saveMessage(bool ok, const QString &path)
{
    return ok ? u"Saved to "_s + path : u"Could not save the photo"_s;
}

bool savedStatus(int httpStatus)
{
    return httpStatus >= 200 && httpStatus < 300;
}

Zoom zoomIn(const Zoom &zoom, const QSizeF &view)
{
    Zoom next = zoom;
    next.scale = std::min(zoom.scale * zoomStep, maxZoom);
    return bounded(next, view);
}

Zoom zoomAbout(const Zoom &zoom, double factor, const QPointF &focus, const QSizeF &view)
{
    const double scale = std::clamp(zoom.scale * factor, minZoom, maxZoom);
    // The point under the focus stays under it.
    const QPointF content = (focus - zoom.shift) / zoom.scale;
    return bounded({scale, focus - content * scale}, view);
}

Zoom pan(const Zoom &zoom, const QPointF &delta, const QSizeF &view)
{
    return bounded({zoom.scale, zoom.shift + delta}, view);
}

QSize decodeSize(const QSizeF &view, double scale, double pixelRatio)
{
    if (view.isEmpty())
        return {};
    // Whole steps, so that small zoom changes do not decode again.
    const double step = scale > 2.0 ? 4.0 : scale > 1.0 ? 2.0 : 1.0;
    double width = view.width() * std::max(1.0, pixelRatio) * step;
    double height = view.height() * std::max(1.0, pixelRatio) * step;
    if (width * height > double(maxDecodePixels)) {
        const double shrink = std::sqrt(double(maxDecodePixels) / (width * height));
        width *= shrink;
        height *= shrink;
    }
    return {std::max(1, int(width)), std::max(1, int(height))};
}

} // namespace ViewerRules
