/*
 * Looks up SetThreadExecutionState at run time and calls it once, which resets the idle timers
 * instead of keeping the display on.
 */
#include "screen_wake.h"

#include <windows.h>

void wakeDisplay()
{
    HMODULE kernel = LoadLibraryW(L"kernel32.dll");
    if (!kernel)
        return;
    using SetState = unsigned long(__stdcall *)(unsigned long);
    auto setState = reinterpret_cast<SetState>(reinterpret_cast<void *>(GetProcAddress(kernel, "SetThreadExecutionState")));
    if (setState)
        setState(3); // system required + display required, not continuous
    FreeLibrary(kernel);
}
