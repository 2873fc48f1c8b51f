#pragma once

#include <QObject>
#include <QPointer>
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

signals:
    void runningChanged();

private:
    void follow(QQuickWindow *window);
    void refresh();

    QPointer<QQuickWindow> m_window;
    bool m_running = false;
};
