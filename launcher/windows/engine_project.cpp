/*
 * Finds the data folder from the executable's own path and builds the engine's file paths under
 * it. `FromDataFolder` leaves the entry point, arguments and settings at their defaults.
 */
#include "engine_project.h"

#include <windows.h>

EngineProject EngineProject::FromDataFolder(const std::wstring &dataFolder)
{
    EngineProject project;
    project.assetsPath = dataFolder + L"\\app_assets";
    project.icuDataPath = dataFolder + L"\\icudtl.dat";
    project.libraryPath = dataFolder + L"\\app.so";
    return project;
}

std::wstring ProgramDataFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return L"data";
        // A truncated path returns the full buffer size, so only a smaller length proves the path
        // is complete.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        // Truncated: installs under long paths exceed MAX_PATH.
        path.resize(path.size() * 2);
    }
    const size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
        return L"data";
    return path.substr(0, separator) + L"\\data";
}
