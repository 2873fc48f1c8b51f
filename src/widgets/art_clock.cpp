/*
 * Steps decorative animations from one shared timer and stops them while nobody can see them. An
 * `ArtClock` follows its item's window and reports whether that window is showing. An `ArtLoop`
 * combines this with its own `running` flag and its item's visibility, and joins or leaves
 * `ArtTicks` when the outcome changes. Ticks only decide when a loop writes; the value comes from
 * elapsed time, so a late tick does not slow the motion. `CaretBlink` fits the caret's period to
 * the same steps.
 */
#include "art_clock.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>
#include <cmath>

ArtClock::ArtClock(QObject *attachee)
    : QObject(attachee)
{
    if (auto *item = qobject_cast<QQuickItem *>(attachee)) {
        connect(item, &QQuickItem::windowChanged, this, &ArtClock::follow);
        // The signal reports later changes only, so a window the item already has is picked up
        // here.
        follow(item->window());
    }
}

void ArtClock::follow(QQuickWindow *window)
{
    // Without this the previous window's visibility changes would go on calling `refresh`.
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    if (window)
        connect(window, &QWindow::visibilityChanged, this, &ArtClock::refresh);
    refresh();
}

void ArtClock::refresh()
{
    const bool running = m_window && m_window->visibility() != QWindow::Hidden
                         && m_window->visibility() != QWindow::Minimized;
    if (running == m_running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
}

namespace {

// The one timer of every ArtLoop: it runs while some loop steps.
class ArtTicks : public QObject
{
public:
    static ArtTicks &instance()
    {
        static ArtTicks ticks;
        return ticks;
    }
    qint64 now() const { return m_clock.elapsed(); }
    void join(ArtLoop *loop)
    {
        if (m_loops.contains(loop))
            return;
        m_loops.append(loop);
        if (!m_timer.isActive())
            m_timer.start();
    }
    void leave(ArtLoop *loop)
    {
        m_loops.removeOne(loop);
        if (m_loops.isEmpty())
            m_timer.stop();
    }

private:
    ArtTicks()
    {
        m_clock.start();
        m_timer.setInterval(1000 / ArtLoop::ticksPerSecond);
        m_timer.setTimerType(Qt::PreciseTimer); // ticks of different loops land in the same frame
        connect(&m_timer, &QTimer::timeout, this, [this] {
            ++m_tick;
            // Writing a target can run QML code that stops or deletes loops, so the tick walks a
            // copy, and the guarded pointers turn null for loops deleted on the way.
            const QList<QPointer<ArtLoop>> loops(m_loops.cbegin(), m_loops.cend());
            for (const QPointer<ArtLoop> &loop : loops) {
                if (loop)
                    loop->step(m_tick);
            }
        });
    }
    QElapsedTimer m_clock;
    QTimer m_timer;
    QList<ArtLoop *> m_loops;
    quint64 m_tick = 0;
};

} // namespace

ArtLoop::ArtLoop(QObject *parent)
    : QObject(parent)
{
}

ArtLoop::~ArtLoop()
{
    // The shared list holds plain pointers, so a loop must take itself out before it dies; leaving
    // without having joined does no harm.
    ArtTicks::instance().leave(this);
}

void ArtLoop::setTarget(const QQmlProperty &property)
{
    m_target = property;
    // A target that is not on a QQuickItem leaves this null: the loop then gets its starting value
    // but does not become active.
    m_item = qobject_cast<QQuickItem *>(property.object());
    if (m_item) {
        connect(m_item, &QQuickItem::visibleChanged, this, &ArtLoop::refresh);
        connect(m_item, &QQuickItem::windowChanged, this, &ArtLoop::followWindow);
    }
    followWindow();
    write();
}

void ArtLoop::followWindow()
{
    if (m_clock)
        disconnect(m_clock, nullptr, this, nullptr);
    m_clock = m_item ? qobject_cast<ArtClock *>(qmlAttachedPropertiesObject<ArtClock>(m_item.data())) : nullptr;
    if (m_clock)
        connect(m_clock, &ArtClock::runningChanged, this, &ArtLoop::refresh);
    refresh();
}

void ArtLoop::setRate(int rate)
{
    // Doubling keeps the rate a divisor of 8, which `step` relies on. A rate of 3 stops at 2
    // because 2 * 3 / 2 is not below 3, while 7 goes on to 8; zero and negative rates give 1.
    int snapped = 1;
    while (snapped < ticksPerSecond && snapped * 3 / 2 < rate)
        snapped *= 2;
    if (snapped == m_rate)
        return;
    m_rate = snapped;
    Q_EMIT changed();
}

void ArtLoop::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
    refresh();
}

void ArtLoop::refresh()
{
    const bool active = m_running && m_target.isValid() && m_item && m_item->isVisible() && m_clock
                        && m_clock->running();
    if (active == m_active)
        return;
    m_active = active;
    ArtTicks &ticks = ArtTicks::instance();
    // Time counts only while active: stopping adds the current stretch to `m_shown`, and starting
    // opens a new one. A loop stopped after 700 ms resumes from 700 ms, however long the pause
    // was.
    if (active) {
        m_since = ticks.now();
        ticks.join(this);
    } else {
        m_shown += ticks.now() - m_since;
        ticks.leave(this);
    }
    Q_EMIT activeChanged();
}

void ArtLoop::restart()
{
    m_shown = 0;
    m_since = ArtTicks::instance().now();
    write();
}

void ArtLoop::step(quint64 tick)
{
    // At rate 4 this is every second tick, at rate 1 every eighth. Since the tick number is
    // shared, slower loops write on ticks that faster ones use too.
    if (tick % quint64(ticksPerSecond / m_rate) == 0)
        write();
}

void ArtLoop::write()
{
    if (!m_target.isValid())
        return;
    const qint64 shown = m_shown + (m_active ? ArtTicks::instance().now() - m_since : 0);
    // At least 1, as a duration of 0 would make the remainder below divide by zero.
    const qint64 span = std::max(1, m_duration);
    // With 2500 ms shown and a duration of 1000 the progress is 0.5; it stays below 1, so the
    // value wraps back to `from`.
    const qreal progress = qreal(shown % span) / qreal(span);
    const qreal value = m_from + (m_to - m_from) * progress;
    // Whole steps (a spinner's tick) are the ones passed, not the nearest.
    if (m_target.propertyMetaType() == QMetaType::fromType<int>())
        m_target.write(int(std::floor(value)));
    else
        m_target.write(value);
}

CaretBlink::CaretBlink(QObject *parent)
    : QObject(parent)
{
}

int CaretBlink::takeOver()
{
    // The system's time must be read before it is set to 0, and just once: a second run would read
    // that 0 and report a caret that does not blink.
    static const int period = [] {
        QStyleHints *hints = QGuiApplication::styleHints();
        const int system = hints->cursorFlashTime();
        // A flash time of 0 keeps Qt's caret lit without a timer.
        hints->setCursorFlashTime(0);
        if (system <= 0)
            return 0;
        // Each half a whole number of the art's four-a-second steps, so the caret changes on their frames.
        constexpr int step = 1000 / 4;
        // A system time of 1200 has halves of 600, which is 2.4 steps, rounded to 2, giving 1000.
        // The shortest result is 500.
        return 2 * step * std::max(1, int(std::lround(double(system) / 2 / step)));
    }();
    return period;
}
