// Runs the installer batch script with Wine's cmd: a new build copied over an old one and the program started
// again, with spaces and non-ASCII letters in every path; robocopy and the program are the test kit's stand-ins.
// Wine's cmd runs "&&" after a pipe whatever the pipe gave, so the script's wait loop would never end there: the
// probe checks that those lines are the loop and runs the script without them.
//   unit_update_script_probe <work folder> <folder of the stand-ins>
#include "test_log.h"
#include "update_script_win.h"
#include "win_process.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Upper limit for the whole cmd run; kvRun ends cmd when it is exceeded and gives -1.
constexpr DWORD kScriptTimeoutMs = 60000;
// Number of 100 ms sleeps spent waiting for the restarted program to log, so about 10 s in total.
constexpr int kRestartPolls = 100;
// Only text for the script generator: the loop that tests this id is cut out before the run, so no
// such process has to exist.
constexpr unsigned long kProcessId = 4242;

int g_failures = 0;

void expect(bool condition, const std::string &what)
{
    if (!condition) {
        ++g_failures;
        std::printf("FAIL %s\n", what.c_str());
    }
}

// Keeps empty pieces, so a text that ends with the separator gives a last empty part: "a\r\nb\r\n"
// splits into "a", "b" and "". The separator must not be empty, because the search would then
// never move on.
std::vector<std::string> split(const std::string &text, const std::string &separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + separator.size())
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// rfind with position 0 can only match at the start of the line, so a prefix found further in does
// not count.
std::vector<std::string> linesStarting(const std::string &log, const std::string &prefix)
{
    std::vector<std::string> out;
    for (const std::string &line : split(log, "\n"))
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: unit_update_script_probe <work folder> <folder of the stand-ins>\n");
        return 2;
    }
    const std::wstring work = argv[1];
    const std::wstring tools = argv[2];
    const std::wstring newBuild = work + L"\\new build \u00dc";
    const std::wstring target = work + L"\\Ziel \u00d6rdner \u65e5";
    const std::wstring program = target + L"\\Kestrivel.exe";
    const std::wstring logPath = work + L"\\tools.log";
    // CreateDirectoryW makes one level only, so the parent has to come before "sub". The target
    // gets no "sub", which the copy must create itself.
    CreateDirectoryW(newBuild.c_str(), nullptr);
    CreateDirectoryW((newBuild + L"\\sub").c_str(), nullptr);
    CreateDirectoryW(target.c_str(), nullptr);
    kvWriteFile(newBuild + L"\\a.txt", "new");
    kvWriteFile(newBuild + L"\\sub\\b.txt", "sub");
    // Starts as "old" so that reading "new" afterwards proves the file was overwritten.
    kvWriteFile(target + L"\\a.txt", "old");
    // The program exists only in the new build at this point; it can start from the target folder
    // only after the copy.
    CopyFileW((tools + L"\\restart_target.exe").c_str(), (newBuild + L"\\Kestrivel.exe").c_str(), FALSE);

    const WindowsUpdateScript script =
        windowsUpdateScript(kProcessId, kvUtf8(newBuild.c_str()), kvUtf8(target.c_str()), kvUtf8(program.c_str()));
    std::vector<std::string> lines = split(script.text, "\r\n");
    // Seven terminated lines split into eight parts, the last one empty.
    expect(lines.size() == 8 && lines.back().empty(), "seven lines, each ended by CR LF");
    expect(lines.size() > 3 && lines[2] == ":wait" && lines[3].rfind("tasklist /FI \"PID eq %P%\"", 0) == 0,
           "lines 3 and 4 are the wait loop");
    // The indices below reach 6, so a script of another shape must not get that far.
    if (g_failures)
        return 1;
    std::string runnable;
    for (size_t i : {0, 1, 4, 5, 6})
        runnable += lines[i] + "\r\n";
    const std::wstring scriptPath = work + L"\\apply_update.bat";
    kvWriteFile(scriptPath, runnable);

    // kvRun passes no environment block, so cmd and what it starts inherit these values from this
    // process; they must be set before the run.
    for (const auto &[name, value] : script.environment)
        SetEnvironmentVariableW(kvWide(name).c_str(), kvWide(value).c_str());
    SetEnvironmentVariableW(L"KV_TEST_ENGINE_LOG", logPath.c_str());
    static wchar_t path[32767];
    GetEnvironmentVariableW(L"PATH", path, 32767);
    // The tools folder goes first so that its robocopy is found before one in a later PATH folder.
    SetEnvironmentVariableW(L"PATH", (tools + L";" + path).c_str());

    expect(kvRun(L"cmd", {"/c", kvUtf8(scriptPath.c_str())}, kScriptTimeoutMs) != -1, "cmd did not finish the script");
    std::string log;
    // The program may log after cmd has already ended, so the log is read again until its line
    // appears.
    for (int i = 0; i < kRestartPolls && linesStarting(log, "restarted").empty(); ++i) {
        Sleep(100);
        log = kvReadFile(logPath);
    }
    std::printf("%s", log.c_str());

    const auto copies = linesStarting(log, "robocopy");
    const std::string copyArgs = "robocopy args=\"" + kvUtf8(newBuild.c_str()) + "\" \"" + kvUtf8(target.c_str())
        + "\" /E /R:3 /W:1 /NFL /NDL /NJH /NJS /NP";
    // The whole line is compared, so lost quotes or damaged non-ASCII letters in the paths show up
    // here too.
    expect(copies.size() == 1 && copies[0] == copyArgs, "copy: expected " + copyArgs);
    expect(kvReadFile(target + L"\\a.txt") == "new" && kvReadFile(target + L"\\sub\\b.txt") == "sub",
           "the new build was not copied over the target");
    const auto restarts = linesStarting(log, "restarted");
    expect(restarts.size() == 1 && restarts[0] == "restarted program=" + kvUtf8(program.c_str()) + " args=",
           "the program was not started again from the target folder");
    std::printf("%d failed\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
