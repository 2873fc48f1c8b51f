#pragma once

// The URL-scheme registry script and the "reg" command lines; plain C++ so the Windows build needs no Qt for it.
#include <string>
#include <vector>

namespace winreg {

// The script file's bytes; `programPath` is UTF-8 with backslashes and lines end with CR LF.
// An ASCII path gives the REGEDIT4 text as it stands. "reg import" reads REGEDIT4 files in the ANSI code page, which
// would garble any other path, so such a path gives the same lines under the version 5 header in UTF-16LE with BOM.
std::string protocolScript(const std::string &programPath);
std::string protocolScriptText(const std::string &programPath, const char *header);
std::string utf8ToUtf16le(const std::string &utf8);
std::vector<std::string> importArguments(const std::string &scriptPath);
std::vector<std::string> runValueArguments(const std::string &programPath);
std::string toBackslashes(std::string path);

} // namespace winreg
