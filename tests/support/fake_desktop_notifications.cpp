/*
 * Records setup and show calls for a test and answers with the failure it has set, if any.
 */
#include "fake_desktop_notifications.h"

#include <QMetaObject>

DesktopNotifications::Result FakeDesktopNotifications::setup(const QString &appName, const QString &shortcutPolicy)
{
    setupCalls.append(appName + u'/' + shortcutPolicy);
    return failSetup;
}

DesktopNotifications::Result FakeDesktopNotifications::show(const QString &key, const QString &title, const QString &body)
{
    // A refused notification is not added to `shown`.
    if (failShow)
        return failShow;
    shown.append({key, title, body});
    return std::nullopt;
}

void FakeDesktopNotifications::click(const QString &key)
{
    // Queued, so `activated` fires after this call returns; the lambda holds its own copy of the
    // key.
    QMetaObject::invokeMethod(this, [this, key] { Q_EMIT activated(key); }, Qt::QueuedConnection);
}
