#pragma once

// Shared by the test engine, the fake plugins and the fake dwmapi: one line per call, appended to the file named by
// KV_TEST_ENGINE_LOG, so the Wine checks see every step of a run in order.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>

inline HANDLE kvTestLogFile()
{
    static HANDLE file = [] {
        wchar_t path[2048];
        const DWORD length = GetEnvironmentVariableW(L"KV_TEST_ENGINE_LOG", path, 2048);
        if (length == 0 || length >= 2048)
            return INVALID_HANDLE_VALUE;
        // Append-only access: writes of several modules land whole and in order.
        return CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }();
    return file;
}

inline void kvTestLog(const char *format, ...)
{
    char line[8192];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (length < 0)
        return;
    if (length > static_cast<int>(sizeof line) - 2)
        length = sizeof line - 2;
    line[length++] = '\n';
    DWORD written = 0;
    WriteFile(kvTestLogFile(), line, static_cast<DWORD>(length), &written, nullptr);
}

inline std::string kvUtf8(const wchar_t *text)
{
    if (!text)
        return "(null)";
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string out(static_cast<size_t>(length - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    return out;
}

// Arguments are logged as hex so that every byte, spaces and quotes included, reaches the check unchanged.
inline std::string kvHex(const std::string &bytes)
{
    if (bytes.empty())
        return "-";
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

inline std::string kvEnv(const wchar_t *name)
{
    wchar_t value[1024];
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    if (length == 0 || length >= 1024)
        return {};
    return kvUtf8(value);
}

inline std::string kvClassName(HWND window)
{
    wchar_t name[256] = L"";
    if (!window || !GetClassNameW(window, name, 256))
        return "-";
    return kvUtf8(name);
}
