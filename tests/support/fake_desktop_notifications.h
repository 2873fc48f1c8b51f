#pragma once

#include "desktop_notifications.h"

#include <QList>

// Desktop notifications for tests: keeps every notification shown; `click` plays the user's click.
class FakeDesktopNotifications : public DesktopNotifications
{
    Q_OBJECT
public:
    using DesktopNotifications::DesktopNotifications;

    struct Shown
    {
        QString key;
        QString title;
        QString body;
    };

    Result setup(const QString &appName, const QString &shortcutPolicy) override;
    Result show(const QString &key, const QString &title, const QString &body) override;

    // Clicks the notification shown with `key`, as the platform reports it: on the event loop.
    void click(const QString &key);

    QStringList setupCalls; // "appName/shortcutPolicy"
    QList<Shown> shown;
    std::optional<QString> failSetup;
    std::optional<QString> failShow;
};
