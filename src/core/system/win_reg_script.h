#pragma once

// The URL-scheme registry script and the "reg" command lines; plain C++ so the Windows build needs no Qt for it.
#include <string>
#include <vector>

namespace winreg {

// `programPath` uses backslashes. Lines end with CR LF.
std::string protocolScript(const std::string &programPath);
std::vector<std::string> importArguments(const std::string &scriptPath);
std::vector<std::string> runValueArguments(const std::string &programPath);
std::string toBackslashes(std::string path);

} // namespace winreg
