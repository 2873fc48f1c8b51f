/*
 * Starts a program with a quoted command line and waits for its exit code, and reads or writes
 * whole files as raw bytes. Arguments come in as UTF-8, are widened, quoted one by one and joined
 * with spaces before the process is created. Failures are reported through return values, never by
 * exceptions of their own: -1, false or a marker text.
 */
#pragma once

// Small process helpers for the unit probes: UTF-8 and UTF-16, Windows command-line quoting, run and wait.
#include <windows.h>

#include <string>
#include <vector>

inline std::wstring kvWide(const std::string &utf8)
{
    if (utf8.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
    return out;
}

// Quotes one argument so that the Microsoft C runtime's splitting gives it back unchanged.
inline std::wstring kvQuote(const std::wstring &argument)
{
    // An empty argument must still be quoted, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote, so there n of them become 2n+1: \" is
        // written as \\\". Before other characters they stay as they are.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        out.push_back(c);
        backslashes = 0;
    }
    out.append(2 * backslashes, L'\\');
    out.push_back(L'"');
    return out;
}

// Runs `program` (searched on PATH) with the arguments and waits; -1 when it cannot start or time runs out.
inline long kvRun(const std::wstring &program, const std::vector<std::string> &arguments, DWORD timeoutMs = 60000)
{
    std::wstring commandLine = kvQuote(program);
    for (const std::string &argument : arguments)
        commandLine += L" " + kvQuote(kvWide(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, hence the mutable buffer.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        return -1;
    // Stays -1 after a timeout, because the 124 given to the killed process is not read back.
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 124);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<long>(code);
}

inline bool kvWriteFile(const std::wstring &path, const std::string &bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
        && written == bytes.size();
    CloseHandle(file);
    return ok;
}

inline std::string kvReadFile(const std::wstring &path)
{
    // Sharing write access lets the log be read while another process still has it open for
    // appending.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Tells an absent file apart from an empty one, which gives an empty string.
    if (file == INVALID_HANDLE_VALUE)
        return "(missing)";
    std::string out;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        out.append(buffer, got);
    CloseHandle(file);
    return out;
}
