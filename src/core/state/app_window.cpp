/*
 * Forwards the window and notification operations to the process-wide WindowService, through one
 * stateless adapter that every caller shares.
 */
#include "app_window.h"

#include "core/system/window_service.h"

namespace {

class WindowServiceWindow final : public AppWindow
{
public:
    bool focused() const override { return WindowService::instance()->focused(); }
    bool inCallMode() const override { return WindowService::instance()->inCallMode(); }
    void wakeScreen() override { WindowService::wakeScreen(); }
    void bringToFront(bool alwaysOnTop) override { WindowService::instance()->bringToFront(alwaysOnTop); }
    void enterCallMode() override { WindowService::instance()->enterCallMode(); }
    void exitCallMode() override { WindowService::instance()->exitCallMode(); }
    void releaseTop() override { WindowService::instance()->releaseTop(); }
    void toast(const QString &title, const QString &body, std::function<void()> onClick) override
    {
        WindowService::instance()->toast(title, body, std::move(onClick));
    }
    // The service has a single slot for this callback, so a later call replaces the earlier
    // callback instead of adding a second listener; setOnChanged works the same way.
    void setOnBlur(std::function<void()> callback) override { WindowService::instance()->onBlur = std::move(callback); }
    void setOnChanged(std::function<void()> callback) override
    {
        WindowService::instance()->onChanged = std::move(callback);
    }
};

} // namespace

AppWindow *AppWindow::service()
{
    // Built on the first call and kept until the process ends, so callers hold the pointer without
    // owning it and must not delete it.
    static WindowServiceWindow window;
    return &window;
}
