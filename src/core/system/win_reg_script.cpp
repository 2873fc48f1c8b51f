/*
 * Builds the bytes of a registry script that registers the kestrivel URL scheme for the current
 * user, and the argument lists for the "reg" tool. protocolScript chooses the encoding from the
 * path, has protocolScriptText lay out the lines and, for a non-ASCII path, sends them through
 * utf8ToUtf16le. The functions share no state and run nothing themselves.
 */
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

std::string protocolScriptText(const std::string &programPath, const char *header)
{
    // A backslash is the escape character inside a registry script string, so C:\A must be written
    // as C:\\A.
    std::string doubled;
    for (char c : programPath) {
        doubled += c;
        if (c == '\\')
            doubled += '\\';
    }
    const std::string crlf = "\r\n";
    std::string s;
    s += header + crlf;
    s += crlf;
    s += "[HKEY_CURRENT_USER\\Software\\Classes\\kestrivel]" + crlf;
    s += "@=\"URL:Kestrivel\"" + crlf;
    s += "\"URL Protocol\"=\"\"" + crlf;
    s += crlf;
    s += "[HKEY_CURRENT_USER\\Software\\Classes\\kestrivel\\shell\\open\\command]" + crlf;
    // For C:\A\k.exe this gives @="\"C:\\A\\k.exe\" \"%1\"". The inner quotes keep a path with
    // spaces in one piece, and %1 receives the link.
    s += "@=\"\\\"" + doubled + "\\\" \\\"%1\\\"\"" + crlf;
    return s;
}

std::string utf8ToUtf16le(const std::string &utf8)
{
    std::string out;
    const auto put = [&out](unsigned int unit) {
        out += char(unit & 0xFF);
        out += char((unit >> 8) & 0xFF);
    };
    const auto *s = reinterpret_cast<const unsigned char *>(utf8.data());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        unsigned int cp = s[i];
        size_t len = 1;
        if (cp >= 0xF0 && i + 3 < n) {
            cp = ((s[i] & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
            len = 4;
        } else if (cp >= 0xE0 && i + 2 < n) {
            cp = ((s[i] & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
            len = 3;
        } else if (cp >= 0xC0 && i + 1 < n) {
            cp = ((s[i] & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
            len = 2;
        } else if (cp >= 0x80) {
            // Reached by a stray continuation byte or a lead byte at the very end; it becomes the
            // replacement character and the loop moves on by one byte.
            cp = 0xFFFD;
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            // A surrogate pair: U+1F600 less 0x10000 is 0xF600, giving 0xD83D and 0xDE00.
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

std::string protocolScript(const std::string &programPath)
{
    bool ascii = true;
    for (char c : programPath)
        ascii = ascii && (static_cast<unsigned char>(c) < 0x80);
    if (ascii)
        return protocolScriptText(programPath, "REGEDIT4");
    // The byte order mark is joined on after the conversion, as its two bytes are not UTF-8 text.
    return "\xFF\xFE" + utf8ToUtf16le(protocolScriptText(programPath, "Windows Registry Editor Version 5.00"));
}

std::vector<std::string> importArguments(const std::string &scriptPath)
{
    return {"import", scriptPath};
}

std::vector<std::string> runValueArguments(const std::string &programPath)
{
    // The value holds its own quotes so that a path with spaces stays one program name; /f
    // overwrites an existing value without asking.
    return {"add", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v", "Kestrivel", "/t", "REG_SZ",
            "/d", "\"" + programPath + "\"", "/f"};
}

} // namespace winreg
