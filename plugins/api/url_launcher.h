#pragma once

#include "plugin_export.h"

#include <QObject>
#include <QUrl>

// Opens addresses in the user's browser or mail program; only http, https and mailto are accepted.
class KESTRIVEL_PLUGIN_API UrlLauncher : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *pluginName = "url_launcher";
    using QObject::QObject;

    static bool isAllowed(const QUrl &url);
    virtual bool openUrl(const QUrl &url) = 0;
};
