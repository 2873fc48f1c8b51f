// The C entry points whose work is the same on every host.
#include "engine_handles.h"

#include "kestrivel_version.h"
#include "plugin_registry.h"

#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

namespace {

int g_argc = 1;
char g_arg0[] = "Kestrivel";
char *g_argv[] = {g_arg0, nullptr};

QString pathText(const KvPathChar *path)
{
#ifdef _WIN32
    return path ? QString::fromWCharArray(path) : QString();
#else
    return QString::fromUtf8(path ? path : "");
#endif
}

// Loads the application library and resolves its entry; false with the reason printed.
bool loadApplication(KvViewController &c)
{
    c.library.setFileName(c.project.libraryPath);
    if (!QFileInfo::exists(c.project.libraryPath) || !c.library.load()) {
        std::fprintf(stderr, "engine: cannot load the application library %s: %s\n",
                     qPrintable(c.project.libraryPath), qPrintable(c.library.errorString()));
        return false;
    }
    const QByteArray entryName = c.project.entrypoint.isEmpty() ? QByteArray(KESTRIVEL_APP_ENTRY) : c.project.entrypoint;
    c.entry = reinterpret_cast<KvAppEntry>(c.library.resolve(entryName.constData()));
    if (!c.entry) {
        std::fprintf(stderr, "engine: the application library has no entry %s\n", entryName.constData());
        return false;
    }
    return true;
}

} // namespace

void KvViewController::runFrameCallbacks()
{
    auto callbacks = std::move(frameCallbacks);
    frameCallbacks.clear();
    for (auto &[callback, data] : callbacks)
        callback(data);
}

extern "C" {

KvProject *KvProjectCreate(const KvProjectProperties *p)
{
    if (!p)
        return nullptr;
    auto *project = new KvProject;
    project->assetsPath = pathText(p->assets_path);
    project->icuDataPath = pathText(p->icu_data_path);
    project->libraryPath = pathText(p->aot_library_path);
    project->entrypoint = p->entrypoint ? QByteArray(p->entrypoint) : QByteArray();
    for (int i = 0; i < p->entrypoint_argc; ++i)
        project->arguments.append(QString::fromUtf8(p->entrypoint_argv[i] ? p->entrypoint_argv[i] : ""));
    return project;
}

void KvProjectDestroy(KvProject *project)
{
    delete project;
}

KvViewController *KvViewControllerCreate(int width, int height, KvProject *project)
{
    if (!project)
        return nullptr;
    std::unique_ptr<KvViewController> c = newViewController();
    c->project = *project;
    if (!QGuiApplication::instance()) {
        // The version block's names also name the application-support folder.
        QGuiApplication::setOrganizationName(QStringLiteral(KESTRIVEL_COMPANY_NAME));
        QGuiApplication::setApplicationName(QStringLiteral(KESTRIVEL_PRODUCT_NAME));
        c->ownApp = std::make_unique<QGuiApplication>(g_argc, g_argv);
    }
    // The end of the launcher's window ends the process, not Qt's last window.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (!loadApplication(*c))
        return nullptr;
    c->qml = std::make_unique<QQmlEngine>();
    if (!c->createWindow(width, height))
        return nullptr;
    KvViewController *raw = c.get();
    // The application's entry runs on the first turn of the event loop, after the plugins are registered.
    QTimer::singleShot(0, qApp, [raw] { raw->entry(raw); });
    return c.release();
}

void KvViewControllerDestroy(KvViewController *controller)
{
    if (!controller)
        return;
    controller->releaseWindow();
    if (QQuickWindow *window = controller->window()) {
        const auto children = window->contentItem()->childItems();
        for (QQuickItem *item : children)
            delete item;
    }
    controller->destroyWindow();
    controller->qml.reset();
    // The plugins registered here end with the engine, once nothing of the window or the QML engine uses them
    // (those on the window went with it).
    for (const auto &entry : controller->registrars)
        PluginRegistry::instance().destroy(entry.first);
    // The application library and the Qt application stay until the process ends: their statics may still be
    // referenced until exit.
    auto app = std::move(controller->ownApp);
    delete controller;
    app.release();
}

KvEngine *KvViewControllerGetEngine(KvViewController *controller)
{
    return controller && controller->qml ? &controller->engineHandle : nullptr;
}

KvView *KvViewControllerGetView(KvViewController *controller)
{
    return controller && controller->window() ? &controller->viewHandle : nullptr;
}

void KvViewControllerForceRedraw(KvViewController *controller)
{
    if (!controller || !controller->window())
        return;
    controller->window()->update();
    controller->scheduleFrame();
}

void KvEngineSetNextFrameCallback(KvEngine *engine, KvVoidCallback callback, void *userData)
{
    if (!engine || !callback)
        return;
    engine->controller->frameCallbacks.emplace_back(callback, userData);
    engine->controller->scheduleFrame();
}

KvPluginRegistrar *KvEngineGetRegistrarForPlugin(KvEngine *engine, const char *pluginName)
{
    if (!engine || !pluginName)
        return nullptr;
    auto &slot = engine->controller->registrars[QString::fromUtf8(pluginName)];
    if (!slot) {
        slot = std::make_unique<KvPluginRegistrar>();
        slot->name = QString::fromUtf8(pluginName);
        slot->window = engine->controller->window();
        engine->controller->registrarMade(slot.get());
    }
    return slot.get();
}

} // extern "C"
