#pragma once

#include <QColor>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <vector>

// The home screen's background: a light fill with three soft glows at positions set by `phase` (0 to 1).
// The graphics processor computes the glows for every pixel from a handful of numbers, so a step uploads no
// picture, and a frame draws the background once, only where nothing opaque covers it (three blended
// full-size glows cost a software renderer more than the rest of the home screen).
class AuroraGlows : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal phase READ phase WRITE setPhase NOTIFY phaseChanged)
    // A part of the item that an opaque pane covers, in its own coordinates: nothing is drawn there.
    Q_PROPERTY(QRectF covered READ covered WRITE setCovered NOTIFY coveredChanged)
public:
    struct Glow
    {
        QPointF centre;
        qreal radius;
        QRgb colour; // with its alpha at the centre
    };

    explicit AuroraGlows(QQuickItem *parent = nullptr);
    qreal phase() const { return m_phase; }
    void setPhase(qreal phase);
    QRectF covered() const { return m_covered; }
    void setCovered(const QRectF &covered);

    static constexpr QRgb fill = 0xFFF6F7FB;
    static std::array<Glow, 3> glows(QSizeF area, qreal phase);

Q_SIGNALS:
    void phaseChanged();
    void coveredChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    qreal m_phase = 0;
    QRectF m_covered;
};

// The chat pane's still background: faint line doodles on a warm fill. A doodle's place and shape depend on its
// position only, so the wallpaper of any area is the top-left corner of a larger one: each window keeps one
// texture of it, grown to the largest area asked for, that every pane shows a corner of (a pane opened used to
// paint and upload its own); the painted picture is dropped once the texture holds it.
class DoodleWallpaper : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
public:
    enum Kind { Bubble, Heart, Plus, Ring };
    struct Doodle
    {
        QPointF at;
        qreal degrees;
        Kind kind;
    };

    explicit DoodleWallpaper(QQuickItem *parent = nullptr);
    // Every doodle for an area; the grid runs 86 px beyond the right and bottom edges.
    static std::vector<Doodle> layout(QSizeF area);
    // The wallpaper of `pixels` device pixels at a pixel ratio.
    static QImage picture(QSize pixels, qreal ratio);
    static void paint(QPainter *painter, QSizeF area);

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
};
