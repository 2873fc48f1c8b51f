#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlProperty>
#include <QQmlPropertyValueSource>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

// Whether animated art may run: only while its window is shown and not minimised, so a hidden window
// renders no frame at all. Used as `paused: !ArtClock.running` on the art's animations.
class ArtClock : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("attached only")
    QML_ATTACHED(ArtClock)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    explicit ArtClock(QObject *attachee);
    static ArtClock *qmlAttachedProperties(QObject *object) { return new ArtClock(object); }

    bool running() const { return m_running; }

Q_SIGNALS:
    void runningChanged();

private:
    void follow(QQuickWindow *window);
    void refresh();

    QPointer<QQuickWindow> m_window;
    bool m_running = false;
};

// A repeating value for slow decorative motion, from `from` to `to` over `duration` ms, set `rate` times a
// second by one shared timer instead of on every vsync: `ArtLoop on phase { duration: 18000; rate: 4 }`.
// Every loop of the process steps on the same ticks, so together they cost the frames of the fastest.
// It steps only while `running`, its item is visible and its window is shown and not minimised; the value
// keeps its place while stopped.
class ArtLoop : public QObject, public QQmlPropertyValueSource
{
    Q_OBJECT
    Q_INTERFACES(QQmlPropertyValueSource)
    QML_ELEMENT
    Q_PROPERTY(qreal from MEMBER m_from NOTIFY changed)
    Q_PROPERTY(qreal to MEMBER m_to NOTIFY changed)
    Q_PROPERTY(int duration MEMBER m_duration NOTIFY changed)
    // Steps a second: 1, 2, 4 or 8 (others are taken as the nearest of these).
    Q_PROPERTY(int rate READ rate WRITE setRate NOTIFY changed)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
public:
    static constexpr int ticksPerSecond = 8;

    explicit ArtLoop(QObject *parent = nullptr);
    ~ArtLoop() override;

    void setTarget(const QQmlProperty &property) override;

    int rate() const { return m_rate; }
    void setRate(int rate);
    bool running() const { return m_running; }
    void setRunning(bool running);
    // Stepping now.
    bool active() const { return m_active; }
    // Starts the motion over at `from`, at once (a caret that moved shows again).
    Q_INVOKABLE void restart();

    // A step of the shared clock: tick counts from the clock's start.
    void step(quint64 tick);

Q_SIGNALS:
    void changed();
    void runningChanged();
    void activeChanged();

private:
    void followWindow();
    void refresh();
    void write();

    QQmlProperty m_target;
    QPointer<QQuickItem> m_item;
    QPointer<ArtClock> m_clock;
    qreal m_from = 0;
    qreal m_to = 1;
    int m_duration = 1000;
    int m_rate = 4;
    bool m_running = true;
    bool m_active = false;
    // Milliseconds of motion shown so far; `m_since` is when the current stretch of stepping began.
    qint64 m_shown = 0;
    qint64 m_since = 0;
};

// The text caret's blink. Qt blinks each field on a timer of its own, at its own phase, so a focused field adds
// frames of its own beside the slow art's; `takeOver` switches that off for the process and every field's
// `Caret` blinks on the art's ticks instead, its period the system's rounded to them.
class CaretBlink : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // One lit and one dark half, in ms; 0 when the system's caret does not blink.
    Q_PROPERTY(int period READ period CONSTANT)
public:
    explicit CaretBlink(QObject *parent = nullptr);

    // Once per process, before the first field shows; returns `period`.
    static int takeOver();
    int period() const { return takeOver(); }
};
