#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QPainter;

// An item whose still picture is painted once with QPainter (antialiased, at the window's pixel ratio) into a
// texture that every item of the same window showing the same picture shares. Cheaper than a multisampled
// layer per item, and smoother: the edges get exact coverage instead of four samples.
class SharedPicture : public QQuickItem
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit SharedPicture(QQuickItem *parent = nullptr);

protected:
    // Where the picture lies, in the item's coordinates.
    virtual QRectF pictureRect() const { return boundingRect(); }
    // Tells this picture from every other of the same size; "" for nothing to draw.
    virtual QString pictureKey() const = 0;
    // Paints the picture into (0, 0, size), its rect moved to the origin; called on the render thread while the
    // item's thread waits.
    virtual void paintPicture(QPainter *painter, const QSizeF &size) const = 0;

    // Sets a field the picture is drawn from and asks for a frame; false when it held the value already.
    template<typename T> bool setPictureField(T &field, const T &value)
    {
        if (field == value)
            return false;
        field = value;
        update();
        return true;
    }

    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
};

// The number of textures the shared pictures hold now, over every window; for tests.
int sharedPictureTextures();
