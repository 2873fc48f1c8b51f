/*
 * Reports simulated user activity to the session's screensaver service over D-Bus, if that service
 * is running.
 */
#include "screen_wake.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

using namespace Qt::Literals::StringLiterals;

void wakeDisplay()
{
    // The session's screensaver interface, when there is one; otherwise nothing.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return;
    const QString service = u"org.freedesktop.ScreenSaver"_s;
    if (!bus.interface()->isServiceRegistered(service).value())
        return;
    // Sent without waiting for an answer, so neither a slow reply nor an error reaches the caller.
    bus.asyncCall(QDBusMessage::createMethodCall(service, u"/org/freedesktop/ScreenSaver"_s, service,
                                                 u"SimulateUserActivity"_s));
}
