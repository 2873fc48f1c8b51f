/*
 * Draws two background items through the scene graph. For the glows, updatePaintNode turns the
 * size and phase into three centres, radii and colours and gives them to a node, whose material
 * passes them to the shader's uniform block. For the doodles, layout sets shapes on a fixed grid,
 * paint draws them and picture renders them to an image, which becomes a texture kept per window
 * in a hash behind a mutex. Setters and size changes only call update(); the nodes are changed
 * later, when the scene graph calls updatePaintNode.
 */
#include "decorative_art.h"

#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGMaterial>
#include <QSGTextureMaterial>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <memory>
#include <numbers>

using namespace Qt::Literals::StringLiterals;

namespace {

// The glows computed for every pixel on the graphics processor, over the parts of the item outside the covered
// rectangle; opaque, so whatever opaque lies over it hides it before a pixel of it is drawn.
class AuroraMaterial : public QSGMaterial
{
public:
    std::array<AuroraGlows::Glow, 3> glows{};
    // Starts true and is set again by AuroraNode::setGlows; the shader clears it once it has
    // written the numbers.
    bool changed = true;

    QSGMaterialType *type() const override
    {
        // The scene graph tells materials apart by this address, so every instance must return the
        // same static object to share one shader.
        static QSGMaterialType type;
        return &type;
    }
    QSGMaterialShader *createShader(QSGRendererInterface::RenderMode) const override;
    int compare(const QSGMaterial *other) const override
    {
        // One aurora per window: two are never batched, only told apart.
        return this == other ? 0 : (this < other ? -1 : 1);
    }
};

class AuroraShader : public QSGMaterialShader
{
public:
    AuroraShader()
    {
        setShaderFileName(VertexStage, u":/qt/qml/Kestrivel/Widgets/shaders/aurora.vert.qsb"_s);
        setShaderFileName(FragmentStage, u":/qt/qml/Kestrivel/Widgets/shaders/aurora.frag.qsb"_s);
    }

    // The uniform block of both stages (std140): the matrix, the opacity, then glow[3], colour[3] and base.
    bool updateUniformData(RenderState &state, QSGMaterial *material, QSGMaterial *old) override
    {
        QByteArray *data = state.uniformData();
        if (state.isMatrixDirty()) {
            const QMatrix4x4 m = state.combinedMatrix();
            std::memcpy(data->data(), m.constData(), 64);
        }
        auto *aurora = static_cast<AuroraMaterial *>(material);
        // If the same material was drawn last and its numbers stand, the block still holds them,
        // so only a new matrix has to be reported as a change.
        if (old == material && !aurora->changed)
            return state.isMatrixDirty();
        aurora->changed = false;
        // Twelve floats of glows, twelve of colours and four of base: 112 bytes copied to offset
        // 80, the first multiple of 16 after the matrix and one float. Glow i starts at float 4 *
        // i and its colour at 12 + 4 * i, so the last pair sits at 8 and 20.
        std::array<float, 28> v{};
        for (int i = 0; i < 3; ++i) {
            const AuroraGlows::Glow &g = aurora->glows[size_t(i)];
            // The strength at the centre travels in the fourth slot, scaled to 0..1: an alpha of
            // 51 becomes 0.2.
            const float glow[4] = {float(g.centre.x()), float(g.centre.y()), float(g.radius), qAlpha(g.colour) / 255.f};
            const float colour[4] = {qRed(g.colour) / 255.f, qGreen(g.colour) / 255.f, qBlue(g.colour) / 255.f, 1};
            std::copy(glow, glow + 4, v.begin() + 4 * i);
            std::copy(colour, colour + 4, v.begin() + 12 + 4 * i);
        }
        v[24] = qRed(AuroraGlows::fill) / 255.f;
        v[25] = qGreen(AuroraGlows::fill) / 255.f;
        v[26] = qBlue(AuroraGlows::fill) / 255.f;
        v[27] = 1;
        std::memcpy(data->data() + 80, v.data(), sizeof v);
        return true;
    }
};

QSGMaterialShader *AuroraMaterial::createShader(QSGRendererInterface::RenderMode) const
{
    return new AuroraShader;
}

class AuroraNode : public QSGGeometryNode
{
public:
    // Geometry and material are members, so the node is given no ownership flags; with them it
    // would delete memory it did not allocate. The geometry has no vertices until setShape runs.
    AuroraNode()
        : m_geometry(QSGGeometry::defaultAttributes_Point2D(), 0)
    {
        m_geometry.setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(&m_geometry);
        setMaterial(&m_material);
    }

    void setGlows(const std::array<AuroraGlows::Glow, 3> &glows)
    {
        m_material.glows = glows;
        m_material.changed = true;
        markDirty(DirtyMaterial);
    }

    // The item's rectangle less `covered`: the bands above and below it, then the parts beside it.
    void setShape(const QRectF &item, const QRectF &covered)
    {
        const QRectF c = covered.intersected(item);
        QList<QRectF> parts;
        if (c.isEmpty()) {
            parts << item;
        } else {
            // For an item of 100 x 100 and a covered part at (20, 30) of 50 x 40, these are 100 x
            // 30 above, 100 x 30 below from y = 70, 20 x 40 on the left and 30 x 40 on the right.
            // They never overlap, so no pixel is drawn twice.
            parts << QRectF(item.left(), item.top(), item.width(), c.top() - item.top())
                  << QRectF(item.left(), c.bottom(), item.width(), item.bottom() - c.bottom())
                  << QRectF(item.left(), c.top(), c.left() - item.left(), c.height())
                  << QRectF(c.right(), c.top(), item.right() - c.right(), c.height());
        }
        // A covered part that touches an edge leaves a strip of no thickness there; a fully
        // covered item leaves no parts and so no vertices.
        parts.removeIf([](const QRectF &r) { return r.isEmpty(); });
        // Allocating replaces the vertex storage, so the pointer is fetched only afterwards.
        m_geometry.allocate(6 * int(parts.size()));
        QSGGeometry::Point2D *v = m_geometry.vertexDataAsPoint2D();
        for (const QRectF &r : parts) {
            v[0].set(float(r.left()), float(r.top()));
            v[1].set(float(r.right()), float(r.top()));
            v[2].set(float(r.left()), float(r.bottom()));
            v[3].set(float(r.right()), float(r.top()));
            v[4].set(float(r.right()), float(r.bottom()));
            v[5].set(float(r.left()), float(r.bottom()));
            v += 6;
        }
        markDirty(DirtyGeometry);
    }

private:
    QSGGeometry m_geometry;
    AuroraMaterial m_material;
};

} // namespace

AuroraGlows::AuroraGlows(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void AuroraGlows::setPhase(qreal phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
    update();
}

void AuroraGlows::setCovered(const QRectF &covered)
{
    if (covered == m_covered)
        return;
    m_covered = covered;
    Q_EMIT coveredChanged();
    update();
}

void AuroraGlows::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The nodes use the item's own coordinates, so a mere move needs no new geometry.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

std::array<AuroraGlows::Glow, 3> AuroraGlows::glows(QSizeF area, qreal phase)
{
    // One unit of phase is a full turn for the first two glows; the third turns 1.3 times as fast.
    // In an area of 1000 x 800 at phase 0 the first centre is (120, 120) with a radius of 600; at
    // phase 0.25 the centre is (170, 80).
    const double a = 2 * std::numbers::pi * phase;
    const double W = area.width();
    const double H = area.height();
    const double shorter = std::min(W, H);
    return {{
        {{(0.12 + 0.05 * std::sin(a)) * W, (0.1 + 0.05 * std::cos(a)) * H}, 0.75 * shorter, qRgba(0xE8, 0x12, 0x35, 51)},
        {{(0.92 + 0.04 * std::cos(a)) * W, (0.88 + 0.05 * std::sin(a)) * H}, 0.7 * shorter, qRgba(0x5E, 0x5C, 0xE6, 41)},
        {{(0.6 + 0.06 * std::sin(1.3 * a)) * W, (0.3 + 0.05 * std::cos(1.3 * a)) * H}, 0.45 * shorter,
         qRgba(0xFF, 0x9F, 0x0A, 20)},
    }};
}

QSGNode *AuroraGlows::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<AuroraNode *>(old);
    // Returning null does not free the old node, so it is deleted here first; deleting a null one
    // does nothing.
    if (width() <= 0 || height() <= 0 || !window()) {
        delete node;
        return nullptr;
    }
    if (!node)
        node = new AuroraNode;
    node->setGlows(glows(size(), m_phase));
    node->setShape(boundingRect(), m_covered);
    return node;
}

DoodleWallpaper::DoodleWallpaper(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void DoodleWallpaper::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QImage DoodleWallpaper::picture(QSize pixels, qreal ratio)
{
    QImage image(pixels, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    paint(&painter, QSizeF(pixels) / ratio);
    painter.end();
    return image;
}

namespace {

// One texture of the shared picture per window, held by every pane's node that shows it, so that a pane closing
// never takes it from another.
struct WindowWallpaper
{
    std::shared_ptr<QSGTexture> texture;
    QSize pixels;
    qreal ratio = 0;
};

// Windows can render on threads of their own, and each reaches this hash from updatePaintNode.
QMutex wallpapersLock;
QHash<QQuickWindow *, WindowWallpaper> wallpapers;

std::shared_ptr<QSGTexture> wallpaperTexture(QQuickWindow *window, QSize pixels, qreal ratio)
{
    const QMutexLocker locked(&wallpapersLock);
    auto found = wallpapers.find(window);
    if (found == wallpapers.end()) {
        // The direct connection drops the entry on the emitting thread before the signal returns,
        // so a later request cannot find a texture of the graphics context that has gone. It is
        // made only when the window has no entry, not at every frame.
        QObject::connect(window, &QQuickWindow::sceneGraphInvalidated, window, [window] {
            const QMutexLocker locked(&wallpapersLock);
            wallpapers.remove(window);
        }, Qt::DirectConnection);
        found = wallpapers.insert(window, {});
    }
    WindowWallpaper &entry = *found;
    // With 1000 x 800 held and 600 x 900 asked for at the same ratio, the height falls short and
    // the new texture is 1000 x 900, so it still serves the wider pane. At another ratio the old
    // size means nothing and only the requested one counts.
    if (!entry.texture || entry.ratio != ratio || entry.pixels.width() < pixels.width()
        || entry.pixels.height() < pixels.height()) {
        // Grown to the largest area asked for; the painted picture is not kept once the texture holds it.
        const QSize grown = entry.texture && entry.ratio == ratio ? pixels.expandedTo(entry.pixels) : pixels;
        const QImage image = DoodleWallpaper::picture(grown, ratio);
        // This gives up only the hash's share of the old texture; nodes still showing it keep it
        // alive until their next show().
        entry.texture.reset(window->createTextureFromImage(image));
        entry.pixels = image.size();
        entry.ratio = ratio;
    }
    return entry.texture;
}

// The node of one pane: a corner of the window's texture, which it holds while it shows it.
class WallpaperNode : public QSGNode
{
public:
    explicit WallpaperNode(QSGImageNode *image)
        : m_image(image)
    {
        // The shared pointer owns the texture; an owning image node would delete it a second time.
        m_image->setOwnsTexture(false);
        // Drawn texel for pixel: nearest gives the same picture, and a software renderer fills it at a fraction
        // of the cost of a filtered one.
        m_image->setFiltering(QSGTexture::Nearest);
        appendChildNode(m_image);
    }
    // Members are destroyed before the base class, which would otherwise delete the child node
    // after m_texture had been released; hence the deletion by hand in the body.
    ~WallpaperNode() override
    {
        // The picture goes before the texture it draws.
        removeChildNode(m_image);
        delete m_image;
    }
    void show(std::shared_ptr<QSGTexture> texture, const QRectF &rect, const QRectF &source)
    {
        m_texture = std::move(texture);
        m_image->setTexture(m_texture.get());
        m_image->setRect(rect);
        m_image->setSourceRect(source);
    }

private:
    QSGImageNode *m_image;
    std::shared_ptr<QSGTexture> m_texture;
};

} // namespace

QSGNode *DoodleWallpaper::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<WallpaperNode *>(old);
    if (width() <= 0 || height() <= 0 || !window()) {
        delete node;
        return nullptr;
    }
    if (!node)
        node = new WallpaperNode(window()->createImageNode());
    const qreal ratio = window()->effectiveDevicePixelRatio();
    // Rounded up so that the texture covers a part pixel at the edge: 301 wide at 1.25 is 376.25,
    // so 377 are asked for. The source rectangle keeps 376.25, so the picture is not stretched.
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    node->show(wallpaperTexture(window(), pixels, ratio), boundingRect(),
               QRectF(0, 0, width() * ratio, height() * ratio));
    return node;
}

std::vector<DoodleWallpaper::Doodle> DoodleWallpaper::layout(QSizeF area)
{
    std::vector<Doodle> doodles;
    for (int r = 0;; ++r) {
        // Rows are 68.8 apart and columns 86; odd rows start 43 further right, half a column, so
        // that the doodles do not line up vertically.
        const double y = 24 + 68.8 * r;
        if (y >= area.height() + 86)
            break;
        for (int k = 0;; ++k) {
            const double x = (r % 2 == 0 ? 20 : 63) + 86.0 * k;
            if (x >= area.width() + 86)
                break;
            // Shapes and angles depend on the position only, so a resize changes nothing but the edges.
            const double turn = std::fmod(7 * x + 3 * y, 40.0) - 20;
            const int kind = (r + int(std::floor(x / 86))) % 4;
            doodles.push_back({QPointF(x, y), turn, Kind(kind)});
        }
    }
    return doodles;
}

void DoodleWallpaper::paint(QPainter *painter, QSizeF area)
{
    painter->fillRect(QRectF(QPointF(0, 0), area), QColor(0xFB, 0xF3, 0xF2));
    painter->setRenderHint(QPainter::Antialiasing);
    QColor ink(0xE8, 0x12, 0x35);
    ink.setAlphaF(0.055);
    const QPen pen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    // The outline starts at the bottom tip, rises on the left to the notch at (0, -6) and comes
    // back down on the right.
    QPainterPath heart(QPointF(0, 8));
    heart.cubicTo(-16, -4, -8, -16, 0, -6);
    heart.cubicTo(8, -16, 16, -4, 0, 8);

    for (const Doodle &d : layout(area)) {
        // Each shape is drawn around the origin; restoring undoes its shift and turn, and also the
        // ring's change of pen and brush, before the next one.
        painter->save();
        painter->translate(d.at);
        painter->rotate(d.degrees);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        switch (d.kind) {
        case Bubble:
            painter->drawRoundedRect(QRectF(-14, -10, 28, 20), 8, 8);
            painter->drawLine(QPointF(-6, 10), QPointF(-10, 17));
            break;
        case Heart:
            painter->drawPath(heart);
            break;
        case Plus:
            painter->drawLine(QPointF(-9, 0), QPointF(9, 0));
            painter->drawLine(QPointF(0, -9), QPointF(0, 9));
            break;
        case Ring:
            painter->drawEllipse(QPointF(0, 0), 8, 8);
            painter->setPen(Qt::NoPen);
            painter->setBrush(ink);
            painter->drawEllipse(QPointF(0, 0), 1.5, 1.5);
            break;
        }
        painter->restore();
    }
}
