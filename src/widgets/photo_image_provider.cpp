/*
 * Turns a cached photo's bytes into a round avatar image for Qt Quick. requestImage looks the
 * bytes up by key and passes them to decodeRoundPhoto, which reads, scales and cuts them to a
 * circle. Bytes that do not decode are reported back to the cache, and the request ends with a
 * null image.
 */
#include "photo_image_provider.h"

#include "photo_cache.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

QImage decodeRoundPhoto(const QByteArray &bytes, int side)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize full = reader.size();
    if (full.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        full.transpose();
    // Decode straight at the display size where the format allows it, then crop the longer side.
    if (full.isValid() && side > 0) {
        const double scale = double(side) / std::min(full.width(), full.height());
        // The decoder is only asked to shrink; a smaller photo is read in full and enlarged below.
        // A 400 x 300 photo at side 48 has scale 0.16 and is read at 64 x 48.
        if (scale < 1.0)
            reader.setScaledSize(QSize(std::max(side, int(std::ceil(full.width() * scale))),
                                       std::max(side, int(std::ceil(full.height() * scale)))));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Without a requested side the photo's own shorter side is used, so nothing is enlarged.
    if (side <= 0)
        side = std::min(image.width(), image.height());
    image = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);

    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A textured ellipse keeps the edge antialiased, which a clip path would not.
    painter.setBrushOrigin(QPointF((side - image.width()) / 2.0, (side - image.height()) / 2.0));
    // The brush origin centres the crop: a 64 x 48 image at side 48 starts at x = -8, losing 8
    // pixels on each side.
    painter.setBrush(QBrush(image));
    painter.drawEllipse(QRectF(0, 0, side, side));
    return out;
}

PhotoImageProvider::PhotoImageProvider(PhotoCache *cache)
    : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading)
    , m_cache(cache)
{
}

QImage PhotoImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    QPointer<PhotoCache> cache = m_cache;
    if (!cache)
        return {};
    const std::optional<QByteArray> bytes = cache->peekKey(id);
    if (!bytes)
        return {};
    const int side = requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : 0;
    QImage image = decodeRoundPhoto(*bytes, side);
    if (image.isNull()) {
        // Queued, so that forget runs on the cache's own thread and not on the loader thread.
        QMetaObject::invokeMethod(cache, [cache, id] {
            if (cache)
                cache->forget(id);
        }, Qt::QueuedConnection);
        return {};
    }
    if (size)
        *size = image.size();
    return image;
}
