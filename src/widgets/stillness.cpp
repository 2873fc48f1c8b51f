#include "stillness.h"

#include <QMetaMethod>
#include <QQuickItem>

Stillness::Stillness(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(defaultSettle);
    connect(&m_timer, &QTimer::timeout, this, [this] { setStill(!m_inMotion); });
    m_timer.start();
}

void Stillness::setWatched(QQuickItem *item)
{
    if (item == m_watched)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_watching))
        disconnect(c);
    m_watching.clear();
    m_watched = item;
    if (item) {
        // A list's own signals where the item has them (a Flickable's scroll and motion, a view's count).
        const QMetaObject *meta = item->metaObject();
        const auto watch = [&](const char *signal, const char *slot) {
            const int index = meta->indexOfSignal(signal);
            if (index >= 0)
                m_watching << connect(item, meta->method(index), this,
                                      metaObject()->method(metaObject()->indexOfSlot(slot)));
        };
        watch("contentYChanged()", "stir()");
        watch("countChanged()", "stir()");
        watch("widthChanged()", "stir()");
        watch("heightChanged()", "stir()");
        watch("movingChanged()", "followMotion()");
    }
    Q_EMIT watchedChanged();
    followMotion();
}

void Stillness::setMoving(bool moving)
{
    if (moving == m_moving)
        return;
    m_moving = moving;
    Q_EMIT movingChanged();
    followMotion();
}

void Stillness::followMotion()
{
    const bool inMotion = m_moving || (m_watched && m_watched->property("moving").toBool());
    if (inMotion == m_inMotion)
        return;
    m_inMotion = inMotion;
    if (inMotion) {
        m_timer.stop();
        setStill(false);
    } else {
        m_timer.start();
    }
}

void Stillness::setSettle(int ms)
{
    ms = qMax(0, ms);
    if (ms == m_timer.interval())
        return;
    m_timer.setInterval(ms);
    Q_EMIT settleChanged();
    if (!m_still && !m_inMotion)
        m_timer.start();
}

void Stillness::stir()
{
    setStill(false);
    if (!m_inMotion)
        m_timer.start();
}

void Stillness::setStill(bool still)
{
    if (still == m_still)
        return;
    m_still = still;
    Q_EMIT stillChanged();
}
