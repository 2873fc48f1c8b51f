#pragma once

#include "dust_particles.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class QQmlEngine;
class QJSEngine;

// The layer of one running effect: the particles over the whole overlay, letting every pointer event through.
class DustLayer : public QQuickItem
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    DustLayer(DustData dust, std::chrono::milliseconds run, QQuickItem *parent);
    float t() const { return m_t; }

Q_SIGNALS:
    void finished();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    DustData m_dust;
    float m_t = 0;
    QVariantAnimation m_run;
    std::vector<QSGGeometry::ColoredPoint2D> m_vertices;
};

// The old screen crumbling into dust over the new one: capture a picture, then play it. One effect at a
// time, process-wide.
class DustTransition : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    static constexpr std::chrono::milliseconds run{1100};
    static constexpr std::chrono::milliseconds captureLimit{500};

    static DustTransition *instance();
    static DustTransition *create(QQmlEngine *, QJSEngine *);

    bool busy() const { return m_busy; }

    // A picture of the item at one pixel per logical pixel; nothing while an effect runs, for an item
    // that is not shown in a window, or when the picture cannot be taken in time.
    QCoro::Task<std::optional<QImage>> capture(QQuickItem *item);
    // Turns the picture into particles over the overlay for the run; false when it is skipped (no overlay,
    // an effect already running, or no particle).
    bool play(QQuickItem *overlay, const QImage &picture, QSizeF area);
    // Seeded particles for tests; production draws from a fresh source per effect.
    bool play(QQuickItem *overlay, const QImage &picture, QSizeF area, QRandomGenerator &random);

    DustLayer *layer() const { return m_layer; }

Q_SIGNALS:
    void busyChanged();

private:
    using QObject::QObject;
    void setBusy(bool busy);

    bool m_busy = false;
    QPointer<DustLayer> m_layer;
};
