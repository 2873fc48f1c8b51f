/*
 * Builds the batch file that replaces a Windows build after the old process ends, together with
 * the variables it reads its paths from.
 */
#include "update_script_win.h"

WindowsUpdateScript windowsUpdateScript(unsigned long processId, const std::string &newBuildDir,
                                        const std::string &targetDir, const std::string &programPath)
{
    const std::string source = std::string("%") + kUpdateSourceVariable + "%";
    const std::string target = std::string("%") + kUpdateTargetVariable + "%";
    const std::string program = std::string("%") + kUpdateProgramVariable + "%";
    // When no process matches, tasklist prints no line with the number, find fails and the loop
    // ends. robocopy retries a file three times, one second apart. start takes its first quoted
    // argument as a window title, so the empty one keeps the program path from being read as such.
    const std::string lines[] = {
        "@echo off",
        "set P=" + std::to_string(processId),
        ":wait",
        "tasklist /FI \"PID eq %P%\" 2>nul | find \"%P%\" >nul && (timeout /t 1 /nobreak >nul & goto wait)",
        "robocopy \"" + source + "\" \"" + target + "\" /E /R:3 /W:1 /NFL /NDL /NJH /NJS /NP >nul",
        "start \"\" \"" + program + "\"",
        "exit",
    };
    WindowsUpdateScript script;
    for (const std::string &line : lines)
        script.text += line + "\r\n";
    script.environment = {
        {kUpdateSourceVariable, newBuildDir},
        {kUpdateTargetVariable, targetDir},
        {kUpdateProgramVariable, programPath},
    };
    return script;
}
