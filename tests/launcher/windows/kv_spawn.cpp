// Starts a program with an exact UTF-16 command line and working directory and returns its exit code, so the Wine
// checks can pass what a Unix command line cannot carry (an unpaired surrogate).
//   kv_spawn <working folder> <program> <command line as UTF-16LE hex>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr DWORD kTimeoutMs = 60000;

int hexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

bool decode(const wchar_t *hex, std::wstring &out)
{
    const size_t length = std::wcslen(hex);
    if (length % 4 != 0)
        return false;
    for (size_t i = 0; i < length; i += 4) {
        int v[4];
        for (int k = 0; k < 4; ++k)
            if ((v[k] = hexValue(hex[i + k])) < 0)
                return false;
        // Little-endian code unit: low byte first.
        out.push_back(static_cast<wchar_t>((v[0] << 4 | v[1]) | (v[2] << 4 | v[3]) << 8));
    }
    return true;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    std::wstring commandLine;
    if (argc != 4 || !decode(argv[3], commandLine)) {
        std::fprintf(stderr, "usage: kv_spawn <working folder> <program> <command line as UTF-16LE hex>\n");
        return 125;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[2], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, argv[1], &startup,
                        &process)) {
        std::fprintf(stderr, "kv_spawn: CreateProcess failed: %lu\n", GetLastError());
        return 126;
    }
    if (WaitForSingleObject(process.hProcess, kTimeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 124);
        std::fprintf(stderr, "kv_spawn: the program did not end within %lu ms\n", kTimeoutMs);
        return 124;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::printf("exit %lu\n", code);
    return static_cast<int>(code);
}
