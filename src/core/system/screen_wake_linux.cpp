#include "screen_wake.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

void wakeDisplay()
{
    // The session's screensaver interface, when there is one; otherwise nothing.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return;
    const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
    if (!bus.interface()->isServiceRegistered(service).value())
        return;
    bus.asyncCall(QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/ScreenSaver"), service,
                                                 QStringLiteral("SimulateUserActivity")));
}
