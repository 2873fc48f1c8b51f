/*
 * Builds the shell script that replaces a Linux build once the old process has gone.
 */
#include "update_script_linux.h"

namespace {

// Inside single quotes the shell reads nothing specially, but a quote ends them. Each one is
// therefore written as close, escaped quote, reopen: a'b becomes 'a'\''b'.
std::string quoted(const std::string &text)
{
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string withSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

} // namespace

std::string linuxUpdateScript(long processId, const std::string &newBuildDir, const std::string &targetDir,
                              const std::string &programPath)
{
    // kill -0 sends no signal and only tests that the process exists. The "/." after the source
    // copies the folder's contents rather than the folder itself. The counter passes 3 at the
    // fourth failed copy, so there are four tries; the program is started afterwards either way.
    const std::string lines[] = {
        "#!/bin/sh",
        "P=" + std::to_string(processId),
        "while kill -0 \"$P\" 2>/dev/null; do sleep 1; done",
        "n=0; until cp -Rf -- " + quoted(withSlash(newBuildDir) + ".") + " " + quoted(withSlash(targetDir))
            + " >/dev/null 2>&1; do n=$((n+1)); [ \"$n\" -gt 3 ] && break; sleep 1; done",
        quoted(programPath) + " >/dev/null 2>&1 &",
        "exit 0",
    };
    std::string script;
    for (const std::string &line : lines)
        script += line + "\n";
    return script;
}
