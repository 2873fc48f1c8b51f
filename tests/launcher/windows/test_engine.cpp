// A test engine for the Windows launcher: implements the engine-embedding interface with a plain child window as
// its view, logs every call, and follows KV_TEST_ENGINE_* variables:
//   KV_TEST_ENGINE_FAIL     "window" refuses the launcher's window, "engine" fails the controller,
//                           "view" gives a controller without a view;
//   KV_TEST_ENGINE_ACTIONS  comma-separated steps run after the first frame: claim, fontchange, resize, dpichanged,
//                           theme-dark, theme-light, theme-none, destroy.
#include "kestrivel_engine.h"
#include "test_log.h"
#include "test_registrar.h"

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr wchar_t kViewClass[] = L"KV_TEST_ENGINE_VIEW";
// The hook recognises the launcher's window by this class name alone, so it must match the name
// the launcher registers.
constexpr wchar_t kLauncherClass[] = L"APP_RUNNER_WIN32_WINDOW";
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
// This message and the next are posted only to the view and handled in viewProc.
constexpr UINT kFrameMessage = WM_APP + 1;
constexpr UINT kActionMessage = WM_APP + 2;
// A message the engine claims, to show that the launcher returns the engine's result.
constexpr UINT kClaimedMessage = WM_APP + 0x321;
constexpr LRESULT kClaimedResult = 4242;

// Set when the library loads; the view's class and window are created with it.
HINSTANCE g_module = nullptr;
HHOOK g_cbtHook = nullptr;

std::string utf8(const std::wstring &text)
{
    return kvUtf8(text.c_str());
}

// Empty parts are dropped, so "claim,,destroy" gives two steps and an empty text gives none.
std::vector<std::string> split(const std::string &text)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ','))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

bool isLauncherWindow(HWND window)
{
    wchar_t name[64] = L"";
    return window && GetClassNameW(window, name, 64) && wcscmp(name, kLauncherClass) == 0;
}

// Sees the launcher's window being made and destroyed, and refuses it when the run asks for that.
LRESULT CALLBACK cbtProc(int code, WPARAM wparam, LPARAM lparam)
{
    // The hook runs before the new window gets its first message, so the log shows exactly what
    // the launcher asked for.
    if (code == HCBT_CREATEWND && isLauncherWindow(reinterpret_cast<HWND>(wparam))) {
        const CBT_CREATEWNDW *create = reinterpret_cast<CBT_CREATEWNDW *>(lparam);
        const CREATESTRUCTW *cs = create->lpcs;
        // A window name can be a number packed into the pointer; reading that as text would crash,
        // so it is logged as "-".
        const bool titleIsText = cs->lpszName && !IS_INTRESOURCE(cs->lpszName);
        kvTestLog("cbt create class=%s title=%s style=0x%08lx exstyle=0x%08lx x=%d y=%d w=%d h=%d parent=%d menu=%d "
                  "instance_is_exe=%d param=%d",
                  kvClassName(reinterpret_cast<HWND>(wparam)).c_str(),
                  titleIsText ? kvUtf8(cs->lpszName).c_str() : "-", static_cast<unsigned long>(cs->style),
                  static_cast<unsigned long>(cs->dwExStyle), cs->x, cs->y, cs->cx, cs->cy, cs->hwndParent != nullptr,
                  cs->hMenu != nullptr, cs->hInstance == GetModuleHandleW(nullptr), cs->lpCreateParams != nullptr);
        if (kvEnv(L"KV_TEST_ENGINE_FAIL") == "window") {
            kvTestLog("cbt refused");
            // A nonzero result makes Windows abandon the window, and the launcher's create call
            // returns null.
            return 1;
        }
    } else if (code == HCBT_DESTROYWND && isLauncherWindow(reinterpret_cast<HWND>(wparam))) {
        kvTestLog("cbt destroy class=APP_RUNNER_WIN32_WINDOW");
    }
    return CallNextHookEx(g_cbtHook, code, wparam, lparam);
}

// Looked up at run time because older Windows versions lack the function; 0 in the log means it
// isn't there.
UINT dpiForWindow(HWND window)
{
    using GetDpiForWindowFn = UINT(WINAPI *)(HWND);
    auto fn = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    return fn ? fn(window) : 0;
}

RECT rectInParent(HWND child, HWND parent)
{
    RECT r{};
    GetWindowRect(child, &r);
    // A RECT is two points in a row, so mapping 2 points converts both corners from screen to the
    // parent's client coordinates.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

} // namespace

// Holds its own copies of the strings, so the caller's properties need not outlive
// KvProjectCreate.
struct KvProject
{
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring libraryPath;
    std::string entrypoint;
    std::vector<std::string> arguments;
};

// The engine and view handles are members of the controller and only point back to it. They are
// never freed on their own and become invalid with the controller.
struct KvEngine
{
    KvViewController *controller;
};

struct KvView
{
    KvViewController *controller;
};

// State of one embedded engine, shared by the exported functions, viewProc and the action steps.
// The two handles store this object's address, so it must stay where it was allocated and not be
// copied or moved.
struct KvViewController
{
    KvProject project;
    HWND view = nullptr;
    // Null until the first frame that has callbacks, which is also when the actions begin.
    HWND topLevel = nullptr;
    KvEngine engine{this};
    KvView viewHandle{this};
    // Callbacks for the next frame only; frame() empties the list before it calls them.
    std::vector<std::pair<KvVoidCallback, void *>> frameCallbacks;
    std::map<std::string, std::unique_ptr<KvPluginRegistrar>> registrars;
    std::vector<std::string> actions;
    // Index of the next step, moved on before that step runs.
    size_t nextAction = 0;
    int frames = 0;
    bool firstFrameDone = false;

    void frame();
    void logWindow(const char *when);
    void runAction(const std::string &action);
};

void KvViewController::logWindow(const char *when)
{
    HWND top = GetAncestor(view, GA_ROOT);
    RECT window{}, client{};
    GetWindowRect(top, &window);
    GetClientRect(top, &client);
    const RECT viewRect = rectInParent(view, top);
    kvTestLog("%s window x=%ld y=%ld w=%ld h=%ld client=%ldx%ld dpi=%u", when, window.left, window.top,
              window.right - window.left, window.bottom - window.top, client.right, client.bottom, dpiForWindow(top));
    kvTestLog("%s view class=%s parent=%s child_style=%d x=%ld y=%ld w=%ld h=%ld", when, kvClassName(view).c_str(),
              kvClassName(GetParent(view)).c_str(), (GetWindowLongW(view, GWL_STYLE) & WS_CHILD) != 0, viewRect.left,
              viewRect.top, viewRect.right - viewRect.left, viewRect.bottom - viewRect.top);
}

// Draws one frame, either for WM_PAINT or for a forced redraw. Visibility is logged before and
// after the callbacks, which shows whether the launcher shows its window from inside one.
void KvViewController::frame()
{
    // Frames without callbacks are counted but not logged, so the first logged number can be above
    // 1.
    ++frames;
    if (frameCallbacks.empty())
        return;
    HWND top = GetAncestor(view, GA_ROOT);
    kvTestLog("frame n=%d top=%s top_visible=%d", frames, kvClassName(top).c_str(), IsWindowVisible(top) != 0);
    // The list is taken over before the calls, so a callback that registers another one queues it
    // for the next frame and doesn't disturb this loop.
    auto callbacks = std::move(frameCallbacks);
    frameCallbacks.clear();
    for (auto &[callback, data] : callbacks)
        callback(data);
    kvTestLog("frame callbacks done top_visible=%d", IsWindowVisible(top) != 0);
    if (firstFrameDone)
        return;
    firstFrameDone = true;
    topLevel = top;
    logWindow("first");
    HICON icon = reinterpret_cast<HICON>(GetClassLongPtrW(top, GCLP_HICON));
    HCURSOR cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrW(top, GCLP_HCURSOR));
    kvTestLog("class style=0x%lx brush=%d icon=%d cursor_arrow=%d menu=%d focus_on_view=%d top_style=0x%08lx",
              static_cast<unsigned long>(GetClassLongPtrW(top, GCL_STYLE)), GetClassLongPtrW(top, GCLP_HBRBACKGROUND) != 0,
              icon != nullptr, cursor == LoadCursorW(nullptr, IDC_ARROW), GetClassLongPtrW(top, GCLP_MENUNAME) != 0,
              GetFocus() == view, static_cast<unsigned long>(GetWindowLongW(top, GWL_STYLE)));
    // Posted, not called, so that this frame and its window message finish before a step such as
    // destroy can delete the controller.
    PostMessageW(view, kActionMessage, 0, 0);
}

// Runs one step against the launcher's window. The messages are sent, not posted, so the launcher
// has handled them by the time the next line runs.
void KvViewController::runAction(const std::string &action)
{
    HWND top = topLevel;
    if (action == "claim") {
        // The launcher should pass this message to KvViewControllerHandleTopLevelWindowProc and
        // return its answer, which makes the logged result 4242.
        const LRESULT result = SendMessageW(top, kClaimedMessage, 0, 0);
        kvTestLog("action claim result=%lld", static_cast<long long>(result));
    } else if (action == "fontchange") {
        kvTestLog("action fontchange");
        SendMessageW(top, WM_FONTCHANGE, 0, 0);
    } else if (action == "resize") {
        // Only the size changes: SWP_NOMOVE makes the two zeros count for nothing. 900 by 640 is
        // the outer size, and the log then shows how the view followed.
        SetWindowPos(top, nullptr, 0, 0, 900, 640, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        logWindow("resize");
    } else if (action == "dpichanged") {
        // Suggests a window at 40,50 that is 1000 by 700, at 144 DPI, which is 150% of the usual
        // 96. The log shows whether the launcher took over the rectangle.
        RECT suggested{40, 50, 40 + 1000, 50 + 700};
        SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
        logWindow("dpichanged");
    } else if (action.rfind("theme-", 0) == 0) {
        // "theme-" has six characters, so "theme-dark" leaves "dark".
        const std::string mode = action.substr(6);
        if (mode == "none") {
            // Removes the value altogether, so the launcher meets a system without the setting.
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme");
        } else {
            const DWORD light = mode == "light" ? 1 : 0;
            RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme", REG_DWORD, &light,
                            sizeof(light));
        }
        kvTestLog("action theme %s", mode.c_str());
        // Sent after the registry change, so a launcher that reads the setting again on this
        // message finds the new value.
        SendMessageW(top, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    } else if (action == "destroy") {
        kvTestLog("action destroy");
        DestroyWindow(top);
        return; // the controller is gone with the window
    } else {
        kvTestLog("action unknown %s", action.c_str());
    }
    // One message per step lets the messages a step left in the queue be handled before the next
    // one begins.
    if (nextAction < actions.size())
        PostMessageW(view, kActionMessage, 0, 0);
}

namespace {

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Null while the window is being created and again once the controller lets go of it, so each
    // use below checks it first.
    auto *controller = reinterpret_cast<KvViewController *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        HBRUSH brush = CreateSolidBrush(RGB(0xE8, 0x12, 0x35));
        FillRect(dc, &paint.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(window, &paint);
        // Called after EndPaint, so painting is complete before callbacks run the launcher's code.
        if (controller)
            controller->frame();
        return 0;
    }
    case kFrameMessage:
        if (controller)
            controller->frame();
        return 0;
    case kActionMessage:
        if (controller && controller->nextAction < controller->actions.size()) {
            // The step is copied and the index moved on first, because destroy can delete the
            // controller together with its list while runAction is still running.
            const std::string action = controller->actions[controller->nextAction++];
            controller->runAction(action);
        }
        return 0;
    case WM_SETFOCUS:
        kvTestLog("view focus");
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

extern "C" {

// Null strings are stored as empty ones. The caller owns the result and releases it with
// KvProjectDestroy.
KvProject *KvProjectCreate(const KvProjectProperties *properties)
{
    if (!properties)
        return nullptr;
    auto *project = new KvProject;
    project->assetsPath = properties->assets_path ? properties->assets_path : L"";
    project->icuDataPath = properties->icu_data_path ? properties->icu_data_path : L"";
    project->libraryPath = properties->aot_library_path ? properties->aot_library_path : L"";
    project->entrypoint = properties->entrypoint ? properties->entrypoint : "";
    // A null argument becomes an empty string, so the later ones keep their positions.
    for (int i = 0; i < properties->entrypoint_argc; ++i)
        project->arguments.emplace_back(properties->entrypoint_argv[i] ? properties->entrypoint_argv[i] : "");
    kvTestLog("KvProjectCreate assets=%s icu=%s library=%s entrypoint=%s argc=%d settings=%d,%d",
              utf8(project->assetsPath).c_str(), utf8(project->icuDataPath).c_str(),
              utf8(project->libraryPath).c_str(), kvHex(project->entrypoint).c_str(), properties->entrypoint_argc,
              properties->setting_a, properties->setting_b);
    for (size_t i = 0; i < project->arguments.size(); ++i)
        kvTestLog("arg %zu %s", i, kvHex(project->arguments[i]).c_str());
    return project;
}

void KvProjectDestroy(KvProject *project)
{
    kvTestLog("KvProjectDestroy");
    delete project;
}

// Returns null without a project, on a requested engine failure or without the application
// library, in that order. Otherwise the caller owns the controller and must end it with
// KvViewControllerDestroy.
KvViewController *KvViewControllerCreate(int width, int height, KvProject *project)
{
    kvTestLog("KvViewControllerCreate width=%d height=%d", width, height);
    if (!project)
        return nullptr;
    const std::string fail = kvEnv(L"KV_TEST_ENGINE_FAIL");
    if (fail == "engine") {
        kvTestLog("engine refused");
        return nullptr;
    }
    // As the real engine: no application library, no engine.
    if (GetFileAttributesW(project->libraryPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        kvTestLog("engine no application library");
        std::fprintf(stderr, "test engine: cannot load the application library\n");
        return nullptr;
    }

    auto controller = std::make_unique<KvViewController>();
    // The controller keeps its own copy, so the launcher may destroy the project while the
    // controller lives on.
    controller->project = *project;
    controller->actions = split(kvEnv(L"KV_TEST_ENGINE_ACTIONS"));
    if (fail != "view") {
        WNDCLASSW viewClass{};
        viewClass.lpfnWndProc = viewProc;
        viewClass.hInstance = g_module;
        viewClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        viewClass.lpszClassName = kViewClass;
        RegisterClassW(&viewClass);
        // Parked under the message-only window until the launcher adopts it.
        controller->view = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                           HWND_MESSAGE, nullptr, g_module, nullptr);
        // Set only after creation, so the messages sent while the window is made reach viewProc
        // without a controller.
        SetWindowLongPtrW(controller->view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller.get()));
    }
    return controller.release();
}

void KvViewControllerDestroy(KvViewController *controller)
{
    kvTestLog("KvViewControllerDestroy");
    if (!controller)
        return;
    // The view may already be gone, since Windows destroys child windows along with their parent.
    if (controller->view && IsWindow(controller->view)) {
        // The link is cut first, so messages sent during DestroyWindow can't reach a controller
        // that is about to be deleted.
        SetWindowLongPtrW(controller->view, GWLP_USERDATA, 0);
        DestroyWindow(controller->view);
    }
    delete controller;
}

KvEngine *KvViewControllerGetEngine(KvViewController *controller)
{
    kvTestLog("KvViewControllerGetEngine");
    return controller ? &controller->engine : nullptr;
}

// Null when the run asked for a controller without a view, which lets the launcher's handling of
// that case be tested.
KvView *KvViewControllerGetView(KvViewController *controller)
{
    kvTestLog("KvViewControllerGetView has_view=%d", controller && controller->view);
    return controller && controller->view ? &controller->viewHandle : nullptr;
}

void KvViewControllerForceRedraw(KvViewController *controller)
{
    kvTestLog("KvViewControllerForceRedraw");
    if (!controller || !controller->view)
        return;
    // A visible view can get both WM_PAINT and the posted message. The second frame then finds no
    // callbacks, unless new ones were registered, and does nothing more than count.
    InvalidateRect(controller->view, nullptr, FALSE);
    // A hidden window gets no WM_PAINT; the engine still draws its frame.
    PostMessageW(controller->view, kFrameMessage, 0, 0);
}

// True means the message is settled and the launcher should return *result. Only the claimed
// message gets that; for all others the launcher goes on with its own handling.
bool KvViewControllerHandleTopLevelWindowProc(KvViewController *controller, void *hwnd, unsigned int message,
                                              uintptr_t wparam, intptr_t, intptr_t *result)
{
    kvTestLog("proc class=%s message=0x%04x wparam=%llu", kvClassName(static_cast<HWND>(hwnd)).c_str(), message,
              static_cast<unsigned long long>(wparam));
    if (controller && message == kClaimedMessage && result) {
        *result = kClaimedResult;
        return true;
    }
    return false;
}

// Gives the launcher the window to adopt; KvViewControllerDestroy still destroys it.
void *KvViewGetNativeWindow(KvView *view)
{
    kvTestLog("KvViewGetNativeWindow");
    return view ? view->controller->view : nullptr;
}

void KvEngineReloadSystemFonts(KvEngine *)
{
    kvTestLog("KvEngineReloadSystemFonts");
}

// The callback runs once, in the next frame, and gets userData back unchanged, so that data must
// stay valid until then. Registering alone draws nothing.
void KvEngineSetNextFrameCallback(KvEngine *engine, KvVoidCallback callback, void *userData)
{
    kvTestLog("KvEngineSetNextFrameCallback");
    if (engine && callback)
        engine->controller->frameCallbacks.emplace_back(callback, userData);
}

KvPluginRegistrar *KvEngineGetRegistrarForPlugin(KvEngine *engine, const char *pluginName)
{
    kvTestLog("KvEngineGetRegistrarForPlugin name=%s", pluginName ? pluginName : "(null)");
    if (!engine || !pluginName)
        return nullptr;
    // One registrar per name: asking again for the same name returns the same pointer, which stays
    // valid until the controller is deleted. A name too long for the field is cut to fit.
    auto &slot = engine->controller->registrars[pluginName];
    if (!slot) {
        slot = std::make_unique<KvPluginRegistrar>();
        snprintf(slot->name, sizeof slot->name, "%s", pluginName);
    }
    return slot.get();
}

unsigned int KvGetDpiForMonitor(void *monitor)
{
    // shcore's per-monitor DPI, looked up at run time as the real engine does.
    using GetDpiForMonitorFn = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
    unsigned int dpi = 0;
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        auto fn = reinterpret_cast<GetDpiForMonitorFn>(reinterpret_cast<void *>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT x = 0, y = 0;
        if (fn && SUCCEEDED(fn(static_cast<HMONITOR>(monitor), 0 /* MDT_EFFECTIVE_DPI */, &x, &y)))
            dpi = x;
        FreeLibrary(shcore);
    }
    // Without shcore, its function or a successful answer, the screen's horizontal DPI is used for
    // whatever monitor was asked about.
    if (dpi == 0) {
        HDC screen = GetDC(nullptr);
        dpi = static_cast<unsigned int>(GetDeviceCaps(screen, LOGPIXELSX));
        ReleaseDC(nullptr, screen);
    }
    kvTestLog("KvGetDpiForMonitor monitor=%d dpi=%u", monitor != nullptr, dpi);
    return dpi;
}

void KvEngineResyncOutputStreams(void)
{
    kvTestLog("KvEngineResyncOutputStreams");
}

} // extern "C"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        // Stored before anything else here, since creating the view depends on it.
        g_module = module;
        kvTestLog("engine loaded cwd_has_data=%d", GetFileAttributesW(L"data") != INVALID_FILE_ATTRIBUTES);
        // The hook covers only the thread that loads this library, so the launcher's window must
        // be created on that thread to be seen or refused.
        g_cbtHook = SetWindowsHookExW(WH_CBT, cbtProc, nullptr, GetCurrentThreadId());
    }
    return TRUE;
}
