/*
 * Shares painted textures between items that show the same picture in the same window.
 * updatePaintNode builds a key from the window, pixel size, device pixel ratio and picture key,
 * and asks textureFor for a texture only when that key differs from the node's. The nodes own the
 * textures together, while the cache holds weak references, so a texture goes when its last node
 * lets go of it.
 */
#include "shared_picture.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>

#include <cmath>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The textures drawn, by window and picture; a texture lives while a node shows it. Guarded because each
// window may render on a thread of its own.
QMutex cacheMutex;
QHash<QString, std::weak_ptr<QSGTexture>> cache;

class PictureNode : public QSGSimpleTextureNode
{
public:
    std::shared_ptr<QSGTexture> texture;
    QString key;
};

// Returns the live texture for the key or paints a new one. The lock is held while painting, so
// two threads cannot both create the same entry; `paint` must therefore not call back into this
// function.
std::shared_ptr<QSGTexture> textureFor(QQuickWindow *window, const QString &key, const auto &paint)
{
    QMutexLocker lock(&cacheMutex);
    if (std::shared_ptr<QSGTexture> held = cache.value(key).lock())
        return held;
    // Pictures whose items went away leave expired entries; drop them now and then.
    if (cache.size() > 64) {
        // erase() already returns the next entry, so the loop header must not advance as well.
        for (auto it = cache.begin(); it != cache.end();)
            it = it->expired() ? cache.erase(it) : std::next(it);
    }
    const QImage image = paint();
    // In the atlas, neighbouring pictures are drawn in one batch.
    const QQuickWindow::CreateTextureOptions options{QQuickWindow::TextureCanUseAtlas,
                                                     QQuickWindow::TextureHasAlphaChannel};
    std::shared_ptr<QSGTexture> texture(window->createTextureFromImage(image, options));
    cache.insert(key, texture);
    return texture;
}

} // namespace

int sharedPictureTextures()
{
    QMutexLocker lock(&cacheMutex);
    int live = 0;
    for (const auto &entry : std::as_const(cache))
        live += !entry.expired();
    return live;
}

SharedPicture::SharedPicture(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

QSGNode *SharedPicture::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<PictureNode *>(old);
    const QRectF rect = pictureRect();
    const QSizeF size = rect.size();
    const QString picture = pictureKey();
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounds up so that the picture fits; the 0.01 keeps floating-point noise from adding a pixel.
    // 60.001 stays 60, while 50.1 becomes 51.
    const QSize pixels(int(std::ceil(size.width() * dpr - 0.01)), int(std::ceil(size.height() * dpr - 0.01)));
    if (!window() || picture.isEmpty() || pixels.isEmpty()) {
        // The scene graph expects the old node to be deleted here when null is returned; this also
        // drops its hold on the texture.
        delete node;
        return nullptr;
    }
    const QString key = u"%1|%2x%3@%4|%5"_s.arg(quintptr(window()), 0, 16)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(dpr)
                            .arg(picture);
    if (!node) {
        node = new PictureNode;
        node->setFiltering(QSGTexture::Linear);
    }
    // A node whose key is unchanged keeps its texture, so a frame that only moves the picture
    // paints nothing anew.
    if (node->key != key) {
        node->texture = textureFor(window(), key, [&] {
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(dpr, dpr);
            paintPicture(&painter, size);
            return image;
        });
        node->key = key;
        // The scene graph node gets a bare pointer and does not own it; the shared_ptr beside it
        // must live as long.
        node->setTexture(node->texture.get());
    }
    // One texel to a device pixel.
    node->setRect(QRectF(rect.topLeft(), QSizeF(pixels.width() / dpr, pixels.height() / dpr)));
    return node;
}

void SharedPicture::itemChange(ItemChange change, const ItemChangeData &value)
{
    // Both the window and its pixel ratio are part of the key, so a change of either needs another
    // texture.
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        update();
    QQuickItem::itemChange(change, value);
}

void SharedPicture::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    if (newGeometry.size() != oldGeometry.size())
        update();
    QQuickItem::geometryChange(newGeometry, oldGeometry);
}
