/*
 * Shows desktop notifications over D-Bus and reports clicks on them. setup finds out whether a
 * notification server exists and subscribes to its signals. show sends the message, waits up to
 * two seconds for the id the server assigns, and stores the caller's key under it. When
 * ActionInvoked brings that id back, the key goes out through activated.
 */
#include "dbus_notifications.h"

#include "log.h"
#include "plugin_registry.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDebug>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
const QString kInterface = u"org.freedesktop.Notifications"_s;
} // namespace

DBusNotifications::DBusNotifications(QObject *parent)
    : DesktopNotifications(parent)
{
}

// Only a missing session bus is returned as an error. A missing server leaves m_available false,
// and show then does nothing.
DesktopNotifications::Result DBusNotifications::setup(const QString &appName, const QString &)
{
    m_appName = appName;
    m_setUp = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return u"no session bus"_s;
    // Activatable servers count too: the bus starts them on the first call.
    const auto registered = bus.interface()->isServiceRegistered(kService);
    const QDBusReply<QStringList> activatable = bus.interface()->call(u"ListActivatableNames"_s);
    m_available = registered.value() || (activatable.isValid() && activatable.value().contains(kService));
    if (!m_available) {
        qCDebug(lcWindow).noquote() << "[NOTIFY] no notification server; notifications are not shown";
        return std::nullopt;
    }
    bus.connect(kService, kPath, kInterface, u"ActionInvoked"_s, this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, u"NotificationClosed"_s, this, SLOT(onClosed(uint, uint)));
    return std::nullopt;
}

DesktopNotifications::Result DBusNotifications::show(const QString &key, const QString &title, const QString &body)
{
    if (!m_setUp)
        setup(m_appName, QString());
    if (!m_available)
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"Notify"_s);
    const QStringList actions{u"default"_s, u"Open"_s};
    QVariantMap hints;
    // The id 0 asks for a new notification and -1 leaves the display time to the server. The body
    // is escaped because servers may read it as markup.
    call << m_appName << uint(0) << QString() << title << body.toHtmlEscaped() << actions << hints << int(-1);
    const QDBusReply<uint> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (!reply.isValid())
        return reply.error().message();
    if (!key.isEmpty())
        m_keys.insert(reply.value(), key);
    return std::nullopt;
}

void DBusNotifications::onActionInvoked(uint id, const QString &)
{
    // take removes the entry, so a notification activates once. Ids that are not in the map, such
    // as those of other programs, give an empty key and are ignored.
    const QString key = m_keys.take(id);
    if (!key.isEmpty())
        Q_EMIT activated(key);
}

void DBusNotifications::onClosed(uint id, uint)
{
    // Some servers report the close before the action; keep the key briefly for a late ActionInvoked.
    Q_UNUSED(id);
}

KESTRIVEL_PLUGIN_REGISTER void KvDesktopNotificationsPluginRegister(KvPluginRegistrar *registrar)
{
    PluginRegistry::registerWith(registrar, new DBusNotifications);
}
