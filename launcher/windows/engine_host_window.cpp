/*
 * Starts the engine inside the launcher's window and passes that window's messages through it. On
 * creation it builds the project and controller at the client area's size, registers the plugins,
 * adopts the view's native window and requests a first frame, whose callback shows the window.
 * While the controller exists, messages go to the engine before the base class. On destruction the
 * engine is released before the base class does its own part.
 */
#include "engine_host_window.h"

#include "kestrivel_engine.h"
#include "native_plugins.h"

std::unique_ptr<EngineViewController> EngineViewController::Create(int width, int height,
                                                                   const EngineProject &project)
{
    // These pointers borrow the strings held by `project`, and the array itself lasts only until
    // this function returns.
    std::vector<const char *> arguments;
    arguments.reserve(project.entrypointArguments.size());
    for (const std::string &argument : project.entrypointArguments)
        arguments.push_back(argument.c_str());

    KvProjectProperties properties{};
    properties.assets_path = project.assetsPath.c_str();
    properties.icu_data_path = project.icuDataPath.c_str();
    properties.aot_library_path = project.libraryPath.c_str();
    properties.entrypoint = project.entrypoint.empty() ? nullptr : project.entrypoint.c_str();
    properties.entrypoint_argc = static_cast<int>(arguments.size());
    properties.entrypoint_argv = arguments.empty() ? nullptr : arguments.data();
    properties.setting_a = project.settingA;
    properties.setting_b = project.settingB;

    // Handles are stored in `result` as soon as they exist, so if the controller cannot be made,
    // the early return still releases the project through the destructor.
    std::unique_ptr<EngineViewController> result(new EngineViewController);
    result->m_project = KvProjectCreate(&properties);
    if (!result->m_project)
        return nullptr;
    result->m_controller = KvViewControllerCreate(width, height, result->m_project);
    if (!result->m_controller)
        return nullptr;
    return result;
}

EngineViewController::~EngineViewController()
{
    // The controller was created from the project, so it is destroyed first. Either may be null
    // when `Create` gave up half-way.
    if (m_controller)
        KvViewControllerDestroy(m_controller);
    if (m_project)
        KvProjectDestroy(m_project);
}

KvEngine *EngineViewController::engine() const
{
    return KvViewControllerGetEngine(m_controller);
}

KvView *EngineViewController::view() const
{
    return KvViewControllerGetView(m_controller);
}

EngineHostWindow::EngineHostWindow(const EngineProject &project)
    : m_project(project)
{
}

EngineHostWindow::~EngineHostWindow() = default;

bool EngineHostWindow::OnWindowCreated()
{
    if (!Win32Window::OnWindowCreated())
        return false;

    const RECT frame = GetClientArea();
    m_controller = EngineViewController::Create(frame.right - frame.left, frame.bottom - frame.top, m_project);
    if (!m_controller || !m_controller->engine() || !m_controller->view())
        return false;

    RegisterNativePlugins(m_controller->engine());
    AttachChildView(static_cast<HWND>(KvViewGetNativeWindow(m_controller->view())));

    // Shown only once the application has drawn, so the user never sees an empty window.
    KvEngineSetNextFrameCallback(m_controller->engine(), &EngineHostWindow::OnFirstFrame, this);
    // An idle application would otherwise never produce that frame.
    KvViewControllerForceRedraw(m_controller->controller());
    return true;
}

void EngineHostWindow::OnWindowDestroyed()
{
    // `reset` nulls the pointer before deleting, so a message that arrives during the teardown
    // skips the engine in `HandleMessage`.
    m_controller.reset();
    Win32Window::OnWindowDestroyed();
}

LRESULT EngineHostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    // The pointer is also null while `Create` is still running, and such messages go straight to
    // the base class.
    if (m_controller) {
        intptr_t result = 0;
        if (KvViewControllerHandleTopLevelWindowProc(m_controller->controller(), window, message, wparam, lparam,
                                                     &result))
            return result;
    }

    // Reached only when no delegate answered the message; the base class still receives it
    // afterwards.
    if (message == WM_FONTCHANGE && m_controller)
        KvEngineReloadSystemFonts(m_controller->engine());

    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

void EngineHostWindow::OnFirstFrame(void *userData)
{
    static_cast<EngineHostWindow *>(userData)->ShowNormal();
}
