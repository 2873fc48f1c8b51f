// Stands in for the system's dwmapi.dll beside the launcher (Wine loads it with dwmapi=n): Wine accepts the dark
// title-bar attribute without keeping it, so the checks see the launcher's calls here instead.
#include "test_log.h"

extern "C" __declspec(dllexport) HRESULT WINAPI DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID data,
                                                                      DWORD size)
{
    const long value = (data && size == sizeof(BOOL)) ? static_cast<long>(*static_cast<const BOOL *>(data)) : -1;
    kvTestLog("dwm set class=%s attribute=%lu size=%lu value=%ld", kvClassName(window).c_str(), attribute, size,
              value);
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DwmGetWindowAttribute(HWND, DWORD, PVOID, DWORD)
{
    return E_NOTIMPL;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        kvTestLog("dwm loaded");
    return TRUE;
}
