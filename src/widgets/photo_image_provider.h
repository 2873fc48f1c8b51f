#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickImageProvider>

class PhotoCache;

// The photo as an avatar shows it: decoded at the display size, scaled to cover the square (the longer side
// cropped) and cut to a circle with a smooth edge. A null image when the bytes do not decode.
QImage decodeRoundPhoto(const QByteArray &bytes, int side);

// "image://kestrivel-photo/<key>": decodes the cache's bytes on the engine's loader thread.
class PhotoImageProvider : public QQuickImageProvider
{
public:
    static constexpr auto name = "kestrivel-photo";
    explicit PhotoImageProvider(PhotoCache *cache);
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    QPointer<PhotoCache> m_cache;
};
