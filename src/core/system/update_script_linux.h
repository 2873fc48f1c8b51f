#pragma once

// Plain C++17, no Qt: the installer shell script of the Linux build.

#include <string>

// The script that waits for process `processId` to end, copies `newBuildDir` over `targetDir` (three
// retries a second apart, output discarded) and starts `programPath` again. Paths are file-name bytes;
// each is single-quoted in the script, so no character of a path is read by the shell.
std::string linuxUpdateScript(long processId, const std::string &newBuildDir, const std::string &targetDir,
                              const std::string &programPath);
