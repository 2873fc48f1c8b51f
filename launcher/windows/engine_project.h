#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The launcher's copy of what the engine needs to start the application.
struct EngineProject
{
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring libraryPath;
    std::string entrypoint; // empty: the application's default entry
    std::vector<std::string> entrypointArguments; // UTF-8
    int32_t settingA = 0;
    int32_t settingB = 0;

    static EngineProject FromDataFolder(const std::wstring &dataFolder);
};

// The "data" folder beside the running program, found from the program's own path so the working directory never
// matters.
std::wstring ProgramDataFolder();
