#pragma once

#include <QStringList>

class QQmlEngine;
class QQuickWindow;

// What the engine hands to the application's entry: its QML engine, its window and the entry arguments.
class AppHost
{
public:
    virtual ~AppHost() = default;
    virtual QQmlEngine *qmlEngine() = 0;
    virtual QQuickWindow *window() = 0;
    virtual QStringList arguments() const = 0;
    virtual QString assetsPath() const = 0;
    // The application has put its root content in the window; the engine may now draw the first frame.
    virtual void rootReady() = 0;
};

// The entry the engine resolves in the application library when the project names none.
#define KESTRIVEL_APP_ENTRY "kestrivel_app_main"
using KvAppEntry = void (*)(AppHost *host);
