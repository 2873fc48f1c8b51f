// Linux engine host: the engine's own top-level Qt Quick window stands in for the launcher's native window.
#include "kestrivel_app_host.h"
#include "kestrivel_engine.h"
#include "kestrivel_version.h"
#include "plugin_registry.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "engine_handles.h"

namespace {

// The native window handed to plugins: destruction of its surface is the window's end.
class HostWindow : public QQuickWindow
{
public:
    std::function<void()> onSurfaceDestroyed;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::PlatformSurface
            && static_cast<QPlatformSurfaceEvent *>(e)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed
            && onSurfaceDestroyed) {
            onSurfaceDestroyed();
        }
        return QQuickWindow::event(e);
    }
};

int g_argc = 1;
char g_arg0[] = "Kestrivel";
char *g_argv[] = {g_arg0, nullptr};

} // namespace

struct KvViewController : AppHost
{
    KvProject project;
    std::unique_ptr<QGuiApplication> ownApp;
    std::unique_ptr<QQmlEngine> qml;
    std::unique_ptr<HostWindow> win;
    QLibrary library;
    KvAppEntry entry = nullptr;
    KvEngine engineHandle{this};
    KvView viewHandle{this};
    std::map<QString, std::unique_ptr<KvPluginRegistrar>> registrars;
    std::vector<std::pair<KvVoidCallback, void *>> frameCallbacks;
    bool rootIsReady = false;
    bool frameScheduled = false;
    bool windowGone = false;
    bool traced = false;
    QMetaObject::Connection traceConnection;
    QMetaObject::Connection frameConnection;

    // For the start-up benchmark: report the first frame on screen. That is the frame just swapped when the frame
    // callbacks have shown the window; otherwise the next one swapped while it is shown.
    void traceWhenShown()
    {
        if (traced || !qEnvironmentVariableIsSet("KV_ENGINE_TRACE_FIRST_FRAME") || !win)
            return;
        traced = true;
        if (win->isVisible() && win->opacity() == 1.0) {
            std::fputs("kv-first-frame\n", stdout);
            std::fflush(stdout);
            return;
        }
        traceConnection = QObject::connect(win.get(), &QQuickWindow::frameSwapped, win.get(), [this] {
            if (!win->isVisible())
                return;
            QObject::disconnect(traceConnection);
            std::fputs("kv-first-frame\n", stdout);
            std::fflush(stdout);
        }, Qt::QueuedConnection);
    }

    QQmlEngine *qmlEngine() override { return qml.get(); }
    QQuickWindow *window() override { return win.get(); }
    QStringList arguments() const override { return project.arguments; }
    QString assetsPath() const override { return project.assetsPath; }

    void rootReady() override
    {
        rootIsReady = true;
        scheduleFrame();
    }

    void fireFrameCallbacks()
    {
        auto callbacks = std::move(frameCallbacks);
        frameCallbacks.clear();
        for (auto &[cb, data] : callbacks)
            cb(data);
        traceWhenShown();
    }

    // The first frame waits for the application's root and is drawn once, on screen: a window not shown yet is
    // shown transparent for it (where the window system composes), and the frame callbacks, the launcher's show
    // among them, run when it has been swapped. No second, offscreen rendering of the same frame.
    void scheduleFrame()
    {
        if (!rootIsReady || frameScheduled || frameCallbacks.empty() || !win)
            return;
        frameScheduled = true;
        frameConnection = QObject::connect(win.get(), &QQuickWindow::frameSwapped, win.get(), [this] {
            frameScheduled = false;
            QObject::disconnect(frameConnection);
            fireFrameCallbacks();
        }, Qt::QueuedConnection);
        if (!win->isVisible()) {
            win->setOpacity(0.0);
            win->show();
        } else if (!win->isExposed()) {
            // Shown but not exposed (minimised): there is nothing to draw on, so nothing to wait for.
            QObject::disconnect(frameConnection);
            QTimer::singleShot(0, win.get(), [this] {
                frameScheduled = false;
                fireFrameCallbacks();
            });
            return;
        }
        win->update();
    }
};

extern "C" {

KvProject *KvProjectCreate(const KvProjectProperties *p)
{
    if (!p)
        return nullptr;
    auto *project = new KvProject;
    project->assetsPath = QString::fromUtf8(p->assets_path ? p->assets_path : "");
    project->icuDataPath = QString::fromUtf8(p->icu_data_path ? p->icu_data_path : "");
    project->libraryPath = QString::fromUtf8(p->aot_library_path ? p->aot_library_path : "");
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
    auto c = std::make_unique<KvViewController>();
    c->project = *project;
    if (!QGuiApplication::instance()) {
        // The version block's names also name the application-support folder.
        QGuiApplication::setOrganizationName(QStringLiteral(KESTRIVEL_COMPANY_NAME));
        QGuiApplication::setApplicationName(QStringLiteral(KESTRIVEL_PRODUCT_NAME));
        c->ownApp = std::make_unique<QGuiApplication>(g_argc, g_argv);
    }
    QGuiApplication::setQuitOnLastWindowClosed(false);

    c->library.setFileName(c->project.libraryPath);
    if (!QFileInfo::exists(c->project.libraryPath) || !c->library.load()) {
        std::fprintf(stderr, "engine: cannot load the application library %s: %s\n",
                     qPrintable(c->project.libraryPath), qPrintable(c->library.errorString()));
        return nullptr;
    }
    const QByteArray entryName = c->project.entrypoint.isEmpty() ? QByteArray(KESTRIVEL_APP_ENTRY) : c->project.entrypoint;
    c->entry = reinterpret_cast<KvAppEntry>(c->library.resolve(entryName.constData()));
    if (!c->entry) {
        std::fprintf(stderr, "engine: the application library has no entry %s\n", entryName.constData());
        return nullptr;
    }

    c->qml = std::make_unique<QQmlEngine>();
    c->win = std::make_unique<HostWindow>();
    c->win->resize(width, height);
    KvViewController *raw = c.get();
    c->win->onSurfaceDestroyed = [raw] {
        if (!raw->windowGone) {
            raw->windowGone = true;
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
    };
    // The application's entry runs on the first turn of the event loop, after the plugins are registered.
    QTimer::singleShot(0, qApp, [raw] { raw->entry(raw); });
    return c.release();
}

void KvViewControllerDestroy(KvViewController *controller)
{
    if (!controller)
        return;
    if (controller->win) {
        controller->win->onSurfaceDestroyed = nullptr;
        const auto children = controller->win->contentItem()->childItems();
        for (QQuickItem *item : children)
            delete item;
    }
    controller->win.reset();
    controller->qml.reset();
    // The plugins registered here end with the engine, once nothing of the window or the QML engine uses them
    // (those on the window went with it).
    for (const auto &entry : controller->registrars)
        PluginRegistry::instance().destroy(entry.first);
    // The application library stays loaded: its statics may still be referenced until exit.
    auto app = std::move(controller->ownApp);
    delete controller;
    app.release(); // torn down by the process exit, after the application's statics
}

KvEngine *KvViewControllerGetEngine(KvViewController *controller)
{
    return controller && controller->qml ? &controller->engineHandle : nullptr;
}

KvView *KvViewControllerGetView(KvViewController *controller)
{
    return controller && controller->win ? &controller->viewHandle : nullptr;
}

void KvViewControllerForceRedraw(KvViewController *controller)
{
    if (!controller || !controller->win)
        return;
    controller->win->update();
    controller->scheduleFrame();
}

bool KvViewControllerHandleTopLevelWindowProc(KvViewController *, void *, unsigned int, uintptr_t, intptr_t, intptr_t *)
{
    // Window messages reach the plugins as Qt events on Linux.
    return false;
}

void *KvViewGetNativeWindow(KvView *view)
{
    return view && view->controller->win ? static_cast<QWindow *>(view->controller->win.get()) : nullptr;
}

void KvEngineReloadSystemFonts(KvEngine *)
{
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
        slot->window = engine->controller->win.get();
    }
    return slot.get();
}

unsigned int KvGetDpiForMonitor(void *)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? unsigned(screen->logicalDotsPerInch() * screen->devicePixelRatio()) : 96u;
}

void KvEngineResyncOutputStreams(void)
{
    std::fflush(stdout);
    std::fflush(stderr);
}

void KvViewSetTitle(KvView *view, const char *title)
{
    if (view && view->controller->win)
        view->controller->win->setTitle(QString::fromUtf8(title));
}

void KvViewSetGeometry(KvView *view, int x, int y, int width, int height)
{
    if (view && view->controller->win)
        view->controller->win->setGeometry(x, y, width, height);
}

void KvViewShowNormal(KvView *view)
{
    if (!view || !view->controller->win)
        return;
    QQuickWindow *w = view->controller->win.get();
    w->setProperty("kvFirstFrameShown", true);
    w->setOpacity(1.0);
    w->showNormal();
}

bool KvViewIsVisible(KvView *view)
{
    return view && view->controller->win && view->controller->win->isVisible();
}

int KvEngineRunUntilWindowDestroyed(KvViewController *controller)
{
    if (!controller)
        return 1;
    return QGuiApplication::exec();
}

} // extern "C"
