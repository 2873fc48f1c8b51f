/*
 * Drives the top-level window through start-up, call mode, closing and quitting, and shows desktop
 * notifications with optional click actions. init prepares the window and sets the ready flag,
 * without which bringToFront, enterCallMode, exitCallMode and releaseTop do nothing. Window
 * signals connected in init feed the focus state and turn a close into a minimize until quit is
 * called. A window step returns an error text or nothing, so a true result in a condition means
 * that the step failed and the remaining ones are skipped.
 */
#include "window_service.h"

#include "core/system/screen_wake.h"
#include "desktop_notifications.h"
#include "log.h"
#include "plugin_registry.h"
#include "window_control.h"

#include <QDebug>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr QSize kNormalMinimum{420, 560};
constexpr QSize kCallMinimum{300, 400};
constexpr QSize kCallSize{356, 468};
} // namespace

WindowService *WindowService::instance()
{
    static WindowService *service = new WindowService;
    return service;
}

WindowService::WindowService() = default;

WindowService::WindowService(WindowControl *window, DesktopNotifications *notifier, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_notifier(notifier)
    , m_useRegistry(false)
{
}

WindowService::~WindowService() = default;

// Looked up anew on each call and possibly null, so callers test the result before use.
WindowControl *WindowService::window() const
{
    return m_useRegistry ? PluginRegistry::instance().get<WindowControl>() : m_window.data();
}

DesktopNotifications *WindowService::notifier() const
{
    return m_useRegistry ? PluginRegistry::instance().get<DesktopNotifications>() : m_notifier.data();
}

void WindowService::setFocused(bool focused)
{
    // Several window signals can report the same state, such as a restore followed by a focus;
    // only a real change is announced.
    if (m_focused == focused)
        return;
    m_focused = focused;
    Q_EMIT focusedChanged();
}

QCoro::Task<void> WindowService::init()
{
    // The service may be destroyed while init is suspended. This guard turns null then, and it
    // must be tested after each co_await before any member is touched.
    QPointer self(this);
    // Window set-up: any failing step ends the block; `ready` stays false.
    auto setUp = [this, self]() -> QCoro::Task<std::optional<QString>> {
        WindowControl *w = window();
        if (!w)
            co_return u"window control is not available"_s;
        if (auto e = w->ensureInitialized())
            co_return e;
        const WindowControl::Result notReady = co_await w->waitUntilReadyToShow();
        if (!self)
            co_return u"window service went away"_s;
        if (notReady)
            co_return notReady;
        // The window can disappear during the wait, so the earlier pointer is not reused. Nothing
        // below suspends, which lets the steps capture the new one as a plain pointer.
        w = window();
        if (!w)
            co_return u"window went away"_s;
        if (w->isFullScreen()) {
            if (auto e = w->setFullScreen(false))
                co_return e;
        }
        if (w->isMaximized()) {
            if (auto e = w->unmaximize())
                co_return e;
        }
        if (w->isMinimized()) {
            if (auto e = w->restore())
                co_return e;
        }
        // Run in list order; the first step to return an error ends the set-up with that error.
        for (auto step : {std::function<WindowControl::Result()>([w] { return w->setMinimumSize(kNormalMinimum); }),
                          std::function<WindowControl::Result()>([w] { return w->setTitle(u"Kestrivel"_s); }),
                          std::function<WindowControl::Result()>([w] { return w->show(); }),
                          std::function<WindowControl::Result()>([w] { return w->focus(); })}) {
            if (auto e = step())
                co_return e;
        }
        // Unique connections keep a second init on the same window from running each handler
        // twice.
        connect(w, &WindowControl::focused, this, &WindowService::onWindowFocus, Qt::UniqueConnection);
        connect(w, &WindowControl::restored, this, &WindowService::onWindowRestore, Qt::UniqueConnection);
        connect(w, &WindowControl::minimized, this, &WindowService::onWindowMinimize, Qt::UniqueConnection);
        connect(w, &WindowControl::blurred, this, &WindowService::onWindowBlur, Qt::UniqueConnection);
        connect(w, &WindowControl::closeRequested, this, &WindowService::onWindowClose, Qt::UniqueConnection);
        // Comes after closeRequested is connected, so that a held-back close already has a handler
        // to act on it.
        if (auto e = w->setPreventClose(true))
            co_return e;
        m_ready = true;
        co_return std::nullopt;
    };
    const auto windowError = co_await setUp();
    if (!self)
        co_return;
    // A window failure is only logged, and the notifier is still set up: toasts do not depend on
    // the window.
    if (windowError)
        qCDebug(lcWindow).noquote() << "[WIN] init failed: " + *windowError;

    DesktopNotifications *n = notifier();
    const auto notifierError = n ? n->setup(u"Kestrivel"_s, u"requireCreate"_s)
                                 : std::optional<QString>(u"desktop notifications are not available"_s);
    if (notifierError) {
        qCDebug(lcWindow).noquote() << "[WIN] notifier setup failed: " + *notifierError;
        co_return;
    }
    connectNotifier(n);
}

void WindowService::connectNotifier(DesktopNotifications *n)
{
    // Both init and toast come here, and Qt cannot apply UniqueConnection to a lambda, so the
    // connected notifier is remembered instead. Without this test one click would be handled
    // several times.
    if (m_notifierConnected == n)
        return;
    m_notifierConnected = n;
    connect(n, &DesktopNotifications::activated, this, [this](const QString &key) {
        // Taking the action out before calling it makes it run at most once. An unknown key yields
        // an empty function, which is skipped.
        const auto action = m_clickActions.take(key);
        if (action)
            action();
    });
}

void WindowService::toast(const QString &title, const QString &body, std::function<void()> onClick)
{
    DesktopNotifications *n = notifier();
    if (!n)
        return;
    // Stays empty for a toast without a click action, so nothing is stored or removed for it.
    QString key;
    if (onClick) {
        // Clicks come back whether or not the notifier's set-up in init went well.
        connectNotifier(n);
        // The action is stored before the toast is shown, so even an immediate click finds it. If
        // show reports an error, the entry is dropped again below.
        key = QString::number(++m_nextToast);
        m_clickActions.insert(key, std::move(onClick));
    }
    if (n->show(key, title, body) && !key.isEmpty())
        m_clickActions.remove(key);
}

void WindowService::wakeScreen()
{
    wakeDisplay();
}

QCoro::Task<void> WindowService::bringToFront(bool alwaysOnTop)
{
    if (!m_ready)
        co_return;
    if (alwaysOnTop)
        wakeScreen();
    WindowControl *w = window();
    if (!w)
        co_return;
    if (w->isMinimized() && w->restore())
        co_return;
    if (w->show())
        co_return;
    if (alwaysOnTop && w->setAlwaysOnTop(true))
        co_return;
    (void)w->focus();
}

QCoro::Task<void> WindowService::enterCallMode()
{
    if (!m_ready)
        co_return;
    wakeScreen();
    WindowControl *w = window();
    // A repeated entry only raises the window again. Going on would save the small call-size
    // bounds over the normal ones, and exitCallMode would then restore the wrong size.
    if (m_inCallMode) {
        if (!w)
            co_return;
        if (w->isMinimized() && w->restore())
            co_return;
        if (w->show())
            co_return;
        (void)w->setAlwaysOnTop(true);
        co_return;
    }
    m_inCallMode = true;
    Q_EMIT inCallModeChanged();
    // The lambda lets a failed step skip the remaining window work while onChanged below still
    // runs; the mode counts as entered either way.
    [&] {
        if (!w)
            return;
        if (w->isMinimized() && w->restore())
            return;
        if (!w->isVisible() && w->show())
            return;
        // Must be read before the resize below, since exitCallMode puts these bounds back.
        m_savedBounds = w->bounds();
        // The minimum is lowered first because the call size of 356 by 468 lies under the normal
        // minimum of 420 by 560.
        if (w->setMinimumSize(kCallMinimum) || w->setSize(kCallSize) || w->alignBottomRight() || w->setAlwaysOnTop(true)
            || w->show())
            return;
    }();
    if (onChanged)
        onChanged();
}

QCoro::Task<void> WindowService::exitCallMode()
{
    if (!m_ready || !m_inCallMode)
        co_return;
    m_inCallMode = false;
    Q_EMIT inCallModeChanged();
    // As on entry, a failed window step does not keep onChanged from running, and the mode is
    // already off.
    [&] {
        WindowControl *w = window();
        if (!w)
            return;
        if (w->setAlwaysOnTop(false) || w->setMinimumSize(kNormalMinimum))
            return;
        if (m_savedBounds)
            (void)w->setBounds(*m_savedBounds);
    }();
    if (onChanged)
        onChanged();
}

QCoro::Task<void> WindowService::releaseTop()
{
    if (!m_ready)
        co_return;
    if (WindowControl *w = window())
        (void)w->setAlwaysOnTop(false);
}

QCoro::Task<void> WindowService::quit()
{
    // Set before the window is touched, so that a close request arriving from now on destroys the
    // window instead of minimizing it. Unlike the call-mode methods, quit does not need init to
    // have succeeded.
    m_quitting = true;
    WindowControl *w = window();
    if (!w)
        co_return;
    if (w->setPreventClose(false))
        co_return;
    (void)w->destroy();
}

void WindowService::onWindowFocus()
{
    setFocused(true);
}

void WindowService::onWindowRestore()
{
    setFocused(true);
}

void WindowService::onWindowMinimize()
{
    setFocused(false);
}

void WindowService::onWindowBlur()
{
    setFocused(false);
    // Runs on each blur signal, even when the focus state was already false and focusedChanged
    // stayed silent.
    if (onBlur)
        onBlur();
}

void WindowService::onWindowClose()
{
    WindowControl *w = window();
    if (m_quitting) {
        if (w)
            (void)w->destroy();
        return;
    }
    // Applied at once rather than left to the minimized signal, so the state is right even if
    // minimizing fails.
    setFocused(false);
    if (w)
        (void)w->minimize();
    // The hint is shown for the first close only; later closes minimize silently.
    if (!m_closeHintShown) {
        m_closeHintShown = true;
        toast(u"Kestrivel is still running"_s,
              u"You will get messages and calls. To close it fully, use Settings \u2192 Quit Kestrivel."_s);
    }
}
