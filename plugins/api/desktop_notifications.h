#pragma once

#include "plugin_export.h"

#include <QObject>
#include <optional>

// Desktop notifications with a click action; the click comes back on the event loop as `activated`.
class KESTRIVEL_PLUGIN_API DesktopNotifications : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *pluginName = "desktop_notifications";
    using Result = std::optional<QString>;

    using QObject::QObject;

    virtual Result setup(const QString &appName, const QString &shortcutPolicy) = 0;
    // Shows a notification; `key` comes back with `activated` when the user clicks it.
    virtual Result show(const QString &key, const QString &title, const QString &body) = 0;

Q_SIGNALS:
    void activated(const QString &key);
};
