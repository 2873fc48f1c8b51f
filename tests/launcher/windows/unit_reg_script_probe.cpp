// Writes the URL-scheme registry script for a program path and runs the two "reg" commands with it, as the
// application's start does; the Wine checks then read the values back with reg.
//   unit_reg_script_probe <script path> <program path>
#include "test_log.h"
#include "win_process.h"
#include "win_reg_script.h"

#include <cstdio>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: unit_reg_script_probe <script path> <program path>\n");
        return 2;
    }
    const std::string scriptPath = kvUtf8(argv[1]);
    const std::string program = winreg::toBackslashes(kvUtf8(argv[2]));
    if (!kvWriteFile(argv[1], winreg::protocolScript(program))) {
        std::fprintf(stderr, "cannot write %s\n", scriptPath.c_str());
        return 1;
    }
    const long imported = kvRun(L"reg", winreg::importArguments(scriptPath));
    const long added = kvRun(L"reg", winreg::runValueArguments(program));
    std::printf("reg import exit %ld\nreg add exit %ld\n", imported, added);
    return imported == 0 && added == 0 ? 0 : 1;
}
