// Windows engine host: the Qt Quick view lives in a plain child window that the launcher adopts into its own
// top-level window (Qt sees that child through QWindow::fromWinId); the launcher's messages reach the plugins'
// delegates first. Built with Qt on Windows only.
#include "kestrivel_app_host.h"
#include "kestrivel_engine.h"
#include "plugin_registry.h"
#include "top_level_window_delegates.h"

#include <windows.h>
#include <dwmapi.h>

#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

#include "engine_handles.h"

namespace {

constexpr wchar_t kHostWindowClass[] = L"KESTRIVEL_ENGINE_VIEW";
constexpr unsigned int kBaseDpi = 96;

int g_argc = 1;
char g_arg0[] = "Kestrivel";
char *g_argv[] = {g_arg0, nullptr};

std::map<KvPluginRegistrar *, KvViewController *> g_registrarOwners;

QString fromWide(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

HINSTANCE engineModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&engineModule), &module);
    return module;
}

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace

struct KvViewController : AppHost
{
    KvProject project;
    std::unique_ptr<QGuiApplication> ownApp;
    std::unique_ptr<QQmlEngine> qml;
    HWND host = nullptr;                    // the child window the launcher adopts
    std::unique_ptr<QWindow> foreignHost;   // Qt's handle on `host`, parent of the Quick window
    std::unique_ptr<QQuickWindow> win;
    QLibrary library;
    KvAppEntry entry = nullptr;
    KvEngine engineHandle{this};
    KvView viewHandle{this};
    std::map<QString, std::unique_ptr<KvPluginRegistrar>> registrars;
    std::vector<std::pair<KvVoidCallback, void *>> frameCallbacks;
    std::vector<std::pair<int, KvTopLevelWindowProcDelegate>> delegates;
    int nextDelegateId = 1;
    bool rootIsReady = false;
    bool frameScheduled = false;
    HWND cloakedTop = nullptr; // the launcher's window while it is shown for the first frame only

    QQmlEngine *qmlEngine() override { return qml.get(); }
    QQuickWindow *window() override { return win.get(); }
    QStringList arguments() const override { return project.arguments; }
    QString assetsPath() const override { return project.assetsPath; }

    void rootReady() override
    {
        rootIsReady = true;
        scheduleFrame();
    }

    // The host is sized in physical pixels by the launcher; Qt windows are placed in device-independent ones.
    void fitToHost()
    {
        if (!win)
            return;
        RECT client{};
        GetClientRect(host, &client);
        const qreal ratio = win->devicePixelRatio();
        win->setGeometry(0, 0, qRound((client.right - client.left) / ratio), qRound((client.bottom - client.top) / ratio));
    }

    void fireFrameCallbacks()
    {
        auto callbacks = std::move(frameCallbacks);
        frameCallbacks.clear();
        for (auto &[callback, data] : callbacks)
            callback(data);
    }

    // The first frame waits for the application's root and is drawn once, on screen. The launcher's window is
    // still hidden then, so the view is not exposed: the top-level window is shown cloaked (laid out and drawn
    // to, but not composed onto the desktop), and uncloaked once the frame callbacks, the launcher's show among
    // them, have run. No second, offscreen rendering of the same frame.
    void scheduleFrame()
    {
        if (!rootIsReady || frameScheduled || frameCallbacks.empty() || !win)
            return;
        frameScheduled = true;
        QObject::connect(win.get(), &QQuickWindow::frameSwapped, win.get(), [this] {
            frameScheduled = false;
            QObject::disconnect(win.get(), &QQuickWindow::frameSwapped, win.get(), nullptr);
            fireFrameCallbacks();
            uncloak();
        }, Qt::QueuedConnection);
        if (!win->isExposed()) {
            HWND top = GetAncestor(host, GA_ROOT);
            if (!top || top == host || IsWindowVisible(top)) {
                // Shown but not exposed (minimised): there is nothing to draw on, so nothing to wait for.
                QObject::disconnect(win.get(), &QQuickWindow::frameSwapped, win.get(), nullptr);
                QTimer::singleShot(0, win.get(), [this] {
                    frameScheduled = false;
                    fireFrameCallbacks();
                });
                return;
            }
            BOOL cloak = TRUE;
            if (SUCCEEDED(DwmSetWindowAttribute(top, DWMWA_CLOAK, &cloak, sizeof cloak)))
                cloakedTop = top;
            ShowWindow(top, SW_SHOWNOACTIVATE);
        }
        win->update();
    }

    void uncloak()
    {
        if (!cloakedTop)
            return;
        BOOL cloak = FALSE;
        DwmSetWindowAttribute(cloakedTop, DWMWA_CLOAK, &cloak, sizeof cloak);
        cloakedTop = nullptr;
    }
};

namespace {

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto *controller = reinterpret_cast<KvViewController *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (controller) {
        switch (message) {
        case WM_SIZE:
            controller->fitToHost();
            return 0;
        case WM_SETFOCUS:
            // The launcher focuses the host; keyboard input belongs to the Quick window inside it.
            if (controller->win)
                SetFocus(reinterpret_cast<HWND>(controller->win->winId()));
            return 0;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

HWND createHostWindow(int width, int height)
{
    static const bool registered = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = hostWindowProc;
        windowClass.hInstance = engineModule();
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kHostWindowClass;
        return RegisterClassW(&windowClass) != 0;
    }();
    if (!registered)
        return nullptr;
    // Parked under the message-only window until the launcher makes it a child of its own window.
    return CreateWindowExW(0, kHostWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height,
                           HWND_MESSAGE, nullptr, engineModule(), nullptr);
}

} // namespace

extern "C" {

KvProject *KvProjectCreate(const KvProjectProperties *p)
{
    if (!p)
        return nullptr;
    auto *project = new KvProject;
    project->assetsPath = fromWide(p->assets_path);
    project->icuDataPath = fromWide(p->icu_data_path);
    project->libraryPath = fromWide(p->aot_library_path);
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
        QGuiApplication::setApplicationName(QStringLiteral("Kestrivel"));
        c->ownApp = std::make_unique<QGuiApplication>(g_argc, g_argv);
    }
    // The launcher's message loop and its WM_DESTROY end the process, not Qt's last window.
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

    c->host = createHostWindow(width, height);
    if (!c->host) {
        std::fprintf(stderr, "engine: cannot create the view window (%lu)\n", GetLastError());
        return nullptr;
    }
    SetWindowLongPtrW(c->host, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c.get()));
    c->foreignHost.reset(QWindow::fromWinId(reinterpret_cast<WId>(c->host)));
    c->qml = std::make_unique<QQmlEngine>();
    c->win = std::make_unique<QQuickWindow>();
    c->win->setParent(c->foreignHost.get());
    c->fitToHost();
    c->win->show();

    KvViewController *raw = c.get();
    // The application's entry runs on the first turn of the event loop, after the plugins are registered.
    QTimer::singleShot(0, qApp, [raw] { raw->entry(raw); });
    return c.release();
}

void KvViewControllerDestroy(KvViewController *controller)
{
    if (!controller)
        return;
    for (auto &[name, registrar] : controller->registrars)
        g_registrarOwners.erase(registrar.get());
    controller->delegates.clear();
    if (controller->win) {
        const auto children = controller->win->contentItem()->childItems();
        for (QQuickItem *item : children)
            delete item;
    }
    controller->win.reset();
    controller->foreignHost.reset();
    controller->qml.reset();
    // The plugins registered here end with the engine, once nothing of the window or the QML engine uses them
    // (those on the window went with it).
    for (const auto &entry : controller->registrars)
        PluginRegistry::instance().destroy(entry.first);
    if (controller->host && IsWindow(controller->host)) {
        SetWindowLongPtrW(controller->host, GWLP_USERDATA, 0);
        DestroyWindow(controller->host);
    }
    // As on Linux: the application library and the Qt application stay until the process ends, for their statics.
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
    return controller && controller->win ? &controller->viewHandle : nullptr;
}

void KvViewControllerForceRedraw(KvViewController *controller)
{
    if (!controller || !controller->win)
        return;
    controller->win->update();
    controller->scheduleFrame();
}

bool KvViewControllerHandleTopLevelWindowProc(KvViewController *controller, void *hwnd, unsigned int message,
                                              uintptr_t wparam, intptr_t lparam, intptr_t *result)
{
    if (!controller)
        return false;
    // A copy: a delegate may remove itself (or another) while it runs.
    const auto delegates = controller->delegates;
    for (const auto &[id, delegate] : delegates) {
        if (auto answer = delegate(static_cast<HWND>(hwnd), message, wparam, lparam)) {
            if (result)
                *result = *answer;
            return true;
        }
    }
    return false;
}

void *KvViewGetNativeWindow(KvView *view)
{
    return view ? view->controller->host : nullptr;
}

void KvEngineReloadSystemFonts(KvEngine *engine)
{
    if (!engine || !engine->controller->win)
        return;
    // Qt has no public way to re-read the installed fonts; the font-change event makes Qt Quick lay its text out
    // again, which picks up a newly installed family.
    QEvent fontChange(QEvent::ApplicationFontChange);
    QCoreApplication::sendEvent(qApp, &fontChange);
    engine->controller->win->update();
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
        g_registrarOwners[slot.get()] = engine->controller;
    }
    return slot.get();
}

unsigned int KvGetDpiForMonitor(void *monitor)
{
    // shcore's per-monitor DPI exists from Windows 8.1 on; looked up at run time so the engine loads anywhere.
    using GetDpiForMonitorFn = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
    static const auto getDpiForMonitor = [] {
        HMODULE shcore = LoadLibraryW(L"shcore.dll");
        return shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                            reinterpret_cast<void *>(GetProcAddress(shcore, "GetDpiForMonitor")))
                      : nullptr;
    }();
    UINT x = 0, y = 0;
    constexpr int kEffectiveDpi = 0; // MDT_EFFECTIVE_DPI
    if (getDpiForMonitor && SUCCEEDED(getDpiForMonitor(static_cast<HMONITOR>(monitor), kEffectiveDpi, &x, &y)))
        return x;
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<unsigned int>(dpi) : kBaseDpi;
}

void KvEngineResyncOutputStreams(void)
{
    // The launcher has just pointed stdout and stderr at a new console; Qt's messages go through stderr.
    std::ios::sync_with_stdio();
    std::fflush(stdout);
    std::fflush(stderr);
}

} // extern "C"

int KvRegistrarAddTopLevelWindowProcDelegate(KvPluginRegistrar *registrar, KvTopLevelWindowProcDelegate delegate)
{
    const auto owner = g_registrarOwners.find(registrar);
    if (owner == g_registrarOwners.end() || !delegate)
        return 0;
    const int id = owner->second->nextDelegateId++;
    owner->second->delegates.emplace_back(id, std::move(delegate));
    return id;
}

void KvRegistrarRemoveTopLevelWindowProcDelegate(KvPluginRegistrar *registrar, int id)
{
    const auto owner = g_registrarOwners.find(registrar);
    if (owner == g_registrarOwners.end())
        return;
    auto &delegates = owner->second->delegates;
    for (auto it = delegates.begin(); it != delegates.end(); ++it) {
        if (it->first == id) {
            delegates.erase(it);
            return;
        }
    }
}

HWND KvRegistrarGetTopLevelWindow(KvPluginRegistrar *registrar)
{
    const auto owner = g_registrarOwners.find(registrar);
    if (owner == g_registrarOwners.end() || !owner->second->host)
        return nullptr;
    HWND root = GetAncestor(owner->second->host, GA_ROOT);
    return root != owner->second->host ? root : nullptr;
}
