/*
 * Declares the service that combines window state, call mode and toasts for the rest of the
 * program. Callers run init once the window plugin is available, then use the coroutine methods;
 * the window's signals come back through the onWindow handlers.
 */
#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <optional>

class WindowControl;
class DesktopNotifications;

// The application's one door to the top-level window and to desktop notifications.
class WindowService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool inCallMode READ inCallMode NOTIFY inCallModeChanged)
    Q_PROPERTY(bool focused READ focused NOTIFY focusedChanged)
public:
    static WindowService *instance();
    // For tests: a service over the given plugins instead of the registered ones.
    WindowService(WindowControl *window, DesktopNotifications *notifier, QObject *parent = nullptr);
    ~WindowService() override;

    QCoro::Task<void> init();
    void toast(const QString &title, const QString &body, std::function<void()> onClick = {});
    QCoro::Task<void> bringToFront(bool alwaysOnTop = false);
    static void wakeScreen();
    QCoro::Task<void> enterCallMode();
    QCoro::Task<void> exitCallMode();
    QCoro::Task<void> releaseTop();
    QCoro::Task<void> quit();

    bool focused() const { return m_focused; }
    bool inCallMode() const { return m_inCallMode; }
    // Empty until call mode has first saved the bounds, and kept after the mode ends.
    std::optional<QRect> savedBounds() const { return m_savedBounds; }
    bool ready() const { return m_ready; }
    bool quitting() const { return m_quitting; }
    bool closeHintShown() const { return m_closeHintShown; }

    // Optional hooks; an empty one is skipped.
    std::function<void()> onBlur;
    // Called after call mode is entered or left, but not on a repeated entry.
    std::function<void()> onChanged;

    void onWindowFocus();
    void onWindowRestore();
    void onWindowMinimize();
    void onWindowBlur();
    void onWindowClose();

Q_SIGNALS:
    void inCallModeChanged();
    void focusedChanged();

private:
    WindowService();
    void setFocused(bool focused);
    void connectNotifier(DesktopNotifications *notifier);
    WindowControl *window() const;
    DesktopNotifications *notifier() const;

    // Used only when plugins were passed in; guarded pointers, so a destroyed plugin reads as
    // null.
    QPointer<WindowControl> m_window;
    QPointer<DesktopNotifications> m_notifier;
    // Stays true for the shared instance; the constructor that takes plugins turns it off.
    bool m_useRegistry = true;
    // Starts true, so a first focus signal causes no focusedChanged.
    bool m_focused = true;
    bool m_inCallMode = false;
    std::optional<QRect> m_savedBounds;
    bool m_ready = false;
    bool m_quitting = false;
    bool m_closeHintShown = false;
    quint64 m_nextToast = 0;
    // Becomes null when that notifier is destroyed, so a successor gets its own connection.
    QPointer<DesktopNotifications> m_notifierConnected;
    // Click actions by toast key, the decimal text of m_nextToast; the first key is "1".
    QHash<QString, std::function<void()>> m_clickActions;
};
