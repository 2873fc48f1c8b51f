#pragma once

// The launcher's top-level window messages that the window-control plugin answers on Windows: intercepted close,
// the minimum size, focus and minimise/restore. Qt-free, so the launcher's mingw-w64 build tests it under Wine.
#include <windows.h>

#include <functional>
#include <optional>

class WindowControlMessages
{
public:
    struct Events
    {
        std::function<void()> closeRequested;
        std::function<void()> focused;
        std::function<void()> blurred;
        std::function<void()> minimized;
        std::function<void()> restored;
    };

    explicit WindowControlMessages(Events events);

    // Of the whole window, in logical pixels; 0 x 0 sets no minimum.
    void setMinimumSize(int width, int height);
    void setPreventClose(bool prevent);
    bool preventClose() const { return m_preventClose; }

    // A result when the message is answered here; none when the launcher should handle it as usual.
    std::optional<LRESULT> handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

private:
    static void notify(const std::function<void()> &event);

    Events m_events;
    int m_minimumWidth = 0;
    int m_minimumHeight = 0;
    bool m_preventClose = false;
    bool m_minimized = false;
};
