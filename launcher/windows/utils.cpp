/*
 * Gives the launcher its console output and its arguments as UTF-8. CollectCommandLineArguments
 * passes each wide argument through WideToUtf8, so the rest of the program need not handle UTF-16.
 */
#include "utils.h"

#include "kestrivel_engine.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <io.h>
#include <iostream>

void AttachConsoleForDebugging()
{
    // Fails when the process already has a console; the streams then stay as they are.
    if (!AllocConsole())
        return;
    FILE *unused = nullptr;
    freopen_s(&unused, "CONOUT$", "w", stdout);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    KvEngineResyncOutputStreams();
}

std::vector<std::string> CollectCommandLineArguments()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return {};

    std::vector<std::string> arguments;
    // Index 0 is the program name. An argument that cannot be converted stays in the list as an
    // empty string, so later ones keep their positions.
    for (int i = 1; i < argc; ++i)
        arguments.push_back(WideToUtf8(argv[i]));
    LocalFree(argv);
    return arguments;
}

std::string WideToUtf8(const wchar_t *utf16)
{
    if (!utf16)
        return {};
    const int inputLength = static_cast<int>(std::wcslen(utf16));
    // The first call measures and the second converts. The explicit length leaves the terminator
    // out of the count: "é" is 1 unit in and 2 bytes out.
    const int targetLength =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, inputLength, nullptr, 0, nullptr, nullptr);
    // 0 is both the empty input and invalid UTF-16.
    if (targetLength <= 0)
        return {};
    std::string utf8(static_cast<size_t>(targetLength), '\0');
    const int converted = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, inputLength, utf8.data(),
                                              targetLength, nullptr, nullptr);
    if (converted == 0)
        return {};
    return utf8;
}
