/*
 * Turns a top-level window's messages into event callbacks and, for two of them, into an answer.
 * `handle` returns a result only for a close it intercepts and for a minimum size it fills in;
 * otherwise it yields nullopt, even after a callback has run, so the caller carries on with the
 * message. The setters just store values that `handle` reads when a later message arrives.
 */
#include "window_control_messages.h"

#include <utility>

namespace {

constexpr unsigned int kBaseDpi = 96;

// GetDpiForWindow exists from Windows 10 1607 on; before that the system DPI applies.
unsigned int dpiOf(HWND window)
{
    using GetDpiForWindowFn = UINT(WINAPI *)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const unsigned int dpi = getDpiForWindow ? getDpiForWindow(window) : 0;
    return dpi ? dpi : kBaseDpi;
}

} // namespace

WindowControlMessages::WindowControlMessages(Events events)
    : m_events(std::move(events))
{
}

void WindowControlMessages::setMinimumSize(int width, int height)
{
    m_minimumWidth = width;
    m_minimumHeight = height;
}

void WindowControlMessages::setPreventClose(bool prevent)
{
    m_preventClose = prevent;
}

std::optional<LRESULT> WindowControlMessages::handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CLOSE:
        if (!m_preventClose)
            return std::nullopt;
        notify(m_events.closeRequested);
        return 0;

    case WM_GETMINMAXINFO: {
        if (m_minimumWidth <= 0 && m_minimumHeight <= 0)
            return std::nullopt;
        auto *info = reinterpret_cast<MINMAXINFO *>(lparam);
        // The minimum is kept in logical pixels but Windows wants physical ones: at 144 DPI the
        // scale is 1.5, so 800 x 600 becomes 1200 x 900.
        const double scale = static_cast<double>(dpiOf(window)) / kBaseDpi;
        info->ptMinTrackSize.x = static_cast<LONG>(m_minimumWidth * scale);
        info->ptMinTrackSize.y = static_cast<LONG>(m_minimumHeight * scale);
        return 0;
    }

    case WM_ACTIVATE:
        notify(LOWORD(wparam) == WA_INACTIVE ? m_events.blurred : m_events.focused);
        return std::nullopt; // the launcher still moves the keyboard focus to the view

    case WM_SIZE:
        if (wparam == SIZE_MINIMIZED) {
            // Plain resizing also arrives as SIZE_RESTORED, so the flag is what limits `restored`
            // to a window that was minimised, and keeps repeated minimise messages from notifying
            // twice.
            if (!m_minimized) {
                m_minimized = true;
                notify(m_events.minimized);
            }
        } else if (m_minimized && (wparam == SIZE_RESTORED || wparam == SIZE_MAXIMIZED)) {
            m_minimized = false;
            notify(m_events.restored);
        }
        return std::nullopt; // the launcher still resizes the view
    }
    return std::nullopt;
}

void WindowControlMessages::notify(const std::function<void()> &event)
{
    if (event)
        event();
}
