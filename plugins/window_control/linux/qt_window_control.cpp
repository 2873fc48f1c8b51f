#include "qt_window_control.h"

#include "plugin_registry.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

QtWindowControl::QtWindowControl(QWindow *window, QObject *parent)
    : WindowControl(parent)
    , m_window(window)
{
    if (!m_window)
        return;
    m_window->installEventFilter(this);
    m_lastStates = m_window->windowStates();
    connect(m_window, &QWindow::activeChanged, this, [this] {
        const bool active = m_window->isActive();
        if (active == m_wasActive)
            return;
        m_wasActive = active;
        if (active)
            Q_EMIT focused();
        else
            Q_EMIT blurred();
    });
    connect(m_window, &QWindow::windowStateChanged, this, [this](Qt::WindowState) {
        const Qt::WindowStates states = m_window->windowStates();
        const bool wasMin = m_lastStates.testFlag(Qt::WindowMinimized);
        const bool isMin = states.testFlag(Qt::WindowMinimized);
        m_lastStates = states;
        if (isMin && !wasMin)
            Q_EMIT minimized();
        else if (!isMin && wasMin)
            Q_EMIT restored();
    });
}

WindowControl::Result QtWindowControl::missing() const
{
    return u"no window"_s;
}

bool QtWindowControl::firstFrameShown() const
{
    return m_window && m_window->property("kvFirstFrameShown").toBool();
}

WindowControl::Result QtWindowControl::ensureInitialized()
{
    return m_window ? Result{} : missing();
}

QCoro::Task<WindowControl::Result> QtWindowControl::waitUntilReadyToShow()
{
    co_return m_window ? Result{} : missing();
}

bool QtWindowControl::isFullScreen() const
{
    return m_window && m_window->windowStates().testFlag(Qt::WindowFullScreen);
}

WindowControl::Result QtWindowControl::setFullScreen(bool on)
{
    if (!m_window)
        return missing();
    m_window->setWindowStates(on ? (m_window->windowStates() | Qt::WindowFullScreen)
                                 : (m_window->windowStates() & ~Qt::WindowFullScreen));
    return {};
}

bool QtWindowControl::isMaximized() const
{
    return m_window && m_window->windowStates().testFlag(Qt::WindowMaximized);
}

WindowControl::Result QtWindowControl::unmaximize()
{
    if (!m_window)
        return missing();
    m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMaximized);
    return {};
}

bool QtWindowControl::isMinimized() const
{
    return m_window && m_window->windowStates().testFlag(Qt::WindowMinimized);
}

WindowControl::Result QtWindowControl::minimize()
{
    if (!m_window)
        return missing();
    m_window->showMinimized();
    return {};
}

WindowControl::Result QtWindowControl::restore()
{
    if (!m_window)
        return missing();
    m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    return {};
}

bool QtWindowControl::isVisible() const
{
    return m_window && m_window->isVisible();
}

WindowControl::Result QtWindowControl::show()
{
    if (!m_window)
        return missing();
    // Before the first frame the launcher shows the window itself; showing it earlier would flash an empty window.
    if (firstFrameShown())
        m_window->show();
    return {};
}

WindowControl::Result QtWindowControl::focus()
{
    if (!m_window)
        return missing();
    m_window->raise();
    m_window->requestActivate();
    return {};
}

WindowControl::Result QtWindowControl::setTitle(const QString &title)
{
    if (!m_window)
        return missing();
    m_window->setTitle(title);
    return {};
}

WindowControl::Result QtWindowControl::setMinimumSize(QSize size)
{
    if (!m_window)
        return missing();
    m_window->setMinimumSize(size);
    return {};
}

WindowControl::Result QtWindowControl::setSize(QSize size)
{
    if (!m_window)
        return missing();
    m_window->resize(size.expandedTo(m_window->minimumSize()));
    return {};
}

QRect QtWindowControl::bounds() const
{
    return m_window ? m_window->geometry() : QRect();
}

WindowControl::Result QtWindowControl::setBounds(QRect bounds)
{
    if (!m_window)
        return missing();
    m_window->setGeometry(bounds);
    return {};
}

WindowControl::Result QtWindowControl::alignBottomRight()
{
    if (!m_window)
        return missing();
    QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return u"no screen"_s;
    const QRect area = screen->availableGeometry();
    const QSize size = m_window->size();
    m_window->setPosition(area.right() + 1 - size.width(), area.bottom() + 1 - size.height());
    return {};
}

WindowControl::Result QtWindowControl::setAlwaysOnTop(bool on)
{
    if (!m_window)
        return missing();
    m_window->setFlag(Qt::WindowStaysOnTopHint, on);
    return {};
}

bool QtWindowControl::isAlwaysOnTop() const
{
    return m_window && m_window->flags().testFlag(Qt::WindowStaysOnTopHint);
}

WindowControl::Result QtWindowControl::setPreventClose(bool on)
{
    m_preventClose = on;
    return {};
}

WindowControl::Result QtWindowControl::destroy()
{
    if (!m_window)
        return missing();
    m_preventClose = false;
    m_window->destroy();
    return {};
}

bool QtWindowControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close && m_preventClose) {
        event->ignore();
        Q_EMIT closeRequested();
        return true;
    }
    return WindowControl::eventFilter(watched, event);
}

KESTRIVEL_PLUGIN_REGISTER void KvWindowControlPluginRegister(KvPluginRegistrar *registrar)
{
    PluginRegistry::registerWith(registrar, new QtWindowControl(registrar ? registrar->window : nullptr));
}
