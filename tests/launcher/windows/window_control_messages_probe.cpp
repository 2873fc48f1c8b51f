// Drives a real top-level window through the window-control plugin's message handling: minimum size, intercepted
// and plain close, minimise and restore, focus and blur. Prints one line per failure; exit 0 when all hold.
#include "window_control_messages.h"

#include <cstdio>
#include <string>

namespace {

// Raised by the callbacks in main and compared as running totals; nothing resets them between
// steps.
struct Counts
{
    int closeRequested = 0;
    int focused = 0;
    int blurred = 0;
    int minimized = 0;
    int restored = 0;
};

Counts g_counts;
// Null until main has built the handler, which windowProc checks because messages already arrive
// while a window is being created.
WindowControlMessages *g_messages = nullptr;
int g_failures = 0;

void expect(bool condition, const std::string &what)
{
    if (!condition) {
        ++g_failures;
        std::printf("FAIL %s\n", what.c_str());
    }
}

// The plugin's handler sees a message first. A value from it is the final answer; without one the
// message gets the default treatment, such as WM_CLOSE destroying the window.
LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (g_messages)
        if (auto result = g_messages->handle(window, message, wparam, lparam))
            return *result;
    return DefWindowProcW(window, message, wparam, lparam);
}

// Empties the queue without blocking, so it returns at once when nothing is pending.
void pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Focus and activation come back through the X server, later on a busy machine: pump until the state holds.
template <typename Condition>
void pumpUntil(Condition condition)
{
    const ULONGLONG deadline = GetTickCount64() + 20000;
    pump();
    while (!condition() && GetTickCount64() < deadline) {
        // Wakes on new input or after 50 ms, so the condition and the deadline are checked again
        // even when no message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        pump();
    }
}

HWND makeWindow(const wchar_t *title)
{
    // Wine's desktop process may still be starting under load, and the first windows fail until it is up.
    const ULONGLONG deadline = GetTickCount64() + 60000;
    for (;;) {
        HWND window = CreateWindowExW(0, L"KV_WINDOW_CONTROL_PROBE", title, WS_OVERLAPPEDWINDOW, 10, 10, 800, 600,
                                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // Gives null once 60 s have passed, so the caller has to check the handle.
        if (window || GetTickCount64() >= deadline)
            return window;
        Sleep(200);
    }
}

} // namespace

int main()
{
    // The callbacks are matched by position: close requested, focused, blurred, minimised,
    // restored. Swapping two would count one event as another.
    WindowControlMessages messages({
        [] { ++g_counts.closeRequested; },
        [] { ++g_counts.focused; },
        [] { ++g_counts.blurred; },
        [] { ++g_counts.minimized; },
        [] { ++g_counts.restored; },
    });
    // Has to be set before makeWindow, or the window's first messages would bypass the handler.
    g_messages = &messages;

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"KV_WINDOW_CONTROL_PROBE";
    RegisterClassW(&windowClass);
    HWND window = makeWindow(L"probe");
    expect(window != nullptr, "cannot create the window");

    // Zeroed so that a minimum written by anyone would show as a non-zero value.
    MINMAXINFO info{};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    expect(info.ptMinTrackSize.x == 0 && info.ptMinTrackSize.y == 0, "a minimum before one was set");
    messages.setMinimumSize(420, 560);
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // GetDpiForWindow gives 0 on failure; 96 is the unscaled DPI.
    const UINT dpi = GetDpiForWindow(window) ? GetDpiForWindow(window) : 96;
    // The minimum is set in unscaled units and reported in physical pixels: at 144 DPI, 420x560
    // becomes 630x840.
    expect(info.ptMinTrackSize.x == static_cast<LONG>(420 * dpi / 96.0)
               && info.ptMinTrackSize.y == static_cast<LONG>(560 * dpi / 96.0),
           "minimum track size " + std::to_string(info.ptMinTrackSize.x) + "x" + std::to_string(info.ptMinTrackSize.y)
               + " at " + std::to_string(dpi) + " DPI");

    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    pumpUntil([] { return g_counts.focused >= 1; });
    expect(g_counts.focused >= 1, "no focus event when the window became active");
    // Taking the foreground with a second window is what makes the first one lose focus. Both
    // share windowProc, so focus and blur are checked with "at least one".
    HWND other = makeWindow(L"other");
    ShowWindow(other, SW_SHOWNORMAL);
    SetForegroundWindow(other);
    pumpUntil([] { return g_counts.blurred >= 1; });
    expect(g_counts.blurred >= 1, "no blur event when another window became active");

    ShowWindow(window, SW_MINIMIZE);
    pumpUntil([] { return g_counts.minimized >= 1; });
    // The wait ends at the first event; the exact comparison then catches a double one.
    expect(g_counts.minimized == 1, "minimised events: " + std::to_string(g_counts.minimized) + ", expected 1");
    expect(g_counts.restored == 0, "a restored event without a minimise before it");
    ShowWindow(window, SW_RESTORE);
    pumpUntil([] { return g_counts.restored >= 1; });
    expect(g_counts.restored == 1, "restored events: " + std::to_string(g_counts.restored) + ", expected 1");

    messages.setPreventClose(true);
    // SendMessageW returns only after windowProc has handled the close, so the outcome can be
    // checked right away.
    SendMessageW(window, WM_CLOSE, 0, 0);
    pump();
    expect(IsWindow(window) && g_counts.closeRequested == 1, "an intercepted close must only raise the event");
    messages.setPreventClose(false);
    SendMessageW(window, WM_CLOSE, 0, 0);
    pump();
    // The count still being 1 shows that a plain close raises no event.
    expect(!IsWindow(window) && g_counts.closeRequested == 1, "a plain close must destroy the window");

    DestroyWindow(other);
    std::printf("%d failed\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
