// A stand-in application library: logs what the launcher and engine hand it, then quits by destroying the window;
// it also logs each plugin that is destroyed.
#include "kestrivel_app_host.h"
#include "plugin_registry.h"
#include "window_control.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace {

QJsonObject g_log;

void flush()
{
    QFile file(qEnvironmentVariable("KV_TEST_APP_LOG"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(g_log).toJson());
}

void note(const char *event)
{
    QJsonArray events = g_log.value(u"events").toArray();
    events.append(QString::fromLatin1(event));
    g_log.insert(u"events", events);
    flush();
}

} // namespace

extern "C" Q_DECL_EXPORT void kestrivel_app_main(AppHost *host)
{
    QQuickWindow *window = host->window();
    g_log.insert(u"arguments", QJsonArray::fromStringList(host->arguments()));
    g_log.insert(u"plugins", QJsonArray::fromStringList(PluginRegistry::instance().names()));
    // Every plugin is destroyed by the time the program ends.
    for (const QString &name : PluginRegistry::instance().names()) {
        QObject::connect(PluginRegistry::instance().get(name), &QObject::destroyed, [name] {
            QJsonArray gone = g_log.value(u"destroyedPlugins").toArray();
            gone.append(name);
            g_log.insert(u"destroyedPlugins", gone);
            flush();
        });
    }
    g_log.insert(u"title", window->title());
    g_log.insert(u"geometry", QJsonArray{window->x(), window->y(), window->width(), window->height()});
    g_log.insert(u"visibleAtEntry", window->isVisible());
    note("entry");
    QObject::connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        if (!visible)
            return;
        note("visible");
        QTimer::singleShot(300, window, [] {
            note("destroy");
            if (auto *control = PluginRegistry::instance().get<WindowControl>())
                (void)control->destroy();
        });
    });
    // The root arrives a little later, as a real application's would.
    QTimer::singleShot(200, window, [host, window] {
        auto *root = new QQuickItem(window->contentItem());
        root->setSize(window->size());
        g_log.insert(u"visibleBeforeRoot", window->isVisible());
        note("root");
        host->rootReady();
    });
}
