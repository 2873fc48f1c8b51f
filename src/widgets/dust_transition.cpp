/*
 * Captures an item as an image and plays it as dust over an overlay. capture waits for the grab
 * without blocking; play builds the particles, raises the busy flag and creates a layer whose
 * animation moves t from 0 to 1 and asks for a repaint at each step. The layer then rebuilds its
 * vertices from t, and its finished signal makes the transition lower the flag and remove it.
 */
#include "dust_transition.h"

#include <QJSEngine>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>
#include <QCoro/QCoroSignal>

DustLayer::DustLayer(DustData dust, std::chrono::milliseconds run, QQuickItem *parent)
    : QQuickItem(parent)
    , m_dust(std::move(dust))
{
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setAcceptTouchEvents(false);
    m_run.setStartValue(0.0f);
    m_run.setEndValue(1.0f);
    m_run.setDuration(int(run.count()));
    // Connected before start() so that no value of the run is missed.
    connect(&m_run, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toFloat();
        update();
    });
    connect(&m_run, &QVariantAnimation::finished, this, &DustLayer::finished);
    m_run.start();
}

QSGNode *DustLayer::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGGeometryNode *>(old);
    if (!node) {
        node = new QSGGeometryNode;
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        // Geometry and material are allocated here, and these flags make the node delete them with
        // itself.
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    // One vertex array and one draw for every square of the frame.
    dustFrame(m_dust, m_t, m_vertices);
    QSGGeometry *geometry = node->geometry();
    // The number of squares falls as particles burn out, so the storage is sized anew for each
    // frame, before its pointer is taken.
    geometry->allocate(int(m_vertices.size()));
    std::copy(m_vertices.begin(), m_vertices.end(), geometry->vertexDataAsColoredPoint2D());
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

DustTransition *DustTransition::instance()
{
    static DustTransition *dust = new DustTransition();
    return dust;
}

DustTransition *DustTransition::create(QQmlEngine *, QJSEngine *)
{
    DustTransition *dust = instance();
    // Without this the QML engine would own the object and delete it on shutdown, leaving
    // instance() with a dangling pointer.
    QJSEngine::setObjectOwnership(dust, QJSEngine::CppOwnership);
    return dust;
}

void DustTransition::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

QCoro::Task<std::optional<QImage>> DustTransition::capture(QQuickItem *item)
{
    // The flag is only read here, since play alone raises it; play therefore checks it again after
    // the caller's wait.
    if (m_busy || !item || !item->window() || !item->isVisible() || item->width() < 1 || item->height() < 1)
        co_return std::nullopt;
    // The shared pointer lives in the coroutine's frame and keeps the grab alive during the wait;
    // the item is not touched after it.
    QSharedPointer<QQuickItemGrabResult> grab = item->grabToImage(item->size().toSize());
    if (!grab)
        co_return std::nullopt;
    // A window that draws no frame never delivers the picture: give up rather than wait for ever.
    const auto ready = co_await qCoro(grab.data(), &QQuickItemGrabResult::ready, captureLimit);
    if (!ready || grab->image().isNull())
        co_return std::nullopt;
    co_return grab->image();
}

bool DustTransition::play(QQuickItem *overlay, const QImage &picture, QSizeF area)
{
    QRandomGenerator random(QRandomGenerator::global()->generate());
    return play(overlay, picture, area, random);
}

bool DustTransition::play(QQuickItem *overlay, const QImage &picture, QSizeF area, QRandomGenerator &random)
{
    if (!overlay || m_busy || picture.isNull())
        return false;
    // Built before the flag is raised, so a picture without particles is skipped with no
    // busyChanged signal.
    DustData dust = buildDust(picture, area, random);
    if (dust.count == 0)
        return false;
    setBusy(true);
    auto *layer = new DustLayer(std::move(dust), run, overlay);
    layer->setSize(area);
    // A guarded pointer, which becomes null by itself when the layer is destroyed.
    m_layer = layer;
    connect(layer, &DustLayer::finished, this, [this, layer] {
        setBusy(false);
        layer->setParentItem(nullptr);
        // Deferred because this runs inside a signal of the layer itself; clearing the parent item
        // takes it off the screen at once.
        layer->deleteLater();
    });
    // An overlay torn down mid-run takes the layer with it; the flag must not stay set.
    connect(layer, &QObject::destroyed, this, [this] { setBusy(false); });
    return true;
}
