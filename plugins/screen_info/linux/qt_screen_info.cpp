#include "plugin_registry.h"
#include "screen_info.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace {

// Reads the screen of the application's window (the primary screen until it has one).
class QtScreenInfo : public ScreenInfo
{
public:
    explicit QtScreenInfo(QWindow *window)
        : m_window(window)
    {
    }

    QRect availableGeometry() const override { return screen() ? screen()->availableGeometry() : QRect(); }
    QRect geometry() const override { return screen() ? screen()->geometry() : QRect(); }
    qreal devicePixelRatio() const override { return screen() ? screen()->devicePixelRatio() : 1.0; }

private:
    QScreen *screen() const
    {
        if (m_window && m_window->screen())
            return m_window->screen();
        return QGuiApplication::primaryScreen();
    }

    QPointer<QWindow> m_window;
};

} // namespace

KESTRIVEL_PLUGIN_REGISTER void KvScreenInfoPluginRegister(KvPluginRegistrar *registrar)
{
    PluginRegistry::registerWith(registrar, new QtScreenInfo(registrar ? registrar->window : nullptr));
}
