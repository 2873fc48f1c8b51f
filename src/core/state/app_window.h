#pragma once

#include <QString>

#include <functional>

// The window and notification operations that AppState's navigation and call hooks use. In the application it
// is WindowService (`AppWindow::service()`); tests record the calls. Operations are started, not awaited.
class AppWindow
{
public:
    virtual ~AppWindow() = default;

    virtual bool focused() const = 0;
    virtual bool inCallMode() const = 0;
    virtual void wakeScreen() = 0;
    virtual void bringToFront(bool alwaysOnTop) = 0;
    virtual void enterCallMode() = 0;
    virtual void exitCallMode() = 0;
    virtual void releaseTop() = 0;
    virtual void toast(const QString &title, const QString &body, std::function<void()> onClick) = 0;
    virtual void setOnBlur(std::function<void()> callback) = 0;
    virtual void setOnChanged(std::function<void()> callback) = 0;

    // The process-wide WindowService.
    static AppWindow *service();
};
