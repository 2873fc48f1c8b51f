// Checks that waking the display calls kernel32's SetThreadExecutionState once with 3: the function is patched in
// this process to record its argument, since Wine keeps no visible effect of the call.
#include "screen_wake.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::vector<unsigned long> g_calls;

EXECUTION_STATE WINAPI recordExecutionState(EXECUTION_STATE flags)
{
    g_calls.push_back(flags);
    return ES_SYSTEM_REQUIRED;
}

// Overwrites the start of `target` with an absolute jump (mov rax, imm64; jmp rax) to `replacement`.
bool redirect(void *target, void *replacement)
{
    unsigned char jump[12] = {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xE0};
    std::memcpy(jump + 2, &replacement, sizeof replacement);
    DWORD previous = 0;
    if (!VirtualProtect(target, sizeof jump, PAGE_EXECUTE_READWRITE, &previous))
        return false;
    std::memcpy(target, jump, sizeof jump);
    VirtualProtect(target, sizeof jump, previous, &previous);
    FlushInstructionCache(GetCurrentProcess(), target, sizeof jump);
    return true;
}

} // namespace

int main()
{
    void *target = reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadExecutionState"));
    if (!target || !redirect(target, reinterpret_cast<void *>(&recordExecutionState))) {
        std::printf("cannot patch SetThreadExecutionState\n");
        return 1;
    }
    wakeDisplay();
    std::printf("calls");
    for (unsigned long flags : g_calls)
        std::printf(" 0x%lx", flags);
    std::printf("\n");
    return g_calls.size() == 1 && g_calls[0] == 3 ? 0 : 1;
}
