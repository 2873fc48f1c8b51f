// Linux engine host: the engine's own top-level Qt Quick window stands in for the launcher's native window.
#include "engine_handles.h"
#include "kestrivel_engine.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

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

struct LinuxViewController final : KvViewController
{
    std::unique_ptr<HostWindow> win;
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

    QQuickWindow *window() override { return win.get(); }

    bool createWindow(int width, int height) override
    {
        win = std::make_unique<HostWindow>();
        win->resize(width, height);
        win->onSurfaceDestroyed = [this] {
            if (!windowGone) {
                windowGone = true;
                QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            }
        };
        return true;
    }

    void releaseWindow() override
    {
        if (win)
            win->onSurfaceDestroyed = nullptr;
    }

    void destroyWindow() override { win.reset(); }

    void frameDone()
    {
        runFrameCallbacks();
        traceWhenShown();
    }

    // The first frame waits for the application's root and is drawn once, on screen: a window not shown yet is
    // shown transparent for it (where the window system composes), and the frame callbacks, the launcher's show
    // among them, run when it has been swapped. No second, offscreen rendering of the same frame.
    void scheduleFrame() override
    {
        if (!rootIsReady || frameScheduled || frameCallbacks.empty() || !win)
            return;
        frameScheduled = true;
        frameConnection = QObject::connect(win.get(), &QQuickWindow::frameSwapped, win.get(), [this] {
            frameScheduled = false;
            QObject::disconnect(frameConnection);
            frameDone();
        }, Qt::QueuedConnection);
        if (!win->isVisible()) {
            win->setOpacity(0.0);
            win->show();
        } else if (!win->isExposed()) {
            // Shown but not exposed (minimised): there is nothing to draw on, so nothing to wait for.
            QObject::disconnect(frameConnection);
            QTimer::singleShot(0, win.get(), [this] {
                frameScheduled = false;
                frameDone();
            });
            return;
        }
        win->update();
    }
};

HostWindow *windowOf(KvView *view)
{
    return view ? static_cast<LinuxViewController *>(view->controller)->win.get() : nullptr;
}

} // namespace

std::unique_ptr<KvViewController> newViewController()
{
    return std::make_unique<LinuxViewController>();
}

extern "C" {

bool KvViewControllerHandleTopLevelWindowProc(KvViewController *, void *, unsigned int, uintptr_t, intptr_t, intptr_t *)
{
    // Window messages reach the plugins as Qt events on Linux.
    return false;
}

void *KvViewGetNativeWindow(KvView *view)
{
    return static_cast<QWindow *>(windowOf(view));
}

void KvEngineReloadSystemFonts(KvEngine *)
{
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
    if (HostWindow *w = windowOf(view))
        w->setTitle(QString::fromUtf8(title));
}

void KvViewSetGeometry(KvView *view, int x, int y, int width, int height)
{
    if (HostWindow *w = windowOf(view))
        w->setGeometry(x, y, width, height);
}

void KvViewShowNormal(KvView *view)
{
    HostWindow *w = windowOf(view);
    if (!w)
        return;
    w->setProperty("kvFirstFrameShown", true);
    w->setOpacity(1.0);
    w->showNormal();
}

bool KvViewIsVisible(KvView *view)
{
    HostWindow *w = windowOf(view);
    return w && w->isVisible();
}

int KvEngineRunUntilWindowDestroyed(KvViewController *controller)
{
    if (!controller)
        return 1;
    return QGuiApplication::exec();
}

} // extern "C"
