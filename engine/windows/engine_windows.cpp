// Windows engine host: the Qt Quick view lives in a plain child window that the launcher adopts into its own
// top-level window (Qt sees that child through QWindow::fromWinId); the launcher's messages reach the plugins'
// delegates first. Built with Qt on Windows only.
#include "engine_handles.h"
#include "kestrivel_engine.h"
#include "top_level_window_delegates.h"

#include <windows.h>
#include <dwmapi.h>

#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr wchar_t kHostWindowClass[] = L"KESTRIVEL_ENGINE_VIEW";
constexpr unsigned int kBaseDpi = 96;

struct WindowsViewController;

std::map<KvPluginRegistrar *, WindowsViewController *> g_registrarOwners;

HINSTANCE engineModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&engineModule), &module);
    return module;
}

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
HWND createHostWindow(int width, int height);

struct WindowsViewController final : KvViewController
{
    HWND host = nullptr;                    // the child window the launcher adopts
    std::unique_ptr<QWindow> foreignHost;   // Qt's handle on `host`, parent of the Quick window
    std::unique_ptr<QQuickWindow> win;
    std::vector<std::pair<int, KvTopLevelWindowProcDelegate>> delegates;
    int nextDelegateId = 1;
    HWND cloakedTop = nullptr; // the launcher's window while it is shown for the first frame only

    ~WindowsViewController() override
    {
        if (host && IsWindow(host)) {
            SetWindowLongPtrW(host, GWLP_USERDATA, 0);
            DestroyWindow(host);
        }
    }

    QQuickWindow *window() override { return win.get(); }

    bool createWindow(int width, int height) override
    {
        host = createHostWindow(width, height);
        if (!host) {
            std::fprintf(stderr, "engine: cannot create the view window (%lu)\n", GetLastError());
            return false;
        }
        SetWindowLongPtrW(host, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        foreignHost.reset(QWindow::fromWinId(reinterpret_cast<WId>(host)));
        win = std::make_unique<QQuickWindow>();
        win->setParent(foreignHost.get());
        fitToHost();
        win->show();
        return true;
    }

    void releaseWindow() override
    {
        for (auto &[name, registrar] : registrars)
            g_registrarOwners.erase(registrar.get());
        delegates.clear();
    }

    void destroyWindow() override
    {
        win.reset();
        foreignHost.reset();
    }

    void registrarMade(KvPluginRegistrar *registrar) override { g_registrarOwners[registrar] = this; }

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

    // The first frame waits for the application's root and is drawn once, on screen. The launcher's window is
    // still hidden then, so the view is not exposed: the top-level window is shown cloaked (laid out and drawn
    // to, but not composed onto the desktop), and uncloaked once the frame callbacks, the launcher's show among
    // them, have run. No second, offscreen rendering of the same frame.
    void scheduleFrame() override
    {
        if (!rootIsReady || frameScheduled || frameCallbacks.empty() || !win)
            return;
        frameScheduled = true;
        QObject::connect(win.get(), &QQuickWindow::frameSwapped, win.get(), [this] {
            frameScheduled = false;
            QObject::disconnect(win.get(), &QQuickWindow::frameSwapped, win.get(), nullptr);
            runFrameCallbacks();
            uncloak();
        }, Qt::QueuedConnection);
        if (!win->isExposed()) {
            HWND top = GetAncestor(host, GA_ROOT);
            if (!top || top == host || IsWindowVisible(top)) {
                // Shown but not exposed (minimised): there is nothing to draw on, so nothing to wait for.
                QObject::disconnect(win.get(), &QQuickWindow::frameSwapped, win.get(), nullptr);
                QTimer::singleShot(0, win.get(), [this] {
                    frameScheduled = false;
                    runFrameCallbacks();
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

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto *controller = reinterpret_cast<WindowsViewController *>(GetWindowLongPtrW(window, GWLP_USERDATA));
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

WindowsViewController *of(KvViewController *controller)
{
    return static_cast<WindowsViewController *>(controller);
}

} // namespace

std::unique_ptr<KvViewController> newViewController()
{
    return std::make_unique<WindowsViewController>();
}

extern "C" {

bool KvViewControllerHandleTopLevelWindowProc(KvViewController *controller, void *hwnd, unsigned int message,
                                              uintptr_t wparam, intptr_t lparam, intptr_t *result)
{
    if (!controller)
        return false;
    // A copy: a delegate may remove itself (or another) while it runs.
    const auto delegates = of(controller)->delegates;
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
    return view ? of(view->controller)->host : nullptr;
}

void KvEngineReloadSystemFonts(KvEngine *engine)
{
    if (!engine || !engine->controller->window())
        return;
    // Qt has no public way to re-read the installed fonts; the font-change event makes Qt Quick lay its text out
    // again, which picks up a newly installed family.
    QEvent fontChange(QEvent::ApplicationFontChange);
    QCoreApplication::sendEvent(qApp, &fontChange);
    engine->controller->window()->update();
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
