#include "engine_host_window.h"
#include "engine_project.h"
#include "hand_off.h"
#include "utils.h"

#include <windows.h>

#include <objbase.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int)
{
    // Started from a command prompt, the output goes there; under a debugger without one, to a new console.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        AttachConsoleForDebugging();

    // A copy already runs: it takes the link and this one ends before loading anything of the application.
    std::vector<std::string> arguments = CollectCommandLineArguments();
    if (handOffToRunningCopy(arguments, handOffPort()))
        return EXIT_SUCCESS;

    // Plugins use COM on this thread; a failure is theirs to report.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project = EngineProject::FromDataFolder(ProgramDataFolder());
    project.entrypointArguments = std::move(arguments);

    auto window = std::make_unique<EngineHostWindow>(project);
    if (!window->OpenWindow(L"Kestrivel", Win32Window::Point{10, 10}, Win32Window::Size{1240, 780})) {
        window.reset();
        return EXIT_FAILURE;
    }
    window->SetQuitWhenClosed(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    window.reset();
    return EXIT_SUCCESS;
}
