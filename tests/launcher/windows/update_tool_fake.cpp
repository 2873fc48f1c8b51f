// Stands in for robocopy (Wine's does not take the script's options) and for the restarted program, so that Wine's
// real cmd can run the installer script. Which one it is comes from its file name; each logs the command line that
// cmd built for it.
#include "test_log.h"
#include "win_process.h"

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::wstring lower(std::wstring text)
{
    for (wchar_t &c : text)
        c = static_cast<wchar_t>(towlower(c));
    return text;
}

// The command line after the program's own name, as cmd wrote it.
std::string argumentText()
{
    const wchar_t *line = GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"')
            ++line;
        if (*line)
            ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t')
            ++line;
    }
    while (*line == L' ' || *line == L'\t')
        ++line;
    std::string text = kvUtf8(line);
    // cmd leaves the blanks where it took out a redirection.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

bool copyTree(const std::wstring &from, const std::wstring &to)
{
    CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((from + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ok = copyTree(from + L"\\" + name, to + L"\\" + name) && ok;
        else
            ok = CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE) && ok;
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return ok;
}

} // namespace

int main()
{
    wchar_t path[MAX_PATH * 4];
    GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    std::wstring file = path;
    const std::wstring name = lower(file.substr(file.find_last_of(L'\\') + 1));
    const std::string args = argumentText();

    if (name == L"robocopy.exe") {
        kvTestLog("robocopy args=%s", args.c_str());
        int argc = 0;
        wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
        const bool copied = argv && argc >= 3 && copyTree(argv[1], argv[2]);
        LocalFree(argv);
        return copied ? 1 : 16; // robocopy: 1 = files copied, 16 = fatal error
    }
    kvTestLog("restarted program=%s args=%s", kvUtf8(path).c_str(), args.c_str());
    return 0;
}
