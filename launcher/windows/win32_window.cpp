/*
 * Wraps a top-level native window in a C++ object. OpenWindow creates it and passes the object
 * along as the creation parameter; StaticWindowProc stores that pointer in the window and routes
 * later messages to the virtual HandleMessage. Closing can start from the object or from the
 * system, and both ways meet in Destroy. The window class is shared, and a count of live objects
 * decides when it is unregistered.
 */
#include "win32_window.h"

#include "kestrivel_engine.h"
#include "resource.h"

#include <dwmapi.h>

namespace {

constexpr const wchar_t kWindowClassName[] = L"APP_RUNNER_WIN32_WINDOW";
constexpr const wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t kAppsUseLightTheme[] = L"AppsUseLightTheme";
// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;
constexpr unsigned int kBaseDpi = 96;

// Counts Win32Window objects, whether or not they have a native window open.
int g_liveWindowCount = 0;

int Scale(unsigned int logical, double scale)
{
    // The fraction is cut off, not rounded.
    return static_cast<int>(logical * scale);
}

// Per-monitor (v1) awareness needs this for a scaled title bar; V2 scales it anyway, and Windows before 10 1607
// lacks the export.
void EnableNonClientDpiScalingIfAvailable(HWND window)
{
    // The export is looked up at run time, so the program still starts where it is missing.
    // FreeLibrary below balances this load.
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScaling = BOOL(WINAPI *)(HWND);
    auto enable = reinterpret_cast<EnableNonClientDpiScaling>(
        reinterpret_cast<void *>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable)
        enable(window);
    FreeLibrary(user32);
}

} // namespace

// Registers the window class with the first window and forgets it when the last window object goes.
class WindowClassRegistrar
{
public:
    static WindowClassRegistrar &Instance()
    {
        static WindowClassRegistrar registrar;
        return registrar;
    }

    const wchar_t *GetWindowClass()
    {
        // Later windows reuse the class; after UnregisterWindowClass the next call registers it
        // again.
        if (!m_registered) {
            WNDCLASSW windowClass{};
            windowClass.style = CS_HREDRAW | CS_VREDRAW;
            windowClass.lpfnWndProc = Win32Window::StaticWindowProc;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
            windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            // Without a brush the system does not erase the background, so the client area is left
            // to its content to paint.
            windowClass.hbrBackground = nullptr;
            windowClass.lpszMenuName = nullptr;
            windowClass.lpszClassName = kWindowClassName;
            RegisterClassW(&windowClass);
            m_registered = true;
        }
        return kWindowClassName;
    }

    void UnregisterWindowClass()
    {
        UnregisterClassW(kWindowClassName, nullptr);
        m_registered = false;
    }

private:
    bool m_registered = false;
};

Win32Window::Win32Window()
{
    ++g_liveWindowCount;
}

Win32Window::~Win32Window()
{
    // The count drops before Destroy, so that the last object sees 0 there and unregisters the
    // class after its window is gone.
    --g_liveWindowCount;
    Destroy();
}

bool Win32Window::OpenWindow(const std::wstring &title, const Point &origin, const Size &size)
{
    // Reopening replaces a window that is still open.
    Destroy();

    const wchar_t *windowClass = WindowClassRegistrar::Instance().GetWindowClass();

    const POINT target{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    unsigned int dpi = KvGetDpiForMonitor(monitor);
    // A monitor whose DPI cannot be read would otherwise give a window of no size.
    if (dpi == 0)
        dpi = kBaseDpi;
    // At 144 DPI the scale is 1.5, so a size of 1240 x 780 becomes 1860 x 1170 and an origin of 10
    // becomes 15.
    const double scale = static_cast<double>(dpi) / kBaseDpi;

    HWND window = CreateWindowExW(0, windowClass, title.c_str(), WS_OVERLAPPEDWINDOW,
                                  Scale(origin.x, scale), Scale(origin.y, scale),
                                  Scale(size.width, scale), Scale(size.height, scale),
                                  nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        return false;

    // The window already exists when OnWindowCreated runs. If that returns false, the window stays
    // until the next OpenWindow or the destructor destroys it.
    ApplySystemTheme(window);
    return OnWindowCreated();
}

void Win32Window::SetQuitWhenClosed(bool quitWhenClosed)
{
    m_quitWhenClosed = quitWhenClosed;
}

void Win32Window::AttachChildView(HWND content)
{
    m_childView = content;
    // Reparenting comes before the move, because a child's position is measured from its parent's
    // client area.
    SetParent(content, m_window);
    const RECT frame = GetClientArea();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(m_childView);
}

void Win32Window::ShowNormal()
{
    ShowWindow(m_window, SW_SHOWNORMAL);
}

HWND Win32Window::GetHandle() const
{
    return m_window;
}

RECT Win32Window::GetClientArea() const
{
    RECT frame{};
    GetClientRect(m_window, &frame);
    return frame;
}

void Win32Window::ApplySystemTheme(HWND window)
{
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightTheme, RRF_RT_REG_DWORD,
                                        nullptr, &lightTheme, &size);
    if (status != ERROR_SUCCESS)
        return;
    // The registry value is 1 for light and 0 for dark, so it is inverted for the attribute.
    const BOOL dark = lightTheme == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &dark, sizeof(dark));
}

LRESULT CALLBACK Win32Window::StaticWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    // WM_NCCREATE carries the object pointer given to CreateWindowExW. Setting m_window here makes
    // it usable for messages that arrive before CreateWindowExW returns. Messages that come before
    // this one find no pointer and get the default handling.
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTW *>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        EnableNonClientDpiScalingIfAvailable(window);
        if (auto *that = static_cast<Win32Window *>(create->lpCreateParams))
            that->m_window = window;
    } else if (Win32Window *that = FromHandle(window)) {
        return that->HandleMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    switch (message) {
    case WM_DESTROY:
        // Cleared first, so that Destroy does not call DestroyWindow again on a window already
        // being destroyed.
        m_window = nullptr;
        Destroy();
        if (m_quitWhenClosed)
            PostQuitMessage(0);
        return 0;

    case WM_DPICHANGED: {
        // Windows suggests a rectangle fitted to the new DPI. If the size changes, the resulting
        // WM_SIZE refits the child view.
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }

    case WM_SIZE:
        if (m_childView) {
            const RECT frame = GetClientArea();
            MoveWindow(m_childView, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
        }
        return 0;

    case WM_ACTIVATE:
        // Keyboard input goes to the child view, so focus is handed to it whenever the activation
        // state changes.
        if (m_childView)
            SetFocus(m_childView);
        return 0;

    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplySystemTheme(window);
        return 0;
    }
    // The handle passed in, not the remembered one: after WM_DESTROY the window still needs its WM_NCDESTROY default.
    return DefWindowProcW(window, message, wparam, lparam);
}

bool Win32Window::OnWindowCreated()
{
    return true;
}

void Win32Window::OnWindowDestroyed()
{
}

Win32Window *Win32Window::FromHandle(HWND window)
{
    return reinterpret_cast<Win32Window *>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void Win32Window::Destroy()
{
    // Runs even when no window is open, and again when DestroyWindow below sends WM_DESTROY and
    // HandleMessage re-enters Destroy. Overrides must tolerate repeated calls.
    OnWindowDestroyed();
    if (m_window) {
        DestroyWindow(m_window);
        m_window = nullptr;
    }
    if (g_liveWindowCount == 0)
        WindowClassRegistrar::Instance().UnregisterWindowClass();
}
