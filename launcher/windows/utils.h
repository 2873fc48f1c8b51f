#pragma once

#include <string>
#include <vector>

// Gives a program started under a debugger without a console one of its own, with stdout and stderr on it.
void AttachConsoleForDebugging();

// The process's arguments after the program name, as UTF-8.
std::vector<std::string> CollectCommandLineArguments();

// UTF-16 to UTF-8; text that is not valid UTF-16 (an unpaired surrogate) gives the empty text.
std::string WideToUtf8(const wchar_t *utf16);
