#include "stillness.h"

Stillness::Stillness(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(defaultSettle);
    connect(&m_timer, &QTimer::timeout, this, [this] { setStill(!m_moving); });
    m_timer.start();
}

void Stillness::setMoving(bool moving)
{
    if (moving == m_moving)
        return;
    m_moving = moving;
    Q_EMIT movingChanged();
    if (moving) {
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
    if (!m_still && !m_moving)
        m_timer.start();
}

void Stillness::stir()
{
    setStill(false);
    if (!m_moving)
        m_timer.start();
}

void Stillness::setStill(bool still)
{
    if (still == m_still)
        return;
    m_still = still;
    Q_EMIT stillChanged();
}
