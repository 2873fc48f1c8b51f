#include "win_reg_script.h"

namespace winreg {

std::string toBackslashes(std::string path)
{
    for (char &c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

std::string protocolScript(const std::string &programPath)
{
    std::string doubled;
    for (char c : programPath) {
        doubled += c;
        if (c == '\\')
            doubled += '\\';
    }
    const std::string crlf = "\r\n";
    std::string s;
    s += "REGEDIT4" + crlf;
    s += crlf;
    s += "[HKEY_CURRENT_USER\\Software\\Classes\\kestrivel]" + crlf;
    s += "@=\"URL:Kestrivel\"" + crlf;
    s += "\"URL Protocol\"=\"\"" + crlf;
    s += crlf;
    s += "[HKEY_CURRENT_USER\\Software\\Classes\\kestrivel\\shell\\open\\command]" + crlf;
    s += "@=\"\\\"" + doubled + "\\\" \\\"%1\\\"\"" + crlf;
    return s;
}

std::vector<std::string> importArguments(const std::string &scriptPath)
{
    return {"import", scriptPath};
}

std::vector<std::string> runValueArguments(const std::string &programPath)
{
    return {"add", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v", "Kestrivel", "/t", "REG_SZ",
            "/d", "\"" + programPath + "\"", "/f"};
}

} // namespace winreg
