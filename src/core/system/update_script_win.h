#pragma once

// Plain C++17, no Qt: the installer batch file is also built and run under Windows tools on its own.

#include <string>
#include <utility>
#include <vector>

// cmd reads a batch file in the console code page, which cannot hold every path. The paths therefore
// reach the script through these environment variables (set on the cmd process, inherited by robocopy
// and the restarted program), and the script text itself stays ASCII.
inline constexpr char kUpdateSourceVariable[] = "KESTRIVEL_UPDATE_SOURCE";
inline constexpr char kUpdateTargetVariable[] = "KESTRIVEL_UPDATE_TARGET";
inline constexpr char kUpdateProgramVariable[] = "KESTRIVEL_UPDATE_PROGRAM";

struct WindowsUpdateScript
{
    std::string text;                                              // seven lines, each ended by CR LF
    std::vector<std::pair<std::string, std::string>> environment; // variable name, UTF-8 value
};

// The script that waits for process `processId` to end, copies `newBuildDir` over `targetDir` and starts
// `programPath` again. Paths are UTF-8 Windows paths (backslashes), passed on unchanged.
WindowsUpdateScript windowsUpdateScript(unsigned long processId, const std::string &newBuildDir,
                                        const std::string &targetDir, const std::string &programPath);
