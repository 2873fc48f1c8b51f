/*
 * Ties the ids that the notification server assigns to the caller's keys, so that a click, which
 * arrives with an id only, can be reported with its key.
 */
#pragma once

#include "desktop_notifications.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

// Notifications through the session's org.freedesktop.Notifications service; without one, a logged no-op.
class DBusNotifications : public DesktopNotifications
{
    Q_OBJECT
public:
    explicit DBusNotifications(QObject *parent = nullptr);

    Result setup(const QString &appName, const QString &shortcutPolicy) override;
    Result show(const QString &key, const QString &title, const QString &body) override;

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    QString m_appName = u"Kestrivel"_s;
    bool m_available = false;
    bool m_setUp = false;
    // show adds an entry only for a non-empty key.
    QHash<uint, QString> m_keys;
};
