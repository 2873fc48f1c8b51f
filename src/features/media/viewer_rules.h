#pragma once

#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>

// The rules of the photo viewer: the saved file's name and message, and the zoom of the picture.
namespace ViewerRules {

inline constexpr double minZoom = 1.0;
inline constexpr double maxZoom = 6.0;
inline constexpr double zoomStep = 1.5;

// "Kestrivel_" and the address's last path segment ("photo.jpg" without one; ".jpg" added when it has no "."),
// reduced to a file name that is safe on Windows and Linux: no folders, drive or parent parts.
QString savedName(const QString &url);
// The message after a save; `ok` false for any failure.
QString saveMessage(bool ok, const QString &path);
// A download that counts as the photo: a 2xx reply.
bool savedStatus(int httpStatus);

// The box the photo is decoded to fit (device pixels): the view at the screen's pixel ratio, twice or four times
// that once the zoom needs the detail, and never more pixels than decode within the image reader's memory
// limit. A camera photo of 50 to 108 megapixels is never decoded whole.
inline constexpr qint64 maxDecodePixels = 24'000'000;
QSize decodeSize(const QSizeF &view, double scale, double pixelRatio);

// The picture's transformation: a scale about the view's top-left corner, then a shift.
struct Zoom
{
    double scale = 1.0;
    QPointF shift;
    bool operator==(const Zoom &) const = default;
};

// "Zoom in": the scale times 1.5 about the top-left origin, held at the largest zoom.
Zoom zoomIn(const Zoom &zoom, const QSizeF &view);
// A wheel or pinch by `factor` about `focus` (view coordinates), the scale held in 1..6.
Zoom zoomAbout(const Zoom &zoom, double factor, const QPointF &focus, const QSizeF &view);
// Panning by `delta`: the picture never leaves a gap at the view's edges.
Zoom pan(const Zoom &zoom, const QPointF &delta, const QSizeF &view);

} // namespace ViewerRules
