#pragma once

#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <vector>

// The home screen's background: a light fill with three soft glows at positions set by `phase` (0 to 1).
// Each glow is a fan of triangles whose vertex colours fade from the centre to the rim, so a frame costs
// a few hundred vertices and no pixel work on the CPU.
class AuroraGlows : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal phase READ phase WRITE setPhase NOTIFY phaseChanged)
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

    static std::array<Glow, 3> glows(QSizeF area, qreal phase);

signals:
    void phaseChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    qreal m_phase = 0;
};

// The chat pane's still background: faint line doodles on a warm fill, drawn once per size.
class DoodleWallpaper : public QQuickPaintedItem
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
    void paint(QPainter *painter) override;
};
