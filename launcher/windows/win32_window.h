#pragma once

#include <windows.h>

#include <string>

// A top-level Win32 window with per-monitor DPI, the system title-bar theme and an optional child view filling it.
class Win32Window
{
public:
    struct Point
    {
        unsigned int x;
        unsigned int y;
    };
    struct Size
    {
        unsigned int width;
        unsigned int height;
    };

    Win32Window();
    virtual ~Win32Window();

    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Creates the native window, hidden, with origin and size in logical pixels scaled for the monitor at origin.
    bool OpenWindow(const std::wstring &title, const Point &origin, const Size &size);
    void SetQuitWhenClosed(bool quitWhenClosed);
    void AttachChildView(HWND content);
    void ShowNormal();

    HWND GetHandle() const;
    RECT GetClientArea() const;

    // Follows the user's "AppsUseLightTheme" with the dark title-bar attribute; an unreadable value changes nothing.
    static void ApplySystemTheme(HWND window);

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    virtual bool OnWindowCreated();
    virtual void OnWindowDestroyed();

private:
    friend class WindowClassRegistrar;

    static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    static Win32Window *FromHandle(HWND window);
    void Destroy();

    bool m_quitWhenClosed = false;
    HWND m_window = nullptr;
    HWND m_childView = nullptr;
};
